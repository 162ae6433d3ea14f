// Time steps per second of the heat equation on the unit square (quadratic triangles,
// REGRID off) with about 10^4 and 10^5 nodes, fixed (FIXDT) and adaptive steps, and the
// share of one step taken by assembly, the linear solve and the error measures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "engine/fem/basisfun.h"
#include "engine/fem/compmesh.h"
#include "engine/fem/operate.h"
#include "engine/fem/quadrature.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/parse_stage.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/coupling.h"
#include "engine/solve/loading.h"
#include "engine/solve/timsolve.h"
#include "tests/support/problem_stand_ins.h"

namespace {

// A heat problem run through four fixed steps, so that every matrix is in place and the
// older levels hold distinct times (the second-order guess divides by their spacing).
struct heat_problem {
  explicit heat_problem(int ngrid) {
    quadrature::init_tables();
    basisfun::node_coords();
    char folder[] = "/tmp/timebenchXXXXXX";
    dir = mkdtemp(folder);
    const std::string path = dir + "/heat.pde";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f,
                 "TITLE 'heat'\nSELECT\n  ngrid = %d\n  regrid = off\n  smoothinit = off\n  fixdt = 1e-4\n"
                 "VARIABLES\n  u\nINITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\nEQUATIONS\n  dt(u) = div(grad(u))\n"
                 "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
                 "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 4e-4\nEND\n",
                 ngrid);
    std::fclose(f);
    rec = std::make_unique<pderec>(&owner, bstring("heat"), bstring((dir + "/").c_str()), 1, true);
    pderec* p = rec.get();
    p->parser = new parse_pde(p);
    threadrec* t = thread_record();
    FILE* keep = t->out;
    t->out = std::fopen("/dev/null", "w");
    control::preset(p);
    control::parse_file(p, path.c_str());
    control::error_limits(p);
    control::do_gridgen(p);
    control::do_analyze(p);
    control::do_runjob(p);
    quiet = t->out;
    t->out = keep;
    nodes = dynamic_cast<compmesh*>(p->mesh)->NODES;
  }
  ~heat_problem() { std::fclose(quiet); }

  test_owner owner;
  std::string dir;
  std::unique_ptr<pderec> rec;
  FILE* quiet = nullptr;
  int nodes = 0;
};

heat_problem& problem(int ngrid) {
  static std::map<int, std::unique_ptr<heat_problem>> made;
  auto& slot = made[ngrid];
  if (!slot) slot = std::make_unique<heat_problem>(ngrid);
  return *slot;
}

// The step's solver output goes to a closed sink.
struct quiet_output {
  explicit quiet_output(FILE* to) : t(thread_record()), keep(t->out) { t->out = to; }
  ~quiet_output() { t->out = keep; }
  threadrec* t;
  FILE* keep;
};

// Repeats the last step (from the same level) with the matrix rebuilt, as a linear
// problem's first step after a regrid does; state.range(1) = 1 for fixed steps.
void BM_TimeStep(benchmark::State& state) {
  heat_problem& h = problem(static_cast<int>(state.range(0)));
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
  heat_problem& h = problem(static_cast<int>(state.range(0)));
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
