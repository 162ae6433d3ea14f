// Test surfaces: an expression F of x, y, z with its gradient, built and classified as
// the domain build builds a region's surface, and a problem record that evaluates them.
#pragma once
#include <memory>

#include "baselib/runtime/bstring.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "engine/record/treevector.h"
#include "support/problem_stand_ins.h"
#include "support/tree_build.h"

// A problem record whose first evaluator reads the surfaces.
struct surface_problem {
  surface_problem() : rec(std::make_unique<pderec>(&owner, bstring("surface"), bstring("."), 1, false)) {}
  evaluator& ev() { return *rec->evals[0]; }
  test_owner owner;
  std::unique_ptr<pderec> rec;
};

// Per-region F and G lists, owned (the treevectors free their trees).
struct surface_lists {
  // Appends region F with its symbolic gradient; F is taken over.
  void add(pderec* p, tree* F) {
    modifier m(p, 0, 0);
    tree* G = treedif::gradient3(m, F);
    treeclas::classify_value(m, G);
    surfaces.push(F);
    slopes.push(G);
  }
  // Appends F with a gradient given by hand; both are taken over.
  void add(pderec* p, tree* F, tree* G) {
    modifier m(p, 0, 0);
    treeclas::classify_value(m, G);
    surfaces.push(F);
    slopes.push(G);
  }
  treevector surfaces;
  treevector slopes;
};

namespace tb {
// z - (a x^2 + b y^2 + c): a paraboloid sheet.
inline tree* sheet(double a, double b, double c) {
  return sub(coord(3), add(add(mul(num(a), mul(coord(1), coord(1))), mul(num(b), mul(coord(2), coord(2)))), num(c)));
}
}  // namespace tb
