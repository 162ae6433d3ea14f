// The first node within a tolerance of a point, as a scan of a mesh's nodes in order
// finds it, through a hash of cells two tolerances wide: the wall and front set-up
// looks up every boundary node so, and a scan made that quadratic in the nodes.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/containers/dpointvector.h"

class coremesh;

class node_hash {
 public:
  // Forgets the filed nodes (the storage is kept) and takes a new tolerance.
  void reset(double tolerance);
  // Files the next node at p: nodes are filed as 1, 2, 3, ...
  void file(const dpoint3& p);
  // The least filed node q with |q - p| below the tolerance on every axis, positions
  // read from pos; 0 when there is none.
  int find(const dpoint3& p, const dpoint3vector& pos) const;
  // The node of m within the tolerance of p, or a new node of m there, as
  // coremesh::unique_node finds or makes it: m's nodes not filed yet are filed first
  // (all of them again when m has fewer nodes than were filed).
  int unique_node(coremesh& m, const dpoint3& p);

 private:
  struct key {
    int64_t i, j, k;
    bool operator==(const key& o) const { return i == o.i && j == o.j && k == o.k; }
  };
  // Whether p has a cell: a point too far out for 64-bit cell numbers, or not finite,
  // is kept on a plain list instead.
  bool cell_of(const dpoint3& p, key& out) const;
  int slot_of(const key& c) const;
  void grow();

  double tol_ = 0, width_ = 1;
  int filed_ = 0;
  // Open addressing: slot s holds cell keys_[s] whose nodes chain from head_[s] (0: free).
  std::vector<key> keys_;
  std::vector<int32_t> head_;
  std::vector<int32_t> next_;  // next_[n]: the next node of n's cell, 0 at the end
  std::vector<int32_t> loose_;  // nodes without a cell
};
