// Time for the 10 lowest eigenvalues of the square membrane on a fixed mesh (REGRID
// off) of about 10^4 and 10^5 nodes, with the subspace passes the iteration took.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisfun.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "tests/support/problem_stand_ins.h"

namespace {

// The text is a printf format: its one %d takes the grid density, so any literal percent sign
// added here must be doubled.
const char* const kDrum =
    "TITLE 'drum'\nSELECT\n  modes = 10\n  regrid = off\n  ngrid = %d\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: del2(u) + lambda*u = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
    "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";

void BM_TenEigenvalues(benchmark::State& state) {
  basisfun::node_coords();
  const std::string path = "/tmp/eigen_bench_drum.pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(f, kDrum, static_cast<int>(state.range(0)));
    std::fclose(f);
  }
  threadrec* t = thread_record();
  FILE* keep = t->out;
  // The thread's output goes to /dev/null during the runs; the kept pointer is put back after the
  // loop.
  t->out = std::fopen("/dev/null", "w");
  int nodes = 0, passes = 0;
  double first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Declared before the record that points to it, so it is destroyed after the record. A new
    // owner per pass also starts with an empty log.
    test_owner owner;
    auto rec = std::make_unique<pderec>(&owner, bstring("drum"), bstring("/tmp/"), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    // Each stage works on what the earlier ones left in the record. All of them run with the clock
    // stopped, so only do_runjob is timed.
    control::build_header(&p);
    control::preset(&p);
    control::parse_file(&p, path.c_str());
    control::error_limits(&p);
    control::do_gridgen(&p);
    control::do_analyze(&p);
    state.ResumeTiming();
    control::do_runjob(&p);
    state.PauseTiming();
    nodes = dynamic_cast<compmesh*>(p.mesh)->NODES;
    passes = 0;
    // Counts the passes by finding each " Pass " in the log, so the count depends on that exact
    // wording.
    for (size_t at = owner.log.find(" Pass "); at != std::string::npos; at = owner.log.find(" Pass ", at + 1)) ++passes;
    // The eigenvalues are numbered from 1. For a unit square held along its whole edge the exact
    // first one is 2 pi^2, about 19.74.
    first = p.eigvalues.length() >= 1 ? p.eigvalues[1] : 0;
    rec.reset();
    state.ResumeTiming();
  }
  std::fclose(t->out);
  t->out = keep;
  state.counters["nodes"] = nodes;
  state.counters["passes"] = passes;
  state.counters["lambda1"] = first;
}

}  // namespace

BENCHMARK(BM_TenEigenvalues)->Arg(50)->Arg(160)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
