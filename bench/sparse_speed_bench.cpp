// Sparse products, preconditioner sweeps and solves against the memory: each
// figure stands beside a plain compressed-row baseline written here (double
// sums, no column test) on the same five-point Poisson matrix of a million rows,
// and the products beside a triad measured in the same run.
//
//   ./bench/sparse_speed_bench --benchmark_filter='Mv|Triad'   products
//   ./bench/sparse_speed_bench --benchmark_filter='Part|CsrStep|SolverIt'   one iteration, part by part
//   ./bench/sparse_speed_bench --benchmark_filter=Pcg           whole solves (minutes)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "baselib/containers/dvectorv.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/sparse/krylov_steps.h"
#include "baselib/sparse/sparsecg.h"
#include "baselib/sparse/sparsemx.h"
#include "baselib/sparse/sweep_plan.h"
#include "tests/support/packed_rows.h"
#include "tests/support/poisson_system.h"
#include "tests/support/sparse_grids.h"

namespace {

constexpr int kSide = 1000;  // 10^6 unknowns, 5 x 10^6 entries

ServiceThreadVector* pool_of(int workers) {
  static std::map<int, std::unique_ptr<ServiceThreadVector>> pools;
  auto& p = pools[workers];
  if (!p) p = std::make_unique<ServiceThreadVector>(workers, stdout, stdout);
  return p.get();
}

// Runs body(first, last) over 0..n-1: on the calling thread for one worker,
// else split over the pool as the sparse kernels split their rows.
template <class Body>
void over_rows(int workers, int n, const Body& body) {
  if (workers < 2) return body(0, n - 1);
  pool_of(workers)->for_ranges(n, "bench", [&](int f, int l, int) {
    if (f <= l) body(f - 1, l - 1);
  });
}

// ---- the baseline: a plain compressed-row matrix in double ----

struct csr {
  int n = 0;
  std::vector<int32_t> start, col, diag;  // 0-based; diag: position of the diagonal
  std::vector<double> val;

  explicit csr(const SparseMx& a) : n(a.nrows), start(n + 1), diag(n, -1) {
    for (int i = 1; i <= n; ++i) {
      const ldvector& r = a.row[i];
      start[i - 1] = int32_t(col.size());
      for (int k = 1; k <= r.len; ++k) {
        if (r.keys[k] == i) diag[i - 1] = int32_t(col.size());
        col.push_back(r.keys[k] - 1);
        val.push_back(r.values[k]);
      }
    }
    start[n] = int32_t(col.size());
  }
  void mv(double* y, const double* x, int first, int last) const {
    for (int i = first; i <= last; ++i) {
      double s = 0;
      for (int k = start[i]; k < start[i + 1]; ++k) s += val[k] * x[col[k]];
      y[i] = s;
    }
  }
  // The incomplete Cholesky sweeps: the diagonal holds the reciprocal pivot.
  void ic_lower(double* x, const double* b) const {
    for (int i = 0; i < n; ++i) {
      double s = b[i];
      for (int k = start[i]; k < diag[i]; ++k) s -= val[k] * x[col[k]];
      x[i] = s * val[diag[i]];
    }
  }
  void ic_upper(double* x, const double* b) const {
    for (int i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int k = diag[i] + 1; k < start[i + 1]; ++k) s -= val[k] * x[col[k]];
      x[i] = s * val[diag[i]];
    }
  }
  // The incomplete LU sweeps: unit lower factor, pivots in d.
  void lu_lower(double* x, const double* b) const {
    for (int i = 0; i < n; ++i) {
      double s = b[i];
      for (int k = start[i]; k < diag[i]; ++k) s -= val[k] * x[col[k]];
      x[i] = s;
    }
  }
  void lu_upper(double* x, const double* d, const double* b) const {
    for (int i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int k = diag[i] + 1; k < start[i + 1]; ++k) s -= val[k] * x[col[k]];
      x[i] = s / d[i];
    }
  }
  double bytes_per_product() const {
    return double(col.size()) * (sizeof(int32_t) + sizeof(double)) + double(n) * (sizeof(int32_t) + 2 * sizeof(double));
  }
};

// The system, its incomplete factors (Cholesky for PCG, LU on the level-1 fill
// for Bicgstab) in the row storage, held as a solve holds them or as built, and
// their baseline copies.
struct systems {
  SparseMx built, held, ic, lu;
  dvector pivots;
  std::unique_ptr<csr> base, base_ic, base_lu;

