// The 2-D domain build and the size-feature build on layouts of about 100, 1,000 and
// 10,000 edges: a square crossed by a grid of FEATURE lines (the build splits them at
// every crossing), and a grid of discs each drawn as four arcs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "baselib/runtime/bstring.h"
#include "engine/domain/domain.h"
#include "engine/record/pderec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<pderec> problem() {
  auto p = std::make_unique<pderec>(nullptr, bstring("bench"), bstring("."), 1, false);
  p->n_vars = p->n_fieldvars = 1;
  p->dimension = 2;
  p->GRIDARC = 30;
  p->ASPECT = 2;
  p->GROFAC = 0.3;
  p->domain->dimension = 2;
  return p;
}

int add_region(domain& d, int kind, int loop) {
  int r = d.regions.new_region(kind, 0, 1);
  d.regions(r).loops.push(loop);
  d.regions(r).variable_flags.resize(1, -1);
  d.regions(r).variable_flags.fill(1);
  return r;
}

// The square 0..k+1 and k horizontal and k vertical FEATURE lines across it: after the
// split about 2 k (k + 1) + 4 (k + 1) edges.
void crossing_lines(domain& d, int k) {
  auto J = [&](double x, double y) { return d.joints.add_joint(x, y, d.bounds); };
  const double s = k + 1;
  int sq = d.loops.new_loop();
  int c[4] = {J(0, 0), J(s, 0), J(s, s), J(0, s)};
  for (int i = 0; i < 4; ++i) d.loops.add_edge(sq, d.edges.make_line_edge(d.joints, c[i], c[(i + 1) % 4], d.bounds));
  add_region(d, includereg, sq);
  int lines = d.loops.new_loop();
  for (int i = 1; i <= k; ++i) {
    int h = d.edges.make_line_edge(d.joints, J(0, i), J(s, i), d.bounds);
    int v = d.edges.make_line_edge(d.joints, J(i, 0), J(i, s), d.bounds);
    d.edges(h).flags |= edge_feature;
    d.edges(v).flags |= edge_feature;
    d.loops.add_edge(lines, h);
    d.loops.add_edge(lines, v);
  }
  add_region(d, featurereg, lines);
}

// m x m discs of radius 0.4 on a unit grid, each drawn as four quarter arcs: 4 m^2 edges.
void disc_grid(domain& d, int m) {
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      int j[4];
      for (int q = 0; q < 4; ++q)
        j[q] = d.joints.add_joint(x + 0.4 * std::cos(q * kPi / 2), y + 0.4 * std::sin(q * kPi / 2), d.bounds);
      int l = d.loops.new_loop();
      for (int q = 0; q < 4; ++q)
        d.loops.add_edge(l, d.edges.make_arc_edge(d.joints, j[q], j[(q + 1) % 4], 0, 1, dpoint{double(x), double(y)},
                                                  0, 0, d.bounds, textlocator{}));
      add_region(d, includereg, l);
    }
}

template <class Layout>
void build(benchmark::State& state, Layout layout, bool features) {
  const int size = static_cast<int>(state.range(0));
  int edges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto p = problem();
    domain& d = *p->domain;
    layout(d, size);
    d.joints.min_spacing(d.bounds);
    d.phoney_sheets();
    if (features) d.build_2d_domain();
    state.ResumeTiming();
    if (features) d.build_features(15);
    else d.build_2d_domain();
    edges = d.edges.used;
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.counters["edges"] = edges;
}

void CrossingLinesBuild(benchmark::State& state) { build(state, crossing_lines, false); }
void CrossingLinesFeatures(benchmark::State& state) { build(state, crossing_lines, true); }
void DiscArcsBuild(benchmark::State& state) { build(state, disc_grid, false); }
void DiscArcsFeatures(benchmark::State& state) { build(state, disc_grid, true); }

// k = 6, 21, 70 give about 100, 1,000 and 10,000 edges; m = 5, 16, 50 give 100, 1,024, 10,000.
BENCHMARK(CrossingLinesBuild)->Arg(6)->Arg(21)->Arg(70)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossingLinesFeatures)->Arg(6)->Arg(21)->Arg(70)->Unit(benchmark::kMillisecond);
BENCHMARK(DiscArcsBuild)->Arg(5)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(DiscArcsFeatures)->Arg(5)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
