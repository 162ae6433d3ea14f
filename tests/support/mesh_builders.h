// Test meshes built through the mesh's own operations: lines, triangle grids, a disc,
// box grids of tetrahedra, raised to higher orders and optionally bent.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

namespace meshes {

// The start-up tables the mesh code reads: rules and reference node coordinates.
inline void startup_tables() {
  quadrature::init_tables();
  basisfun::node_coords();
}

// n cells of a lin2, lin3 or lin4 mesh on [0, L]; boundary ids 1 at x = 0, 2 at x = L.
inline void line(coremesh& m, int n, double L, int basis = lin2) {
  m.set_basis(basis);
  int order = basisinfo.order[basis];
  std::vector<int> ends;
  for (int i = 0; i <= n; ++i) ends.push_back(m.new_node(L * i / n, 1));
  for (int i = 0; i < n; ++i) {
    int c = m.new_cell(1);
    m.CELLMAT[c] = 1;
    m.NODIX(c, 1) = ends[i];
    m.NODIX(c, 2) = ends[i + 1];
    for (int k = 1; k < order; ++k) {
      // lin3: the middle; lin4: one third from node 1, then two thirds.
      int node = m.new_node(L * (i + double(k) / order) / n, 1);
      m.NODIX(c, 2 + k) = node;
    }
    for (int j = 1; j <= m.nodes_per_cell; ++j) m.new_nodecell(m.NODIX(c, j), c);
  }
  m.resolve_nabors1();
  m.BDID(1, 2) = 1;
  m.BDID(n, 1) = 2;
}

// Boundary id of a straight side lying on the box [0,w] x [0,h] (x [0,d]): the face of
// the box it lies on, 0 inside.
inline int box_face(const std::vector<dpoint3>& pts, double w, double h, double d) {
  auto all = [&](auto test) { return std::all_of(pts.begin(), pts.end(), test); };
  const double e = 1e-9;
  if (all([&](const dpoint3& p) { return std::fabs(p.y) < e; }) && d == 0) return 1;
  if (all([&](const dpoint3& p) { return std::fabs(p.x - w) < e; }) && d == 0) return 2;
  if (all([&](const dpoint3& p) { return std::fabs(p.y - h) < e; }) && d == 0) return 3;
  if (all([&](const dpoint3& p) { return std::fabs(p.x) < e; }) && d == 0) return 4;
  if (d == 0) return 0;
  if (all([&](const dpoint3& p) { return std::fabs(p.x) < e; })) return 1;
  if (all([&](const dpoint3& p) { return std::fabs(p.x - w) < e; })) return 2;
  if (all([&](const dpoint3& p) { return std::fabs(p.y) < e; })) return 3;
  if (all([&](const dpoint3& p) { return std::fabs(p.y - h) < e; })) return 4;
  if (all([&](const dpoint3& p) { return std::fabs(p.z) < e; })) return 5;
  if (all([&](const dpoint3& p) { return std::fabs(p.z - d) < e; })) return 6;
  return 0;
}

// A counter-clockwise triangle.
inline int ccw_tri(coremesh& m, int a, int b, int c, int region) {
  const dpoint3 &A = m.POS[a], &B = m.POS[b], &C = m.POS[c];
  if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < 0) std::swap(b, c);
  int cell = m.new_tri(a, b, c, region);
  m.CELLMAT[cell] = region;
  return cell;
}

// Links the triangles and gives every side without a neighbour the id `id(side points)`.
inline void finish_tris(coremesh& m, const std::function<int(const dpoint3&, const dpoint3&)>& id) {
  m.resolve_nabors2();
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int k = 1; k <= 3; ++k)
      if (m.NABOR(c, k) == 0)
        m.BDID(c, k) = id(m.POS[m.NODIX(c, tri_rotation[k][2])], m.POS[m.NODIX(c, tri_rotation[k][3])]);
}

