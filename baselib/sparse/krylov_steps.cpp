// The fused vector steps of the Krylov methods, plain and over the worker pool.
#include "baselib/sparse/krylov_steps.h"

#include <array>
#include <vector>

#include "baselib/sparse/ordered_dot.h"

namespace {

constexpr int kInlineWorkers = 32;
constexpr const char* kJob = "sparsecg::step";

// dvector::zaxpy's element: s x + y formed in extended precision, rounded once.
inline double scaled_sum(double s, double x, double y) {
  return static_cast<double>(static_cast<long double>(s) * x + static_cast<long double>(y));
}

inline long double term(double a, double b) { return static_cast<long double>(a) * static_cast<long double>(b); }

// Runs body(from, to, sums) over 1..n piece by piece, split over the pool as
// the vector kernels split it; out[k] receives inner product k as dvector::dot
// gives it.
template <size_t Sums, class Body>
void fused_pass(ServiceThreadVector* pool, int n, const Body& body, std::array<double, Sums>& out) {
  auto dots = [](int f, int l) {
    return [&]<size_t... K>(std::index_sequence<K...>) {
      return std::array<range_dot, Sums>{((void)K, range_dot(f, l))...};
    }(std::make_index_sequence<Sums>());
  };
  if (!pool || pool->count() < 2) {
    auto sums = dots(1, n);
    by_pieces(1, n, [&](int from, int to) { body(from, to, sums); });
    for (size_t k = 0; k < Sums; ++k) out[k] = sums[k].value();
    return;
  }
  int workers = pool->count();
  std::array<double, (kInlineWorkers + 1) * (Sums > 0 ? Sums : 1)> inline_parts{};
  std::vector<double> more;
  if (workers > kInlineWorkers) more.resize((static_cast<size_t>(workers) + 1) * Sums);
  double* parts = workers > kInlineWorkers ? more.data() : inline_parts.data();
  int stride = workers + 1;
  pool->for_ranges(n, kJob, [&](int f, int l, int w) {
    auto sums = dots(f, l);
    by_pieces(f, l, [&](int from, int to) { body(from, to, sums); });
    for (size_t k = 0; k < Sums; ++k) parts[k * stride + w] = sums[k].value();
  });
  for (size_t k = 0; k < Sums; ++k) out[k] = worker_total(parts + k * stride, workers);
}

}  // namespace

void step_solution_residual(dvector& x, double a, const dvector& p, dvector& r, double c, const dvector& q,
                            ServiceThreadVector* pool, double& r_r, double& x_x) {
  if (p.len != x.len || q.len != x.len || r.len != x.len) {
    x.zaxpy(a, p, x, pool);
    r.zaxpy(c, q, r, pool);
    r_r = r.dot(r, 0, pool);
    x_x = x.selfdot(0, pool);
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
    return x.selfdot(0, pool);
  }
  double* xs = x.buf;
  const double *us = u.buf, *ws = w.buf;
  std::array<double, 1> out;
  fused_pass<1>(pool, x.len, [&](int from, int to, std::array<range_dot, 1>& sums) {
    for (int i = from; i <= to; ++i) xs[i] = scaled_sum(c, ws[i], scaled_sum(a, us[i], xs[i]));
    sums[0].add(from, to, [xs](int i) { return term(xs[i], xs[i]); });
  }, out);
  return out[0];
}

void step_residual(dvector& r, double c, const dvector& t, const dvector& u, ServiceThreadVector* pool, double& u_r,
                   double& r_r) {
  if (t.len != r.len || u.len != r.len) {
    r.zaxpy(c, t, r, pool);
    u_r = u.dot(r, 0, pool);
    r_r = r.dot(r, 0, pool);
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
    for (int i = from; i <= to; ++i) ps[i] = scaled_sum(b, scaled_sum(c, vs[i], ps[i]), rs[i]);
  }, out);
}
