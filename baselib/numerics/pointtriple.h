// pointtriple: three points and a 3 x 3 work matrix, kept on the stack of the mesher's front-closing step.
#pragma once
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dpoint.h"

struct pointtriple {
  dpoint3 p1, p2, p3;
  dmatrix m;

  // Points at 0, the matrix 3 x 3 and zero.
  pointtriple() { m.Create(3, 3, 0); }
};