// Straight triangles of an nx x ny grid on [0,w] x [0,h], two per square with the
// diagonals alternating; boundary ids 1 bottom, 2 right, 3 top, 4 left; region 1.
inline void tri_grid(coremesh& m, int nx, int ny, double w = 1, double h = 1) {
  auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) m.new_node(w * i / nx, h * j / ny, 1);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      if ((i + j) % 2 == 0) {
        ccw_tri(m, a, b, c, 1);
        ccw_tri(m, a, c, d, 1);
      } else {
        ccw_tri(m, a, b, d, 1);
        ccw_tri(m, b, c, d, 1);
      }
    }
  }
  finish_tris(m, [&](const dpoint3& p, const dpoint3& q) { return box_face({p, q}, w, h, 0); });
}

// A disc of radius r about the origin: a centre node and rings of 6k nodes; the rim
// has boundary id 1.
inline void disc(coremesh& m, int rings, double r = 1) {
  const double two_pi = 6.283185307179586;
  std::vector<std::vector<int>> ring(rings + 1);
  ring[0].push_back(m.new_node(0.0, 0.0, 1));
  for (int k = 1; k <= rings; ++k)
    for (int i = 0; i < 6 * k; ++i) {
      double a = two_pi * i / (6 * k), rad = r * k / rings;
      ring[k].push_back(m.new_node(rad * std::cos(a), rad * std::sin(a), 1));
    }
  for (int i = 0; i < 6; ++i) ccw_tri(m, ring[0][0], ring[1][i], ring[1][(i + 1) % 6], 1);
  for (int k = 2; k <= rings; ++k) {
    const auto &in = ring[k - 1], &out = ring[k];
    int ni = static_cast<int>(in.size()), no = static_cast<int>(out.size());
    int i = 0, j = 0;
    while (i < ni || j < no) {
      double next_in = double(i + 1) / ni, next_out = double(j + 1) / no;
      if (j < no && (i == ni || next_out <= next_in)) {
        ccw_tri(m, in[i % ni], out[j % no], out[(j + 1) % no], 1);
        ++j;
      } else {
        ccw_tri(m, in[i % ni], out[j % no], in[(i + 1) % ni], 1);
        ++i;
      }
    }
  }
  finish_tris(m, [](const dpoint3&, const dpoint3&) { return 1; });
}

// Tetrahedra of an nx x ny x nz grid on [0,w] x [0,h] x [0,d], six per cube (the same
// diagonal in every cube, so neighbours conform), positively oriented; boundary ids
// 1-6 on the faces x = 0, x = w, y = 0, y = h, z = 0, z = d; region 1.
inline void tet_grid(coremesh& m, int nx, int ny, int nz, double w = 1, double h = 1, double d = 1) {
  auto node = [&](int i, int j, int k) { return (k * (ny + 1) + j) * (nx + 1) + i + 1; };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) m.new_node(w * i / nx, h * j / ny, d * k / nz, 1);
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        for (const auto& p : perms) {
          int at[3] = {0, 0, 0};
          int v[4];
          v[0] = node(i, j, k);
          for (int s = 0; s < 3; ++s) {
            at[p[s]] = 1;
            v[s + 1] = node(i + at[0], j + at[1], k + at[2]);
          }
          if (m.tet_volume(v[0], v[1], v[2], v[3]) < 0) std::swap(v[2], v[3]);
          int c = m.new_tet(v[0], v[1], v[2], v[3], 1);
          m.CELLMAT[c] = 1;
        }
  m.resolve_nabors3(0);
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int f = 1; f <= 4; ++f) {
      if (m.NABOR(c, f) != 0) continue;
      const uint8_t* t = tet_face_nodes[1][f];
      m.BDID(c, f) = box_face({m.POS[m.NODIX(c, t[1])], m.POS[m.NODIX(c, t[2])], m.POS[m.NODIX(c, t[3])]}, w, h, d);
    }
}

