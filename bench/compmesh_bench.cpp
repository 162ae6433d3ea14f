// Computational mesh speed: midside nodes of a triangle grid of 10^5 and 10^6 nodes, edge
// nodes of 10^6 tetrahedra, periodic pairing and jump doubling on grids of 10^5 and 10^6
// nodes, periodic matching of box grids of 10^5 and 10^6 nodes, the tetrahedral quality
// scans, and the unknowns and system structure of 10^5 and 10^6 nodes with and without
// renumbering (time, bytes of the structure, bandwidth).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/domain/domain.h"
#include "engine/fem/loading.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/compmesh3.h"
#include "engine/record/pderec.h"
#include "tests/engine/fem/box_mesh.h"
#include "tests/support/mesh_builders.h"

namespace {

std::unique_ptr<pderec> problem() {
  meshes::startup_tables();
  auto p = std::make_unique<pderec>(nullptr, bstring("bench"), bstring("."), 1, false);
  p->variables.new_variable(nullptr, textlocator{}, 0);
  p->n_vars = 1;
  p->eq_vars.resize(1);
  p->eq_vars[1] = 1;
  return p;
}

// n x n squares: (n + 1)^2 vertices, about 4 (n + 1)^2 nodes with midsides.
int grid_side(int nodes, bool midsides) { return static_cast<int>(std::sqrt(nodes / (midsides ? 4.0 : 1.0))); }

void BM_Midsides2(benchmark::State& state) {
  auto p = problem();
  const int n = grid_side(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<compmesh>(*p, tri3, true, true);
    meshes::tri_grid(*m, n, n);
    state.ResumeTiming();
    compmesh2::midsides2(*m, tri6);
    benchmark::DoNotOptimize(m->NODES);
    state.counters["nodes"] = m->NODES;
  }
}
BENCHMARK(BM_Midsides2)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Midsides3(benchmark::State& state) {
  auto p = problem();
  const int n = static_cast<int>(std::cbrt(state.range(0) / 6.0));
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<compmesh>(*p, tet4, true, true);
    meshes::tet_grid(*m, n, n, n);
    state.ResumeTiming();
    compmesh3::midsides3(*m, tet10);
    for (int c = 1; c <= m->NCELLS; ++c) compmesh3::set_cell_basis(*m, c);
    state.counters["cells"] = m->NCELLS;
    state.counters["nodes"] = m->NODES;
  }
}
BENCHMARK(BM_Midsides3)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The unit square cut at x = 1/2 into regions 1 and 2 by a jump edge (7), its right
// side (3) the periodic image of its left side (6); joints 1..6 counter-clockwise from
// the origin with 2 and 5 on the cut.
struct split_square {
  ::domain d{nullptr};
  split_square() {
    d.regions.new_region(0, 0, 1);
    d.regions.new_region(0, 0, 1);
    const double at[7][2] = {{0, 0}, {0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}};
    for (int j = 1; j <= 6; ++j) d.joints(d.joints.new_joint(at[j][0], at[j][1])).live = 1;
    const int ends[8][3] = {{0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 2}, {4, 5, 2}, {5, 6, 1}, {6, 1, 1}, {2, 5, 1}};
    for (int e = 1; e <= 7; ++e) {
      const int k = d.edges.new_edge(ends[e][0], ends[e][1]);
      edgerec& E = d.edges(k);
      E.flags |= edge_live;
      E.left_region = ends[e][2];
      d.joints(ends[e][0]).edges.push(k);
      d.joints(ends[e][1]).edges.push(k);
    }
    d.edges(7).flags |= edge_jump;
    d.edges(7).right_region = 2;
    const int r = d.periodics.one_more();
    periodrec& map = d.periodics(r);
    map.sign = 1;
    map.warp_to.identity();
    map.warp_to.translate(1, 0, 0);
    map.ToEdge.resize(1);
    map.FromEdge.resize(1);
    map.ToEdge[1] = 3;
    map.FromEdge[1] = 6;
    d.joints(3).pimage = 1;
    d.joints(4).pimage = 6;
    d.bounds.fuzz = 1e-9;
  }
  // Node kinds and cell regions of an n x n grid of the square (n even).
  void place(compmesh& m) {
    m.domain = &d;
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-12; };
    for (int k = 1; k <= m.NODES; ++k) {
      const double x = m.POS[k].x, y = m.POS[k].y;
      int joint = 0, edge = 0;
      for (int j = 1; j <= 6; ++j)
        if (near(x, d.joints(j).position.x) && near(y, d.joints(j).position.y)) joint = j;
      if (!joint) {
        if (near(y, 0)) edge = x < 0.5 ? 1 : 2;
        else if (near(x, 1)) edge = 3;
        else if (near(y, 1)) edge = x > 0.5 ? 4 : 5;
        else if (near(x, 0)) edge = 6;
        else if (near(x, 0.5)) edge = 7;
      }
      m.NODEKIND[k] = joint ? joint_node : (edge ? edge_node : interior_node);
      m.KINDEX[k] = joint ? joint : edge;
    }
    for (int c = 1; c <= m.NCELLS; ++c) {
      double x = 0;
      for (int k = 1; k <= 3; ++k) x += m.POS[m.NODIX(c, k)].x / 3;
      m.CELLREG[c] = x < 0.5 ? 1 : 2;
      compmesh2::infer_bdid2(m, c);
    }
  }
};

