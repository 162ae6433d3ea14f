// Evaluation speed: a 30-node coefficient at quadrature points on one thread and on eight
// workers, element matrices of P2 triangles and tetrahedra, the integral of a true
// error over cells walked point by point or taken at all points at once, and the cost
// of a poll.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pderec.h"
#include "tests/engine/expr/coefficient_tree.h"
#include "tests/engine/expr/fem_cells.h"
#include "tests/support/problem_stand_ins.h"

namespace {

constexpr int kCells = 64;

// A problem with the coefficient's parameters and variable, and shifted copies of one cell.
struct bench_problem {
  explicit bench_problem(int basis) : set(basis) {
    fem_tables();
    rec = std::make_unique<pderec>(&owner, bstring("bench"), bstring("."), 1, false);
    rec->preset();
    parts = coefficient::define(*rec, kCells * basisinfo.nodes[basis]);  // every cell on nodes of its own
    coef = coefficient::make(parts);
    jac = coefficient::jacobian(parts);
    int dim = basisinfo.dim[basis];
    std::vector<dpoint3> base = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    base.resize(dim + 1);
    for (int c = 0; c < kCells; ++c) {
      std::vector<dpoint3> v = base;
      for (dpoint3& q : v) q = q + dpoint3{0.05 * c, 0.02 * c, 0};
      set.add(straight_nodes(basis, v));
    }
  }
  ~bench_problem() {
    trees::destruct(coef);
    trees::destruct(jac);
  }

  // Binds the calling thread's engine record and positions evaluator 1 on the basis.
  evaluator& context(int basis) {
    mrvnTLS* engine = mrvnTLS::of_thread();
    if (engine->problem != rec.get()) engine->bind(rec.get());
    evaluator& ev = engine->evaluators[0];
    ev.set_quadrature(basisinfo.dim[basis], basisinfo.order[basis]);
    engine->elements[0].set_basis(basis);
    return ev;
  }
  void fill(element& e, int basis, int c) {
    set.fill(e, basisinfo.linear_basis[basis], c + 1);
    e.region = 1 + c % 2;
  }
  // The coefficient at every quadrature point of every cell, the points placed first;
  // returns the evaluations. The sum stays local: workers' sums share a cache line.
  int sweep(evaluator& ev, int basis, int first, int last, double& sink) {
    element& e = *ev.cur_elem;
    int n = 0;
    double s = 0;
    for (int i = first; i <= last; ++i) {
      int c = (i - 1) % kCells;
      fill(e, basis, c);
      ev.volume_points(e, basis);
      for (int k = 1; k <= ev.nvol; ++k, ++n) {
        ev.cur_loc = &ev.vol_locs[k];
        s += ev.eval(coef);
      }
    }
    sink += s;
    return n;
  }

