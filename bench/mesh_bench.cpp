// Base mesh speed on a 2-D mesh of 10^5 nodes and a 3-D mesh of 10^6 cells: the mesh
// check, neighbour resolution, the finder's build and searches, one split of every cell,
// linearisation, compression; and the smallest angle of a triangle mesh before and after
// passes of conforming splits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "tests/support/mesh_builders.h"
#include "tests/support/recording_mesh.h"

namespace {

constexpr int kGrid2 = 316;  // (316 + 1)^2 = 100489 nodes
constexpr int kGrid3 = 55;   // 6 * 55^3 = 998250 cells

// The basis tables are set up before the mesh is constructed, and recording is off before the grid
// is filled. The caller owns the result, so a benchmark that alters cells takes a new mesh from
// here rather than the shared one.
std::unique_ptr<recording_mesh> mesh2() {
  meshes::startup_tables();
  auto m = std::make_unique<recording_mesh>(tri3);
  m->record = false;
  meshes::tri_grid(*m, kGrid2, kGrid2);
  return m;
}

// The argument is the number of cubes along each side, at six tetrahedra a cube, so 10 would give
// 6000 cells.
std::unique_ptr<recording_mesh> mesh3(int n = kGrid3) {
  meshes::startup_tables();
  auto m = std::make_unique<recording_mesh>(tet4);
  m->record = false;
  meshes::tet_grid(*m, n, n, n);
  return m;
}

// Built on the first call and kept until the program ends. Callers fetch it before their timing
// loop, so the construction is not measured. Several benchmarks reuse the same mesh, so each must
// leave its cells and nodes as it found them.
recording_mesh& shared2() {
  static std::unique_ptr<recording_mesh> m = mesh2();
  return *m;
}
recording_mesh& shared3() {
  static std::unique_ptr<recording_mesh> m = mesh3();
  return *m;
}

void BM_Check127_2D(benchmark::State& state) {
  recording_mesh& m = shared2();
  for (auto _ : state) m.check_mesh(tri3, 127);
  state.counters["cells"] = m.NCELLS;
  // The shared mesh's list is not emptied here, so this is its length after the last pass, not a
  // count per pass.
  state.counters["reports"] = static_cast<double>(m.pauses.size());
}
void BM_Check127_3D(benchmark::State& state) {
  recording_mesh& m = shared3();
  for (auto _ : state) m.check_mesh(tet4, 127);
  state.counters["cells"] = m.NCELLS;
  state.counters["reports"] = static_cast<double>(m.pauses.size());
}

void BM_ResolveNabors2(benchmark::State& state) {
  recording_mesh& m = shared2();
  for (auto _ : state) {
    // Clearing the links makes each pass resolve them from nothing; otherwise passes after the
    // first would start with the links already set. The fill is part of the measured time.
    m.NABOR.fill(0);
    m.resolve_nabors2();
  }
  state.counters["cells/s"] = benchmark::Counter(m.NCELLS, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_ResolveNabors3(benchmark::State& state) {
  recording_mesh& m = shared3();
  for (auto _ : state) {
    m.NABOR.fill(0);
    m.resolve_nabors3(0);
  }
  state.counters["cells/s"] = benchmark::Counter(m.NCELLS, benchmark::Counter::kIsIterationInvariantRate);
}

void finder_build(benchmark::State& state, recording_mesh& m) {
  for (auto _ : state) {
    // Emptied so that each pass builds anew; this cost is timed too.
    m.finder.reset();
    finder::build_finder(m.finder, &m, 0);
  }
  state.counters["boxes"] = m.finder.box_cells.length();
  state.counters["cells/s"] = benchmark::Counter(m.NCELLS, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_FinderBuild_2D(benchmark::State& state) { finder_build(state, shared2()); }
void BM_FinderBuild_3D(benchmark::State& state) { finder_build(state, shared3()); }

// Finds per second of random points inside the box (range 0) or beyond it (range 1).
void finds(benchmark::State& state, recording_mesh& m) {
  // Built ahead of the loop so that only the searches are timed.
  finder::build_finder(m.finder, &m, 0);
  element e(m.basis);
  locator loc(e);
  std::mt19937 gen(3);
  bool outside = state.range(0) == 1;
  std::uniform_real_distribution<double> u(outside ? 1.5 : 0.001, outside ? 3.0 : 0.999);
  int found = 0;
  for (auto _ : state) {
    // Drawing the coordinates is timed with the search. Braces evaluate left to right, so the
    // fixed seed gives the same x, y, z sequence on every run.
    loc.point = dpoint3{u(gen), u(gen), m.dim == 3 ? u(gen) : 0};
    found += m.find_cell(loc, 1e-6) > 0;
  }
  state.counters["finds/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["found"] = found;
}
void BM_Find_2D(benchmark::State& state) { finds(state, shared2()); }
void BM_Find_3D(benchmark::State& state) { finds(state, shared3()); }

void BM_SplitEveryCell_2D(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = mesh2();
    // Taken before splitting, since NCELLS grows as cells are split and a live bound would run on
    // into the new ones.
    int cells = m->NCELLS;
    state.ResumeTiming();
    for (int c = 1; c <= cells; ++c) m->split_cell2(c, 1);
    state.PauseTiming();
    state.counters["cells after"] = m->NCELLS;
    // Freed while the clock is stopped; the clock must run again before the loop comes round.
    m.reset();
    state.ResumeTiming();
  }
}

void linearize(benchmark::State& state, int basis) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<recording_mesh> m;
    // Only the other branch reads range(0), because the tri6 benchmark is registered without an
    // argument.
    if (basis == tri6) {
      meshes::startup_tables();
      m = std::make_unique<recording_mesh>(tri3);
      m->record = false;
      meshes::tri_grid(*m, 180, 180);  // 130 321 nodes once raised
    } else {
      m = mesh3(state.range(0));
    }
    meshes::raise(*m, basis);
    state.counters["cells before"] = m->NCELLS;
    state.ResumeTiming();
    m->linearize();
    state.PauseTiming();
    state.counters["cells after"] = m->NCELLS;
    m.reset();
    state.ResumeTiming();
  }
}
void BM_Linearize_tri6(benchmark::State& state) { linearize(state, tri6); }
void BM_Linearize_tet10(benchmark::State& state) { linearize(state, tet10); }

// One cell in ten gone as a collapse leaves it, then both compressions.
void compress(benchmark::State& state, bool three) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = three ? mesh3() : mesh2();
    // Takes cells 1, 11, 21 and so on: of 998250 cells the last is 998241, which makes 99825
    // removed.
    for (int c = 1; c <= m->NCELLS; c += 10) {
      // The links back to c are zeroed before c is marked unused, so no remaining neighbour refers
      // to a removed cell.
      for (int k = 1; k <= m->dim + 1; ++k) m->replace_nabor(m->NABOR(c, k), c, 0);
      m->CELLFLAGS[c] = 0;
    }
    state.ResumeTiming();
    m->compress_cells();
    m->compress_nodes();
    state.PauseTiming();
    state.counters["cells after"] = m->NCELLS;
    m.reset();
    state.ResumeTiming();
  }
}
void BM_Compress_2D(benchmark::State& state) { compress(state, false); }
void BM_Compress_3D(benchmark::State& state) { compress(state, true); }

// Takes the angle at each corner between the edges to the other two, in degrees, skipping unused
// cells. With no cell in use it returns 180.
double min_angle(coremesh& m) {
  double lowest = 180;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int k = 1; k <= 3; ++k) {
      const dpoint3& p = m.POS[m.NODIX(c, k)];
      dpoint3 a = m.POS[m.NODIX(c, tri_rotation[k][2])] - p, b = m.POS[m.NODIX(c, tri_rotation[k][3])] - p;
      double cosine = dot(a, b) / (a.magnitude() * b.magnitude());
      // Rounding can carry the cosine of a flat triangle just past 1, where acos gives NaN;
      // std::min would then keep the old value and the flat triangle would go unnoticed.
      lowest = std::min(lowest, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / 3.141592653589793);
    }
  }
  return lowest;
}

