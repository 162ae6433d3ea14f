// Triangles of the 2-D computational mesh: boundary ids and geometric bases, the
// midside nodes of quadratic and cubic bases, and the order of boundary nodes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"

namespace {

bool curved_edge(const compmesh& m, int edge) {
  return m.domain && edge >= 1 && edge <= m.domain->edges.used && m.domain->edges(edge).type != line_curve;
}

// The place of p along an arc edge, as its parametric angle swept from the start. The
// distance from the start is no order there: along an elliptic arc it may fall again
// before the end. Nodes a hair before the start or past the end (the joints, within the
// point tolerance) keep their place at that end.
double arc_place(const arc_spec& arc, const dpoint3& p) {
  const double full = 2 * std::numbers::pi, sweep = std::fabs(arc.dang);
  double t = std::fmod((arc.param_angle(p) - arc.ang) * (arc.dang < 0 ? -1 : 1), full);
  if (t < 0) t += full;
  if (t > 0.5 * (sweep + full)) t -= full;
  return t;
}

}  // namespace

namespace compmesh2 {

void infer_bdid2(compmesh& m, int cell) {
  m.CELLFLAGS[cell] &= static_cast<uint16_t>(~kBoundaryCell);
  for (int s = 1; s <= 3; ++s) m.BDID(cell, s) = 0;
  int on_boundary = 0;
  for (int k = 1; k <= 3; ++k) on_boundary += m.NODEKIND[m.NODIX(cell, k)] != interior_node ? 1 : 0;
  if (on_boundary >= 2) {
    bool any = false;
    for (int s = 1; s <= 3; ++s) {
      const int id = m.common_edge(m.NODIX(cell, tri_rotation[s][2]), m.NODIX(cell, tri_rotation[s][3]));
      m.BDID(cell, s) = id;
      any = any || id > 0;
    }
    if (any) m.CELLFLAGS[cell] |= kBoundaryCell;
  }
  if (m.CURVEALL) m.XBASIS[cell] = m.basis;
  if (on_boundary < 2 || !m.CURVEGRID) return;
  for (int s = 1; s <= 3; ++s) {
    if (m.BDID(cell, s) <= 0 || !curved_edge(m, m.BDID(cell, s)) || m.XBASIS[cell] == m.basis) continue;
    // A curved side bends the cell, and with it the sides it shares with its neighbours.
    m.XBASIS[cell] = m.basis;
    for (int o = 1; o <= 3; ++o)
      if (o != s && m.NABOR(cell, o) > 0) m.XBASIS[m.NABOR(cell, o)] = m.basis;
  }
}

void midsides2(compmesh& m, int basis) {
  TRACE("compmesh2::midsides2");
  if (basis != tri6 && basis != tri9) Thrower::internal_error("ILLEGAL ORDER");
  m.set_basis(basis);
  const int per_side = basis == tri6 ? 1 : 2;
  const double fractions[2][2] = {{0.5, 0}, {1.0 / 3.0, 2.0 / 3.0}};
  const double* x = fractions[per_side - 1];
  // Node k of side s sits at position 3 + s (first) or 6 + s (second).
  auto slot = [](int s, int k) { return 3 * k + s; };
  for (int i = 1; i <= m.NCELLS; ++i) {
    if (!m.cell_in_use(i)) continue;
    infer_bdid2(m, i);
    for (int s = 1; s <= 3; ++s) {
      const int b = m.NABOR(i, s);
      if (b > 0 && b < i && m.cell_in_use(b)) {
        const int j = m.nabor_index(b, i);
        if (j >= 1) {
          for (int k = 1; k <= per_side; ++k) m.NODIX(i, slot(s, k)) = m.NODIX(b, slot(j, per_side + 1 - k));
          continue;
        }
      }
      const int p = m.NODIX(i, tri_rotation[s][2]), q = m.NODIX(i, tri_rotation[s][3]);
      const int edge =
          m.NODEKIND[p] != interior_node && m.NODEKIND[q] != interior_node ? m.common_edge(p, q) : 0;
      for (int k = 1; k <= per_side; ++k) {
        const double f = x[k - 1];
        dpoint3 at{f * m.POS[q].x + (1 - f) * m.POS[p].x, f * m.POS[q].y + (1 - f) * m.POS[p].y, 0};
        if (edge > 0 && m.CURVEGRID && curved_edge(m, edge)) edges::push_to_bdry(m.domain->edges(edge), at);
        const int n = m.new_node(at, m.CELLREG[i]);
        if (m.scale_on) m.SCALE[n] = f * m.SCALE[q] + (1 - f) * m.SCALE[p];
        if (edge > 0) {
          m.NODEKIND[n] = edge_node;
          m.KINDEX[n] = edge;
        }
        m.NODIX(i, slot(s, k)) = n;
        m.new_nodecell(n, i);
        if (b > 0) m.new_nodecell(n, b);
      }
    }
    if (i % 4096 == 0) m.test_interrupt();
  }
}

void order_bnodes(compmesh& m, int edge, lvector& nodes) {
  if (!m.domain || edge < 1 || edge > m.domain->edges.used) return;
  const edgerec& E = m.domain->edges(edge);
  if (!E.live() || nodes.length() < 2) return;
  const dpoint3& s = m.domain->joints(E.from_joint).position;
  const bool vertical = E.type == vline_curve;
  std::vector<std::pair<double, int>> keyed;
  keyed.reserve(static_cast<size_t>(nodes.length()));
  for (int i = 1; i <= nodes.length(); ++i) {
    const dpoint3& p = m.POS[nodes[i]];
    const double dz = vertical ? p.z - s.z : 0;
    if (E.is_arc()) keyed.emplace_back(arc_place(E.arc, p), nodes[i]);
    else keyed.emplace_back(std::sqrt((p.x - s.x) * (p.x - s.x) + (p.y - s.y) * (p.y - s.y) + dz * dz), nodes[i]);
  }
  // Equal keys (a jump node and its copy) keep their order in the list.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 1; i <= nodes.length(); ++i) nodes[i] = keyed[static_cast<size_t>(i - 1)].second;
}

void order_bnodes(compmesh& m, lvector2& lists) {
  for (int e = 1; e <= lists.length(); ++e) order_bnodes(m, e, lists[e]);
}

void fix_boundaries(compmesh& m, int first, evaluator& ev) {
  TRACE("compmesh2::fix_boundaries");
  domain& d = *m.domain;
  for (int n = first + 1; n <= m.NODES; ++n) {
    if (m.NODEKIND[n] != edge_node) continue;
    const int e = m.KINDEX[n];
    if (e < 1 || e > d.edges.used) continue;
    const edgerec& E = d.edges(e);
    edges::push_to_bdry(E, m.POS[n]);
    const int r = d.edge_surface_region(E);
    if (r < 1 || r > d.region_surfaces.length() || !d.region_surfaces[r] || r > d.region_gradients.length() ||
        !d.region_gradients[r])
      continue;
    // The height expression is linear in z: F + G z = 0.
    const dpoint3 at{m.POS[n].x, m.POS[n].y, 0};
    const double F = ev.value_at3(d.region_surfaces[r], at);
    dpoint3 g;
    ev.vector_value_at(g, d.region_gradients[r], at);
    if (g.z != 0) m.POS[n].z = -F / g.z;
  }
}

}  // namespace compmesh2
