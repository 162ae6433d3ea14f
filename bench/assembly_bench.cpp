// Assembly rate: cells per second of the Jacobian of a quadratic Poisson problem
// (tri6 in 2-D, tet10 in 3-D) on the caller alone and on pools of 1 and 8 workers; and
// the size from which a pool of four pays for the cell passes of the matrix and the
// operator, every pass sent to the pool however small.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"
#include "engine/domain/domain.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "engine/expr/equations.h"
#include "engine/record/pderec.h"
#include "engine/solve/coupling.h"
#include "engine/solve/measures.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/problem_stand_ins.h"
#include "tests/support/tree_text.h"

namespace {

class pool_owner : public test_owner {
 public:
  explicit pool_owner(int count) : workers_(count > 0 ? count : 1, stdout, stderr, "bench") { use_ = count > 0; }
  ServiceThreadVector* pool() const override { return use_ ? const_cast<ServiceThreadVector*>(&workers_) : nullptr; }

 private:
  ServiceThreadVector workers_;
  bool use_;
};

struct poisson_problem {
  poisson_problem(int dimension, int cells_wanted, int workers) : owner(workers) {
    meshes::startup_tables();
    rec = std::make_unique<pderec>(&owner, bstring("bench"), bstring("."), 1, false);
    rec->preset();
    rec->dimension = dimension;
    rec->n_regions = 1;
    dom = std::make_unique<domain>(rec.get());
    dom->dimension = static_cast<uint8_t>(dimension);
    dom->regions.new_region(includereg, 0, 0);
    rec->domain = dom.get();
    formulas& f = *rec->formulas;
    rec->eq_groups.resize(1);
    rec->variables.new_variable(nullptr, textlocator{}, 0);
    eqns::set_equation(f.equations, eqns::new_equation(f.equations), tt::parse("(addop (vdiv (grad u1)) 1)"));
    rec->eq_groups[1].push(1);
    rec->n_fieldvars = rec->n_vars = 1;
    threadrec* t = thread_record();
    FILE* keep = t->out;
    t->out = std::fopen("/dev/null", "w");
    f.analyze_eq(rec.get());
    std::fclose(t->out);
    t->out = keep;
    auto* m = new compmesh(*rec, dimension == 2 ? tri3 : tet4, true, true);
    rec->mesh = m;
    m->domain = dom.get();
    if (dimension == 2) {
      const int n = static_cast<int>(std::sqrt(cells_wanted / 2.0));
      meshes::tri_grid(*m, n, n);
      meshes::raise(*m, tri6);
    } else {
      const int n = static_cast<int>(std::cbrt(cells_wanted / 6.0));
      meshes::tet_grid(*m, n, n, n);
      meshes::raise(*m, tet10);
    }
    // Interior cells only: the timing is of the cell integrals.
    for (int c = 1; c <= m->NCELLS; ++c)
      for (int s = 1; s <= dimension + 1; ++s) m->BDID(c, s) = 0;
    rec->basis_id = static_cast<uint8_t>(m->basis);
    rec->solution.resize(1);
    rec->solution[1].resize(m->NODES);
    rec->solution[1].fill(0.0);
    rec->eq_vars.resize(1);
    rec->eq_vars[1] = 1;
    loading::map_matrix(rec.get(), 0);
  }
  ~poisson_problem() { rec->domain = nullptr; }

  pool_owner owner;
  std::unique_ptr<pderec> rec;
  std::unique_ptr<domain> dom;
};

void BM_PoissonJacobian(benchmark::State& state) {
  poisson_problem problem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                          static_cast<int>(state.range(2)));
  pderec* p = problem.rec.get();
  for (auto _ : state) coupling::build_matrix(p, p->solution, 0, false);
  const int cells = p->mesh ? p->mesh->cell_count() : 0;
  state.counters["cells"] = cells;
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}
// (dimension, cells, workers): 0 workers is the caller alone.
BENCHMARK(BM_PoissonJacobian)
    ->Args({2, 200000, 0})
    ->Args({2, 200000, 1})
    ->Args({2, 200000, 8})
    ->Args({3, 100000, 0})
    ->Args({3, 100000, 1})
    ->Args({3, 100000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SmallPasses(benchmark::State& state) {
  poisson_problem problem(2, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  pderec* p = problem.rec.get();
  p->pool_least_cells = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) coupling::build_matrix(p, p->solution, 0, false);
    else operate::operate(p, 0, 0);
  }
  state.counters["cells"] = p->mesh ? p->mesh->cell_count() : 0;
}
// (0 the matrix or 1 the operator, cells, workers): on the caller and on four.
BENCHMARK(BM_SmallPasses)
    ->ArgsProduct({{0, 1}, {50, 100, 200, 400, 800, 1600, 3200}, {0, 4}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
