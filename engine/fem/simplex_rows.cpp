// Edge rows of vertex-only variables, read from the reference node coordinates.
#include "engine/fem/simplex_rows.h"

#include <cmath>
#include <utility>

#include "engine/expr/basisinfo.h"

namespace {

// The barycentric weights of a node, the dependent one completed.
void weights(int basis, int node, double (&L)[4]) {
  const int d = basisinfo.dim[basis];
  double s = 0;
  for (int i = 0; i < 4; ++i) L[i] = 0;
  for (int i = 0; i < d; ++i) {
    L[i] = refcoords[basis][node].L[i];
    s += L[i];
  }
  L[d] = 1 - s;
}

simplex_rows build(int basis) {
  simplex_rows out;
  if (basis != tri6 && basis != tet10 && basis != tri9 && basis != tet20) return out;
  if (!refcoords[basis]) return out;
  const int d = basisinfo.dim[basis];
  // The vertex node of each barycentric coordinate.
  int vertex_of[4] = {0, 0, 0, 0};
  for (int v = 1; v <= d + 1; ++v) {
    double L[4];
    weights(basis, v, L);
    for (int i = 0; i <= d; ++i)
      if (std::fabs(L[i] - 1) < 1e-9) vertex_of[i] = v;
  }
  for (int k = d + 2; k <= basisinfo.nodes[basis]; ++k) {
    double L[4];
    weights(basis, k, L);
    int a = -1, b = -1, nonzero = 0;
    for (int i = 0; i <= d; ++i) {
      if (std::fabs(L[i]) < 1e-9) continue;
      ++nonzero;
      if (a < 0) a = i;
      else b = i;
    }
    // Face nodes of cubic tetrahedra lie on no edge.
    if (nonzero != 2) continue;
    if (L[b] > L[a]) std::swap(a, b);
    out.rows[out.count++] = simplex_row{k, vertex_of[a], vertex_of[b], L[a], L[b]};
  }
  return out;
}

}  // namespace

const simplex_rows& simplex_rows_of(int basis) {
  static const simplex_rows none{};
  static simplex_rows tables[kNodalBases];
  static bool built[kNodalBases] = {};
  if (basis < 1 || basis >= kNodalBases) return none;
  // Filled at first use after start-up has made the reference tables; later calls only read.
  static const bool ready = [] {
    for (int b = 1; b < kNodalBases; ++b) {
      tables[b] = build(b);
      built[b] = true;
    }
    return true;
  }();
  (void)ready;
  return built[basis] ? tables[basis] : none;
}
