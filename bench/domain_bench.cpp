// Region finding on layouts of about 100, 1,000 and 10,000 edges: a grid of square regions
// (many regions of four edges) and one round region of many arcs and lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/domain/domain.h"

namespace {

// m x m unit squares, each its own region: 2 m (m + 1) edges.
std::unique_ptr<domain> square_grid(int m) {
  auto d = std::make_unique<domain>(nullptr);
  // Joints are stored row by row, so the joint at (x, y) is j[y * (m + 1) + x]. For m = 7 there
  // are 64 joints, and at(2, 1) reads j[10].
  std::vector<int> j((m + 1) * (m + 1));
  for (int y = 0; y <= m; ++y)
    for (int x = 0; x <= m; ++x) j[y * (m + 1) + x] = d->joints.add_joint(x, y, d->bounds);
  auto at = [&](int x, int y) { return j[y * (m + 1) + x]; };
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      int l = d->loops.new_loop();
      // The four sides run anticlockwise from the lower left corner. Two neighbouring squares ask
      // for their common side in opposite directions, and the edge total counts it once: 112 for m
      // = 7, not 4 * 49 = 196.
      d->loops.add_edge(l, d->edges.make_line_edge(d->joints, at(x, y), at(x + 1, y), d->bounds));
      d->loops.add_edge(l, d->edges.make_line_edge(d->joints, at(x + 1, y), at(x + 1, y + 1), d->bounds));
      d->loops.add_edge(l, d->edges.make_line_edge(d->joints, at(x + 1, y + 1), at(x, y + 1), d->bounds));
      d->loops.add_edge(l, d->edges.make_line_edge(d->joints, at(x, y + 1), at(x, y), d->bounds));
      int r = d->regions.new_region(includereg, 0, 1);
      d->regions(r).loops.push(l);
    }
  d->bound_regions();
  return d;
}

// One region inside a circle of n edges, alternately arcs and lines (n even).
std::unique_ptr<domain> round_region(int n) {
  auto d = std::make_unique<domain>(nullptr);
  const double pi = 3.14159265358979323846;
  std::vector<int> j;
  for (int k = 0; k < n; ++k) j.push_back(d->joints.add_joint(std::cos(2 * pi * k / n), std::sin(2 * pi * k / n), d->bounds));
  int l = d->loops.new_loop();
  for (int k = 0; k < n; ++k) {
    // The modulo brings the last edge back to joint 0 and closes the loop. With odd n, the last
    // edge and the first would both be arcs.
    int a = j[k], b = j[(k + 1) % n];
    int e = k % 2 ? d->edges.make_line_edge(d->joints, a, b, d->bounds)
                  : d->edges.make_arc_edge(d->joints, a, b, 0, 1, dpoint{0, 0}, 0, 0, d->bounds, textlocator{});
    d->loops.add_edge(l, e);
  }
  int r = d->regions.new_region(includereg, 0, 1);
  d->regions(r).loops.push(l);
  d->bound_regions();
  return d;
}

std::vector<dpoint3> points(double lo, double hi) {
  // The fixed seed gives every run the same points, so timings stay comparable.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<dpoint3> out(4096);
  for (dpoint3& p : out) p = {u(random), u(random), 0};
  return out;
}

void find_regions(benchmark::State& state, const domain& d, const std::vector<dpoint3>& ps) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.find_region(ps[i]));
    // The mask wraps the index only because points() returns 4096 entries, a power of two; another
    // size needs another mask.
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["edges"] = d.edges.used;
}

void BM_FindRegionSquareGrid(benchmark::State& state) {
  int m = static_cast<int>(state.range(0));
  auto d = square_grid(m);
  find_regions(state, *d, points(0, m));
}
// 112, 1,012 and 9,940 edges.
BENCHMARK(BM_FindRegionSquareGrid)->Arg(7)->Arg(22)->Arg(70);

void BM_FindRegionRoundRegion(benchmark::State& state) {
  auto d = round_region(static_cast<int>(state.range(0)));
  // The sampling square has area 4.84 and the circle about 3.14, so roughly a third of the queries
  // fall outside the region.
  find_regions(state, *d, points(-1.1, 1.1));
}
BENCHMARK(BM_FindRegionRoundRegion)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
