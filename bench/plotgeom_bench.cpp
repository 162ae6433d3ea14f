// Plot geometry speed: the contour mesh and its data on triangle grids of 10^5 and 10^6
// nodes, and a cut plane and a straight path through about 10^6 tetrahedra (where the
// flat nodes of the cut are matched by place).
#include <benchmark/benchmark.h>

#include <memory>

#include "baselib/numerics/dbox.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/tree_build.h"

namespace {

// A point expression, as FROM and TO give one.
tree* point(double x, double y, double z) {
  tree* t = new tree(pointval, 0);
  t->child1 = tb::num(x);
  t->child2 = tb::num(y);
  t->child3 = tb::num(z);
  return t;
}

// A problem of the given dimension whose mesh is built by `fill` on the unit square or cube.
template <class Fill>
compmesh& problem_mesh(pderec& p, int dimension, int basis, Fill fill) {
  p.dimension = dimension;
  // The record may already hold a mesh, so that one goes before its pointer is replaced. The
  // reference returned below is good only while p keeps this mesh.
  delete p.mesh;
  auto* m = new compmesh(p, basis, false, false);
  p.mesh = m;
  m->domain = p.domain;
  fill(*m);
  // No script is read here, so the domain's bounds are set by hand: the unit cube, or in two
  // dimensions a box with z = 0 at both corners.
  p.domain->bounds.BOX = dbox3{{0, 0, 0, 1, 1, dimension == 3 ? 1.0 : 0.0}};
  p.domain->bounds.fuzz = 1e-9;
  return *m;
}

void BM_ContourMeshAndData(benchmark::State& state) {
  meshes::startup_tables();
  pderec p(nullptr, bstring("bench"), bstring("."), 1, false);
  const int n = static_cast<int>(state.range(0));
  compmesh& m = problem_mesh(p, 2, tri3, [n](compmesh& c) { meshes::tri_grid(c, n, n); });
  treevector field;
  // The field is the first coordinate plus the square of the second, so it is not linear over the
  // triangles.
  field.push(tb::add(tb::coord(1), tb::mul(tb::coord(2), tb::coord(2))));
  int nodes = 0;
  for (auto _ : state) {
    // A fresh plotbase in each pass makes the plot mesh be built again. It ends with the pass, so
    // the node count is copied out first.
    plotbase g(&p);
    g.init(1, 10, 1, textlocator{});
    benchmark::DoNotOptimize(g.validate_plot_mesh(m));
    dvector values;
    rangeinfo range;
    g.build_contour_data(values, range, field, false, false);
    nodes = g.pmesh->NODES;
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(nodes) * state.iterations(), benchmark::Counter::kIsRate);
}
// The sizes follow from the squares: 316 * 316 = 99,856 and 1000 * 1000 = 10^6.
BENCHMARK(BM_ContourMeshAndData)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CutPlane3(benchmark::State& state) {
  meshes::startup_tables();
  pderec p(nullptr, bstring("bench"), bstring("."), 1, false);
  const int n = static_cast<int>(state.range(0));
  compmesh& m = problem_mesh(p, 3, tet4, [n](compmesh& c) { meshes::tet_grid(c, n, n, n); });
  int flat = 0;
  for (auto _ : state) {
    plotbase g(&p);
    g.init(1, 0, 0, textlocator{});
    g.oncutplane = 1;
    g.fullgrid = 0;
    for (int k = 0; k < 3; ++k) g.cutplanenormal.push(tb::num(1));
    // The plane is x + y + z - 1.5 = 0, through the cube's centre (0.5, 0.5, 0.5). The normal (1,
    // 1, 1) pushed above is this expression's gradient, so the two must be changed together.
    g.cutplanetree = tb::add(tb::add(tb::coord(1), tb::coord(2)), tb::add(tb::coord(3), tb::num(-1.5)));
    benchmark::DoNotOptimize(g.validate_plot_mesh(m));
    flat = g.pmesh->NODES;
  }
  state.counters["tets"] = static_cast<double>(m.NCELLS);
  state.counters["flat nodes"] = flat;
}
// From 30 to 55 the tetrahedra grow about 6.2 times, as the cube of n, but those a plane crosses
// only about 3.4 times, as its square. The two timings hint at which of them governs the cost.
BENCHMARK(BM_CutPlane3)->Arg(30)->Arg(55)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StraightPath3(benchmark::State& state) {
  meshes::startup_tables();
  pderec p(nullptr, bstring("bench"), bstring("."), 1, false);
  const int n = static_cast<int>(state.range(0));
  compmesh& m = problem_mesh(p, 3, tet4, [n](compmesh& c) { meshes::tet_grid(c, n, n, n); });
  int nodes = 0;
  for (auto _ : state) {
    plotbase g(&p);
    g.init(1, 0, 1, textlocator{});
    g.fromto = 1;
    // Both ends lie inside the cube, and their unequal coordinates keep the path off the main
    // diagonal, which would run through nodes of an even grid.
    g.fromtree = point(0.01, 0.02, 0.03);
    g.totree = point(0.98, 0.97, 0.99);
    benchmark::DoNotOptimize(g.validate_1dplot_mesh(m));
    nodes = g.pmesh->NODES;
  }
  state.counters["tets"] = static_cast<double>(m.NCELLS);
  state.counters["path nodes"] = nodes;
}
BENCHMARK(BM_StraightPath3)->Arg(30)->Arg(55)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
