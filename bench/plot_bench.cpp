// CONTOUR plots of a solved two-dimensional problem of about 10^5 nodes: values on the
// plot mesh, levels, lines or painted bands into the display lists, and the swap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/fem/basisfun.h"
#include "engine/fem/compmesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/plot/plotrec.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/parse_stage.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"

namespace {

// A quadratic plate on a fine fixed grid; contour lines and painted bands of u.
const char* const kScript =
    "TITLE 'bench'\nSELECT\n  ngrid = 160\n  regrid = off\n  errlim = 1\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
    "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
    "  CONTOUR(u)\n  CONTOUR(u) PAINTED\nEND\n";

struct solved_problem {
  solved_problem() {
    folder = std::filesystem::temp_directory_path() / "mrvn_plot_bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench.pde").string();
    std::ofstream(path) << kScript;
    basisfun::node_coords();
    // Drawings swap in place on this thread, as on the GUI thread.
    gui_thread_slot = current_thread_slot();
    threadrec* t = thread_record();
    FILE* keep = t->out;
    t->out = std::fopen("/dev/null", "w");
    rec = std::make_unique<pderec>(nullptr, bstring("bench"), bstring((folder.string() + "/").c_str()), 1, true);
    pderec* p = rec.get();
    p->parser = new parse_pde(p);
    control::build_header(p);
    control::preset(p);
    control::parse_file(p, path.c_str());
    control::error_limits(p);
    control::aliases(p);
    control::do_gridgen(p);
    control::do_analyze(p);
    // The field is set to the plate's closed form: the plots, not the solve, are measured.
    const compmesh& m = *dynamic_cast<compmesh*>(p->mesh);
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3& at = m.POS[n];
      p->solution[1][n] = at.x * (1 - at.x) * at.y * (1 - at.y);
    }
    std::fclose(t->out);
    t->out = keep;
  }
  ~solved_problem() {
    rec.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  std::unique_ptr<pderec> rec;
};

solved_problem& problem() {
  static solved_problem p;
  return p;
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
