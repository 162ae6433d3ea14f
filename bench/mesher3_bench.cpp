// The 3-D grid stage on the two-layer box and the cylinder at about 10^5 tetrahedra and on
// the unit cube at about 10^5 and 3 10^5: the whole mesh, with the shares of the domain
// build, the surface meshes, the side walls, the fronts and the smoothing of their
// tetrahedra, and the mesh's smallest dihedral angles (the worst, the 1% quantile and the
// count below 5 degrees).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "bench/reader_bench_support.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/mesh/compmesh.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "tests/support/tet_quality.h"

namespace {

enum class solid { cube, two_layer_box, cylinder };

// A digest of the mesh (FNV-1a over the live nodes' coordinates and the live cells' nodes
// and regions): a faster mesher must give the same digest, bit for bit.
uint64_t mesh_digest(const coremesh& t) {
  uint64_t h = 1469598103934665603ull;
  auto eat = [&h](const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (int n = 1; n <= t.NODES; ++n)
    if (t.node_in_use(n)) {
      const double xyz[3] = {t.POS[n].x, t.POS[n].y, t.POS[n].z};
      eat(xyz, sizeof xyz);
    }
  for (int c = 1; c <= t.NCELLS; ++c)
    if (t.cell_in_use(c)) {
      const int32_t row[5] = {t.NODIX(c, 1), t.NODIX(c, 2), t.NODIX(c, 3), t.NODIX(c, 4), t.CELLREG[c]};
      eat(row, sizeof row);
    }
  return h;
}

std::string solid_script(int ngrid, solid shape) {
  const char* layers = shape == solid::two_layer_box ? "z = 0, 1, 2" : "z = 0, 1";
  const char* value = shape == solid::two_layer_box ? "LAYER 2 VALUE(u) = 1" : "VALUE(u) = 0";
  const char* outline = shape == solid::cylinder ? "START(0.5,0) %s\n    ARC(CENTER = 0, 0) ANGLE = 360"
                                                 : "START(0,0) %s\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE";
  char boundary[200], text[800];
  std::snprintf(boundary, sizeof boundary, outline, value);
  std::snprintf(text, sizeof text,
                "TITLE 'solid'\nSELECT\n  ngrid = %d\n  order = 1\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
                "EQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  %s\nBOUNDARIES\n  REGION 1\n    %s\nEND\n",
                ngrid, layers, boundary);
  return text;
}

void grid_stage(benchmark::State& state, solid shape) {
  // One script per process: runs side by side (old and new binaries) must not share it.
  const std::string path = "/tmp/mesher3_bench_solid_" + std::to_string(getpid()) + ".pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(solid_script(static_cast<int>(state.range(0)), shape).c_str(), f);
    std::fclose(f);
  }
  // The tables the program builds at its start.
  quadrature::init_tables();
  basisfun::node_coords();
  quiet_listing quiet;
  tetq::dihedral_figures quality;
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
    quality = tetq::dihedral_summary(problem_mesh(rec.get()));
    std::fprintf(stderr, "mesh digest %016llx  worst %.17g  1%% %.17g\n",
                 static_cast<unsigned long long>(mesh_digest(problem_mesh(rec.get()))), quality.worst,
                 quality.quantile_1);
    cells = quality.cells;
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
  state.counters["dihedral_worst"] = quality.worst;
  state.counters["dihedral_1pct"] = quality.quantile_1;
  state.counters["below_5deg"] = quality.below_5;
  std::remove(path.c_str());
}

void BM_TwoLayerBox(benchmark::State& state) { grid_stage(state, solid::two_layer_box); }
BENCHMARK(BM_TwoLayerBox)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Cylinder(benchmark::State& state) { grid_stage(state, solid::cylinder); }
BENCHMARK(BM_Cylinder)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

// NGRID 28 and 40 give the cube about 10^5 and 3 10^5 tetrahedra, NGRID 30 the cylinder
// and 40 the two-layer box about 10^5.
void BM_UnitCube(benchmark::State& state) { grid_stage(state, solid::cube); }
BENCHMARK(BM_UnitCube)->Arg(28)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
