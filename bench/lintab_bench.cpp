// 10^7 coherent look-ups in linear data tables of one, two and three dimensions.
#include <benchmark/benchmark.h>

#include <cmath>

#include "baselib/numerics/dlintab.h"

namespace {

constexpr int kLookups = 10000000;
constexpr int kPoints = 1000;  // coordinates per axis (1-D); 100 per axis in 2-D and 3-D

void make_axis(dvector& a, int n) {
  for (int i = 1; i <= n; ++i) a.push(i - 1.0);
}

// Walks x slowly through the table and back, so that each search starts from
// the interval the previous one found.
template <class Lookup>
void coherent_walk(benchmark::State& state, double extent, const Lookup& lookup) {
  double step = 2 * extent / kLookups * 3;  // three sweeps there and back
  for (auto _ : state) {
    double x = 0, dx = step, sum = 0;
    for (int k = 0; k < kLookups; ++k) {
      sum += lookup(x);
      x += dx;
      if (x > extent || x < 0) dx = -dx;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLookups));
}

void BM_Lookup1D(benchmark::State& state) {
  dlintab t;
  t.dim = 1;
  make_axis(t.X, kPoints);
  t.size_values(kPoints, 0, 0);
  for (int i = 1; i <= kPoints; ++i) t.F1[i] = std::sin(i * 0.01);
  coherent_walk(state, kPoints - 1, [&](double x) { return t.linterp(dpoint{x, 0}); });
}
BENCHMARK(BM_Lookup1D)->Unit(benchmark::kMillisecond);

void fill_grid(dlintab& t, int d, int n) {
  t.dim = d;
  make_axis(t.X, n);
  make_axis(t.Y, n);
  if (d == 3) make_axis(t.Z, n);
  t.size_values(n, n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      if (d == 2) t.F2[j][i] = i * 0.5 + j;
      for (int l = 1; d == 3 && l <= n; ++l) t.F3[l][j][i] = i + j * 0.5 + l * 0.25;
    }
}

void BM_Lookup2D(benchmark::State& state) {
  dlintab t(state.range(0) != 0);
  fill_grid(t, 2, 100);
  coherent_walk(state, 99, [&](double x) { return t.linterp(dpoint{x, 99 - x}); });
  state.SetLabel(state.range(0) ? "triangles" : "bilinear");
}
BENCHMARK(BM_Lookup2D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Lookup3D(benchmark::State& state) {
  dlintab t;
  fill_grid(t, 3, 100);
  coherent_walk(state, 99, [&](double x) { return t.linterp(dpoint3{x, 99 - x, x * 0.5}); });
}
BENCHMARK(BM_Lookup3D)->Unit(benchmark::kMillisecond);

void BM_Slope2D(benchmark::State& state) {
  dlintab t;
  fill_grid(t, 2, 100);
  coherent_walk(state, 99, [&](double x) { return t.derivative(dpoint3{x, 99 - x, 0}, 1); });
}
BENCHMARK(BM_Slope2D)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
