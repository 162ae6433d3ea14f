// The fused vector steps of the Krylov methods, plain and over the worker pool.
#include "baselib/sparse/krylov_steps.h"

#include <array>

#include "baselib/sparse/ordered_dot.h"

namespace {

// Each step updates its vectors and takes its inner products in one pass, piece by piece, so that
// a product reads elements just written. The loops go through fused_pass, which cuts the length
// into fixed blocks, keeps one rounded value per block and product, and adds these in block order.
// When the vectors' lengths differ, a step runs its operations one after the other through zaxpy
// and ordered_dot instead.
constexpr const char* kJob = "sparsecg::step";

// dvector::zaxpy's element: s x + y formed in extended precision, rounded once.
inline double scaled_sum(double s, double x, double y) {
  // Widening s before the multiplication forms the product in long double too; a product in double
  // would round before the addition and could change the result.
  return static_cast<double>(static_cast<long double>(s) * x + static_cast<long double>(y));
}

inline long double term(double a, double b) { return static_cast<long double>(a) * static_cast<long double>(b); }

// Runs body(from, to, sums) over 1..n block by block and piece by piece,
// over the pool's workers when given; out[k] receives inner product k in the
// order ordered_dot takes it.
template <size_t Sums, class Body>
void fused_pass(ServiceThreadVector* pool, int n, const Body& body, std::array<double, Sums>& out) {
  auto dots = [](int f, int l) {
    return [&]<size_t... K>(std::index_sequence<K...>) {
      // range_dot has no default constructor, so the pack expansion builds each element from the
      // block's bounds; K only sets how many.
      return std::array<range_dot, Sums>{((void)K, range_dot(f, l))...};
    }(std::make_index_sequence<Sums>());
  };
  // Block k writes only column k, so workers share no element. A pass without sums still gets one
  // row, as an array cannot have length zero.
  double parts[Sums > 0 ? Sums : 1][kBlocks];
  // The work of a pass: its vectors' elements, about three to a step.
  over_blocks(pool, n, int64_t{3} * n, kJob, [&](int k, int f, int l) {
    // Sums start anew in each block. With n = 100, block 0 runs from 1 to 0: it has no pieces and
    // its value is 0.
    auto sums = dots(f, l);
    by_pieces(f, l, [&](int from, int to) { body(from, to, sums); });
    for (size_t s = 0; s < Sums; ++s) parts[s][k] = sums[s].value();
  });
  for (size_t s = 0; s < Sums; ++s) out[s] = block_total(parts[s]);
}

}  // namespace

double ordered_dot(const dvector& a, const dvector& b, ServiceThreadVector* pool) {
  const double *as = a.buf, *bs = b.buf;
  std::array<double, 1> out;
  fused_pass<1>(pool, a.len, [&](int from, int to, std::array<range_dot, 1>& sums) {
    // The range comes from a's length alone, so b must hold at least as many elements.
    sums[0].add(from, to, [as, bs](int i) { return term(as[i], bs[i]); });
  }, out);
  return out[0];
}

void step_solution_residual(dvector& x, double a, const dvector& p, dvector& r, double c, const dvector& q,
                            ServiceThreadVector* pool, double& r_r, double& x_x) {
  if (p.len != x.len || q.len != x.len || r.len != x.len) {
    x.zaxpy(a, p, x, pool);
    r.zaxpy(c, q, r, pool);
    r_r = ordered_dot(r, r, pool);
    x_x = ordered_dot(x, x, pool);
    return;
  }
  double *xs = x.buf, *rs = r.buf;
  const double *ps = p.buf, *qs = q.buf;
  std::array<double, 2> out;
  fused_pass<2>(pool, x.len, [&](int from, int to, std::array<range_dot, 2>& sums) {
    for (int i = from; i <= to; ++i) {
      xs[i] = scaled_sum(a, ps[i], xs[i]);
      rs[i] = scaled_sum(c, qs[i], rs[i]);
    }
    // The products follow the update loop because they are taken over the new r and x.
    sums[0].add(from, to, [rs](int i) { return term(rs[i], rs[i]); });
    sums[1].add(from, to, [xs](int i) { return term(xs[i], xs[i]); });
  }, out);
  r_r = out[0];
  x_x = out[1];
}

double step_solution_twice(dvector& x, double a, const dvector& u, double c, const dvector& w,
                           ServiceThreadVector* pool) {
  if (u.len != x.len || w.len != x.len) {
    x.zaxpy(a, u, x, pool);
    x.zaxpy(c, w, x, pool);
    return ordered_dot(x, x, pool);
  }
  double* xs = x.buf;
  const double *us = u.buf, *ws = w.buf;
  std::array<double, 1> out;
  fused_pass<1>(pool, x.len, [&](int from, int to, std::array<range_dot, 1>& sums) {
    // The inner sum is rounded to double before the outer one uses it, as two zaxpy calls would
    // do; one combined sum could differ in the last bit.
    for (int i = from; i <= to; ++i) xs[i] = scaled_sum(c, ws[i], scaled_sum(a, us[i], xs[i]));
    sums[0].add(from, to, [xs](int i) { return term(xs[i], xs[i]); });
  }, out);
  return out[0];
}

void step_residual(dvector& r, double c, const dvector& t, const dvector& u, ServiceThreadVector* pool, double& u_r,
                   double& r_r) {
  if (t.len != r.len || u.len != r.len) {
    r.zaxpy(c, t, r, pool);
    u_r = ordered_dot(u, r, pool);
    r_r = ordered_dot(r, r, pool);
    return;
  }
  double* rs = r.buf;
  const double *ts = t.buf, *us = u.buf;
  std::array<double, 2> out;
  fused_pass<2>(pool, r.len, [&](int from, int to, std::array<range_dot, 2>& sums) {
    for (int i = from; i <= to; ++i) rs[i] = scaled_sum(c, ts[i], rs[i]);
    sums[0].add(from, to, [us, rs](int i) { return term(us[i], rs[i]); });
    sums[1].add(from, to, [rs](int i) { return term(rs[i], rs[i]); });
  }, out);
  u_r = out[0];
  r_r = out[1];
}

void step_direction(dvector& p, double c, const dvector& v, double b, const dvector& r, ServiceThreadVector* pool) {
  if (v.len != p.len || r.len != p.len) {
    p.zaxpy(c, v, p, pool);
    p.zaxpy(b, p, r, pool);
    return;
  }
  double* ps = p.buf;
  const double *vs = v.buf, *rs = r.buf;
  std::array<double, 0> out;
  fused_pass<0>(pool, p.len, [&](int from, int to, std::array<range_dot, 0>&) {
    // With p = 1, c = 2, v = 3, b = 0.5 and r = 4, the inner sum is 7 and the new p is 7.5.
    for (int i = from; i <= to; ++i) ps[i] = scaled_sum(b, scaled_sum(c, vs[i], ps[i]), rs[i]);
  }, out);
}
