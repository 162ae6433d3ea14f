// Moving a point onto a surface F = 0 along the surface's gradient.
#pragma once

#include "baselib/numerics/dpoint.h"

class evaluator;
class tree;

// Moves p onto the zero set of F along the unit gradient G, with tolerances scaled by the
// length L. Where G cannot be computed the point is jittered a bounded number of times;
// when it never becomes computable the point is left where it was.
void push_to_surface(dpoint3& p, tree* F, tree* G, double L, evaluator& ev);
