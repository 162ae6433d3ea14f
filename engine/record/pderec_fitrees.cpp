// The problem record's templates of fitting, built from basis leaves.
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

// The Galerkin templates of fitting: mass (integral of the basis), stiffness (the
// basis gradients against the test gradients) and the boundary flux of the gradient.
void pderec::make_fitrees(int basis) {
  TRACE("pderec::make_fitrees");
  for (tree*& t : fit_trees) trees::destruct(t);
  auto basis_leaf = [basis](int k) {
    tree* b = new tree(febasis, static_cast<short>(basis));
    b->dsel1 = static_cast<uint8_t>(k);
    return b;
  };
  auto weighted = [](treeops op, tree* a, int k) {
    tree* w = compose(op, a);
    w->dsel1 = static_cast<uint8_t>(k);
    return w;
  };
  fit_trees[0] = weighted(integral, basis_leaf(0), 0);
  for (int k = 1; k <= dimension && k <= 3; ++k) {
    tree* s = weighted(integral, basis_leaf(k), k);
    tree* f = weighted(bintegral, basis_leaf(k), k);
    fit_trees[1] = fit_trees[1] ? compose(addop, fit_trees[1], s) : s;
    fit_trees[2] = fit_trees[2] ? compose(addop, fit_trees[2], f) : f;
  }
}
