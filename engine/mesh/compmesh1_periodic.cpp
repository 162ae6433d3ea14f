// Periodic edge rows: the row of each mapped edge copied node for node from its source.
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"

namespace compmesh1 {

void copy_periodics(compmesh& m) {
  TRACE("compmesh1::copy_periodics");
  domain& d = *m.domain;
  for (int r = 1; r <= d.periodics.count; ++r) {
    const periodrec& P = d.periodics(r);
    if (P.kind) continue;  // the extrusion's own map pairs whole surfaces
    const int pairs = P.ToEdge.length() < P.FromEdge.length() ? P.ToEdge.length() : P.FromEdge.length();
    for (int k = 1; k <= pairs; ++k) {
      const int T = P.ToEdge[k], F = P.FromEdge[k];
      if (T <= 0 || F <= 0 || T > m.blist.length() || F > m.blist.length()) continue;
      const edgerec& ET = d.edges(T);
      const edgerec& EF = d.edges(F);
      lvector& to = m.blist[T];
      const lvector& from = m.blist[F];
      to.resize(0);
      to.push(m.jnodes[ET.from_joint]);
      // The edges may run opposite ways across the map.
      const bool reversed = d.joints(ET.to_joint).pimage == EF.from_joint;
      const int inner = from.length() - 2;
      for (int i = 1; i <= inner; ++i) {
        const int source = from[reversed ? from.length() - i : i + 1];
        dpoint3 at;
        P.warp_from.apply(at, m.POS[source]);
        const int n = m.new_node(at, T);
        m.NODEKIND[n] = edge_node;
        if (m.scale_on) m.SCALE[n] = m.SCALE[source];
        // One way only: the matching of the finished mesh completes the pair.
        if (m.image_on) m.IMAGE[n] = source;
        to.push(n);
      }
      to.push(m.jnodes[ET.to_joint]);
    }
  }
}

}  // namespace compmesh1