// Raises a straight triangle or tetrahedron mesh to basis b: the nodes of every side,
// edge and face made once and shared, at their straight positions. `bend` may move the
// nodes made on boundary sides; the cells that hold them become curved.
inline void raise(coremesh& m, int b, const std::function<dpoint3(const dpoint3&)>& bend = {}) {
  const int order = basisinfo.order[b];
  const int old_count = m.nodes_per_cell;
  m.set_basis(b);
  std::map<std::pair<int, int>, std::vector<int>> edges;
  std::map<std::array<int, 3>, int> faces;
  // The order-1 nodes of the segment p-q in the direction p to q.
  auto along = [&](int p, int q, bool boundary, int region, bool& bent) {
    auto key = std::make_pair(std::min(p, q), std::max(p, q));
    auto it = edges.find(key);
    if (it == edges.end()) {
      std::vector<int> made;
      for (int s = 1; s < order; ++s) {
        double t = double(s) / order;
        dpoint3 at = (1 - t) * m.POS[key.first] + t * m.POS[key.second];
        if (boundary && bend) at = bend(at);
        made.push_back(m.new_node(at, region));
      }
      it = edges.emplace(key, made).first;
    }
    bent = bent || (boundary && bend);
    std::vector<int> nodes = it->second;
    if (p != key.first) std::reverse(nodes.begin(), nodes.end());
    return nodes;
  };
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    bool bent = false;
    if (m.dim == 2) {
      for (int k = 1; k <= 3; ++k) {
        int p = m.NODIX(c, tri_rotation[k][2]), q = m.NODIX(c, tri_rotation[k][3]);
        std::vector<int> nodes = along(p, q, m.BDID(c, k) > 0, m.CELLREG[c], bent);
        m.NODIX(c, 3 + k) = nodes[0];
        if (order == 3) m.NODIX(c, 6 + k) = nodes[1];
      }
    } else {
      for (int k = 1; k <= 6; ++k) {
        int p = m.NODIX(c, tet_edge_nodes[1][k][1]), q = m.NODIX(c, tet_edge_nodes[1][k][2]);
        std::vector<int> nodes = along(p, q, false, m.CELLREG[c], bent);
        m.NODIX(c, 4 + k) = nodes[0];
        if (order == 3) m.NODIX(c, 10 + k) = nodes[1];
      }
      if (order == 3) {
        for (int f = 1; f <= 4; ++f) {
          const uint8_t* t = tet_face_nodes[1][f];
          std::array<int, 3> key = {m.NODIX(c, t[1]), m.NODIX(c, t[2]), m.NODIX(c, t[3])};
          std::sort(key.begin(), key.end());
          auto it = faces.find(key);
          if (it == faces.end())
            it = faces.emplace(key, m.new_node((m.POS[key[0]] + m.POS[key[1]] + m.POS[key[2]]) / 3, m.CELLREG[c]))
                     .first;
          m.NODIX(c, 16 + f) = it->second;
        }
      }
    }
    for (int j = old_count + 1; j <= m.nodes_per_cell; ++j) m.new_nodecell(m.NODIX(c, j), c);
    if (bent) m.XBASIS[c] = static_cast<uint8_t>(b);
  }
}

// Moves every node by a smooth map: every cell of a raised mesh becomes curved.
inline void deform(coremesh& m, const std::function<dpoint3(const dpoint3&)>& f) {
  for (int n = 1; n <= m.NODES; ++n) m.POS[n] = f(m.POS[n]);
  for (int c = 1; c <= m.NCELLS; ++c) m.XBASIS[c] = m.basis;
}

// The disc's rim: side nodes pushed out onto the circle of radius r.
inline std::function<dpoint3(const dpoint3&)> onto_circle(double r = 1) {
  return [r](const dpoint3& p) {
    double len = std::sqrt(p.x * p.x + p.y * p.y);
    return dpoint3{p.x * r / len, p.y * r / len, 0};
  };
}

// Sum of the cell measures of the live cells.
inline double total_measure(coremesh& m) {
  double sum = 0;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) sum += m.cell_measure(c, m.XBASIS[c]);
  return sum;
}

}  // namespace meshes
