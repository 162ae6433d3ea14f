// Moving a point onto a surface F = 0: along the gradient, or along a given direction.
#pragma once

#include "baselib/numerics/dpoint.h"

class evaluator;
class tree;

// Moves p onto the zero set of F along the unit gradient G, with tolerances scaled by the
// length L. Where G cannot be computed the point is jittered a bounded number of times;
// when it never becomes computable the point is left where it was.
void push_to_surface(dpoint3& p, tree* F, tree* G, double L, evaluator& ev);
// Moves p along the direction v onto F = 0 by secant steps.
void push_along_normal(dpoint3& p, tree* F, tree* G, const dpoint3& v, double L, evaluator& ev);
