// Export items of a solved two-dimensional problem of about 10^5 nodes through plot
// production: VTK, linear VTK, TecPlot, TRANSFER and netCDF, each item valued at every
// node from its cell; cells/s and MB/s of the files written.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

#include "plate_problem.h"

namespace {

// A quadratic Poisson problem on a fine fixed grid and one export of u of each kind.
const char* const kScript =
    "TITLE 'bench'\nSELECT\n  ngrid = 160\n  regrid = off\n  errlim = 1e-3\n  cdfgrid = 300\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
    "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
    "  VTK(u)\n  VTKLIN(u)\n  TECPLOT(u)\n  TRANSFER(u)\n  CDF(u)\nEND\n";

plate_problem& problem() {
  static plate_problem p("mrvn_export_items_bench", kScript, true);
  return p;
}

// Argument: the item's place among the exports (1 VTK, 2 VTKLIN, 3 TECPLOT, 4 TRANSFER, 5 CDF).
void export_item(benchmark::State& state) {
  plate_problem& s = problem();
  pderec& p = *s.rec;
  plotrec& r = *p.plots[p.plot_lists[pderec::kExportItems][static_cast<int>(state.range(0))]];
  for (auto _ : state) {
    // Each pass writes the file anew; the netCDF dataset gains a record.
    r.frame = 0;
    doplot::do_plot(r, false, true);
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(r.exportname.c_str()));
  state.counters["cells"] = p.mesh->cell_count();
  state.counters["cells/s"] = benchmark::Counter(p.mesh->cell_count(), benchmark::Counter::kIsIterationInvariantRate);
  if (r.kind != cdfexport)
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(export_item)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
