// The 3-D grid stage on the two-layer box at about 10^5 tetrahedra and on the unit cube at
// about 10^5 and 3 10^5: the whole mesh, with the shares of the domain build, the surface
// meshes, the side walls, the fronts and the smoothing of their tetrahedra.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/reader_bench_support.h"
#include "engine/domain/domainspec.h"
#include "engine/fem/basisfun.h"
#include "engine/fem/compmesh.h"
#include "engine/fem/quadrature.h"
#include "engine/reader/parse_stage.h"
#include "engine/solve/control.h"

namespace {

std::string box_script(int ngrid, bool two_layers) {
  char text[700];
  std::snprintf(text, sizeof text,
                "TITLE 'box'\nSELECT\n  ngrid = %d\n  order = 1\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
                "EQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  %s\nBOUNDARIES\n  REGION 1\n    START(0,0) "
                "%s\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n",
                ngrid, two_layers ? "z = 0, 1, 2" : "z = 0, 1", two_layers ? "LAYER 2 VALUE(u) = 1" : "VALUE(u) = 0");
  return text;
}

void grid_stage(benchmark::State& state, bool two_layers) {
  const std::string path = "/tmp/mesher3_bench_box.pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(box_script(static_cast<int>(state.range(0)), two_layers).c_str(), f);
    std::fclose(f);
  }
  // The tables the program builds at its start.
  quadrature::init_tables();
  basisfun::node_coords();
  quiet_listing quiet;
  double cells = 0, domain = 0, surfaces = 0, walls = 0, fronts = 0, smoothing = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rec = new_record();
    control::preset(rec.get());
    control::parse_file(rec.get(), path.c_str());
    state.ResumeTiming();
    control::do_gridgen(rec.get());
    state.PauseTiming();
    const domainspec::timing& t = rec->domainspec->mesh_times;
    cells = problem_mesh(rec.get()).NCELLS;
    domain += t.domain;
    surfaces += t.surfaces;
    walls += t.walls;
    fronts += t.fronts;
    smoothing += t.smoothing;
    rec.reset();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tetrahedra"] = cells;
  state.counters["domain_ms"] = domain / n;
  state.counters["surfaces_ms"] = surfaces / n;
  state.counters["walls_ms"] = walls / n;
  state.counters["fronts_ms"] = fronts / n;
  state.counters["smoothing_ms"] = smoothing / n;
  std::remove(path.c_str());
}

void BM_TwoLayerBox(benchmark::State& state) { grid_stage(state, true); }
BENCHMARK(BM_TwoLayerBox)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

// NGRID 47 and 68 give the cube about 10^5 and 3 10^5 tetrahedra.
void BM_UnitCube(benchmark::State& state) { grid_stage(state, false); }
BENCHMARK(BM_UnitCube)->Arg(47)->Arg(68)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
