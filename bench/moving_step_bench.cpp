// Time per step of the heat equation on the unit square with its interior nodes moving
// (a mover whose speed vanishes on the edges) against the same steps on a mesh at rest,
// both with fixed steps and REGRID off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/fem/basisfun.h"
#include "engine/fem/compmesh.h"
#include "engine/fem/quadrature.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/parse_stage.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/timsolve.h"
#include "tests/support/problem_stand_ins.h"

namespace {

// The heat problem run through four fixed steps, so that every level is in place.
struct heat_problem {
  heat_problem(int ngrid, bool moving) {
    quadrature::init_tables();
    basisfun::node_coords();
    char folder[] = "/tmp/movebenchXXXXXX";
    dir = mkdtemp(folder);
    const std::string path = dir + "/heat.pde";
    FILE* f = std::fopen(path.c_str(), "w");
    const char* mover = moving ? "  xm = MOVE(x)\n" : "";
    const char* start = moving ? "  xm = x\n" : "";
    const char* motion = moving ? "  xm: dt(xm) = 0.5*sin(pi*x)*sin(pi*y)\n" : "";
    std::fprintf(f,
                 "TITLE 'heat'\nSELECT\n  ngrid = %d\n  regrid = off\n  smoothinit = off\n  fixdt = 1e-4\n"
                 "VARIABLES\n  u\n%sINITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\n%sEQUATIONS\n  u: dt(u) = div(grad(u))\n%s"
                 "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
                 "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 4e-4\nEND\n",
                 ngrid, mover, start, motion);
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

heat_problem& problem(int ngrid, bool moving) {
  static std::map<std::pair<int, bool>, std::unique_ptr<heat_problem>> made;
  auto& slot = made[{ngrid, moving}];
  if (!slot) slot = std::make_unique<heat_problem>(ngrid, moving);
  return *slot;
}

struct quiet_output {
  explicit quiet_output(FILE* to) : t(thread_record()), keep(t->out) { t->out = to; }
  ~quiet_output() { t->out = keep; }
  threadrec* t;
  FILE* keep;
};

// Repeats the last fixed step from the same level; state.range(1) = 1 for the moving mesh.
void BM_MovingStep(benchmark::State& state) {
  heat_problem& h = problem(static_cast<int>(state.range(0)), state.range(1) != 0);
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
