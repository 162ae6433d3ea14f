// The centroid pull of tetrahedron meshes, weighted by the node sizes.
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"

namespace {

constexpr int kSweeps3 = 101;
// A blocked step is tried at half, quarter and eighth length before the node stays.
constexpr int kHalvings = 3;

// Whether a cell of the node that was positive with the node at `from` is not now.
bool turns_a_cell(coremesh& m, int node, const dpoint3& from) {
  const lvector& cells = m.NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    if (!m.cell_in_use(c) || m.cell_volume(c) > 0) continue;
    const dpoint3 to = m.POS[node];
    m.POS[node] = from;
    const bool was_positive = m.cell_volume(c) > 0;
    m.POS[node] = to;
    if (was_positive) return true;
  }
  return false;
}

}  // namespace

int coremesh::stretch_mesh3(double tolerance, int region, const dvector& S) {
  TRACE("coremesh3::stretch_mesh3");
  const uint32_t start = clock_ms(0);
  lvector cells, nodes;
  for (int c = 1; c <= NCELLS; ++c)
    if (cell_in_use(c) && (region == 0 || CELLREG[c] == region)) cells.push(c);
  for (int k = 1; k <= NODES; ++k)
    if (node_in_use(k) && NODEKIND[k] == interior_node && (region == 0 || KINDEX[k] == region)) nodes.push(k);
  dpoint3vector target(NODES, NODES);
  dvector weight(NODES, NODES);
  int sweep = 0;
  while (sweep < kSweeps3) {
    ++sweep;
    for (int i = 1; i <= nodes.length(); ++i) {
      target[nodes[i]] = dpoint3{};
      weight[nodes[i]] = 0;
    }
    for (int i = 1; i <= cells.length(); ++i) {
      const int c = cells[i];
      const int v[4] = {NODIX(c, 1), NODIX(c, 2), NODIX(c, 3), NODIX(c, 4)};
      const dpoint3 C = (POS[v[0]] + POS[v[1]] + POS[v[2]] + POS[v[3]]) / 4;
      const double s = (S[v[0]] + S[v[1]] + S[v[2]] + S[v[3]]) / 4;
      for (int k : v) {
        const double w = distance2(C, POS[k]) / (s * s);
        target[k] = target[k] + w * C;
        weight[k] += w;
      }
    }
    double sum = 0;
    for (int i = 1; i <= nodes.length(); ++i) {
      const int k = nodes[i];
      if (weight[k] == 0) continue;
      const dpoint3 d = target[k] / weight[k] - POS[k];
      // The pull toward centroids can carry a node through a face of its own cells (a
      // mesh still growing has cells on one side only): the step is halved until no cell
      // of the node turns over, or the node stays.
      const dpoint3 from = POS[k];
      dpoint3 step = 0.5 * d;
      for (int tries = 0;; ++tries, step = 0.5 * step) {
        POS[k] = from + step;
        if (!turns_a_cell(*this, k, from)) break;
        if (tries == kHalvings) {
          POS[k] = from;
          step = dpoint3{};
          break;
        }
      }
      sum += (2 * step).magnitude2();
    }
    if (std::sqrt(sum) < tolerance) break;
  }
  std::fprintf(thread_out(), "STRETCH_MESH3 TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  return sweep;
}
