// Evaluation of a fitted cubic spline curve: coherent and scattered parameters, value and derivatives.
#include <benchmark/benchmark.h>

#include <cmath>

#include "baselib/numerics/dnurbcurve.h"

namespace {

// Times a cubic fit and its evaluation on 1000 samples of a sine at x = 0.01 to 10. The two
// evaluation benchmarks fit once before the timed loop, then sum a million results per iteration
// so that the calls cannot be optimized away. The fit benchmark repeats the sampling and the fit
// in every iteration.
constexpr int kData = 1000;
constexpr int kEvaluations = 1000000;

void fit(dNurbCurve& c) {
  dvector x, y;
  for (int i = 1; i <= kData; ++i) {
    x.push(i * 0.01);
    y.push(std::sin(i * 0.037));
  }
  c.fit_vector(x, y, 3, 0);
}

void BM_CurveCoherent(benchmark::State& state) {
  dNurbCurve c;
  fit(c);
  int order = static_cast<int>(state.range(0));
  // The step is 999 * 0.01 / 10^6 = 9.99e-6, so the parameter climbs from 0.01 to just below 10.
  double step = (kData - 1) * 0.01 / kEvaluations;
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < kEvaluations; ++k) sum += c.interp(0.01 + k * step, order);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kEvaluations));
}
BENCHMARK(BM_CurveCoherent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CurveScattered(benchmark::State& state) {
  dNurbCurve c;
  fit(c);
  for (auto _ : state) {
    double sum = 0;
    unsigned r = 12345;
    for (int k = 0; k < kEvaluations; ++k) {
      r = r * 1103515245u + 12345u;
      // % and * group from the left: the offset is 0 to 9.98999, keeping the parameter inside the
      // samples.
      sum += c.interp(0.01 + (r >> 8) % 999000 * 1e-5, 0);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kEvaluations));
}
BENCHMARK(BM_CurveScattered)->Unit(benchmark::kMillisecond);

void BM_CurveFit(benchmark::State& state) {
  for (auto _ : state) {
    dNurbCurve c;
    fit(c);
    benchmark::DoNotOptimize(c.points.data);
  }
}
BENCHMARK(BM_CurveFit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
