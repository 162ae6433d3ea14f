// The plotting mesh: a base mesh whose nodes keep their place in the problem
// and whose cells keep the computational cell they lie in, with the contours,
// integrals, trimming and interface doubling that plots need.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/bvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dbox.h"
#include "engine/mesh/coremesh.h"
#include "engine/record/record_table.h"

class domain;
class drawing;
class pderec;

class plotmesh : public coremesh, counted<plotmesh> {
 public:
  // A domain of null is a mesh that knows none (a matrix grid, a flattened cut).
  plotmesh(int basis, ::domain* d);
  ~plotmesh() override;

  int cell_compartment(int cell) const override { return CELLREG[cell]; }

  // ---- virtual operations of the base mesh ----
  void print_cell_extra(FILE* file, int cell) override;
  int print_node_extra(FILE* file, int node) override;
  void cell_extras_resize(int count, int capacity) override;
  void cell_extras_sync() override;
  void move_cell_extras(int to, int from) override;
  void node_extras_resize(int count, int capacity) override;
  void node_extras_sync() override;
  void move_node_extras(int to, int from) override;
  void linearize_hook(lvector2& subcells) override;
  void split1_hook(int cell, int new_cell, locator& loc) override;
  void split2_hook(int cell, const uint8_t* rotation, int nabor, const uint8_t* nabor_rotation, int new_cell,
                   int new_nabor_cell, locator& loc, locator& loc2) override;
  void edge_node_hook(int i, int j, int new_node, locator& loc) override;
  void split3_hook(int cell, const uint8_t* rotation, int new_cell, int nabor1, int nabor2) override;
  void cell_compress(lvector& map) override;
  void compress_nodes_hook(lvector& map) override;
  int new_split_node(int cell, locator& loc, double a, double b, double c, const uint8_t* permutation,
                     int face) override;
  void pause_quit(const char* message) override;

  // ---- plot operations ----
  // Every contour line of one level; points go to the print file too when one is given.
  void start_contour(drawing& d, const dvector& values, double level, dpointvector& labels, const char* label,
                     FILE* print);
  // The integral of the piecewise-linear node values, measured at MODELPOS; with
  // over_xy, over the cells' shadows on the x-y plane (for values that carry a
  // surface's area factor over that plane).
  double plot_integrate(const dvector& values, bool over_xy = false) const;
  // Doubles the nodes at material interfaces of a 2-D mesh.
  void replicate2();
  // Trims a linear triangle mesh to the window.
  void trimbox(const dbox& window);
  // Moves node n to the first window corner strictly inside triangle (a, b, c).
  void corner_node(int n, int a, int b, int c, const dbox& window);
  void draw_3d_boundary(drawing& d, int colour, double depth);

  // The interrupt poll of the long loops: every 4096 items of a counter.
  void poll(int i) {
    if ((i & 4095) == 0) poll_now();
  }
  void poll_now();

  // Visits every node once, in the first cell in use that holds it among its first
  // `per_cell` nodes: cell(c, source) readies the cell (its computational cell is
  // `source`) and returns false to pass it by; node(n) then takes each new node.
  template <class Cell, class Node>
  void each_node_once(int per_cell, Cell&& cell, Node&& node) {
    bitvector done;
    done.resize(NODES, NODES);
    done.fill(0);
    for (int c = 1; c <= NCELLS; ++c) {
      poll(c);
      if (!cell_in_use(c) || !cell(c, SOURCECELL[c])) continue;
      for (int j = 1; j <= per_cell; ++j) {
        const int n = NODIX(c, j);
        if (n <= 0 || done.test(n)) continue;
        if ((n & 4095) == 0) poll_now();
        node(n);
        done.set(n);
      }
    }
  }

  int32_t NREGIONS = 0;
  int32_t NMATERIALS = 0;
  dpoint3vector MODELPOS;
  lvector SOURCECELL;
  bvector PATHMARK;
  ::domain* domain = nullptr;
  // The problem whose interrupt the loops poll; null polls nothing.
  pderec* problem = nullptr;

 private:
  // Traces one line of a level from side k of cell c; false when no line starts there.
  // Values within the tolerance of the level count as on it.
  bool trace_contour(int c, int k, double level, double tolerance, const dvector& values);
  void flush_contour(drawing& d, dpointvector& labels, const char* label, FILE* print);

  bvector visited_;
  dpointvector points_;
  char header_[64] = {};
};