int even(int n) { return n + (n & 1); }

void BM_MapPeriodics(benchmark::State& state) {
  auto p = problem();
  split_square sq;
  const int n = even(grid_side(static_cast<int>(state.range(0)), false));
  compmesh m(*p, tri3, true, true);
  meshes::tri_grid(m, n, n);
  sq.place(m);
  for (auto _ : state) {
    compmesh2::map_periodics(m);
    benchmark::DoNotOptimize(m.IMAGE[1]);
  }
  state.counters["nodes"] = m.NODES;
}
BENCHMARK(BM_MapPeriodics)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SplitJumps(benchmark::State& state) {
  auto p = problem();
  split_square sq;
  const int n = even(grid_side(static_cast<int>(state.range(0)), false));
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<compmesh>(*p, tri3, true, true);
    meshes::tri_grid(*m, n, n);
    sq.place(*m);
    state.ResumeTiming();
    m->split_jumps();
    benchmark::DoNotOptimize(m->NODES);
    state.counters["nodes"] = m->NODES;
  }
}
BENCHMARK(BM_SplitJumps)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The unit box periodic in x on an n x n x n tet4 grid: every node of the wall x = 1
// paired with its image and the facing cells linked.
void BM_MatchPeriodics3(benchmark::State& state) {
  auto p = problem();
  box_domain box;
  make_periodic_x(box);
  const int n = static_cast<int>(std::cbrt(static_cast<double>(state.range(0)))) - 1;
  compmesh m(*p, tet4, true, true);
  box_grid(m, box, n);
  int paired = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m.IMAGE.fill(0);
    state.ResumeTiming();
    m.match_periodics();
    state.PauseTiming();
    paired = 0;
    for (int k = 1; k <= m.NODES; ++k) paired += m.IMAGE[k] > 0 ? 1 : 0;
    state.ResumeTiming();
  }
  state.counters["nodes"] = m.NODES;
  state.counters["paired"] = paired;
}
BENCHMARK(BM_MatchPeriodics3)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The sliver and long-edge scans of the smoothing hooks over a box grid of about 10^5
// tetrahedra whose target sizes are half the grid step: every interior node offers its
// longest leg (a cube diagonal, which no ring triangulation removes).
void BM_QualityScans3(benchmark::State& state) {
  auto p = problem();
  box_domain box;
  const int n = static_cast<int>(std::cbrt(state.range(0) / 6.0));
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<compmesh>(*p, tet4, true, true);
    box_grid(*m, box, n);
    for (int k = 1; k <= m->NODES; ++k) m->SCALE[k] = 0.5 / n;
    m->removed_from.resize(0);
    m->removed_to.resize(0);
    state.ResumeTiming();
    const int f = compmesh3::scan_flat_cells(*m, 0, 0);
    const int g = compmesh3::scan_legs3(*m, 1.4, 0);
    state.counters["cells"] = m->NCELLS;
    state.counters["changes"] = f + g;
  }
}
BENCHMARK(BM_QualityScans3)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MapMatrix(benchmark::State& state) {
  auto p = problem();
  // The grid's boundary ids must name edges of its domain: the tables look them up.
  split_square sq;
  const int n = even(grid_side(static_cast<int>(state.range(0)), false));
  auto* m = new compmesh(*p, tri3, true, true);
  p->mesh = m;
  meshes::tri_grid(*m, n, n);
  sq.place(*m);
  p->REORDER = static_cast<uint8_t>(state.range(1));
  p->SYMMETRIC = 1;
  for (auto _ : state) {
    loading::map_matrix(p.get(), 0);
    benchmark::DoNotOptimize(p->system_size);
  }
  int width = 0;
  int64_t entries = 0;
  const cmatrix& A = p->system_matrix;
  for (int i = 1; i <= A.nrows; ++i) {
    entries += A.row[i].len;
    for (int k = 1; k <= A.row[i].len; ++k) width = std::max(width, std::abs(A.row[i].keys[k] - i));
  }
  state.counters["rows"] = A.nrows;
  state.counters["bandwidth"] = width;
  state.counters["bytes"] = static_cast<double>(entries * 12);
}
BENCHMARK(BM_MapMatrix)->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
