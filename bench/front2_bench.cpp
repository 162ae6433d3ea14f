// The 2-D front's speed: triangles per second for the unit square and a disk at about
// 10^4, 10^5 and 10^6 triangles of one size, with the smallest angle reached and the
// bytes the containers hold per triangle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/node_hash.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/problem_stand_ins.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct front_run {
  int cells = 0;
  double min_angle = 180;
  double bytes_per_cell = 0;
};

// Boundary nodes of size h along the unit square (shape 0) or the disk of radius 0.5
// (shape 1), counter-clockwise; the front grows them to a mesh of that size.
front_run grow(int shape, double h) {
  test_owner owner;
  auto rec = std::make_unique<pderec>(&owner, bstring("bench"), bstring("."), 1, false);
  rec->GROFAC = 0;
  int64_t before = thread_record()->allocated_bytes;
  auto target = std::make_unique<compmesh>(*rec, tri3, true, true);
  auto front = std::make_unique<nodefront2>(rec.get(), target.get(), nullptr, h, 4.0);
  lvector nodes;
  auto add = [&](double x, double y) {
    int n = target->new_node(dpoint3{x, y, 0}, 0);
    target->NODEKIND[n] = edge_node;
    target->SCALE[n] = h;
    nodes.push(n);
  };
  if (shape == 0) {
    int m = std::max(1, static_cast<int>(std::lround(1 / h)));
    for (int k = 0; k < m; ++k) add(static_cast<double>(k) / m, 0);
    for (int k = 0; k < m; ++k) add(1, static_cast<double>(k) / m);
    for (int k = 0; k < m; ++k) add(1 - static_cast<double>(k) / m, 1);
    for (int k = 0; k < m; ++k) add(0, 1 - static_cast<double>(k) / m);
  } else {
    int m = std::max(3, static_cast<int>(std::lround(kPi / h)));
    for (int k = 0; k < m; ++k) add(0.5 * std::cos(2 * kPi * k / m), 0.5 * std::sin(2 * kPi * k / m));
  }
  node_hash found;
  found.reset(1e-12);
  for (int k = 1; k <= nodes.length(); ++k) front->activate(nodes[k], nodes[k % nodes.length() + 1], found, 0);
  front->bifurcate();
  front->front_mesh->resolve_nabors1();
  front->feature_nodes.resize(1, 1);
  front->feature_nodes[1].copy(nodes);
  front->growfront2(nullptr, 1);
  front_run r;
  r.cells = target->NCELLS;
  front.reset();
  r.bytes_per_cell = static_cast<double>(thread_record()->allocated_bytes - before) / std::max(1, r.cells);
  for (int c = 1; c <= target->NCELLS; ++c)
    for (int k = 0; k < 3; ++k) {
      const dpoint3& a = target->POS[target->NODIX(c, k + 1)];
      const dpoint3& b = target->POS[target->NODIX(c, (k + 1) % 3 + 1)];
      const dpoint3& d = target->POS[target->NODIX(c, (k + 2) % 3 + 1)];
      double cs = dot(b - a, d - a) / ((b - a).magnitude() * (d - a).magnitude());
      r.min_angle = std::min(r.min_angle, std::acos(std::clamp(cs, -1.0, 1.0)) * 180 / kPi);
    }
  return r;
}

void BM_Front2(benchmark::State& state) {
  meshes::startup_tables();
  const int shape = static_cast<int>(state.range(0));
  const double wanted = static_cast<double>(state.range(1));
  const double area = shape == 0 ? 1.0 : kPi / 4;
  // An equilateral triangle of side h covers 0.433 h^2.
  const double h = std::sqrt(area / (0.433 * wanted));
  front_run r;
  for (auto _ : state) r = grow(shape, h);
  state.SetItemsProcessed(state.iterations() * r.cells);
  state.counters["triangles"] = r.cells;
  state.counters["min_angle"] = r.min_angle;
  state.counters["bytes_per_triangle"] = r.bytes_per_cell;
  state.SetLabel(shape == 0 ? "unit square" : "disk");
}

BENCHMARK(BM_Front2)
    ->ArgsProduct({{0, 1}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
