// Dense LU solve of n = 100, 300, 1000 and band LU of n = 50,000 with width 101.
#include <benchmark/benchmark.h>

#include <random>

#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dmatrix.h"

namespace {

double next_value(std::mt19937_64& gen) { return std::uniform_real_distribution<double>(-1, 1)(gen); }

// Decomposition and solve of a random dense system; copying the matrix back is not timed.
void BM_DenseLuSolve(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::mt19937_64 gen(1);
  dmatrix a, work;
  a.Create(n, n, 0);
  for (int k = 0; k < a.size; ++k) a.data[k] = next_value(gen);
  dvector b, rhs, x;
  b.resize(n, -1);
  for (int i = 1; i <= n; ++i) b[i] = next_value(gen);
  lvector pivots;
  for (auto _ : state) {
    state.PauseTiming();
    work.copy(a);
    rhs.copy(b);
    state.ResumeTiming();
    work.solve(x, rhs, pivots);
    benchmark::DoNotOptimize(x.buf);
  }
  state.counters["n"] = n;
}
BENCHMARK(BM_DenseLuSolve)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Band LU with partial pivoting and one solve, lower = upper = 50.
void BM_BandLuSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), half = 50;
  std::mt19937_64 gen(2);
  dbandmxp band, work;
  band.init(n, half, half);
  for (int i = 1; i <= n; ++i)
    for (int c = std::max(1, i - half); c <= std::min(n, i + half); ++c) band.at(i, c) = next_value(gen);
  dvector b, x;
  b.resize(n, -1);
  for (int i = 1; i <= n; ++i) b[i] = next_value(gen);
  work.init(n, half, half);
  for (auto _ : state) {
    state.PauseTiming();
    work.copy(band);
    state.ResumeTiming();
    work.decompose();
    work.solve(x, b);
    benchmark::DoNotOptimize(x.buf);
  }
  state.counters["n"] = n;
  state.counters["width"] = band.width;
}
BENCHMARK(BM_BandLuSolve)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