  systems() {
    poisson5(built, kSide);
    held.copy(built);
    ic.copy(built);
    ic.ic_factor(ic.nrows);
    lu.level_fill_pattern(built, 1);
    lu.factor(pivots);
    hold();
    base = std::make_unique<csr>(built);
    base_ic = std::make_unique<csr>(ic);
    base_lu = std::make_unique<csr>(lu);
  }
  // Holds the system and the factors as a solve holds them, unless they are
  // held already: a whole solve lets them go at its end.
  void hold() {
    if (holding) return;
    held.hold_for_solve(true);
    ic.hold_for_solve(true);
    lu.hold_for_solve(true);
    holding = true;
  }
  bool holding = false;
};

systems& sys() {
  static systems s;
  return s;
}

void fill(dvector& v, int n, double phase) {
  v.resize(n, -1);
  for (int i = 1; i <= n; ++i) v[i] = 1.0 + 0.5 * std::sin(phase * i);
}

// a = b + s c over 2^24 doubles per array (far beyond the caches), STREAM's 24
// bytes per element; the best of several passes. Measured beside each product,
// so that both see the same machine.
double triad_bandwidth(int workers) {
  const int n = 1 << 24;
  static std::vector<double> a(n), b(n, 1.0), c(n, 2.0);
  double best = 0;
  for (int pass = 0; pass < 20; ++pass) {
    auto t0 = std::chrono::steady_clock::now();
    over_rows(workers, n, [&](int f, int l) {
      for (int i = f; i <= l; ++i) a[i] = b[i] + 3.0 * c[i];
    });
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, 24.0 * n / t);
  }
  benchmark::DoNotOptimize(a.data());
  return best;
}

void BM_Triad(benchmark::State& state) {
  int workers = int(state.range(0));
  double rate = 0;
  for (auto _ : state) {
    rate = triad_bandwidth(workers);
    state.SetIterationTime(24.0 * (1 << 24) / rate);
  }
  state.counters["GBps"] = rate / 1e9;
}
BENCHMARK(BM_Triad)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes of one product in the row storage: each entry's column and value, each
// row's record, x and y once.
double row_bytes(const SparseMx& a) {
  double entries = 0;
  for (int i = 1; i <= a.nrows; ++i) entries += a.row[i].len;
  return entries * (sizeof(int32_t) + sizeof(double)) + double(a.nrows) * (sizeof(ldvector) + 2 * sizeof(double));
}

// Runs product() once per benchmark iteration, timed by hand, and reports the
// bandwidth it reached and its fraction of the triad on as many workers.
template <class Product>
void time_product(benchmark::State& state, double bytes, int workers, const Product& product) {
  double triad = triad_bandwidth(workers);
  double total = 0;
  int64_t count = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    product();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    total += t;
    ++count;
  }
  double rate = bytes * double(count) / total;
  state.counters["GBps"] = rate / 1e9;
  state.counters["of_triad"] = rate / triad;
  state.counters["workers"] = workers;
}

// SparseMx::mv with the rows held (packed, as a solve holds them) or as built
// row by row (1: each row in storage of its own).
void BM_Mv(benchmark::State& state) {
  int workers = int(state.range(0));
  sys().hold();
  const SparseMx& a = state.range(1) ? sys().built : sys().held;
  dvector x, y(a.nrows, a.nrows);
  fill(x, a.nrows, 0.001);
  ServiceThreadVector* pool = pool_of(workers);
  time_product(state, row_bytes(a), workers, [&] {
    a.mv(y, x, pool);
    benchmark::DoNotOptimize(y.buf);
  });
  state.SetLabel(state.range(1) ? "as built" : "held");
}
BENCHMARK(BM_Mv)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_CsrMv(benchmark::State& state) {
  int workers = int(state.range(0));
  const csr& a = *sys().base;
  std::vector<double> x(a.n), y(a.n);
  for (int i = 0; i < a.n; ++i) x[i] = 1.0 + 0.5 * std::sin(0.001 * (i + 1));
  time_product(state, a.bytes_per_product(), workers, [&] {
    over_rows(workers, a.n, [&](int f, int l) { a.mv(y.data(), x.data(), f, l); });
    benchmark::DoNotOptimize(y.data());
  });
}
BENCHMARK(BM_CsrMv)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- the sweeps on a mesh's band-ordered system ----

// The mesh system's incomplete Cholesky factor, held as a solve holds it: a
// 500 x 500 mesh (about 10^6 rows), or MESH_N x MESH_N.
SparseMx& mesh_factor() {
  static SparseMx ic;
  static bool made = false;
  if (!made) {
    quadratic_mesh(ic, std::getenv("MESH_N") ? std::atoi(std::getenv("MESH_N")) : 500);
    ic.ic_factor(ic.nrows);
    ic.hold_for_solve(true);
    made = true;
  }
  return ic;
}

