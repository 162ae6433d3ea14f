// Time to solve the unit-square Poisson example to its ERRLIM of 1e-4 through the run
// stages (grid, analysis, steady driver with refinement), on pools of 1 and 8 workers,
// with the grids and nodes it reached.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "tests/engine/solve/pool_owner.h"
#include "tests/support/mesh_builders.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_PoissonToErrlim(benchmark::State& state) {
  meshes::startup_tables();
  const std::string path = std::string(MORVANE_EXAMPLES) + "/poisson_square.pde";
  if (read_file(path).empty()) {
    state.SkipWithError("examples/poisson_square.pde is missing");
    return;
  }
  pool_owner owner(static_cast<int>(state.range(0)));
  threadrec* t = thread_record();
  FILE* keep = t->out;
  t->out = std::fopen("/dev/null", "w");
  int nodes = 0, grids = 0;
  for (auto _ : state) {
    pderec p(&owner, bstring("poisson_square"), bstring("/tmp/"), 1, true);
    p.parser = new parse_pde(&p);
    control::preset(&p);
    control::parse_file(&p, path.c_str());
    control::error_limits(&p);
    control::do_gridgen(&p);
    control::do_analyze(&p);
    control::do_runjob(&p);
    nodes = p.mesh ? p.mesh->node_count() : 0;
    grids = p.grid;
  }
  std::fclose(t->out);
  t->out = keep;
  state.counters["nodes"] = nodes;
  state.counters["grids"] = grids;
}
BENCHMARK(BM_PoissonToErrlim)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
