// Breaks of an extrusion surface along an edge row: where the surface normal turns
// sharply between two row nodes, a node is moved onto the crease or one is added there.
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/record/pderec.h"

breakrec::breakrec(pderec& p, double limit) : problem(&p), threshold(limit) {}

dpoint3 breakrec::lift(const dpoint3& at) const {
  dpoint3 p = at;
  if (ev && F) p.z -= ev->value_at3(F, p);
  return p;
}

dpoint3 breakrec::normal(const dpoint3& at) const {
  dpoint3 g{0, 0, 1};
  if (ev && G) ev->vector_value_at(g, G, at);
  const double n = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
  return n > 0 ? g / n : dpoint3{0, 0, 1};
}

bool breakrec::search(const edgerec& E, const jointvec& joints, const dpoint3& a, const dpoint3& b) {
  auto agree = [&](const dpoint3& u, const dpoint3& v) { return std::fabs(dot(u, v)) >= threshold; };
  const double sa = edges::get_dist(E, joints, a), sb = edges::get_dist(E, joints, b);
  const dpoint3 na = normal(a), nb = normal(b);
  if (agree(na, nb)) return false;
  const double L = sb - sa;
  double lo = sa, hi = sb;
  dpoint3 nlo = na, nhi = nb;
  while (hi - lo >= 0.001 * std::fabs(L)) {
    const double mid = 0.5 * (lo + hi);
    dpoint3 m;
    edges::move_dist(E, joints, mid, m);
    m.z = a.z;
    const dpoint3 nm = normal(lift(m));
    // On into the half whose ends differ more.
    if (std::fabs(dot(nlo, nm)) < std::fabs(dot(nm, nhi))) {
      hi = mid;
      nhi = nm;
    } else {
      lo = mid;
      nlo = nm;
    }
    if (agree(nlo, nhi)) return false;
  }
  s = 0.5 * (lo + hi);
  edges::move_dist(E, joints, s, point);
  point.z = a.z;
  point = lift(point);
  // Beside each end, a quarter turn of the chord away: a normal there that agrees with
  // the other end's means the surface only bends, it does not break.
  const dpoint3 side{-(b.y - a.y), b.x - a.x, 0};
  for (int sign : {1, -1}) {
    if (agree(normal(lift(a + double(sign) * side)), nb)) return false;
    if (agree(normal(lift(b + double(sign) * side)), na)) return false;
  }
  return true;
}

namespace compmesh1 {

void find_breaks(compmesh& m, int edge) {
  TRACE("compmesh1::find_breaks");
  domain& d = *m.domain;
  const edgerec& E = d.edges(edge);
  const int r = E.left_region > E.right_region ? E.left_region : E.right_region;
  breakrec br(*m.problem, 0.99);
  br.ev = m.problem->evals[0];
  br.F = r >= 1 && r <= d.region_surfaces.length() ? d.region_surfaces[r] : nullptr;
  br.G = r >= 1 && r <= d.region_gradients.length() ? d.region_gradients[r] : nullptr;
  lvector& row = m.blist[edge];
  for (int i = 1; i < row.length(); ++i) {
    const int a = row[i], b = row[i + 1];
    if (!br.search(E, d.joints, m.POS[a], m.POS[b])) continue;
    const double sa = edges::get_dist(E, d.joints, m.POS[a]), sb = edges::get_dist(E, d.joints, m.POS[b]);
    const double L = sb - sa, da = br.s - sa, db = sb - br.s;
    const double T = (db * m.SCALE[a] + da * m.SCALE[b]) / L;
    if (db > da && da <= 0.2 * L) {
      if (m.NODEKIND[a] != joint_node && da > 0.01 * L) {
        m.POS[a] = br.point;
        m.SCALE[a] = T;
      }
    } else if (m.NODEKIND[b] != joint_node && db > 0.01 * L) {
      m.POS[b] = br.point;
      m.SCALE[b] = T;
    } else if (da > 0.2 * L && db > 0.2 * L) {
      const int n = m.new_node(br.point, edge);
      m.NODEKIND[n] = edge_node;
      m.SCALE[n] = T;
      row.resize(row.length() + 1);
      for (int k = row.length(); k > i + 1; --k) row[k] = row[k - 1];
      row[i + 1] = n;
      ++i;  // the new node starts a pair already searched
    }
  }
}

}  // namespace compmesh1
