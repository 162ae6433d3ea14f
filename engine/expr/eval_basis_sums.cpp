// The matrix of a Jacobian's integrals at one quadrature point: each integral's trial
// and test vectors are made first, in the tree's order, then combined by its sums,
// differences and negations. A term whose shape fits the running sum goes straight
// into it instead of through a matrix of its own: the same products and the same sums
// in the same order, so the same values, with a pass and a copy less per term.
#include <algorithm>

#include "baselib/runtime/thrower.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree.h"
#include "engine/fem/element.h"
#include "engine/fem/locator.h"

namespace {

// The larger shape of M and S, missing entries 0: M += sign S, through tmp when M must grow.
void combine_larger(dmatrix& M, const dmatrix& S, double sign, dmatrix& tmp) {
  if (S.rows <= M.rows && S.cols <= M.cols) {
    evalarrays::add_weighted(M, sign, S);
    return;
  }
  evalarrays::fit_matrix(tmp, M.rows, M.cols);
  std::copy(M.data, M.data + static_cast<int64_t>(M.rows) * M.cols, tmp.data);
  evalarrays::fit_matrix(M, std::max(M.rows, S.rows), std::max(M.cols, S.cols));
  evalarrays::zero_fill(M);
  evalarrays::add_weighted(M, 1.0, tmp);
  evalarrays::add_weighted(M, sign, S);
}

bool is_integral(const tree* t) { return t && t->op == integral; }

// Integrals in the part of the tree that the point matrix combines.
int terms_in(const tree* t) {
  if (!t) return 0;
  switch (t->op) {
    case integral:
      return 1;
    case negateop:
    case passive:
      return terms_in(t->child1);
    case addop:
    case subop:
      return terms_in(t->child1) + terms_in(t->child2);
    default:
      return 0;
  }
}

// Whether every operand the combination reads is there: a missing one leaves the
// matrix as the last point made it, and that must then be the matrix itself.
bool complete(const tree* t) {
  switch (t->op) {
    case negateop:
    case passive:
      return t->child1 && complete(t->child1);
    case addop:
    case subop:
      return t->child1 && complete(t->child1) && (!t->child2 || complete(t->child2));
    default:
      return true;
  }
}

using term = evaluator::basis_term;
int term_rows(const term& s) { return s.test->length(); }
int term_cols(const term& s) { return s.trial->length(); }

// M = -(the term's matrix), trial_j test_i at (i, j), each product negated.
void place_negated_term(dmatrix& M, const term& s) {
  const int rows = term_rows(s), cols = term_cols(s);
  evalarrays::fit_matrix(M, rows, cols);
  const dvector &a = *s.trial, &b = *s.test;
  for (int i = 1; i <= rows; ++i) {
    double* r = M.row(i);
    const double bi = b[i];
    for (int j = 1; j <= cols; ++j) r[j - 1] = -(a[j] * bi);
  }
}

// M += sign (the term's matrix), which fits inside M. A sign of 1 changes no value
// it multiplies, so a sum leaves it out.
void add_term(dmatrix& M, const term& s, double sign) {
  const int rows = term_rows(s), cols = term_cols(s);
  const dvector &a = *s.trial, &b = *s.test;
  for (int i = 1; i <= rows; ++i) {
    double* r = M.row(i);
    const double bi = b[i];
    if (sign == 1.0)
      for (int j = 1; j <= cols; ++j) r[j - 1] += a[j] * bi;
    else
      for (int j = 1; j <= cols; ++j) r[j - 1] += sign * (a[j] * bi);
  }
}

// M = (the term's matrix) + sign M, both of one shape.
void term_plus(dmatrix& M, const term& s, double sign) {
  const dvector &a = *s.trial, &b = *s.test;
  for (int i = 1; i <= M.rows; ++i) {
    double* r = M.row(i);
    const double bi = b[i];
    if (sign == 1.0)
      for (int j = 1; j <= M.cols; ++j) r[j - 1] = a[j] * bi + r[j - 1];
    else
      for (int j = 1; j <= M.cols; ++j) r[j - 1] = a[j] * bi + sign * r[j - 1];
  }
}

}  // namespace

