// A TABLE export over a curved solid, run whole by morvane6c: a half disk extruded up
// to a sloped lid, whose table grid has many points outside the domain. The program's
// own CPU time per run (steadier than wall time on a busy machine).
#include <benchmark/benchmark.h>

#include <string>

#include "program_runs.h"

namespace {

const char* const kScript =
    "TITLE 'A table over a curved solid'\n"
    "COORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\n"
    "EXTRUSION\n  z = 0, 1 + x/10\n"
    "BOUNDARIES\n  REGION 1\n    START (1, 0)\n    VALUE(u) = 0\n    ARC(CENTER = 0, 0) ANGLE = 180\n"
    "    LINE TO CLOSE\n"
    "PLOTS\n  TABLE(u)\nEND\n";

void BM_CurvedSolidTable(benchmark::State& state) {
  const bench_runs::run_folder folder("mrvn_table_");
  folder.write("half.pde", kScript);
  double cpu = 0;
  int runs = 0;
  for (auto _ : state) {
    cpu += bench_runs::run_in(folder, MORVANE6C, {"-S", "half"}).cpu_seconds;
    ++runs;
  }
  state.counters["cpu_s_per_run"] = runs > 0 ? cpu / runs : 0;
}
BENCHMARK(BM_CurvedSolidTable)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
