// Sparse factorisations: the time and memory of the incomplete LU factorisation
// from 10^4 to 2*10^5 rows and of the incomplete Cholesky one; every method and
// preconditioner pair on a Poisson system. Products, sweeps and whole solves
// against the memory are in sparse_speed_bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "baselib/containers/dvectorv.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/sparse/sparsecg.h"
#include "baselib/sparse/sparsemx.h"
#include "baselib/sparse/sparsecg_report.h"
#include "tests/support/poisson_system.h"
#include "tests/support/sparse_grids.h"

namespace {

ServiceThreadVector* pool_of(int workers) {
  static std::map<int, std::unique_ptr<ServiceThreadVector>> pools;
  auto& p = pools[workers];
  if (!p) p = std::make_unique<ServiceThreadVector>(workers, stdout, stdout);
  return p.get();
}

const SparseMx& poisson_of(int side) {
  static std::map<int, std::unique_ptr<SparseMx>> grids;
  auto& g = grids[side];
  if (!g) {
    g = std::make_unique<SparseMx>();
    poisson5(*g, side);
  }
  return *g;
}

int64_t stored(const SparseMx& a) {
  int64_t n = 0;
  for (int i = 1; i <= a.nrows; ++i) n += a.row[i].len;
  return n;
}

int64_t counter() { return thread_record() ? thread_record()->allocated_bytes : 0; }

// Level-1 fill pattern and the incomplete LU on it; the bytes are those the
// factor matrix holds (row array and rows) on the thread's counter.
void BM_IncompleteLu(benchmark::State& state) {
  int side = int(std::lround(std::sqrt(double(state.range(0)))));
  const SparseMx& a = poisson_of(side);
  int64_t bytes = 0, entries = 0;
  for (auto _ : state) {
    int64_t before = counter();
    SparseMx f;
    f.level_fill_pattern(a, 1);
    dvector d;
    f.factor(d);
    bytes = counter() - before;
    entries = stored(f);
    benchmark::DoNotOptimize(d.buf);
  }
  state.counters["rows"] = a.nrows;
  state.counters["entries"] = double(entries);
  state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_IncompleteLu)->Arg(10000)->Arg(40000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_IcFactor(benchmark::State& state) {
  int side = int(std::lround(std::sqrt(double(state.range(0)))));
  const SparseMx& a = poisson_of(side);
  for (auto _ : state) {
    SparseMx f;
    f.level_fill_pattern(a, 1);
    benchmark::DoNotOptimize(f.ic_factor(f.nrows));
  }
  state.counters["rows"] = a.nrows;
}
BENCHMARK(BM_IcFactor)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same on the rows of a 3-D node graph (27 entries a row), the factor alone timed.
void BM_IcFactor3(benchmark::State& state) {
  SparseMx a;
  box27(a, int(state.range(0)));
  SparseMx f;
  for (auto _ : state) {
    state.PauseTiming();
    f.copy(a);
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.ic_factor(f.nrows));
  }
  state.counters["rows"] = a.nrows;
}
BENCHMARK(BM_IcFactor3)->Arg(40)->Unit(benchmark::kMillisecond);

// Every supported method and preconditioner pair on the Poisson system of 250,000
// unknowns (the tests run them on 2,500), with the residual each reaches.
void BM_PoissonPair(benchmark::State& state) {
  pair_case c = kSupportedPairs[state.range(0)];
  state.SetLabel(std::string(method_name(c.method)) + "/" + preconditioner_name(c.code));
  int iterations = 0;
  double residual = 0;
  for (auto _ : state) {
    poisson_system<> pc(500);
    sparsecg cg;
    pc.prepare(cg, c.method, c.code);
    cg.pool = pool_of(4);
    if (c.method == sparsecg::kVandenberg || c.method == sparsecg::kLSQR) {
      // The normal equations square the condition number: a longer run and a
      // tighter stopping rule before the residual falls below 1e-5.
      cg.max_iterations = 25000;
      cg.rel_tol = 1e-13;
    }
    dvector x;
    cg.cg(pc.a, x, pc.b);
    iterations = cg.iteration;
    residual = relative_residual(pc.a, x, pc.b);
  }
  state.counters["iterations"] = iterations;
  state.counters["rel_residual"] = residual;
}
BENCHMARK(BM_PoissonPair)
    ->DenseRange(0, int(std::size(kSupportedPairs)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
