// CONTOUR plots of a solved two-dimensional problem of about 10^5 nodes: values on the
// plot mesh, levels, lines or painted bands into the display lists, and the swap.
#include <benchmark/benchmark.h>

#include "engine/mesh/compmesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

#include "plate_problem.h"

namespace {

// A quadratic plate on a fine fixed grid; contour lines and painted bands of u.
const char* const kScript =
    "TITLE 'bench'\nSELECT\n  ngrid = 160\n  regrid = off\n  errlim = 1\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
    "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
    "  CONTOUR(u)\n  CONTOUR(u) PAINTED\nEND\n";

// The field is set to the plate's closed form: the plots, not the solve, are measured.
plate_problem& problem() {
  static std::unique_ptr<plate_problem> made = [] {
    // Drawings swap in place on this thread, as on the GUI thread.
    gui_thread_slot = current_thread_slot();
    auto s = std::make_unique<plate_problem>("mrvn_plot_bench", kScript, false);
    pderec* p = s->rec.get();
    const compmesh& m = *dynamic_cast<compmesh*>(p->mesh);
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3& at = m.POS[n];
      p->solution[1][n] = at.x * (1 - at.x) * at.y * (1 - at.y);
    }
    return s;
  }();
  return *made;
}

// The whole production of the item, its plot mesh kept from the first run.
void contour_plot(benchmark::State& state) {
  pderec& p = *problem().rec;
  plotrec& r = *p.plots[static_cast<int>(state.range(0))];
  for (auto _ : state) doplot::do_plot(r, false, false);
  state.counters["nodes"] = p.mesh->node_count();
  state.counters["plot nodes"] = p.plotbases[r.base]->pmesh->NODES;
}

}  // namespace

// Argument 1: contour lines; 2: painted bands.
BENCHMARK(contour_plot)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
