// The stars of a tetrahedron mesh's free nodes for the relaxer, kept from one relaxation to
// the next of the same mesh: only the stars of nodes whose cells changed are built again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mesh/relax_shares.h"

class coremesh;

// A star is the ring of nodes of the faces opposite a node, each once in the order its
// cells first name it, and each opposite face as three positions (0-based) in that ring.
class relax_stars {
 public:
  // The stars of the region's moving nodes (region 0: all), the free interior nodes. A
  // later build on the same mesh takes a node's star as it was when the node still
  // moves, has the same cells in the same order and none of them has changed its nodes
  // or its life; every other star is read from the mesh again.
  void build(const coremesh& m, int region);

  const int32_t* ring(int node) const { return ring_.data() + ring_start_[static_cast<size_t>(node)]; }
  int ring_length(int node) const {
    return ring_start_[static_cast<size_t>(node) + 1] - ring_start_[static_cast<size_t>(node)];
  }
  const int32_t* corners(int node) const { return corners_.data() + face_start_[static_cast<size_t>(node)]; }
  int faces(int node) const {
    return (face_start_[static_cast<size_t>(node) + 1] - face_start_[static_cast<size_t>(node)]) / 3;
  }
  // Stars built afresh by the last build (for the tests).
  int rebuilt() const { return rebuilt_; }

  // Where the sweeps of the relaxations using these stars ran cheaper.
  relax_pace pace;

  // The nodes the relaxer moves: the free interior nodes of the region (0: all).
  static bool moves(const coremesh& m, int k, int region);

  // Appends the star of node a to ring and corners. With seen and place (one entry per
  // mesh node: the node whose star last placed it, and where) the ring is not searched.
  static void add(const coremesh& m, int a, std::vector<int32_t>& ring, std::vector<int32_t>& corners,
                  int32_t* seen = nullptr, int32_t* place = nullptr);

 private:
  // Per node (1-based): its first ring entry and its first face corner; one more at the end.
  std::vector<int32_t> ring_start_, face_start_;
  // Made without clearing: every entry is written before it is read.
  std::vector<int32_t> ring_, corners_;
  // What the last build read: its region, each cell's row and life, each moving node's
  // cells (list_start_ per node, 0 for a node that did not move).
  bool built_ = false;
  int region_ = 0;
  int nodes_ = 0;
  int cells_ = 0;
  int per_cell_ = 0;
  std::vector<int32_t> rows_;
  std::vector<uint8_t> live_;
  std::vector<int32_t> list_start_, lists_;
  std::vector<uint8_t> moved_;
  int rebuilt_ = 0;
  // Work space of a build, kept for the next.
  std::vector<int32_t> old_ring_start_, old_face_start_, old_ring_, old_corners_, old_list_start_, old_lists_;
  std::vector<uint8_t> changed_, old_moved_;
  std::vector<int32_t> seen_, place_;
};
