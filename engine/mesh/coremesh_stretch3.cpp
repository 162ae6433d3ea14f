// The centroid pull of tetrahedron meshes, weighted by the node sizes.
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"

namespace {

constexpr int kSweeps3 = 101;
// A blocked step is tried at half, quarter and eighth length before the node stays.
constexpr int kHalvings = 3;

// The corners of a cell and the square of its mean size. Nodes only move during the pass,
// so the cells' corners and sizes are read from the mesh once rather than every sweep.
struct pull_cell {
  int32_t v[4];
  double s2;
};

// The live cells of each moving node, as their four corners in cell order: the fold test
// of a move reads them without going through the node's cell list and the cell table.
struct node_cells {
  std::vector<int32_t> start;  // per moving node (0-based): its first corner; one more at the end
  std::vector<int32_t> corners;
  void build(const coremesh& m, const lvector& nodes) {
    start.assign(static_cast<size_t>(nodes.length()) + 1, 0);
    size_t n = 0;
    for (int i = 1; i <= nodes.length(); ++i) n += static_cast<size_t>(m.NODECELLS[nodes[i]].length());
    corners.reserve(4 * n);
    for (int i = 1; i <= nodes.length(); ++i) {
      const lvector& cells = m.NODECELLS[nodes[i]];
      for (int j = 1; j <= cells.length(); ++j) {
        const int c = cells[j];
        if (!m.cell_in_use(c)) continue;
        for (int k = 1; k <= 4; ++k) corners.push_back(m.NODIX(c, k));
      }
      start[static_cast<size_t>(i)] = static_cast<int32_t>(corners.size());
    }
  }
};

double volume_at(const coremesh& m, const int32_t* v) {
  return tet_volume(m.POS[v[0]], m.POS[v[1]], m.POS[v[2]], m.POS[v[3]]);
}

// Whether one of the node's cells (corners first .. last) that was positive with the node
// at `from` is not now.
bool turns_a_cell(coremesh& m, int node, const dpoint3& from, const int32_t* first, const int32_t* last) {
  for (const int32_t* v = first; v != last; v += 4) {
    if (volume_at(m, v) > 0) continue;
    const dpoint3 to = m.POS[node];
    m.POS[node] = from;
    const bool was_positive = volume_at(m, v) > 0;
    m.POS[node] = to;
    if (was_positive) return true;
  }
  return false;
}

}  // namespace

int coremesh::stretch_mesh3(double tolerance, int region, const dvector& S) {
  TRACE("coremesh3::stretch_mesh3");
  const uint32_t start = clock_ms(0);
  std::vector<pull_cell> cells;
  lvector nodes;
  for (int c = 1; c <= NCELLS; ++c)
    if (cell_in_use(c) && (region == 0 || CELLREG[c] == region)) {
      pull_cell p{{NODIX(c, 1), NODIX(c, 2), NODIX(c, 3), NODIX(c, 4)}, 0};
      const double s = (S[p.v[0]] + S[p.v[1]] + S[p.v[2]] + S[p.v[3]]) / 4;
      p.s2 = s * s;
      cells.push_back(p);
    }
  for (int k = 1; k <= NODES; ++k)
    if (node_in_use(k) && NODEKIND[k] == interior_node && (region == 0 || KINDEX[k] == region)) nodes.push(k);
  node_cells own;
  own.build(*this, nodes);
  dpoint3vector target(NODES, NODES);
  dvector weight(NODES, NODES);
  int sweep = 0;
  while (sweep < kSweeps3) {
    ++sweep;
    for (int i = 1; i <= nodes.length(); ++i) {
      target[nodes[i]] = dpoint3{};
      weight[nodes[i]] = 0;
    }
    for (const pull_cell& p : cells) {
      const dpoint3 C = (POS[p.v[0]] + POS[p.v[1]] + POS[p.v[2]] + POS[p.v[3]]) / 4;
      for (int k : p.v) {
        const double w = distance2(C, POS[k]) / p.s2;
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
      const int32_t* first = own.corners.data() + own.start[static_cast<size_t>(i - 1)];
      const int32_t* last = own.corners.data() + own.start[static_cast<size_t>(i)];
      dpoint3 step = 0.5 * d;
      for (int tries = 0;; ++tries, step = 0.5 * step) {
        POS[k] = from + step;
        if (!turns_a_cell(*this, k, from, first, last)) break;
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
