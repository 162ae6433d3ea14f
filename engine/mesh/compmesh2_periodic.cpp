// Periodic pairing of a 2-D mesh: the nodes of each mapped edge matched in order with
// those of its source edge, checked against the map, and the facing cells linked.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"

namespace compmesh2 {

void map_periodics(compmesh& m) {
  TRACE("compmesh2::map_periodics");
  domain& d = *m.domain;
  m.build_blist(m.blist);
  if (!m.image_on) return;  // nothing to record the pairs in
  for (int r = 1; r <= d.periodics.count; ++r) {
    const periodrec& P = d.periodics(r);
    if (P.kind) continue;
    const int pairs = P.ToEdge.length() < P.FromEdge.length() ? P.ToEdge.length() : P.FromEdge.length();
    for (int k = 1; k <= pairs; ++k) {
      const int T = P.ToEdge[k], F = P.FromEdge[k];
      if (T <= 0 || F <= 0) continue;
      const lvector& to = m.blist[T];
      const lvector& from = m.blist[F];
      const int n = to.length();
      if (n != from.length()) {
        std::fprintf(thread_out(), "IMAGE EDGES %d AND %d HAVE DIFFERENT NODE COUNTS (%d,%d)\n", T, F, n,
                     from.length());
        Thrower::internal_error("IMAGE LIST MISMATCH");
      }
      const bool reversed = d.joints(d.edges(T).to_joint).pimage == d.edges(F).from_joint;
      for (int i = 1; i <= n; ++i) {
        const int a = to[i], b = from[reversed ? n + 1 - i : i];
        dpoint3 mapped;
        P.warp_to.apply(mapped, m.POS[a]);
        const double gap = mapped.distance(m.POS[b]);
        if (!(gap <= d.bounds.fuzz)) {
          std::fprintf(thread_out(), "NODES %d AND %d DON'T IMAGE: DISTANCE=%g FUZZ=%g\n", a, b, gap,
                       d.bounds.fuzz);
          Thrower::internal_error("IMAGE LIST MISMATCH");
        }
        m.IMAGE[a] = b;
        m.IMAGE[b] = a;
        link_periodic_sides(m, T, a, F, b);
      }
    }
  }
}

void link_periodic_sides(compmesh& m, int to_edge, int a, int from_edge, int b) {
  const lvector& around_a = m.NODECELLS[a];
  for (int i = 1; i <= around_a.length(); ++i) {
    const int c = around_a[i];
    for (int j = 1; j <= 3; ++j) {
      if (m.BDID(c, j) != to_edge || m.NODIX(c, tri_rotation[j][2]) != a) continue;
      // Only the side that starts at a: the facing side ends at its image.
      const lvector& around_b = m.NODECELLS[b];
      for (int t = 1; t <= around_b.length(); ++t) {
        const int e = around_b[t];
        for (int l = 1; l <= 3; ++l)
          if (m.BDID(e, l) == from_edge && m.NODIX(e, tri_rotation[l][3]) == b) {
            m.NABOR(c, j) = -e;
            m.NABOR(e, l) = -c;
            return;
          }
      }
      return;
    }
  }
}

}  // namespace compmesh2
