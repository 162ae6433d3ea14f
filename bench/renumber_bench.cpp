// Node-graph renumbering by centroid sorting: the node graph of a triangle grid
// numbered row by row (as a mesher leaves it) and at random, in both forms, from
// 10^4 to 2.5*10^5 nodes, alone or with a pool of workers; and the graph of
// quadratic triangles (corner and midside nodes linked through their cells).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "baselib/sparse/sparsemx.h"
#include "bench/bench_pool.h"

namespace {

// Each node of a side x side grid of squares cut into triangles linked to itself
// and its up to six neighbours; shuffled labels when seed is not 0.
void triangle_graph(SparseMx& g, int side, unsigned seed) {
  const int n = side * side;
  std::vector<int> label(n);
  for (int i = 0; i < n; ++i) label[i] = i + 1;
  if (seed) std::shuffle(label.begin(), label.end(), std::mt19937(seed));
  g.resize(n, -1);
  for (int i = 1; i <= n; ++i) g.row[i].len = 0;
  const int dx[] = {-1, 0, 1, -1, 0, 1, 0}, dy[] = {-1, -1, 0, 0, 0, 1, 1};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      for (int d = 0; d < 7; ++d) {
        const int u = x + dx[d], v = y + dy[d];
        if (u >= 0 && v >= 0 && u < side && v < side) g.store_element(label[y * side + x], label[v * side + u], 1, 0);
      }
}

// The graph of a side x side grid of squares cut into quadratic triangles: the
// nodes of the (2 side + 1)^2 point lattice, each linked to every node of the
// cells it lies in; shuffled labels when seed is not 0.
void quadratic_graph(SparseMx& g, int side, unsigned seed) {
  const int m = 2 * side + 1, n = m * m;
  std::vector<int> label(n);
  for (int i = 0; i < n; ++i) label[i] = i + 1;
  if (seed) std::shuffle(label.begin(), label.end(), std::mt19937(seed));
  g.resize(n, -1);
  for (int i = 1; i <= n; ++i) g.row[i].len = 0;
  const auto node = [&](int x, int y) { return label[y * m + x]; };
  for (int y = 0; y < m - 1; y += 2)
    for (int x = 0; x < m - 1; x += 2) {
      // The two triangles of the square at (x, y), each with its midside nodes.
      const int lower[6][2] = {{0, 0}, {2, 0}, {2, 2}, {1, 0}, {2, 1}, {1, 1}};
      const int upper[6][2] = {{0, 0}, {2, 2}, {0, 2}, {1, 1}, {1, 2}, {0, 1}};
      for (const auto* cell : {lower, upper})
        for (int a = 0; a < 6; ++a)
          for (int b = 0; b < 6; ++b)
            g.store_element(node(x + cell[a][0], y + cell[a][1]), node(x + cell[b][0], y + cell[b][1]), 1, 0);
    }
}

// Args: grid side, shuffle seed, weighted, workers (0: none).
void BM_Renumber(benchmark::State& state) {
  SparseMx source, g;
  triangle_graph(source, static_cast<int>(state.range(0)), static_cast<unsigned>(state.range(1)));
  ServiceThreadVector* pool = pool_of(static_cast<int>(state.range(3)));
  lvector perm, inv;
  for (auto _ : state) {
    state.PauseTiming();
    g.copy(source);
    state.ResumeTiming();
    g.renumber(perm, inv, state.range(2) != 0, pool, 1);  // pooled at every size
    benchmark::DoNotOptimize(perm.buf);
  }
  state.counters["nodes"] = static_cast<double>(source.nrows);
}
BENCHMARK(BM_Renumber)
    ->Args({100, 0, 0, 0})
    ->Args({100, 0, 1, 0})
    ->Args({100, 7, 0, 0})
    ->Args({100, 7, 1, 0})
    ->Args({500, 0, 0, 0})
    ->Args({500, 0, 1, 0})
    // The same graphs with four workers sharing each pass's centroids, and the
    // sizes around where that starts to pay.
    ->Args({100, 7, 0, 4})
    ->Args({100, 7, 1, 4})
    ->Args({500, 0, 1, 4})
    ->ArgsProduct({{90, 130, 200, 300, 500}, {7}, {0}, {0, 4}})
    ->Unit(benchmark::kMillisecond);

// Args: squares per side, shuffle seed (unweighted, no workers).
void BM_RenumberQuadratic(benchmark::State& state) {
  SparseMx source, g;
  quadratic_graph(source, static_cast<int>(state.range(0)), static_cast<unsigned>(state.range(1)));
  lvector perm, inv;
  for (auto _ : state) {
    state.PauseTiming();
    g.copy(source);
    state.ResumeTiming();
    g.renumbering(perm, inv, false, nullptr);
    benchmark::DoNotOptimize(perm.buf);
  }
  state.counters["nodes"] = static_cast<double>(source.nrows);
}
BENCHMARK(BM_RenumberQuadratic)->ArgsProduct({{50, 100}, {0, 3}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
