// Reference-element speed: basis values with local gradients, locator placements and
// point location (with the mean Newton iterations of curved cells).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/expr/locator.h"
// The cell fill and random points of the unit tests stand in for the mesh here too.
#include "tests/engine/expr/fem_cells.h"

namespace {

constexpr int kPoints = 256;

std::vector<lcoords> random_points(int dim) {
  std::mt19937 gen(5);
  std::vector<lcoords> pts;
  for (int i = 0; i < kPoints; ++i) pts.push_back(random_local(gen, dim, 0));
  return pts;
}

// Node positions of a cell of the basis with every node moved a little: curved when
// the geometry uses the basis itself.
std::vector<dpoint3> cell_nodes(int basis) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> jitter(-0.04, 0.04);
  std::vector<dpoint3> vertices = {{0.1, 1.0, 0.2}, {1.2, 0.1, 0.0}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}};
  int dim = basisinfo.dim[basis];
  vertices.resize(dim + 1);
  if (dim < 3)
    for (dpoint3& v : vertices) v.z = 0;
  std::vector<dpoint3> pos = straight_nodes(basis, vertices);
  if (basisinfo.order[basis] > 1)
    for (dpoint3& p : pos) p = p + dpoint3{jitter(gen), jitter(gen), dim == 3 ? jitter(gen) : 0};
  return pos;
}

void BM_ValuesAndGradients(benchmark::State& state) {
  fem_tables();
  int basis = static_cast<int>(state.range(0));
  std::vector<lcoords> pts = random_points(basisinfo.dim[basis]);
  dvector v;
  dmatrix g;
  for (auto _ : state) {
    for (const lcoords& p : pts) {
      basisfun::values(p, v, basis);
      basisfun::gradients(p, g, basis);
    }
    benchmark::DoNotOptimize(v.buf[1] + g(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(basisinfo.name[basis]);
}
BENCHMARK(BM_ValuesAndGradients)->Arg(lin2)->Arg(tri3)->Arg(tri6)->Arg(tet4)->Arg(tet10);

void BM_Placement(benchmark::State& state) {
  fem_tables();
  int basis = static_cast<int>(state.range(0));
  element e(basis);
  fill_cell(e, basis, cell_nodes(basis));
  locator loc(e);
  std::vector<lcoords> pts = random_points(e.dim);
  for (auto _ : state) {
    for (const lcoords& p : pts) {
      loc.localize(p);
      loc.eval_basis();
      loc.eval_gradients();
    }
    benchmark::DoNotOptimize(loc.kx.buf[1]);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(basisinfo.name[basis]);
}
BENCHMARK(BM_Placement)->Arg(tri6)->Arg(tet10);

void BM_Locate(benchmark::State& state) {
  fem_tables();
  int basis = static_cast<int>(state.range(0));
  element e(basis);
  fill_cell(e, basis, cell_nodes(basis));
  locator loc(e);
  std::vector<dpoint3> targets;
  for (const lcoords& p : random_points(e.dim)) {
    loc.localize(p);
    targets.push_back(loc.point);
  }
  int64_t iterations = 0;
  for (auto _ : state) {
    for (const dpoint3& p : targets) iterations += loc.locate(p);
    benchmark::DoNotOptimize(loc.local.L[0]);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["newton_iterations"] =
      static_cast<double>(iterations) / static_cast<double>(state.iterations() * kPoints);
  state.SetLabel(basisinfo.name[basis]);
}
BENCHMARK(BM_Locate)->Arg(tri3)->Arg(tet4)->Arg(tri6)->Arg(tet10);

}  // namespace

BENCHMARK_MAIN();
