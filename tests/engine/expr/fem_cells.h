// Cells for the reference-element tests: the start-up tables, cells kept in a mesh that
// fills elements from them, and random points inside a cell.
#pragma once
#include <random>
#include <vector>

#include "engine/expr/basisfun.h"
#include "engine/expr/element.h"
#include "engine/expr/quadrature.h"
#include "tests/support/recording_mesh.h"

// The start-up order: rules first, then the reference coordinates.
inline void fem_tables() {
  quadrature::init_tables();
  basisfun::node_coords();
}

// Cells kept in a mesh of their own, so that elements are filled by the mesh's fill.
class cell_set {
 public:
  explicit cell_set(int basis) : mesh(basis) {}

  // Appends a cell with these node positions, on nodes of its own (or on the given node
  // numbers); returns its number.
  int add(const std::vector<dpoint3>& pos, const std::vector<int>* nodix = nullptr) {
    int c = mesh.new_cell(1);
    for (int i = 1; i <= mesh.nodes_per_cell; ++i) {
      int node = nodix ? (*nodix)[i - 1] : mesh.new_node(pos[i - 1], 0);
      while (mesh.NODES < node) mesh.new_node(0.0, 0);
      mesh.POS[node] = pos[i - 1];
      mesh.NODIX(c, i) = node;
    }
    return c;
  }
  // Cell c into the element (whose basis is the set's) with the geometric basis xbasis.
  void fill(element& e, int xbasis, int c) const { mesh.fill_element(e, c, xbasis, mesh.POS); }

  recording_mesh mesh;
};

// One cell copied into an element whose basis is set, by the mesh's fill: the geometric
// basis, node numbers 1..nodes (or `nodix`) and positions, storage resized only when
// its size differs.
inline void fill_cell(element& e, int xbasis, const std::vector<dpoint3>& pos, int cell = 1,
                      const std::vector<int>* nodix = nullptr) {
  cell_set one(e.basis);
  one.fill(e, xbasis, one.add(pos, nodix));
  e.cell = cell;
}

// Positions of every node of `basis` in the straight cell with these vertices.
inline std::vector<dpoint3> straight_nodes(int basis, const std::vector<dpoint3>& vertices) {
  std::vector<dpoint3> out;
  for (int i = 1; i <= basisinfo.nodes[basis]; ++i) {
    dpoint3 p;
    for (size_t k = 0; k < vertices.size(); ++k) p = p + refcoords[basis][i].L[k] * vertices[k];
    out.push_back(p);
  }
  return out;
}

// A straight cell of `basis`: its geometry through the linear basis.
inline void straight_cell(element& e, int basis, const std::vector<dpoint3>& vertices, int cell = 1) {
  e.set_basis(basis);
  fill_cell(e, basisinfo.linear_basis[basis], straight_nodes(basis, vertices), cell);
}

// A random point strictly inside the reference cell of dimension dim, kept off its sides.
inline lcoords random_local(std::mt19937& gen, int dim, double margin = 0.05) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double w[4] = {0, 0, 0, 0}, sum = 0;
  for (int k = 0; k <= dim; ++k) sum += (w[k] = margin + u(gen));
  lcoords l;
  double rest = 1;
  for (int k = 0; k < dim; ++k) rest -= (l.L[k] = w[k] / sum);
  l.L[dim] = rest;
  return l;
}