// Five passes, each splitting a fifth of the cells picked at random.
void BM_MinAngleAfterFivePasses(benchmark::State& state) {
  meshes::startup_tables();
  for (auto _ : state) {
    recording_mesh m(tri3);
    m.record = false;
    if (state.range(0) == 0) meshes::tri_grid(m, 10, 10);
    else meshes::disc(m, 8);
    state.counters["min angle before"] = min_angle(m);
    std::mt19937 gen(29);
    for (int pass = 0; pass < 5; ++pass) {
      // Made anew for each pass to cover the cells added by the last one. Cells born during a pass
      // cannot be drawn until the next, and one cell may be drawn twice.
      std::uniform_int_distribution<int> pick(1, m.NCELLS);
      for (int i = 0; i < m.NCELLS / 5; ++i) m.split_cell2(pick(gen), 1);
    }
    state.counters["min angle after"] = min_angle(m);
    state.counters["cells after"] = m.NCELLS;
  }
}

}  // namespace

BENCHMARK(BM_Check127_2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check127_3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveNabors2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveNabors3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderBuild_2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderBuild_3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_2D)->Arg(0)->Arg(1);
BENCHMARK(BM_Find_3D)->Arg(0)->Arg(1);
// The count is fixed because the library otherwise repeats until enough timed work has built up,
// and every repeat also rebuilds the mesh off the clock.
BENCHMARK(BM_SplitEveryCell_2D)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Linearize_tri6)->Unit(benchmark::kMillisecond)->Iterations(2);
// The argument reaches mesh3 through range(0) as the cubes per side.
BENCHMARK(BM_Linearize_tet10)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(kGrid3);
BENCHMARK(BM_Compress_2D)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compress_3D)->Unit(benchmark::kMillisecond)->Iterations(1);
// Argument 0 selects the square grid and 1 the disc. The angles are the result here; the time also
// includes building and measuring the mesh.
BENCHMARK(BM_MinAngleAfterFivePasses)->Arg(0)->Arg(1)->Iterations(1);

BENCHMARK_MAIN();
