// The matrix of a Jacobian's integrals at one quadrature point: each integral's trial
// and test vectors are made first, in the tree's order, then combined by its sums,
// differences and negations. A term whose shape fits the running sum goes straight
// into it instead of through a matrix of its own: the same products and the same sums
// in the same order, so the same values, with a pass and a copy less per term.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "baselib/numerics/lane_pair.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/element.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/record/tree.h"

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

bool evaluator::combine_terms(dmatrix& M, tree* t) {
  const bool negated = t->op == negateop && t->child1 && !is_integral(t->child1) && complete(t->child1);
  sum_terms(M, negated ? t->child1 : t, 0);
  return negated;
}

bool evaluator::point_matrix(dmatrix& M, tree* t) {
  if (!t) return false;
  const int vecs = scratch_vecs.length();
  basis_terms.clear();
  gather_terms(t);
  const bool negated = combine_terms(M, t);
  scratch_vecs.len = vecs;
  return negated;
}

void evaluator::basis_matrix(dmatrix& M, tree* t) {
  if (point_matrix(M, t)) M.negate();
}

// ---- a point's sum of integrals, straight into the element's matrix ----

namespace {

// One step of a chain of terms on a running value v: the operations sum_terms forms
// each entry by, with p = a_j b_i of the step's term.
enum class step_kind : uint8_t { start, after, after_signed, before, before_signed, negate };

struct direct_step {
  step_kind kind;
  int term;
};

constexpr int kDirectSteps = 16;

// The steps of t when its matrix is a chain on one running value (no sum of two sums)
// of integrals all rows x cols; false otherwise.
bool chain_steps(const tree* t, const std::vector<term>& terms, int& k, int rows, int cols, direct_step* steps,
                 int& n) {
  if (!t || n >= kDirectSteps) return false;
  auto fits = [&](int at) {
    return at < static_cast<int>(terms.size()) && term_rows(terms[at]) == rows && term_cols(terms[at]) == cols;
  };
  switch (t->op) {
    case integral:
      if (!fits(k)) return false;
      steps[n++] = {step_kind::start, k++};
      return true;
    case negateop:
      if (!chain_steps(t->child1, terms, k, rows, cols, steps, n) || n >= kDirectSteps) return false;
      steps[n++] = {step_kind::negate, 0};
      return true;
    case passive:
      return chain_steps(t->child1, terms, k, rows, cols, steps, n);
    case addop:
    case subop: {
      if (!t->child2) return chain_steps(t->child1, terms, k, rows, cols, steps, n);
      const bool plus = t->op == addop;
      if (is_integral(t->child2)) {
        if (!chain_steps(t->child1, terms, k, rows, cols, steps, n) || n >= kDirectSteps || !fits(k)) return false;
        steps[n++] = {plus ? step_kind::after : step_kind::after_signed, k++};
        return true;
      }
      if (is_integral(t->child1)) {
        const int first = k++;
        if (!fits(first) || !chain_steps(t->child2, terms, k, rows, cols, steps, n) || n >= kDirectSteps) return false;
        steps[n++] = {plus ? step_kind::before : step_kind::before_signed, first};
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Runs the steps on lanes of type V (a pair of doubles or one) at column j of row i and
// adds w v to o: o + w v, as the weighted sum adds a point's matrix.
template <class V, class Load, class Both>
V chain_value(const direct_step* steps, int n, const double* const* a, const double* b, int j, const Load& load,
              const Both& both) {
  V v = load(a[steps[0].term] + j) * both(b[steps[0].term]);
  const V minus = both(-1.0);
  for (int s = 1; s < n; ++s) {
    const direct_step& st = steps[s];
    if (st.kind == step_kind::negate) {
      v = -v;
      continue;
    }
    const V p = load(a[st.term] + j) * both(b[st.term]);
    switch (st.kind) {
      case step_kind::after: v = v + p; break;
      case step_kind::after_signed: v = v + minus * p; break;
      case step_kind::before: v = p + v; break;
      default: v = p + minus * v; break;
    }
  }
  return v;
}

// The rows of a plain chain into the matrix at o (row stride `stride`): entry (i, j)
// becomes o + w v with v = a_0j b_0i + sign_1 (a_1j b_1i) + ..., negated or not. Four
// columns go at a time in the wide lanes, then two, then one: each lane does the
// plain operations on its own entry, so every entry is the one a loop of doubles
// gives.
[[gnu::target("avx2")]] void wide_chain_rows(double* o, int stride, int rows, int cols, int terms,
                                             const double* const* a, const double* const* test, const double* sign,
                                             bool negated, double w) {
  const __m256d w4 = _mm256_set1_pd(w), flip = _mm256_set1_pd(-0.0);
  const lanes::pair wp = lanes::both(w);
  for (int i = 0; i < rows; ++i, o += stride) {
    double b[kDirectSteps];
    for (int s = 0; s < terms; ++s) b[s] = test[s][i];
    int j = 0;
    for (; j + 4 <= cols; j += 4) {
      __m256d v = _mm256_mul_pd(_mm256_loadu_pd(a[0] + j), _mm256_set1_pd(b[0]));
      for (int s = 1; s < terms; ++s)
        v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_set1_pd(sign[s]),
                                           _mm256_mul_pd(_mm256_loadu_pd(a[s] + j), _mm256_set1_pd(b[s]))));
      if (negated) v = _mm256_xor_pd(v, flip);
      _mm256_storeu_pd(o + j, _mm256_add_pd(_mm256_loadu_pd(o + j), _mm256_mul_pd(w4, v)));
    }
    for (; j + 2 <= cols; j += 2) {
      lanes::pair v = lanes::load(a[0] + j) * lanes::both(b[0]);
      for (int s = 1; s < terms; ++s) v = v + lanes::both(sign[s]) * (lanes::load(a[s] + j) * lanes::both(b[s]));
      if (negated) v = -v;
      lanes::store(o + j, lanes::load(o + j) + wp * v);
    }
    for (; j < cols; ++j) {
      double v = a[0][j] * b[0];
      for (int s = 1; s < terms; ++s) v = v + sign[s] * (a[s][j] * b[s]);
      if (negated) v = -v;
      o[j] = o[j] + w * v;
    }
  }
}

const bool wide_lanes = __builtin_cpu_supports("avx2");

}  // namespace

bool evaluator::add_direct_sum(dmatrix& out, tree* t, bool any_shape) {
  const int terms = static_cast<int>(basis_terms.size());
  if (terms == 0 || terms > kDirectSteps) return false;
  const int rows = term_rows(basis_terms[0]), cols = term_cols(basis_terms[0]);
  if (cols < 1 || rows > out.rows || cols > out.cols || (!any_shape && cols != out.cols)) return false;
  direct_step steps[kDirectSteps];
  int n = 0, k = 0;
  if (!chain_steps(t, basis_terms, k, rows, cols, steps, n) || k != terms) return false;
  const double* a[kDirectSteps];
  const double* test[kDirectSteps];
  for (int s = 0; s < terms; ++s) {
    a[s] = &(*basis_terms[s].trial)[1];
    test[s] = &(*basis_terms[s].test)[1];
  }
  const double w = cur_loc->weight;
  const lanes::pair wp = lanes::both(w);
  double b[kDirectSteps];
  // A plain chain, the terms in order, each added or taken away, then negated or not:
  // v + (+-1) p is v + p or v - p to the bit, so its terms go by one loop without steps.
  int chained = 1;
  while (chained < n && (steps[chained].kind == step_kind::after || steps[chained].kind == step_kind::after_signed) &&
         steps[chained].term == chained)
    ++chained;
  int negations = 0;
  for (int s = chained; s < n && steps[s].kind == step_kind::negate; ++s) ++negations;
  if (steps[0].term == 0 && chained == terms && chained + negations == n) {
    double sign[kDirectSteps];
    for (int s = 1; s < terms; ++s) sign[s] = steps[s].kind == step_kind::after ? 1.0 : -1.0;
    const bool negated = negations % 2 == 1;
    if (cols == 1 && out.cols == 1) {
      // A vector: the rows, which lie one after the other, two at a time.
      double* o = out.data;
      int i = 0;
      for (; i + 2 <= rows; i += 2) {
        lanes::pair v = lanes::both(a[0][0]) * lanes::load(test[0] + i);
        for (int s = 1; s < terms; ++s) v = v + lanes::both(sign[s]) * (lanes::both(a[s][0]) * lanes::load(test[s] + i));
        if (negated) v = -v;
        lanes::store(o + i, lanes::load(o + i) + wp * v);
      }
      for (; i < rows; ++i) {
        double v = a[0][0] * test[0][i];
        for (int s = 1; s < terms; ++s) v = v + sign[s] * (a[s][0] * test[s][i]);
        if (negated) v = -v;
        o[i] = o[i] + w * v;
      }
      return true;
    }
    if (wide_lanes && rows > 0) {
      wide_chain_rows(out.row(1), out.cols, rows, cols, terms, a, test, sign, negated, w);
      return true;
    }
    for (int i = 0; i < rows; ++i) {
      for (int s = 0; s < terms; ++s) b[s] = test[s][i];
      double* o = out.row(i + 1);
      int j = 0;
      for (; j + 4 <= cols; j += 4) {
        const lanes::pair b0 = lanes::both(b[0]);
        lanes::pair v = lanes::load(a[0] + j) * b0, u = lanes::load(a[0] + j + 2) * b0;
        for (int s = 1; s < terms; ++s) {
          const lanes::pair bs = lanes::both(b[s]), g = lanes::both(sign[s]);
          v = v + g * (lanes::load(a[s] + j) * bs);
          u = u + g * (lanes::load(a[s] + j + 2) * bs);
        }
        if (negated) v = -v, u = -u;
        lanes::store(o + j, lanes::load(o + j) + wp * v);
        lanes::store(o + j + 2, lanes::load(o + j + 2) + wp * u);
      }
      for (; j < cols; ++j) {
        double v = a[0][j] * b[0];
        for (int s = 1; s < terms; ++s) v = v + sign[s] * (a[s][j] * b[s]);
        if (negated) v = -v;
        o[j] = o[j] + w * v;
      }
    }
    return true;
  }
  if (cols < 2) return false;
  auto load_pair = [](const double* p) { return lanes::load(p); };
  auto both_pair = [](double x) { return lanes::both(x); };
  auto load_one = [](const double* p) { return *p; };
  auto one = [](double x) { return x; };
  for (int i = 0; i < rows; ++i) {
    for (int s = 0; s < terms; ++s) b[s] = test[s][i];
    double* o = out.row(i + 1);
    int j = 0;
    for (; j + 2 <= cols; j += 2)
      lanes::store(o + j, lanes::load(o + j) + wp * chain_value<lanes::pair>(steps, n, a, b, j, load_pair, both_pair));
    for (; j < cols; ++j) o[j] = o[j] + w * chain_value<double>(steps, n, a, b, j, load_one, one);
  }
  return true;
}