// The lower or upper sweep of the mesh system's factor on the given workers
// (args: upper, workers); one untimed sweep first builds the plan.
void BM_MeshSweep(benchmark::State& state) {
  bool upper = state.range(0) != 0;
  int workers = int(state.range(1));
  SparseMx& ic = mesh_factor();
  ServiceThreadVector* pool = workers > 1 ? pool_of(workers) : nullptr;
  dvector r, z;
  fill(r, ic.nrows, 0.001);
  auto sweep = [&] {
    if (upper) ic.ic_upper_solve(z, r, pool);
    else ic.ic_lower_solve(z, r, pool);
  };
  sweep();
  for (auto _ : state) {
    sweep();
    benchmark::DoNotOptimize(z.buf);
  }
  state.SetLabel(upper ? "upper" : "lower");
  state.counters["workers"] = workers;
}
BENCHMARK(BM_MeshSweep)->ArgsProduct({{0, 1}, {1, 2, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The plans themselves on the mesh factor's rows, packed as a hold packs
// them: one thread's plan, or a pool's plan walked on the pool whether or not
// it is the quicker on this machine, or (workers negative) a pool's plan
// walked by one thread (args: upper, workers).
void BM_MeshPlanWalk(benchmark::State& state) {
  bool upper = state.range(0) != 0;
  int workers = int(state.range(1));
  const bool on_pool = workers > 1;
  workers = std::abs(workers);
  const SparseMx& ic = mesh_factor();
  const int n = ic.nrows;
  const packed_rows packed(ic);
  sweep_plan plan;
  if (!packed.build(plan, upper, workers)) {
    state.SkipWithError("no plan: sharing does not pay");
    return;
  }
  std::vector<double> x(n + 1), b(n + 1);
  for (int i = 1; i <= n; ++i) b[i] = 1.0 + 0.5 * std::sin(0.001 * i);
  auto row = [&](int i, int count, bool, const int32_t* col, const double* val, double diag) {
    long double sum = 0;
    for (int k = 0; k < count; ++k) sum += static_cast<long double>(val[k]) * x[col[k]];
    x[i] = diag * static_cast<double>(b[i] - sum);
  };
  for (auto _ : state) {
    if (on_pool) plan.walk(*pool_of(workers), row);
    else plan.walk(row);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetLabel(upper ? "upper" : "lower");
  state.counters["workers"] = workers;
}
BENCHMARK(BM_MeshPlanWalk)->ArgsProduct({{0, 1}, {1, 2, 4, -4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Building a pool's plan of the mesh factor's lower sweep, the ways of sharing it
// weighed one after another or side by side on the pool's workers (args:
// workers, weighed on the pool).
void BM_MeshPoolPlanBuild(benchmark::State& state) {
  const int workers = int(state.range(0));
  const bool on_pool = state.range(1) != 0;
  const packed_rows packed(mesh_factor());
  ServiceThreadVector* pool = on_pool ? pool_of(workers) : nullptr;
  for (auto _ : state) {
    sweep_plan plan;
    if (!packed.build(plan, false, workers, pool)) {
      state.SkipWithError("no plan: sharing does not pay");
      return;
    }
    benchmark::DoNotOptimize(&plan);
  }
  state.SetLabel(on_pool ? "weighed on the pool" : "weighed by one thread");
  state.counters["workers"] = workers;
}
BENCHMARK(BM_MeshPoolPlanBuild)->ArgsProduct({{4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- one iteration, part by part ----

enum step { kProduct, kForward, kBackward, kSweeps, kUpdates };

// The product, the preconditioner's sweeps and the vector work of one
// iteration, as the methods run them: PCG/IC takes p . q in its product, sweeps
// with L and L^T, updates x and r in one pass that also takes r . r and the
// driver's x . x, then takes r . z and updates p; Bicgstab/ILU applies the LU
// factor (a forward and a backward sweep) twice and multiplies twice, taking
// its inner products with t in the products, and has four update passes.
void BM_IterationPart(benchmark::State& state) {
  int method = int(state.range(0)), part = int(state.range(1)), workers = int(state.range(2));
  systems& s = sys();
  s.hold();
  int n = s.held.nrows;
  ServiceThreadVector* pool = pool_of(workers);
  dvector v[7];
  for (int k = 0; k < 7; ++k) fill(v[k], n, 0.001 * (k + 1));
  dvector &x = v[0], &r = v[1], &p = v[2], &z = v[3], &q = v[4], &rt = v[5], &t = v[6];
  bool pcg = method == sparsecg::kPCG;
  double sink = 0;
  SparseMx::product_dots dots;
  dots.with = &p;
  // One untimed pass first builds the sweeps' plans for this pool.
  auto run_part = [&] {
    switch (part) {
      case kProduct:
        s.held.mv(q, p, pool, dots);
        sink += dots.with_y;
        break;
      case kForward:
        if (pcg) s.ic.ic_lower_solve(z, r, pool);
        else s.lu.lu_lower_solve(z, r, pool);
        break;
      case kBackward:
        if (pcg) s.ic.ic_upper_solve(z, r, pool);
        else s.lu.lu_upper_solve(z, s.pivots, r, pool);
        break;
      case kSweeps: s.lu.lu_solve(z, s.pivots, r, pool); break;
      default: {
        double one = 0, two = 0;
        if (pcg) {
          step_solution_residual(x, 1e-9, p, r, -1e-9, q, pool, one, two);
          sink += one + two + r.dot(z, 0, pool);
          p.zaxpy(0.5, p, z, pool);
        } else {
          r.zaxpy(-1e-9, q, r, pool);
          sink += step_solution_twice(x, 1e-9, p, 1e-9, z, pool);
          step_residual(r, -1e-9, t, rt, pool, one, two);
          step_direction(p, -1e-9, q, 0.5, r, pool);
          sink += one + two;
        }
        break;
      }
    }
  };
  run_part();
  for (auto _ : state) {
    run_part();
    benchmark::DoNotOptimize(sink);
  }
  static const char* const names[] = {"product", "forward sweep", "backward sweep", "forward and backward sweep",
                                      "vector updates"};
  state.SetLabel(std::string(pcg ? "PCG/IC " : "Bicgstab/ILU ") + names[part]);
  state.counters["workers"] = workers;
}
BENCHMARK(BM_IterationPart)
    ->ArgsProduct({{sparsecg::kPCG}, {kProduct, kForward, kBackward, kUpdates}, {1, 8}})
    ->ArgsProduct({{sparsecg::kBicgstab}, {kForward, kBackward, kSweeps, kUpdates}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The upper incomplete Cholesky sweep followed by the system's product, as
// Orthomin/IC applies its operator: the two steps one after the other (the
// product over the pool) against the product summed by the pool's other
// workers behind the sweep. Both are timed in turn in every iteration, so that
// a machine whose load drifts weighs on both alike; the medians are reported.
void BM_UpperSweepWithProduct(benchmark::State& state) {
  int workers = int(state.range(0));
  systems& s = sys();
  s.hold();
  int n = s.held.nrows;
  ServiceThreadVector* pool = pool_of(workers);
  dvector r, z, q;
  fill(r, n, 0.001);
  std::vector<double> apart, trailing;
  auto timed = [](const auto& step) {
    auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  s.ic.ic_upper_solve_mv(z, r, s.held, q, pool);  // builds the plans
  for (auto _ : state) {
    apart.push_back(timed([&] {
      s.ic.ic_upper_solve(z, r, pool);
      s.held.mv(q, z, pool);
    }));
    trailing.push_back(timed([&] { s.ic.ic_upper_solve_mv(z, r, s.held, q, pool); }));
    benchmark::DoNotOptimize(q.buf);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["apart_ms"] = 1e3 * median(apart);
  state.counters["trailing_ms"] = 1e3 * median(trailing);
  state.counters["workers"] = workers;
}
BENCHMARK(BM_UpperSweepWithProduct)->Arg(1)->Arg(2)->Arg(4)->Iterations(40)->Unit(benchmark::kMillisecond);

// The baseline's product and sweeps on the same factors, on one worker: the
// incomplete Cholesky sweeps, or with lu set the incomplete LU ones.
void BM_CsrStep(benchmark::State& state) {
  int part = int(state.range(0));
  bool lu = state.range(1) != 0;
  systems& s = sys();
  int n = s.base->n;
  std::vector<double> b(n), x(n), d(s.pivots.buf + 1, s.pivots.buf + 1 + n);
  for (int i = 0; i < n; ++i) b[i] = 1.0 + 0.5 * std::sin(0.002 * (i + 1));
  for (auto _ : state) {
    switch (part) {
      case kProduct: s.base->mv(x.data(), b.data(), 0, n - 1); break;
      case kForward:
        if (lu) s.base_lu->lu_lower(x.data(), b.data());
        else s.base_ic->ic_lower(x.data(), b.data());
        break;
      case kBackward:
        if (lu) s.base_lu->lu_upper(x.data(), d.data(), b.data());
        else s.base_ic->ic_upper(x.data(), b.data());
        break;
      default:
        s.base_lu->lu_lower(x.data(), b.data());
        s.base_lu->lu_upper(x.data(), d.data(), x.data());
        break;
    }
    benchmark::DoNotOptimize(x.data());
  }
  static const char* const names[] = {"product", "forward sweep", "backward sweep", "forward and backward sweep"};
  state.SetLabel(std::string(part == kProduct ? "" : lu ? "LU " : "IC ") + names[part]);
}
BENCHMARK(BM_CsrStep)
    ->Args({kProduct, 0})
    ->ArgsProduct({{kForward, kBackward}, {0, 1}})
    ->Args({kSweeps, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- whole solves ----

// One solve of the system with the right-hand side 1 + sin(i/1000)/2 from x = 0,
// with the ILU code (P the factor) on the pool of the given workers. A limit
// with a negative absolute tolerance switches the stopping test off: the
// driver ends at four times the limit. (With both tolerances 0 the test still
// ends a solve whose ||x|| has stopped changing in double.) Reports the seconds
// of the solve and its iterations.
struct solve_run {
  double seconds = 0;
  int iterations = 0;
};

solve_run solve(int method, SparseMx& p, int workers, double tolerance, int limit, dvector& x, dvector& b,
                double abs_tol = 0) {
  static dvectorpool vectors(0, 0);
  auto t0 = std::chrono::steady_clock::now();
  sparsecg cg;
  cg.method = method;
  cg.preconditioner = sparsecg::kILU;
  cg.P = &p;
  cg.D = &sys().pivots;
  cg.vectors = &vectors;
  cg.pool = pool_of(workers);
  cg.rel_tol = tolerance;
  cg.abs_tol = abs_tol;
  cg.max_iterations = limit;
  sys().holding = false;
  cg.cg(sys().held, x, b);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cg.iteration};
}

// Whole iterations through the solver, 100 of them with the stopping test off.
// After 100 iterations the residual of this smooth right-hand side is still
// above |b|, which the solver's closing check logs as an abort: the log goes
// to a null stream here, as only the time counts.
void BM_SolverIteration(benchmark::State& state) {
  int method = int(state.range(0)), workers = int(state.range(1));
  systems& s = sys();
  dvector b, x;
  fill(b, s.held.nrows, 0.001);
  solve_run total;
  threadrec* me = thread_record();
  FILE* quiet = std::fopen("/dev/null", "w");
  FILE* log = me->out;
  if (quiet) me->out = quiet;
  for (auto _ : state) {
    solve_run one = solve(method, method == sparsecg::kPCG ? s.ic : s.lu, workers, 0, 25, x, b, -1);
    total.seconds += one.seconds;
    total.iterations += one.iterations;
  }
  me->out = log;
  if (quiet) std::fclose(quiet);
  state.SetLabel(method == sparsecg::kPCG ? "PCG/ILU" : "Bicgstab/ILU");
  state.counters["ms_per_iteration"] = 1e3 * total.seconds / total.iterations;
  state.counters["workers"] = workers;
}
BENCHMARK(BM_SolverIteration)
    ->ArgsProduct({{sparsecg::kPCG, sparsecg::kBicgstab}, {1, 8}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// PCG/IC from a fresh factor (not timed): (workers, relative tolerance
// exponent, fixed iteration count). With a count the stopping test is off and
// the solve runs exactly that many iterations; without one the stopping rule
// decides. The true relative residual |b - A x| / |b| is reported either way.
// 980 is the first multiple of 20 iterations at which this system's residual
// is below 1e-8.
void BM_PcgIc(benchmark::State& state) {
  int workers = int(state.range(0)), exponent = int(state.range(1)), fixed = int(state.range(2));
  systems& s = sys();
  dvector b, x;
  fill(b, s.held.nrows, 0.001);
  solve_run run;
  double residual = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SparseMx p;
    p.copy(s.built);
    p.ic_factor(p.nrows);
    state.ResumeTiming();
    run = fixed > 0 ? solve(sparsecg::kPCG, p, workers, 0, fixed / 4, x, b, -1)
                    : solve(sparsecg::kPCG, p, workers, std::pow(10.0, -exponent), 5000, x, b);
    residual = relative_residual(s.held, x, b);
  }
  state.counters["iterations"] = run.iterations;
  state.counters["rel_residual"] = residual;
  state.counters["ms_per_iteration"] = 1e3 * run.seconds / run.iterations;
  state.counters["workers"] = workers;
}
BENCHMARK(BM_PcgIc)
    ->Args({1, 8, 0})
    ->Args({1, 12, 0})
    ->Args({1, 16, 0})
    ->Args({1, 0, 980})
    ->Args({8, 0, 980})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