const dvector& evaluator::trial_functions(tree* t) {
  // A plain basis leaf is read where the point keeps it.
  if (t && t->opclass == leafop && t->op == febasis && val_apart <= 0 && !far_trial && t->dsel2 == 0 && t->dsel1 <= 3) {
    locator& loc = *cur_loc;
    if (!loc.values_valid) loc.eval_basis();
    if (t->dsel1 == 0) return loc.values;
    if (!loc.kernels_valid) loc.eval_gradients();
    return t->dsel1 == 1 ? loc.kx : t->dsel1 == 2 ? loc.ky : loc.kz;
  }
  dvector& a = take_vector();
  eval_basis_array(a, t);
  return a;
}

void evaluator::gather_terms(tree* t) {
  if (!t) return;
  switch (t->op) {
    case realzero:
    case realval:
    case bintegral:
      break;
    case negateop:
    case passive:
      gather_terms(t->child1);
      break;
    case addop:
    case subop:
      gather_terms(t->child1);
      if (t->child2) gather_terms(t->child2);
      break;
    case integral: {
      const dvector& a = trial_functions(t->child1);
      const dvector& b = test_functions(t->dsel1, t->dsel2 != 0);
      basis_terms.push_back({&a, &b});
      break;
    }
    default:
      illegal_op(t);
  }
}

// M = the matrix of t, whose integrals are the terms from `first` on.
void evaluator::sum_terms(dmatrix& M, tree* t, int first) {
  if (!t) return;
  switch (t->op) {
    case realzero:
    case realval:
    case bintegral:
      evalarrays::fit_matrix(M, 1, 1);
      M(1, 1) = t->op == realval ? t->rvalue : 0;
      break;
    case negateop:
      if (is_integral(t->child1)) {
        place_negated_term(M, basis_terms[first]);
        break;
      }
      sum_terms(M, t->child1, first);
      M.negate();
      break;
    case passive:
      sum_terms(M, t->child1, first);
      break;
    case integral:
      outer_product(M, *basis_terms[first].trial, *basis_terms[first].test);
      break;
    case addop:
    case subop: {
      if (!t->child2) {
        sum_terms(M, t->child1, first);
        break;
      }
      const double sign = t->op == addop ? 1.0 : -1.0;
      const int second = first + terms_in(t->child1);
      const int mark = scratch_mxs.length();
      if (is_integral(t->child2)) {
        sum_terms(M, t->child1, first);
        const term& s = basis_terms[second];
        if (term_rows(s) <= M.rows && term_cols(s) <= M.cols) {
          add_term(M, s, sign);
        } else {
          dmatrix& S = take_matrix();
          outer_product(S, *s.trial, *s.test);
          combine_larger(M, S, sign, take_matrix());
        }
      } else if (is_integral(t->child1)) {
        // The right side first, into M; the left term then joins it in place.
        sum_terms(M, t->child2, second);
        const term& s = basis_terms[first];
        if (term_rows(s) == M.rows && term_cols(s) == M.cols) {
          term_plus(M, s, sign);
        } else {
          dmatrix& L = take_matrix();
          outer_product(L, *s.trial, *s.test);
          combine_larger(L, M, sign, take_matrix());
          evalarrays::fit_matrix(M, L.rows, L.cols);
          std::copy(L.data, L.data + static_cast<int64_t>(L.rows) * L.cols, M.data);
        }
      } else {
        sum_terms(M, t->child1, first);
        dmatrix& S = take_matrix();
        dmatrix& tmp = take_matrix();
        sum_terms(S, t->child2, second);
        combine_larger(M, S, sign, tmp);
      }
      scratch_mxs.len = mark;
      break;
    }
    default:
      illegal_op(t);
  }
}

bool evaluator::point_matrix(dmatrix& M, tree* t) {
  if (!t) return false;
  const int vecs = scratch_vecs.length();
  basis_terms.clear();
  gather_terms(t);
  const bool negated = t->op == negateop && t->child1 && !is_integral(t->child1) && complete(t->child1);
  sum_terms(M, negated ? t->child1 : t, 0);
  scratch_vecs.len = vecs;
  return negated;
}

void evaluator::basis_matrix(dmatrix& M, tree* t) {
  if (point_matrix(M, t)) M.negate();
}
