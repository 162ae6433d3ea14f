// Tetrahedra of the 3-D computational mesh: their edge and face nodes shared with the
// neighbours, the domain faces they touch, and their geometric bases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/record/pderec.h"

namespace {

int boundary_vertices(const compmesh& m, int cell) {
  int n = 0;
  for (int k = 1; k <= 4; ++k) n += m.NODEKIND[m.NODIX(cell, k)] != interior_node ? 1 : 0;
  return n;
}

// The local edge of a cell whose vertices are p and q, 0 when none.
int local_edge(const compmesh& m, int cell, int p, int q) {
  for (int e = 1; e <= 6; ++e) {
    const int a = m.NODIX(cell, tet_edge_nodes[1][e][1]), b = m.NODIX(cell, tet_edge_nodes[1][e][2]);
    if ((a == p && b == q) || (a == q && b == p)) return e;
  }
  return 0;
}

// The faces a boundary node lies on: its face, its edge's faces or its joint's faces.
void node_faces(const compmesh& m, int node, lvector& out) {
  const domain& d = *m.domain;
  const int k = m.KINDEX[node];
  out.resize(0);
  switch (m.NODEKIND[node]) {
    case face_node:
      out.push(k);
      break;
    case edge_node:
      if (k >= 1 && k <= d.edges.used)
        for (int i = 1; i <= d.edges(k).faces.length(); ++i) out.push_unique(std::abs(d.edges(k).faces[i]));
      break;
    case joint_node:
      if (k >= 1 && k <= d.joints.used)
        for (int i = 1; i <= d.joints(k).faces.length(); ++i) out.push_unique(std::abs(d.joints(k).faces[i]));
      break;
    default:
      break;
  }
}

// The layout edge from which a side wall was swept; the layout domain of a 3-D problem
// holds the 2-D edges.
bool base_edge_curved(const compmesh& m, const facerec& f) {
  const domain* layout = m.problem && m.problem->domainspec ? m.problem->domainspec : m.domain;
  const int e = f.source_item;
  return e >= 1 && e <= layout->edges.used && layout->edges(e).type != line_curve;
}

// Curved by an edge of the cell lying on a curved domain edge or face.
bool edges_bend(compmesh& m, int cell, bool line_edges_by_faces) {
  const domain& d = *m.domain;
  for (int e = 1; e <= 6; ++e) {
    const int p = m.NODIX(cell, tet_edge_nodes[1][e][1]), q = m.NODIX(cell, tet_edge_nodes[1][e][2]);
    if (m.NODEKIND[p] == interior_node || m.NODEKIND[q] == interior_node) continue;
    const int edge = m.common_edge(p, q);
    if (edge > 0) {
      const edgerec& E = d.edges(edge);
      if (E.type == vline_curve) continue;
      if (E.type != line_curve) return true;
      if (line_edges_by_faces)
        for (int i = 1; i <= E.faces.length(); ++i) {
          const int f = std::abs(E.faces[i]);
          if (f >= 1 && f <= d.faces.used && d.faces(f).curved) return true;
        }
      continue;
    }
    if (compmesh3::face_bends(m, m.common_face(p, q))) return true;
  }
  return false;
}

// The node a neighbour around edge (p, q) already placed at fraction x from p, 0 if none.
int shared_edge_node(compmesh& m, int p, int q, double x) {
  const double L2 = m.POS[p].distance2(m.POS[q]);
  const dpoint3 target = x * m.POS[q] + (1 - x) * m.POS[p];
  const bool twenty = m.basis == tet20;
  int node = 0;
  m.common_cells(m.shell, p, q);
  for (int i = 1; i <= m.shell.length() && !node; ++i) {
    const int s = m.shell[i];
    const int e = local_edge(m, s, p, q);
    if (e == 0) continue;
    if (!twenty) {
      node = m.NODIX(s, 4 + e);
      continue;
    }
    // Third-points by place: the neighbour may run the edge the other way.
    for (int pos : {4 + e, 10 + e}) {
      const int n = m.NODIX(s, pos);
      if (n > 0 && m.POS[n].distance2(target) <= 1e-4 * L2) {
        node = n;
        break;
      }
    }
  }
  return node;
}

// Puts `node` (a new one at fraction x from p when 0) at `position` of the cell.
int place_edge_node(compmesh& m, int p, int q, int cell, int position, double x, int c, int d, int node) {
  if (node <= 0) {
    node = m.new_node(x * m.POS[q] + (1 - x) * m.POS[p], m.CELLREG[cell]);
    if (m.scale_on) m.SCALE[node] = std::sqrt(m.POS[p].distance2(m.POS[q]));
    if (m.NODEKIND[c] != interior_node && m.NODEKIND[d] != interior_node && m.common_edge(c, d) > 0) {
      m.KINDEX[node] = m.common_edge(c, d);
      m.NODEKIND[node] = ::edge_node;
    }
  }
  // A node on a wall: the cell that made it may touch the wall along the edge only, so
  // every cell that shares the node looks at its own two faces through the edge.
  if (m.NODEKIND[node] == interior_node) {
    for (int k = 1; k <= 3; ++k) {
      const int face = tet_node_faces[position][k];
      if (face == 0) break;
      const int id = m.BDID(cell, face);
      if (id > 0) {
        m.NODEKIND[node] = ::face_node;
        m.KINDEX[node] = id;
        break;
      }
    }
  }
  m.NODIX(cell, position) = node;
  m.new_nodecell(node, cell);
  return node;
}

// The midside nodes made so far by the ends of their edge. In a pass that starts with no
// midside node every cell around an edge that holds one took it from the first, so one
// probe finds what a search of the cells around the edge finds.
class made_edge_nodes {
 public:
  explicit made_edge_nodes(int edges) { rehash(2 * static_cast<size_t>(std::max(edges, 8))); }

