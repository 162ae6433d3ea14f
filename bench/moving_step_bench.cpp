// Time per step of the heat equation on the unit square with its interior nodes moving
// (a mover whose speed vanishes on the edges) against the same steps on a mesh at rest,
// both with fixed steps and REGRID off.
#include <benchmark/benchmark.h>

#include "engine/solve/timsolve.h"
#include "heat_step_problem.h"

namespace {

// Repeats the last fixed step from the same level; state.range(1) = 1 for the moving mesh.
void BM_MovingStep(benchmark::State& state) {
  heat_problem& h = heat(static_cast<int>(state.range(0)), state.range(1) != 0);
  pderec* p = h.rec.get();
  quiet_output quiet(h.quiet);
  const double dt = p->dt;
  for (auto _ : state) {
    p->tstate.step_count = 2;
    timsolve::gearstep(p, dt, true);
    timsolve::tmeasure(p);
  }
  state.counters["nodes"] = h.nodes;
  state.counters["newton"] = p->NEWTON;
}

}  // namespace

BENCHMARK(BM_MovingStep)->ArgsProduct({{30, 60}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
