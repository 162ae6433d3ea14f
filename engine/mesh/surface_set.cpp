// The per-region surface expressions of a surface mesh: pushes and normals by region.
#include "engine/mesh/surface_set.h"

#include "engine/domain/surface_push.h"
#include "engine/expr/evaluator.h"
#include "engine/record/treevector.h"

// Looks up a region's surface and gradient expressions and applies them to points: surface and
// slope return null for a region number outside 1 to the length, and curved, which also needs an
// evaluator, makes push leave a flat region's point unmoved.
tree* surface_set::surface(int r) const { return r >= 1 && r <= surfaces.length() ? surfaces[r] : nullptr; }

tree* surface_set::slope(int r) const { return r >= 1 && r <= slopes.length() ? slopes[r] : nullptr; }

bool surface_set::curved(int r) const { return ev && surface(r) && slope(r); }

bool surface_set::any() const { return surfaces.length() > 0; }

void surface_set::push(dpoint3& p, int r, double L) const {
  if (curved(r)) push_to_surface(p, surface(r), slope(r), L, *ev);
}

dpoint3 surface_set::normal(int r, const dpoint3& p) const {
  dpoint3 n{0, 0, 1};
  if (curved(r)) ev->vector_value_at(n, slope(r), p);
  return n;
}
