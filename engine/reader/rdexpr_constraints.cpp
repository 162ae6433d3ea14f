// CONSTRAINTS, RESOLVE and FRONT: integral constraints into the constraint table,
// resolution measures and fronts into the fit table and the problem's lists.
#include "baselib/runtime/trace.h"
#include "engine/expr/constraints.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treesimp.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/record/tree.h"

using namespace rdsupport;

namespace {

bool single_integral(const tree* t) {
  return t && (t->op == areaint || t->op == volint || t->op == surfint || t->op == bdryint);
}

// An integral, or a sum or difference of integrals.
bool integral_combination(const tree* t) {
  if (single_integral(t)) return true;
  return t && (t->op == addop || t->op == subop) && integral_combination(t->child1) && integral_combination(t->child2);
}

// left = right becomes the formula left - right of a new constraint.
void add_constraint(parse_pde& p, parsevalue& result, parsevalue& left, parsevalue& right, bool sums) {
  if (!(sums ? integral_combination(left.tree) : single_integral(left.tree)))
    fail(left, "Only Integrals may be constrained");
  textlocator at = right.loc;
  tree* t = new tree(subop, at);
  t->child1 = left.tree;
  t->child2 = right.tree;
  left.tree = right.tree = nullptr;
  constraintvector& table = p.forms->constraint_table;
  constrn::define_constraint(table, constrn::new_constraint(table), t);
  result.loc = at;
}

tree* settled(parse_pde& p, parsevalue& v) {
  treesimp::simplify_in_place(*p.mod, v.tree);
  tree* t = v.take_tree();
  treeclas::classify_rhs(*p.mod, t);
  treeclas::classify_value(*p.mod, t);
  return t;
}

// The entry's fit goes to the problem's list and into the value.
void listed_fit(parse_pde& p, parsevalue& result, int list, int fit) {
  problem(p).phase_lists[list].push(static_cast<uint16_t>(fit));
  result.integer = fit;
}

}  // namespace

namespace rdexpr {

void startconstraint(parse_pde& p, parsevalue*, int) { p.section = parse_pde::kConstraintsSection; }

void constraint1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::constraint1");
  add_constraint(p, v[0], v[1], v[2], true);
}

void constraint2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::constraint2");
  add_constraint(p, v[0], v[2], v[3], false);
}

void resolve1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::resolve1");
  int fit = p.forms->fit_table.make_fit(v[1].tree, 0, 0.0, resolfun);
  v[1].tree = nullptr;
  listed_fit(p, v[0], pderec::kResolveFits, fit);
}

void resolvewt(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::resolvewt");
  tree* w = settled(p, v[2]);
  int fit = p.forms->fit_table.make_fit(v[1].tree, w, resolfun);
  v[1].tree = nullptr;
  listed_fit(p, v[0], pderec::kResolveFits, fit);
}

void frontdef(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::frontdef");
  tree* d = settled(p, v[2]);
  int fit = p.forms->fit_table.make_fit(v[1].tree, d, undef);
  v[1].tree = nullptr;
  listed_fit(p, v[0], pderec::kFrontFits, fit);
}

}  // namespace rdexpr
