// Time steps per second of the heat equation on the unit square (quadratic triangles,
// REGRID off) with about 10^4 and 10^5 nodes, fixed (FIXDT) and adaptive steps, and the
// share of one step taken by assembly, the linear solve and the error measures.
#include <benchmark/benchmark.h>

#include "baselib/runtime/timerec.h"
#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "engine/solve/coupling.h"
#include "engine/solve/timsolve.h"
#include "heat_step_problem.h"

namespace {

// Repeats the last step (from the same level) with the matrix rebuilt, as a linear
// problem's first step after a regrid does; state.range(1) = 1 for fixed steps.
void BM_TimeStep(benchmark::State& state) {
  heat_problem& h = heat(static_cast<int>(state.range(0)), false);
  pderec* p = h.rec.get();
  quiet_output quiet(h.quiet);
  p->FIXDT = static_cast<uint8_t>(state.range(1));
  const double dt = p->dt;
  for (auto _ : state) {
    p->tstate.step_count = 2;
    timsolve::gearstep(p, dt, true);
    timsolve::tmeasure(p);
  }
  state.counters["nodes"] = h.nodes;
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One step's parts: 0 assembly (structure, matrix, source, residual), 1 the linear solve,
// 2 the error measures (time error and spatial error).
void BM_StepPart(benchmark::State& state) {
  heat_problem& h = heat(static_cast<int>(state.range(0)), false);
  pderec* p = h.rec.get();
  quiet_output quiet(h.quiet);
  const int part = static_cast<int>(state.range(1));
  timsolve::time_weights(p, 2);
  for (auto _ : state) {
    switch (part) {
      case 0:
        loading::map_matrix(p, 1);
        coupling::build_matrix(p, p->solution, p->time, false);
        operate::build_source(p, p->time);
        operate::operate(p, p->time, 0);
        timsolve::tresidual(p, true);
        break;
      case 1:
        timsolve::tsolve(p, p->time_coeffs[3], 1.0, p->time_params[2] * p->OVERSHOOT, 0, true);
        break;
      default:
        timsolve::check_dt(p, 2, 0);
        timsolve::tmeasure(p);
    }
  }
  state.counters["nodes"] = h.nodes;
}

}  // namespace

// ngrid 50 gives about 10^4 nodes, 160 about 10^5.
BENCHMARK(BM_TimeStep)->ArgsProduct({{50, 160}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StepPart)->ArgsProduct({{50, 160}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