  // The node slot of edge (p, q): 0 until one is stored there.
  int32_t& at(int p, int q) {
    if (2 * (used_ + 1) > keys_.size()) rehash(2 * keys_.size());
    const uint64_t key = (static_cast<uint64_t>(std::min(p, q)) << 32) | static_cast<uint32_t>(std::max(p, q));
    size_t i = slot_of(key);
    if (keys_[i] == 0) {
      keys_[i] = key;
      ++used_;
    }
    return nodes_[i];
  }

 private:
  size_t slot_of(uint64_t key) const {
    size_t i = static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    return i;
  }

  void rehash(size_t want) {
    size_t size = 16;
    shift_ = 60;
    while (size < want) {
      size *= 2;
      --shift_;
    }
    std::vector<uint64_t> keys(size, 0);
    std::vector<int32_t> nodes(size, 0);
    keys.swap(keys_);
    nodes.swap(nodes_);
    mask_ = size - 1;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0) {
        const size_t j = slot_of(keys[i]);
        keys_[j] = keys[i];
        nodes_[j] = nodes[i];
      }
  }

  std::vector<uint64_t> keys_;
  std::vector<int32_t> nodes_;
  size_t used_ = 0, mask_ = 0;
  int shift_ = 60;
};

// Whether no live cell holds an edge node yet.
bool no_edge_nodes(const compmesh& m) {
  for (int cell = 1; cell <= m.NCELLS; ++cell)
    if (m.cell_in_use(cell))
      for (int e = 1; e <= 6; ++e)
        if (m.NODIX(cell, 4 + e) > 0) return false;
  return true;
}

}  // namespace

