// Smoothing speed: one sweep of each smoothing pass and of the node relaxer over a
// triangle mesh of 10^5 nodes and a tetrahedron mesh of 1.6 10^5 cells, interior nodes
// jittered so that every node moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/mesh/relax_stars.h"
#include "engine/mesh/relaxer.h"
#include "engine/record/pderec.h"
#include "engine/record/treevector.h"
#include "tests/engine/solve/pool_owner.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/recording_mesh.h"

namespace {

constexpr int kGrid2 = 316;  // (316 + 1)^2 = 100489 nodes
constexpr int kGrid3 = 30;   // 6 * 30^3 = 162000 cells
// A tolerance no sweep reaches below: every pass runs one sweep.
constexpr double kOneSweep = 1e30;

void mark_boundary(recording_mesh& m) {
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3& p = m.POS[n];
    const bool edge = p.x == 0 || p.y == 0 || p.x == 1 || p.y == 1 || (m.dim == 3 && (p.z == 0 || p.z == 1));
    if (edge) m.NODEKIND[n] = edge_node;
    else m.POS[n] = p + 0.1 / kGrid2 * dpoint3{std::sin(7.0 * n), std::cos(5.0 * n), 0};
  }
}

std::unique_ptr<recording_mesh> make(int basis) {
  meshes::startup_tables();
  auto m = std::make_unique<recording_mesh>(basis);
  m->record = false;
  if (basis == tri3) meshes::tri_grid(*m, kGrid2, kGrid2);
  else meshes::tet_grid(*m, kGrid3, kGrid3, kGrid3);
  mark_boundary(*m);
  return m;
}

dvector& sizes(const recording_mesh& m) {
  static dvector S;
  S.resize(m.NODES, m.NODES);
  S.fill(m.dim == 2 ? 1.0 / kGrid2 : 1.0 / kGrid3);
  return S;
}

void BM_StretchMesh(benchmark::State& state) {
  auto m = make(tri3);
  dvector& S = sizes(*m);
  treevector none;
  lvector excluded;
  for (auto _ : state) m->stretch_mesh(kOneSweep, S, none, none, nullptr, excluded);
  state.counters["nodes/s"] = benchmark::Counter(m->NODES, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_RelaxMesh(benchmark::State& state) {
  auto m = make(tri3);
  dvector& S = sizes(*m);
  treevector none;
  for (auto _ : state) m->relax_mesh(kOneSweep, S, none, none, nullptr);
  state.counters["nodes/s"] = benchmark::Counter(m->NODES, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_Relax2(benchmark::State& state) {
  auto m = make(tri3);
  dvector& S = sizes(*m);
  for (auto _ : state) relaxer::relax2(m.get(), kOneSweep, 0, S);
  state.counters["nodes/s"] = benchmark::Counter(m->NODES, benchmark::Counter::kIsIterationInvariantRate);
}
// Args: the sweeps of a pass (1, or all of them: the front's pull runs them all on a
// large mesh), and 1 for the 256-bit lanes where the processor has them, 0 for the plain form.
void BM_StretchMesh3(benchmark::State& state) {
  auto m = make(tet4);
  dvector& S = sizes(*m);
  FILE* quiet = std::fopen("/dev/null", "w");
  threadrec* rec = thread_record();
  FILE* out = rec->out;
  rec->out = quiet;
  const double tolerance = state.range(0) == 1 ? kOneSweep : 0;
  int sweeps = 0;
  for (auto _ : state) sweeps = m->stretch_mesh3(tolerance, 0, S, state.range(1) == 1);
  rec->out = out;
  std::fclose(quiet);
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(m->NODES) * sweeps, benchmark::Counter::kIsIterationInvariantRate);
}
// Arg: the workers sharing the sweep (0: the plain sweep, no problem). The stars are
// kept from sweep to sweep, as the smoothing hooks keep them, and with them where the
// sweeps ran cheaper.
void BM_Relax3(benchmark::State& state) {
  auto m = make(tet4);
  dvector& S = sizes(*m);
  const int workers = static_cast<int>(state.range(0));
  pool_owner owner(workers);
  pderec rec(&owner, bstring("relax"), bstring("."), 1, false);
  pderec* problem = workers > 0 ? &rec : nullptr;
  relax_stars stars;
  for (auto _ : state) relaxer::relax3(m.get(), kOneSweep, 0, S, problem, &stars);
  state.counters["nodes/s"] = benchmark::Counter(m->NODES, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_StretchMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelaxMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relax2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchMesh3)->Args({1, 1})->Args({101, 1})->Args({101, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relax3)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