  test_owner owner;
  std::unique_ptr<pderec> rec;
  coefficient::problem_parts parts;
  tree* coef = nullptr;
  tree* jac = nullptr;
  cell_set set;
};

void BM_CoefficientAtPoints(benchmark::State& state) {
  bench_problem p(tri6);
  evaluator& ev = p.context(tri6);
  ev.cur_elem = &mrvnTLS::of_thread()->elements[0];
  double sink = 0;
  int64_t n = 0;
  for (auto _ : state) n += p.sweep(ev, tri6, 1, kCells, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_CoefficientAtPoints);

// Evaluation alone: the points of one placed cell, over and over.
void BM_CoefficientAtPlacedPoints(benchmark::State& state) {
  bench_problem p(tri6);
  evaluator& ev = p.context(tri6);
  element& e = mrvnTLS::of_thread()->elements[0];
  p.fill(e, tri6, 1);
  ev.volume_points(e, tri6);
  double sink = 0;
  int64_t n = 0;
  for (auto _ : state)
    for (int k = 1; k <= ev.nvol; ++k, ++n) {
      ev.cur_loc = &ev.vol_locs[k];
      sink += ev.eval(p.coef);
    }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_CoefficientAtPlacedPoints);

void BM_CoefficientAtPointsOnWorkers(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  bench_problem p(tri6);
  ServiceThreadVector pool(workers, stdout, stdout);
  std::vector<double> sinks(workers + 1);
  std::vector<int64_t> counts(workers + 1);
  pool.for_ranges(workers, "servicestartup", [&](int, int, int w) {
    evaluator& ev = p.context(tri6);
    ev.cur_elem = &mrvnTLS::of_thread()->elements[0];
    (void)w;
  });
  // Cells split over the workers as the assembly splits them.
  const int n_cells = workers * kCells * 8;
  for (auto _ : state)
    pool.for_ranges(n_cells, "operatethread", [&](int first, int last, int w) {
      evaluator& ev = mrvnTLS::of_thread()->evaluators[0];
      counts[w] += p.sweep(ev, tri6, first, last, sinks[w]);
    });
  pool.for_ranges(workers, "serviceshutdown", [&](int, int, int) {
    threadrec* r = thread_record();
    delete r->engine;
    r->engine = nullptr;
  });
  int64_t n = 0;
  for (int64_t c : counts) n += c;
  benchmark::DoNotOptimize(sinks.data());
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_CoefficientAtPointsOnWorkers)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

void BM_ElementMatrix(benchmark::State& state) {
  const int basis = static_cast<int>(state.range(0));
  bench_problem p(basis);
  evaluator& ev = p.context(basis);
  element& e = mrvnTLS::of_thread()->elements[0];
  dmatrix M;
  int64_t n = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCells; ++c, ++n) {
      p.fill(e, basis, c);
      ev.volume_points(e, basis);
      ev.element_matrix(M, p.jac);
    }
    benchmark::DoNotOptimize(M.data);
  }
  state.SetItemsProcessed(n);
  state.SetLabel(basis == tri6 ? "P2 triangles" : "P2 tetrahedra");
}
BENCHMARK(BM_ElementMatrix)->Arg(tri6)->Arg(tet10);

// (U - EXP(-2 PI^2 T) SIN(PI X) SIN(PI Y))^2 over every cell: Arg 0 walks the tree at
// each point, Arg 1 is the integral as runs take it, all points at once.
void BM_CellIntegral(benchmark::State& state) {
  const bool lanes = state.range(0) != 0;
  bench_problem p(tri6);
  evaluator& ev = p.context(tri6);
  element& e = mrvnTLS::of_thread()->elements[0];
  const double pi = 3.141592653589793;
  auto sine = [pi](int selector) { return compose(sinop, compose(mulop, compose(pi), new tree(selector))); };
  tree* decay = compose(expop, compose(mulop, compose(-2 * pi * pi), new tree(4)));
  tree* exact = compose(mulop, compose(mulop, decay, sine(1)), sine(2));
  tree* error = compose(square, compose(subop, coefficient::leaf(varble, p.parts.u), exact));
  ev.time = 0.25;
  double sink = 0;
  int64_t n = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCells; ++c, ++n) {
      p.fill(e, tri6, c);
      ev.volume_points(e, tri6);
      if (lanes) {
        sink += ev.volume_integral(error);
        continue;
      }
      for (int k = 1; k <= ev.nvol; ++k) {
        ev.cur_loc = &ev.vol_locs[k];
        sink += ev.cur_loc->weight * ev.eval(error);
      }
    }
  }
  trees::destruct(error);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(n);
  state.SetLabel(lanes ? "all points at once" : "point by point");
}
BENCHMARK(BM_CellIntegral)->Arg(0)->Arg(1);

void BM_CheckInterrupt(benchmark::State& state) {
  test_owner owner;
  recording_panel panel;
  if (state.range(0)) owner.panel = &panel;
  pderec rec(&owner, bstring("bench"), bstring("."), 1, false);
  rec.preset();
  pdedat::ss_status(&rec);
  for (auto _ : state) pdedat::check_interrupt(&rec);
  state.SetLabel(state.range(0) ? "with a status panel" : "console");
}
BENCHMARK(BM_CheckInterrupt)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
