// Refinement speed: one call that splits every cell of a triangle grid of 2 10^4 and
// 2 10^5 cells once, and the call that merges them all back (histories kept).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/record/pderec.h"
#include "tests/support/mesh_builders.h"

namespace {

// With n squares a side the grid has 2 n^2 cells: n = 100 gives 20000 and n = 316 gives 199712.
std::unique_ptr<compmesh> grid(pderec& p, int n) {
  auto m = std::make_unique<compmesh>(p, tri3, false, false);
  meshes::tri_grid(*m, n, n);
  // Set before any refinement, so that the splits leave the histories the merge needs.
  m->split_history = 1;
  return m;
}

void BM_SplitAll2(benchmark::State& state) {
  meshes::startup_tables();
  pderec p(nullptr, bstring("bench"), bstring("."), 1, false);
  const int n = static_cast<int>(state.range(0));
  int cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // refine changes the mesh in place, so each iteration needs a new one, built with the clock
    // stopped.
    auto m = grid(p, n);
    // Taken before the call: the rate counts the cells that are split, not those that result.
    cells = m->NCELLS;
    // Cells are numbered from 1; a measure of 2.0 lies above the 1.0 passed to refine.
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 2.0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(comprefine::refine(*m, 1.0, 0.0, 1 << 30, false));
  }
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SplitAll2)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

void BM_MergeAll2(benchmark::State& state) {
  meshes::startup_tables();
  pderec p(nullptr, bstring("bench"), bstring("."), 1, false);
  const int n = static_cast<int>(state.range(0));
  int cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = grid(p, n);
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 2.0;
    comprefine::refine(*m, 1.0, 0.0, 1 << 30, false);
    // Read after the untimed split, so the rate counts the cells the merge starts from.
    cells = m->NCELLS;
    // Runs to the new NCELLS, so every cell now present gets 0.0, below the 0.5 passed next.
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 0.0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(comprefine::refine(*m, 1.0, 0.5, 1 << 30, true));
  }
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeAll2)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
