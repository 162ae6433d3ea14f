// The quality scan of a triangle mesh: long-cell splits and diagonal flips.
#include "engine/mesh/quality_scan2.h"

#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"

namespace {

// A cell is split when its longest side exceeds twice its vertices' mean size.
constexpr double kSplitFactor = 2.0;
// A side is flipped only when the other diagonal is shorter than this part of it.
constexpr double kFlipFactor = 0.8;

bool listed(const lvector& list, int x) {
  for (int i = 1; i <= list.length(); ++i)
    if (list[i] == x) return true;
  return false;
}

double evenness(double a, double b) { return std::fmin(a, b) / std::fmax(a, b); }

bool is_break(const coremesh& T, int n) { return (T.NODEFLAGS[n] & kBreakNode) != 0; }

// Flips one side of the cell when that evens the two cells' areas; true when flipped.
bool flip_side(coremesh& T, int c, const quality_scan2::edge_test& common_edge) {
  for (int k = 1; k <= 3; ++k) {
    const int l = T.NABOR(c, k);
    if (l < 1) continue;
    const int a = T.NODIX(c, k), e1 = T.NODIX(c, k % 3 + 1), e2 = T.NODIX(c, (k + 1) % 3 + 1);
    if (common_edge(e1, e2) || (is_break(T, e1) && is_break(T, e2))) continue;
    const int m = T.nabor_index(l, c);
    const dpoint3 &A = T.POS[a], &E1 = T.POS[e1], &E2 = T.POS[e2], &D = T.POS[T.NODIX(l, m)];
    if (!(distance(D, A) < kFlipFactor * distance(E2, E1))) continue;
    const dpoint3 a1 = cross(E1 - A, E2 - A), a2 = cross(E2 - D, E1 - D);
    const dpoint3 b1 = cross(E1 - A, D - A), b2 = cross(D - A, E2 - A);
    // Both new cells must face the same way: the quadrilateral is convex.
    if (!(dot(b1, b2) > 0)) continue;
    const double now = evenness(a1.magnitude(), a2.magnitude());
    const double flipped = evenness(b1.magnitude(), b2.magnitude());
    if (std::fabs(now - 1) > std::fabs(flipped - 1)) {
      T.swap_diagonal(c, k, l, m);
      return true;
    }
  }
  return false;
}

}  // namespace

int quality_scan2::scan_legs(coremesh& T, const dvector& S, const lvector& excluded, const edge_test& common_edge,
                             bool inner_only) {
  TRACE("quality_scan2::scan_legs");
  const int cells = T.NCELLS;
  int count = 0;
  for (int c = 1; c <= cells; ++c) {
    if (!T.cell_in_use(c) || listed(excluded, T.CELLREG[c])) continue;
    const int v[3] = {T.NODIX(c, 1), T.NODIX(c, 2), T.NODIX(c, 3)};
    double longest = 0;
    int side = 1;  // the longest side's number: the side opposite the vertex not on it
    for (int k = 0; k < 3; ++k) {
      const double l = distance(T.POS[v[k]], T.POS[v[(k + 1) % 3]]);
      if (l > longest) {
        longest = l;
        side = (k + 2) % 3 + 1;
      }
    }
    // A cell whose longest side lies on the outline keeps it: cutting a shorter side
    // instead would only leave a thinner cell on that side.
    const bool cuttable = !inner_only || (T.NABOR(c, side) > 0 && T.BDID(c, side) == 0);
    if (cuttable && longest > kSplitFactor * (S[v[0]] + S[v[1]] + S[v[2]]) / 3) {
      std::fprintf(thread_out(), "SUBDIVIDE %d\n", c);
      const int before = T.NCELLS;
      if (inner_only) T.split_cell2(c, coremesh::kInnerSides);
      else T.split_cell(c);
      if (T.NCELLS > before) {
        ++count;
        continue;
      }
    }
    if (flip_side(T, c, common_edge)) ++count;
  }
  return count;
}
