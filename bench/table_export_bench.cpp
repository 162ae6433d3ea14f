// TABLE exports of a solved two-dimensional problem of about 10^5 nodes on a 300 x 300
// grid of points, as a plain TABLE data file and with a FORMAT template.
#include <benchmark/benchmark.h>

#include "engine/plot/exporter.h"
#include "engine/record/pderec.h"

#include "plate_problem.h"

namespace {

// A quadratic Poisson problem on a fine fixed grid; the two exports of u.
const char* const kScript =
    "TITLE 'bench'\nSELECT\n  ngrid = 160\n  regrid = off\n  errlim = 1\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
    "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
    "  TABLE(u) POINTS = 300\n  TABLE(u) POINTS = 300 FORMAT '#x#b#y#b#1'\nEND\n";

plate_problem& problem() {
  static plate_problem p("mrvn_table_bench", kScript, true);
  return p;
}

void table_export(benchmark::State& state) {
  pderec& p = *problem().rec;
  plotrec& r = *p.plots[static_cast<int>(state.range(0))];
  for (auto _ : state) exporter::table_export(r, exporter::kTableFile);
  state.counters["nodes"] = p.mesh->node_count();
  state.counters["points/s"] = benchmark::Counter(300.0 * 300.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Argument 1: plain TABLE data file; 2: FORMAT lines.
BENCHMARK(table_export)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
