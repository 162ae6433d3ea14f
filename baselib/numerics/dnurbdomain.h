// Parameter domains of spline curves and surfaces, and the per-thread NURBS work area.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector.h"

// A double vector whose element i lies at storage index i + base.
class dKnotVector : public dvector {
 public:
  uint8_t base = 0;
};

// The parameter domain of one direction: knots t[1 - p] .. t[n + 1] and the
// reciprocal knot differences of the basis recursion. Empty when constructed;
// the knot vectors are released with the domain.
struct dNurbDomain {
  uint8_t wrap = 0;    // end knots extended periodically
  uint8_t degree = 0;  // p
  int32_t ncoef = 0;   // n, control points
  int32_t nspan = 0;   // n - p, knot spans
  int32_t hint = 0;    // knot index of the last look-up
  dKnotVector knots;
  dKnotVector recip1;
  dKnotVector recip2;
  dKnotVector recip3;
};

// The two domains of a surface: u (first parameter), then v.
struct dNurbDomain2 {
  dNurbDomain u;
  dNurbDomain v;
};

// Scratch vectors of the rational evaluation of matrix curves; one per thread
// at most, kept in the thread's record.
struct dnurbworkspace {
  dvector w1, w2, w3, w4;
};
