// Expression actions: operators, signs, groups, relations, IF, the vector and complex
// constructors and literals, with the literal number every expression value carries.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/record/tree.h"

namespace {

// left op right: the node stands at the operator, the result ends where right ends.
void binary(parsevalue* v, treeops op) {
  tree* t = new tree(op, v[1].loc);
  t->child1 = v[0].tree;
  t->child2 = v[2].tree;
  v[0].tree = t;
  v[0].loc = v[2].loc;
}

// A quotient's literal number; a zero divisor leaves the dividend.
double quotient(double a, double b) { return b != 0 ? a / b : a; }

// A point argument of TENSOR becomes a row: the same node, now a vector.
tree* row_of(tree* point) {
  if (point) point->set_op(vector);
  return point;
}

// The grouped value: the inner tree and number, ending at the closing parenthesis.
void group(parsevalue* v) {
  v[0].tree = v[1].tree;
  v[0].number = v[1].number;
  v[0].loc = v[2].loc;
}

}  // namespace

namespace rdexpr {

void plus(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::plus");
  binary(v, addop);
  v[0].number += v[2].number;
}

void minus(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::minus");
  binary(v, subop);
  v[0].number -= v[2].number;
}

void times(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::times");
  binary(v, mulop);
  v[0].number *= v[2].number;
}

void timesplus(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::timesplus");
  binary(v, muladdop);
  v[0].number *= v[2].number;
}

void timestimes(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::timestimes");
  binary(v, mulmulop);
  v[0].number *= v[2].number;
}

void divide(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::divide");
  binary(v, divop);
  v[0].number = quotient(v[0].number, v[2].number);
}

void divdiv(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::divdiv");
  binary(v, divdivop);
  v[0].number = quotient(v[0].number, v[2].number);
}

// The literal number of a power is the folded power, as the actions that read
// literal numbers expect the value of the whole expression.
void power(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::power");
  binary(v, powerop);
  v[0].number = std::pow(v[0].number, v[2].number);
}

void plusterm(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::plusterm");
  v[0].tree = v[1].tree;
  v[0].loc = v[1].loc;
  v[0].number = v[1].number;
}

void minusterm(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::minusterm");
  tree* t = new tree(negateop, v[0].loc);
  t->child1 = v[1].tree;
  v[0].tree = t;
  v[0].loc = v[1].loc;
  v[0].number = -v[1].number;
}

void groupex(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::groupex");
  group(v);
}

void groupif(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::groupif");
  group(v);
}

void equalex(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::equalex");
  v[0].move(v[1]);
}

void commex(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::commex");
  v[0].move(v[1]);
}

void cxprimary(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::cxprimary");
  tree* t = new tree(complexval, v[0].loc);
  t->child1 = v[2].tree;
  t->child2 = v[3].tree;
  v[0].tree = t;
  v[0].loc = v[4].loc;
}

void vec1(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::vec1");
  tree* t = new tree(vector, v[0].loc);
  t->child1 = v[2].tree;
  t->child2 = new tree(0.0);
  t->child3 = new tree(0.0);
  v[0].tree = t;
  v[0].loc = v[3].loc;
}

// VECTOR(a, b), or TENSOR of two points whose third row is zero.
void vec2(parse_pde&, parsevalue* v, int n) {
  TRACE("rdexpr::vec2");
  tree* t;
  if (v[0].symbol == pdesym::kw_tensor) {
    t = new tree(tensor, v[0].loc);
    t->arity = 2;
    t->child1 = row_of(v[2].tree);
    t->child2 = row_of(v[4].tree);
    // The zero third row is not made: copies and frees go by the arity, so a row past it
    // would be shared by every copy and freed by none. What needs the row (DIV) makes it.
  } else {
    // A plane vector: two components, so that the plane rules (CROSS a scalar, sums
    // of equal lengths) apply to it.
    t = new tree(vector, v[0].loc);
    t->arity = 2;
    t->child1 = v[2].tree;
    t->child2 = v[3].tree;
  }
  v[0].tree = t;
  v[0].loc = v[n - 1].loc;
}

// VECTOR(a, b, c), or TENSOR of three points.
void vec3(parse_pde&, parsevalue* v, int n) {
  TRACE("rdexpr::vec3");
  tree* t;
  if (v[0].symbol == pdesym::kw_tensor) {
    t = new tree(tensor, v[0].loc);
    t->arity = 3;
    t->child1 = row_of(v[2].tree);
    t->child2 = row_of(v[4].tree);
    t->child3 = row_of(v[6].tree);
  } else {
    t = new tree(vector, v[0].loc);
    t->child1 = v[2].tree;
    t->child2 = v[3].tree;
    t->child3 = v[4].tree;
  }
  v[0].tree = t;
  v[0].loc = v[n - 1].loc;
}

void unormal(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::unormal");
  tree* t = new tree(vector, v[0].loc);
  t->child1 = new tree(unormx, v[0].loc);
  t->child2 = new tree(unormy, v[0].loc);
  t->child3 = new tree(unormz, v[0].loc);
  v[0].tree = t;
}

void literal(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::literal");
  v[0].tree = new tree(v[0].number, v[0].loc);
}

void litint(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::litint");
  v[0].number = static_cast<double>(v[0].integer);
}

// A real literal's number is the value the lexer read.
void litflt(parse_pde&, parsevalue*, int) {}

void ifex(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::ifex");
  tree* t = new tree(ifthen, v[0].loc);
  t->child3 = v[1].tree;
  v[0].tree = t;
}

void ifthenex(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::ifthenex");
  Thrower::parse_error(v[2].loc, "'ELSE' Clause Required.");
}

void ifthenelse(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::ifthenelse");
  tree* t = v[0].tree;
  if (t) {
    t->child1 = v[2].tree;
    t->child2 = v[4].tree;
  }
  v[0].loc = v[4].loc;
}

void reland(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::reland");
  binary(v, logand);
}

void relor(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::relor");
  binary(v, logor);
}

void relation1(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::relation1");
  treeops op;
  switch (v[1].symbol) {
    case pdesym::ltn: op = ltnop; break;
    case pdesym::leq: op = leqop; break;
    case pdesym::equal: op = equop; break;
    case pdesym::neq: op = neqop; break;
    case pdesym::geq: op = geqop; break;
    default: op = gtrop; break;
  }
  binary(v, op);
}

void relnot(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::relnot");
  tree* t = new tree(lognot, v[0].loc);
  t->child1 = v[1].tree;
  v[0].tree = t;
  v[0].loc = v[1].loc;
}

}  // namespace rdexpr
