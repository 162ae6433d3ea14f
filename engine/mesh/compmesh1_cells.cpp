// The line cells of a one-dimensional computational mesh, made from the edge rows.
#include <utility>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/record/pderec.h"

namespace {

int side_node(compmesh& m, const dpoint3& at, int edge, int cell) {
  const int n = m.new_node(at, edge);
  m.NODEKIND[n] = edge_node;
  m.new_nodecell(n, cell);
  return n;
}

}  // namespace

namespace compmesh1 {

void oned_cells(compmesh& m) {
  TRACE("compmesh1::oned_cells");
  m.set_basis(m.problem->basis_id);
  const int order = basisinfo.order[m.basis];
  domain& d = *m.domain;
  for (int i = 1; i <= d.edges.used && i <= m.blist.length(); ++i) {
    const edgerec& E = d.edges(i);
    if (!E.live()) continue;
    const lvector& row = m.blist[i];
    // Both region numbers of an interval name its region.
    const int region = E.left_region > 0 ? E.left_region : E.right_region;
    for (int k = 1; k < row.length(); ++k) {
      int a = row[k], b = row[k + 1];
      // Every cell runs towards larger x, whichever way its path ran: two paths that meet
      // head on (0 to 1 and 2 to 1), or a region run back over another, would otherwise
      // give a point two cells that both start (or both end) there.
      if (m.POS[a].x > m.POS[b].x) std::swap(a, b);
      const int c = m.new_cell(region);
      // Side 1 is the end at b, side 2 the end at a.
      if (m.NODEKIND[a] == joint_node) m.BDID(c, 2) = m.KINDEX[a];
      if (m.NODEKIND[b] == joint_node) m.BDID(c, 1) = m.KINDEX[b];
      m.new_nodecell(a, c);
      m.new_nodecell(b, c);
      m.NODIX(c, 1) = a;
      m.NODIX(c, 2) = b;
      const dpoint3 &P = m.POS[a], &Q = m.POS[b];
      if (order == 2) {
        m.NODIX(c, 3) = side_node(m, 0.5 * (P + Q), i, c);
      } else if (order == 3) {
        const int first = side_node(m, (2.0 / 3.0) * P + (1.0 / 3.0) * Q, i, c);
        const int second = side_node(m, (1.0 / 3.0) * P + (2.0 / 3.0) * Q, i, c);
        m.NODIX(c, 3) = first;
        m.NODIX(c, 4) = second;
      }
    }
  }
  m.resolve_nabors1();
  m.split_jumps();
}

}  // namespace compmesh1
