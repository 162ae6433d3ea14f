// A coefficient of an assembly-sized equation: regional parameters, a conditional, a
// common subexpression, a variable and its gradient; with the Jacobian tree that
// integrates it against the gradients of the basis. Shared by tests and benchmarks.
#pragma once
#include <vector>

#include "engine/expr/formulas.h"
#include "engine/expr/paramtable.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace coefficient {

struct problem_parts {
  int k = 0;  // regional parameter K
  int s = 0;  // global parameter S
  int u = 0;  // field variable U
};

// K = 2 + X in region 1 and 3 in region 2, S = 0.5, U with values on nodes 1..nodes.
inline problem_parts define(pderec& rec, int nodes) {
  problem_parts p;
  paramtable& table = rec.formulas->param_table;
  p.k = table.new_param(nullptr);
  params::define_param(table, p.k, 0, 0, compose(1.0));
  params::define_param(table, p.k, 1, 0, compose(addop, compose(2.0), new tree(1)));
  params::define_param(table, p.k, 2, 0, compose(3.0));
  p.s = table.new_param(nullptr);
  params::define_param(table, p.s, 0, 0, compose(0.5));
  p.u = rec.variables.new_variable(nullptr, textlocator{}, 0);
  rec.solution.resize(p.u);
  rec.solution[p.u].resize(nodes);
  for (int i = 1; i <= nodes; ++i) rec.solution[p.u][i] = 0.1 * i;
  return p;
}

inline tree* leaf(treeops op, int value, int dsel1 = 0) {
  tree* t = new tree(op, static_cast<short>(value));
  t->dsel1 = static_cast<uint8_t>(dsel1);
  return t;
}

// C*S + IF X > S THEN K*C + DX(U)*S ELSE C*(K - DY(U)) + SIN(X*Y)*S with C = U*U + 1
// defined once as a common subexpression: 32 nodes.
inline tree* make(const problem_parts& p) {
  tree* c = leaf(subdef, 1);
  c->child1 = compose(addop, compose(mulop, leaf(varble, p.u), leaf(varble, p.u)), compose(1.0));
  tree* then_part = compose(addop, compose(mulop, leaf(param, p.k), leaf(subref, 1)),
                            compose(mulop, leaf(varble, p.u, 1), leaf(param, p.s)));
  tree* else_part =
      compose(addop, compose(mulop, leaf(subref, 1), compose(subop, leaf(param, p.k), leaf(varble, p.u, 2))),
              compose(mulop, compose(sinop, compose(mulop, new tree(1), new tree(2))), leaf(param, p.s)));
  tree* t = new tree(ifthen, 0);
  t->child1 = then_part;
  t->child2 = else_part;
  t->child3 = compose(gtrop, new tree(1), leaf(param, p.s));
  return compose(addop, compose(mulop, c, leaf(param, p.s)), t);
}

// integral_x(coef * dN/dx) + integral_y(coef * dN/dy): a stiffness matrix.
inline tree* jacobian(const problem_parts& p) {
  tree* ix = leaf(integral, 0, 1);
  ix->child1 = compose(mulop, make(p), leaf(febasis, 0, 1));
  tree* iy = leaf(integral, 0, 2);
  iy->child1 = compose(mulop, make(p), leaf(febasis, 0, 2));
  return compose(addop, ix, iy);
}

}  // namespace coefficient
