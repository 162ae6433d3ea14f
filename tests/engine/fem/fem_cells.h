// Test stand-ins for the mesh: the start-up tables, cells filled into elements the way
// the mesh fills them, and random points inside a cell.
#pragma once
#include <random>
#include <vector>

#include "engine/fem/basisfun.h"
#include "engine/fem/element.h"
#include "engine/fem/quadrature.h"

// The start-up order: rules first, then the reference coordinates.
inline void fem_tables() {
  quadrature::init_tables();
  basisfun::node_coords();
}

// Copies one cell into an element whose basis is set, as the mesh's fill does: the
// geometric basis, node numbers 1..nodes (or `nodix`) and positions; resizes the
// geometric storage only when its size differs.
inline void fill_cell(element& e, int xbasis, const std::vector<dpoint3>& pos, int cell = 1,
                      const std::vector<int>* nodix = nullptr) {
  e.cell = cell;
  e.region = 1;
  e.xbasis = static_cast<uint8_t>(xbasis);
  e.xnodes = basisinfo.nodes[xbasis];
  e.curved = basisinfo.order[xbasis] > 1;
  for (int k = 1; k <= e.dim + 1; ++k) e.nabor[k] = 0;
  for (int i = 1; i <= e.nodes; ++i) {
    e.nodix[i] = nodix ? (*nodix)[i - 1] : i;
    e.coords[i] = pos[i - 1];
  }
  if (e.xvalues.length() != e.xnodes) e.xvalues.resize(e.xnodes);
  if (e.xgrads.rows != e.dim || e.xgrads.cols != e.xnodes) e.xgrads.Resize(e.dim, e.xnodes, 0);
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
