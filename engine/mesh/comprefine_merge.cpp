// Coarsening by split histories: the node a cell's last split made is removed when
// every cell around it is below the merge threshold and names it in its top record.
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"

namespace {

// The node the top record of the cell names, 0 when the cell cannot start a merge.
int split_node(const compmesh& m, int c) {
  if (c < 1 || c > m.NCELLS || !m.cell_in_use(c) || (m.CELLFLAGS[c] & kSplitCell)) return 0;
  const int top = m.top_split(c);
  if (top < 0) return 0;
  const int pos = top & 0x0f;
  return pos >= 1 && pos <= m.nodes_per_cell ? m.NODIX(c, pos) : 0;
}

// Every cell around n is in use, within M and names n in its top record; `count` cells.
bool qualifies(const compmesh& m, int n, double M, int count_a, int count_b) {
  if (n < 1 || n > m.NODES) return false;
  const lvector& cells = m.NODECELLS[n];
  if (cells.length() != count_a && cells.length() != count_b) return false;
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    if (!m.cell_in_use(c) || m.MEASURE[c] > M) return false;
    const int top = m.top_split(c);
    if (top < 0) return false;
    const int pos = top & 0x0f;
    if (pos < 1 || pos > m.nodes_per_cell || m.NODIX(c, pos) != n) return false;
  }
  return true;
}

// The node's cell list in ring order, starting with a first-child record (below 32).
void order_ring(compmesh& m, int n) {
  m.node_ring(n);
  const int k = m.NODECELLS[n].length();
  for (int i = 0; i < k && m.top_split(m.NODECELLS[n][1]) >= 32; ++i) m.roll_nodecells(n);
}

void merge_two(compmesh& m, int n) {
  switch (m.basis) {
    case tri3:
      m.merge2_tri3(n);
      break;
    case tri6:
      m.merge2_tri6(n);
      break;
    case tri9:
      m.merge2_tri9(n);
      break;
    default:
      Thrower::internal_error("Bad Merge Basis");
  }
}

// The surviving cell of a two-cell merge at n: the one of the two still in use.
int survivor(const compmesh& m, int a, int b) { return m.cell_in_use(a) ? a : b; }

// A periodic link of s that named a cell the merge removed now names the partner.
void relink(compmesh& m, int s, int partner) {
  for (int k = 1; k <= m.dim + 1; ++k) {
    const int nb = m.NABOR(s, k);
    if (nb < 0 && !m.cell_in_use(-nb)) m.NABOR(s, k) = -partner;
  }
}

}  // namespace

int comprefine::merge_cell1(compmesh& m, int c, double M) {
  TRACE("comprefine::merge_cell1");
  const int n = split_node(m, c);
  if (n == 0 || !qualifies(m, n, M, 2, 2)) return 0;
  return m.merge2_line(n);
}

int comprefine::merge_cell2(compmesh& m, int c, double M) {
  TRACE("comprefine::merge_cell2");
  const int n = split_node(m, c);
  if (n == 0 || !qualifies(m, n, M, 4, 2)) return 0;
  if (m.NODECELLS[n].length() == 4) {
    order_ring(m, n);
    switch (m.basis) {
      case tri3:
        m.merge4_tri3(n);
        break;
      case tri6:
        m.merge4_tri6(n);
        break;
      case tri9:
        m.merge4_tri9(n);
        break;
      default:
        Thrower::internal_error("Bad Merge Basis");
    }
    return 2;
  }
  const int image = m.image_on && n <= m.IMAGE.length() ? m.IMAGE[n] : 0;
  if (image > 0 && !qualifies(m, image, M, 2, 2)) return 0;
  order_ring(m, n);
  const int a1 = m.NODECELLS[n][1], a2 = m.NODECELLS[n][2];
  merge_two(m, n);
  if (image == 0) return 1;
  order_ring(m, image);
  const int b1 = m.NODECELLS[image][1], b2 = m.NODECELLS[image][2];
  merge_two(m, image);
  const int s = survivor(m, a1, a2), t = survivor(m, b1, b2);
  relink(m, s, t);
  relink(m, t, s);
  return 2;
}
