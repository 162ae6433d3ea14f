// Basis values of every id by closed formulas in the local coordinates.
#include "engine/expr/basisfun.h"
#include "engine/expr/basisfun_terms.h"

using namespace basis_terms;

// Evaluates every shape function of one basis id at one point and returns how many there are. The
// id is checked first, because it indexes the node table that sizes the output; one switch then
// fills entries 1..n from closed polynomials. The barycentric coordinates are used as given, so
// those belonging to the cell must already sum to 1, or the quadratic and cubic forms no longer
// match their nodes.
int basisfun::values(const lcoords& pt, dvector& v, int basis) {
  if (!is_basis_id(basis)) illegal_basis(basis);
  int n = basisinfo.nodes[basis];
  // A vector that already has the right length is reused. The raw pointer is taken only
  // afterwards, since resizing may move the storage.
  if (v.length() != n) v.resize(n);
  double* N = v.buf;  // 1-based
  const double L1 = pt.L[0], L2 = pt.L[1], L3 = pt.L[2], L4 = pt.L[3];
  switch (basis) {
    case no_basis:
      N[1] = 1;
      break;
    case lin2:
    case tri3:
    case tet4:
      for (int k = 1; k <= n; ++k) N[k] = pt.L[k - 1];
      break;
    case lin3:
      // With L1 + L2 = 1, the factor L1 - L2 equals 2 L1 - 1, the quadratic vertex form that tri6
      // uses. At the midpoint the three values are 0, 0 and 1.
      N[1] = L1 * (L1 - L2);
      N[2] = L2 * (L2 - L1);
      N[3] = 4 * L1 * L2;
      break;
    case lin4:
      N[1] = cubic_vertex(L1);
      N[2] = cubic_vertex(L2);
      N[3] = cubic_side(L1, L2);
      N[4] = cubic_side(L2, L1);
      break;
    case tri9:
    case tri10: {
      N[1] = cubic_vertex(L1);
      N[2] = cubic_vertex(L2);
      N[3] = cubic_vertex(L3);
      for (int k = 0; k < 6; ++k) N[4 + k] = cubic_side(pt.L[kTriSides[k][0]], pt.L[kTriSides[k][1]]);
      double B = 27 * L1 * L2 * L3;
      if (basis == tri10) {
        N[10] = B;
        break;
      }
      // tri9 has no centre node, so its bubble B is shared out: three vertices lose B/6 and six
      // sides gain B/4, a net gain of one B, which keeps the sum at 1. At the centroid B is 1,
      // giving -1/6 at each vertex and 1/4 at each side node.
      double bv = B * kSixth, bs = B / 4;
      for (int k = 1; k <= 3; ++k) N[k] -= bv;
      for (int k = 4; k <= 9; ++k) N[k] += bs;
      break;
    }
    case tri6:
    case tet10: {
      // This v is the vertex count and hides the output vector, which is still written through N.
      // Edge rows start at node v + 1: for tri6, node 4 takes row 0 and becomes 4 L2 L3.
      int v = basisinfo.vertices[basis];
      for (int k = 1; k <= v; ++k) N[k] = pt.L[k - 1] * (2 * pt.L[k - 1] - 1);
      const int(*edges)[2] = basis == tri6 ? kTri6Edges : kTet10Edges;
      for (int k = v + 1; k <= n; ++k) N[k] = 4 * pt.L[edges[k - v - 1][0]] * pt.L[edges[k - v - 1][1]];
      break;
    }
    case tet20:
      for (int k = 1; k <= 4; ++k) N[k] = cubic_vertex(pt.L[k - 1]);
      for (int k = 0; k < 12; ++k) N[5 + k] = cubic_side(pt.L[kTet20Edges[k][0]], pt.L[kTet20Edges[k][1]]);
      N[17] = 27 * L2 * L3 * L4;
      N[18] = 27 * L1 * L3 * L4;
      N[19] = 27 * L1 * L2 * L4;
      N[20] = 27 * L1 * L2 * L3;
      break;
    // Each error function contains the product of all coordinates of its cell, so it is zero on
    // the whole cell boundary.
    case linerr:
      N[1] = 4 * L1 * L2;
      break;
    case trierr:
      N[1] = 9 * L1 * L2 * L3;
      break;
    case teterr:
      N[1] = 16 * L1 * L2 * L3 * L4;
      break;
    case linerr2: {
      double B = 1.5 * L1 * L2;
      N[1] = L1 * B;
      N[2] = L2 * B;
      break;
    }
    case trierr3: {
      double B = 64 * L1 * L2 * L3;
      for (int k = 1; k <= 3; ++k) N[k] = pt.L[k - 1] * B;
      break;
    }
    case teterr4: {
      double B = 781.25 * L1 * L2 * L3 * L4;
      for (int k = 1; k <= 4; ++k) N[k] = pt.L[k - 1] * B;
      break;
    }
  }
  return n;
}