namespace compmesh3 {

// A domain face that bends the cells touching it: a side wall over a curved layout
// edge, or a surface face that is not flat.
bool face_bends(const compmesh& m, int face) {
  if (face < 1 || face > m.domain->faces.used) return false;
  const facerec& f = m.domain->faces(face);
  if (f.kind == sidewall_face) return base_edge_curved(m, f);
  return f.kind == surface_face && f.curved != 0;
}


int edge_node(compmesh& m, int p, int q, int cell, int position, double x, int c, int d) {
  if (m.NODIX(cell, position) > 0) return m.NODIX(cell, position);
  return place_edge_node(m, p, q, cell, position, x, c, d, shared_edge_node(m, p, q, x));
}

int face_node(compmesh& m, int a, int b, int c, int cell, int position, int face) {
  if (m.NODIX(cell, position) > 0) return m.NODIX(cell, position);
  int node = 0;
  const int other = m.NABOR(cell, face);
  if (other > 0) {
    const int k = m.face_of_triple_any(other, a, c, b);
    if (k > 0) node = m.NODIX(other, 16 + k);
  }
  if (node <= 0) {
    node = m.new_node((m.POS[a] + m.POS[b] + m.POS[c]) / 3.0, m.CELLREG[cell]);
    if (m.scale_on) m.SCALE[node] = m.POS[a].distance(m.POS[b]);
    const int f = common_face3(m, a, b, c, cell);
    if (f > 0) {
      m.NODEKIND[node] = ::face_node;
      m.KINDEX[node] = f;
    }
  }
  m.NODIX(cell, position) = node;
  m.new_nodecell(node, cell);
  return node;
}

void midsides3(compmesh& m, int basis) {
  TRACE("compmesh3::midsides3");
  if (basis != tet10 && basis != tet20) Thrower::internal_error("ILLEGAL ORDER");
  if (m.basis != basis) m.set_basis(basis);
  const bool twenty = basis == tet20;
  const double x1 = twenty ? 1.0 / 3.0 : 0.5, x2 = 2.0 / 3.0;
  if (!twenty && no_edge_nodes(m)) {
    made_edge_nodes made(m.NODES + m.NCELLS);
    for (int cell = 1; cell <= m.NCELLS; ++cell) {
      if (!m.cell_in_use(cell)) continue;
      for (int e = 1; e <= 6; ++e) {
        const int p = m.NODIX(cell, tet_edge_nodes[1][e][1]), q = m.NODIX(cell, tet_edge_nodes[1][e][2]);
        int32_t& node = made.at(p, q);
        node = place_edge_node(m, p, q, cell, 4 + e, x1, p, q, node);
      }
      if (cell % 4096 == 0) m.test_interrupt();
    }
    if (m.CURVEGRID) push_nodes(m);
    return;
  }
  for (int cell = 1; cell <= m.NCELLS; ++cell) {
    if (!m.cell_in_use(cell)) continue;
    for (int e = 1; e <= 6; ++e) {
      const int p = m.NODIX(cell, tet_edge_nodes[1][e][1]), q = m.NODIX(cell, tet_edge_nodes[1][e][2]);
      const int first = edge_node(m, p, q, cell, 4 + e, x1, p, q);
      if (twenty) edge_node(m, p, q, cell, 10 + e, x2, first, q);
    }
    if (twenty)
      for (int k = 1; k <= 4; ++k) {
        const uint8_t* t = tet_face_nodes[1][k];
        face_node(m, m.NODIX(cell, t[1]), m.NODIX(cell, t[2]), m.NODIX(cell, t[3]), cell, 16 + k, k);
      }
    if (cell % 4096 == 0) m.test_interrupt();
  }
  if (m.CURVEGRID) push_nodes(m);
}

int common_face3(compmesh& m, int a, int b, int c, int cell) {
  if (m.NODEKIND[a] == interior_node || m.NODEKIND[b] == interior_node || m.NODEKIND[c] == interior_node) return 0;
  const domain& d = *m.domain;
  const int region = m.CELLREG[cell];
  const int k = m.face_of_triple_any(cell, a, b, c);
  const int other = k > 0 ? m.NABOR(cell, k) : 0;
  if (other > 0 && m.CELLREG[other] != region) {
    // Between two regions: the one face both regions list.
    const int r2 = m.CELLREG[other];
    int found = 0, count = 0;
    if (region <= d.regions.used && r2 <= d.regions.used) {
      const lvector& fa = d.regions(region).faces;
      const lvector& fb = d.regions(r2).faces;
      for (int i = 1; i <= fa.length(); ++i)
        for (int j = 1; j <= fb.length(); ++j)
          if (std::abs(fa[i]) == std::abs(fb[j]) && std::abs(fa[i]) != found) {
            found = std::abs(fa[i]);
            ++count;
          }
    }
    if (count == 1) return found;
  }
  lvector& fa = m.scratch[3];
  lvector& fb = m.scratch[4];
  lvector& both = m.scratch[5];
  node_faces(m, a, both);
  for (int node : {b, c}) {
    node_faces(m, node, fb);
    fa.copy(both);
    both.resize(0);
    for (int i = 1; i <= fa.length(); ++i)
      if (fb.find(fa[i])) both.push(fa[i]);
  }
  int found = 0, count = 0;
  for (int i = 1; i <= both.length(); ++i) {
    const int f = both[i];
    if (f < 1 || f > d.faces.used) continue;
    if (d.faces(f).regions[0] != region && d.faces(f).regions[1] != region) continue;
    found = f;
    ++count;
  }
  if (count <= 1) return found;
  FILE* out = thread_out();
  std::fprintf(out, "Ambiguous Common_Face (%d,%d,%d) K=%d\n", a, b, c, cell);
  if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  return -1;
}

void set_cell_basis(compmesh& m, int cell) {
  m.XBASIS[cell] = tet4;
  m.CELLFLAGS[cell] &= static_cast<uint16_t>(~kBoundaryCell);
  if (m.CURVEALL) m.XBASIS[cell] = m.basis;
  if (boundary_vertices(m, cell) < 2) return;
  const bool bending = m.CURVEGRID && m.basis != tet4;
  for (int k = 1; k <= 4; ++k) {
    const int id = m.BDID(cell, k);
    if (id <= 0) continue;
    m.CELLFLAGS[cell] |= kBoundaryCell;
    if (bending && id <= m.domain->faces.used && m.domain->faces(id).curved) m.XBASIS[cell] = m.basis;
  }
  if (!bending || m.XBASIS[cell] == m.basis) return;
  if (edges_bend(m, cell, true)) m.XBASIS[cell] = m.basis;
}

void infer_bdid3(compmesh& m, int cell) {
  for (int k = 1; k <= 4; ++k) m.BDID(cell, k) = 0;
  m.CELLFLAGS[cell] &= static_cast<uint16_t>(~kBoundaryCell);
  m.XBASIS[cell] = tet4;
  if (m.CURVEALL) m.XBASIS[cell] = m.basis;
  if (boundary_vertices(m, cell) < 2) return;
  const bool bending = m.CURVEGRID && m.basis != tet4;
  for (int k = 1; k <= 4; ++k) {
    const uint8_t* t = tet_face_nodes[1][k];
    const int id = common_face3(m, m.NODIX(cell, t[1]), m.NODIX(cell, t[2]), m.NODIX(cell, t[3]), cell);
    m.BDID(cell, k) = id;
    if (id <= 0) continue;
    m.CELLFLAGS[cell] |= kBoundaryCell;
    if (bending && face_bends(m, id)) m.XBASIS[cell] = m.basis;
  }
  if (bending && m.XBASIS[cell] != m.basis && edges_bend(m, cell, false)) m.XBASIS[cell] = m.basis;
}

void group_cells3(compmesh& m, int n, lvector& A, lvector& B) {
  const domain& d = *m.domain;
  const int index = m.KINDEX[n];
  auto is_jump = [&](const facerec& f) { return f.jump && f.regions[0] > 0 && f.regions[1] > 0; };
  if (m.NODEKIND[n] == ::face_node) {
    if (index < 1 || index > d.faces.used || !is_jump(d.faces(index))) return;
    m.get_nodecells(B, n);
    for (int i = 1; i <= B.length(); ++i)
      if (m.CELLREG[B[i]] == d.faces(index).regions[1]) A.push(B[i]);
    return;
  }
  const lvector* faces = nullptr;
  if (m.NODEKIND[n] == joint_node && index >= 1 && index <= d.joints.used) faces = &d.joints(index).faces;
  if (m.NODEKIND[n] == ::edge_node && index >= 1 && index <= d.edges.used) faces = &d.edges(index).faces;
  if (!faces) return;
  lvector& entities = m.group_entities;
  entities.resize(0);
  bool any_jump = false;
  for (int i = 1; i <= faces->length(); ++i) {
    const int f = std::abs((*faces)[i]);
    if (f < 1 || f > d.faces.used || !d.faces(f).live) continue;
    const facerec& F = d.faces(f);
    any_jump = any_jump || is_jump(F);
    entities.push3(F.regions[0], F.regions[1], is_jump(F) ? 1 : 0);
  }
  if (!any_jump) return;
  m.group_regions(entities);
  const lvector& C = m.group_c;
  const lvector& D = m.group_d;
  if (D.length() == 0) return;
  // A region on both sides cannot be split here: the node stays whole.
  for (int i = 1; i <= C.length(); ++i)
    if (D.find(C[i])) return;
  m.get_nodecells(B, n);
  m.follow_ungrouped(n, B, C, D, A);
}

}  // namespace compmesh3
