// Benchmark helper: the heat equation on the unit square (REGRID off, fixed steps of
// 1e-4 to 4e-4), read and run in process so that a bench can repeat its last step, on a
// mesh at rest or with its interior nodes moving; and a sink for the step's output.
#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "tests/support/problem_stand_ins.h"

// The problem run through its four fixed steps, so that every matrix is in place and the
// older levels hold distinct times (the second-order guess divides by their spacing).
// A moving mesh has a mover whose speed 0.5 sin(pi x) sin(pi y) vanishes on the edges.
struct heat_problem {
  heat_problem(int ngrid, bool moving) {
    quadrature::init_tables();
    basisfun::node_coords();
    char folder[] = "/tmp/heatbenchXXXXXX";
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

// One problem per grid and kind of mesh, made at its first use.
inline heat_problem& heat(int ngrid, bool moving) {
  static std::map<std::pair<int, bool>, std::unique_ptr<heat_problem>> made;
  auto& slot = made[{ngrid, moving}];
  if (!slot) slot = std::make_unique<heat_problem>(ngrid, moving);
  return *slot;
}

// The step's solver output goes to a closed sink.
struct quiet_output {
  explicit quiet_output(FILE* to) : t(thread_record()), keep(t->out) { t->out = to; }
  ~quiet_output() { t->out = keep; }
  threadrec* t;
  FILE* keep;
};
