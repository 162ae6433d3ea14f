// The per-region surface expressions of a surface mesh and the evaluator that reads them.
#pragma once

#include "baselib/numerics/dpoint.h"

class evaluator;
class tree;
class treevector;

// Region r lies on F_r = 0 with gradient G_r. A region without both expressions (or an
// empty set: a flat mesh) is flat: its points are not pushed and its normal is +z.
struct surface_set {
  const treevector& surfaces;
  const treevector& slopes;
  evaluator* ev;

  bool curved(int region) const;
  bool any() const;
  // Moves p onto region r's surface with length scale L.
  void push(dpoint3& p, int region, double L) const;
  // The gradient of region r's surface at p; (0, 0, 1) on a flat region.
  dpoint3 normal(int region, const dpoint3& p) const;
  tree* surface(int region) const;
  tree* slope(int region) const;
};
