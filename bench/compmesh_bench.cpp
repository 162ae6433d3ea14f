// Computational mesh speed: midside nodes of a triangle grid of 10^5 and 10^6 nodes, edge
// nodes of 10^6 tetrahedra, and the unknowns and system structure of 10^5 and 10^6
// nodes with and without renumbering (time, bytes of the structure, bandwidth).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/fem/compmesh.h"
#include "engine/fem/compmesh2.h"
#include "engine/fem/compmesh3.h"
#include "engine/record/pderec.h"
#include "engine/solve/loading.h"
#include "tests/support/mesh_builders.h"

namespace {

std::unique_ptr<pderec> problem() {
  meshes::startup_tables();
  auto p = std::make_unique<pderec>(nullptr, bstring("bench"), bstring("."), 1, false);
  p->variables.new_variable(nullptr, textlocator{}, 0);
  p->n_vars = 1;
  p->eq_vars.resize(1);
  p->eq_vars[1] = 1;
  return p;
}

// n x n squares: (n + 1)^2 vertices, about 4 (n + 1)^2 nodes with midsides.
int grid_side(int nodes, bool midsides) { return static_cast<int>(std::sqrt(nodes / (midsides ? 4.0 : 1.0))); }

void BM_Midsides2(benchmark::State& state) {
  auto p = problem();
  const int n = grid_side(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<compmesh>(*p, tri3, true, true);
    meshes::tri_grid(*m, n, n);
    state.ResumeTiming();
    compmesh2::midsides2(*m, tri6);
    benchmark::DoNotOptimize(m->NODES);
    state.counters["nodes"] = m->NODES;
  }
}
BENCHMARK(BM_Midsides2)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Midsides3(benchmark::State& state) {
  auto p = problem();
  const int n = static_cast<int>(std::cbrt(state.range(0) / 6.0));
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<compmesh>(*p, tet4, true, true);
    meshes::tet_grid(*m, n, n, n);
    state.ResumeTiming();
    compmesh3::midsides3(*m, tet10);
    for (int c = 1; c <= m->NCELLS; ++c) compmesh3::set_cell_basis(*m, c);
    state.counters["cells"] = m->NCELLS;
    state.counters["nodes"] = m->NODES;
  }
}
BENCHMARK(BM_Midsides3)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MapMatrix(benchmark::State& state) {
  auto p = problem();
  const int n = grid_side(static_cast<int>(state.range(0)), false);
  auto* m = new compmesh(*p, tri3, true, true);
  p->mesh = m;
  m->domain = p->domain;
  meshes::tri_grid(*m, n, n);
  p->REORDER = static_cast<uint8_t>(state.range(1));
  p->SYMMETRIC = 1;
  for (auto _ : state) {
    loading::map_matrix(p.get(), 0);
    benchmark::DoNotOptimize(p->system_size);
  }
  int width = 0;
  int64_t entries = 0;
  const cmatrix& A = p->system_matrix;
  for (int i = 1; i <= A.nrows; ++i) {
    entries += A.row[i].len;
    for (int k = 1; k <= A.row[i].len; ++k) width = std::max(width, std::abs(A.row[i].keys[k] - i));
  }
  state.counters["rows"] = A.nrows;
  state.counters["bandwidth"] = width;
  state.counters["bytes"] = static_cast<double>(entries * 12);
}
BENCHMARK(BM_MapMatrix)->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
