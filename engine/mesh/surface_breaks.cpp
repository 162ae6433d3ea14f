// Creases of a surface mesh's surface: the bisection along each side, moves and splits.
#include "engine/mesh/surface_breaks.h"

#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/surface_set.h"

namespace {

constexpr int kPasses = 3;
// Normals this close to parallel enclose no crease.
constexpr double kParallel = 0.999;
// The bisection ends at this part of the side.
constexpr double kBracket = 0.001;
// Parts of a side shorter than this are not split off.
constexpr double kShortPart = 0.1;

bool is_break(const coremesh& T, int n) { return (T.NODEFLAGS[n] & kBreakNode) != 0; }

int break_count(const coremesh& T, int cell) {
  int n = 0;
  for (int j = 1; j <= 3; ++j) n += is_break(T, T.NODIX(cell, j)) ? 1 : 0;
  return n;
}

struct crease_search {
  const surface_set& surfaces;
  int region;

  dpoint3 unit_normal(const dpoint3& p) const {
    dpoint3 n = surfaces.normal(region, p);
    n.normalize();
    return n;
  }
  // Bisects the side between P and Q for the place where the normal turns; false when
  // the normals at its ends, or at the bracket's ends, are parallel.
  bool find(const dpoint3& P, const dpoint3& Q, dpoint3& X) const {
    const double g = distance(P, Q);
    dpoint3 A = P, E = Q;
    dpoint3 na = unit_normal(A), ne = unit_normal(E);
    double c = std::fabs(dot(na, ne));
    while (c < kParallel) {
      const dpoint3 M = 0.5 * (A + E);
      const dpoint3 nm = unit_normal(M);
      if (std::fabs(dot(nm, ne)) > std::fabs(dot(nm, na))) {
        E = M;
        ne = nm;
        c = std::fabs(dot(nm, na));
      } else {
        A = M;
        na = nm;
        c = std::fabs(dot(nm, ne));
      }
      if (distance(A, E) < kBracket * g) {
        X = 0.5 * (A + E);
        return true;
      }
    }
    return false;
  }
};

}  // namespace

bool surface_breaks::movable(const coremesh& T, int node) {
  if (T.NODEKIND[node] != interior_node) return false;
  const lvector& cells = T.NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i)
    if (break_count(T, cells[i]) >= 2) return false;
  return true;
}

int surface_breaks::follow(coremesh& T, dvector& S, const surface_set& surfaces) {
  TRACE("surface_breaks::follow");
  const int cells = T.NCELLS;
  int count = 0;
  double b = 0.1;
  for (int pass = 1; pass <= kPasses; ++pass) {
    b += 0.1;
    for (int j = 1; j <= cells; ++j) {
      if (!T.cell_in_use(j)) continue;
      const int r = T.CELLREG[j];
      if (!surfaces.curved(r) || break_count(T, j) >= 2) continue;
      const crease_search search{surfaces, r};
      for (int k = 1; k <= 3; ++k) {
        // The row is read again for every side: a move or split is seen at once.
        const int a = T.NODIX(j, k % 3 + 1), e = T.NODIX(j, (k + 1) % 3 + 1);
        const int l = T.NABOR(j, k);
        if (is_break(T, a) || is_break(T, e) || l <= 0 || T.CELLREG[l] != r) continue;
        dpoint3 X;
        if (!search.find(T.POS[a], T.POS[e], X)) continue;
        X.z -= surfaces.ev->value_at3(surfaces.surface(r), X);
        const double g = distance(T.POS[a], T.POS[e]);
        const double la = distance(T.POS[a], X), le = distance(T.POS[e], X);
        const double s = (le * S[a] + la * S[e]) / (la + le);
        const double t = b * g;
        int moved = 0;
        if (la < le && la <= t && movable(T, a)) moved = a;
        else if (le <= t && movable(T, e)) moved = e;
        if (!moved && pass >= 2 && la > kShortPart * g && le > kShortPart * g)
          moved = T.split_tri3(j, k, l, T.nabor_index(l, j));
        if (!moved) continue;
        T.POS[moved] = X;
        if (S.length() < moved) S.resize(moved);
        S[moved] = s;
        T.NODEFLAGS[moved] |= kBreakNode;
        ++count;
      }
    }
  }
  return count;
}
