// Equation analysis: the time of a whole analysis and the node counts of its residual
// and Jacobian trees before and after common-subexpression marking, for three coupled
// nonlinear equations over several regions in 2-D and 3-D.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "baselib/runtime/threadrec.h"
#include "engine/domain/domain.h"
#include "engine/expr/equations.h"
#include "engine/expr/formulas.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/pderec.h"
#include "tests/support/problem_stand_ins.h"
#include "tests/support/tree_text.h"

namespace {

// Prefix-form text that tt::parse turns into trees. The first and third equations read u1, u2 and
// u3 and the second reads u1 and u2, so the unknowns are coupled; p1, the parameter with a
// definition per region, appears in the first and third only.
const char* const kEquations[] = {
    "(addop (vdiv (mulop (addop (addop 1 (square u1)) p1) (grad u1))) "
    "(addop (subop (mulop u1 u2) (square u3)) (deriv'1 u2)))",
    "(addop (vdiv (mulop (addop 1 (square u2)) (grad u2))) (subop (mulop (expop (negateop u1)) u2) x))",
    "(addop (vdiv (mulop (mulop p1 (addop 1 (mulop u1 u3))) (grad u3))) (mulop (sinop u2) u3))",
};

// A problem set up by hand, with no input script and no mesh: the constructor fills in just the
// regions, parameter, variables and equations, and analyze can then run repeatedly on the same
// record.
struct analysis_problem {
  analysis_problem(int dimension, int regions) {
    rec = std::make_unique<pderec>(&owner, bstring("bench"), bstring("."), 1, false);
    rec->preset();
    rec->dimension = dimension;
    rec->n_regions = regions;
    dom = std::make_unique<domain>(rec.get());
    dom->dimension = static_cast<uint8_t>(dimension);
    for (int r = 1; r <= regions; ++r) dom->regions.new_region(includereg, 0, 0);
    rec->domain = dom.get();
    formulas& f = *rec->formulas;
    // A conductivity that differs by region.
    const int p = f.param_table.new_param(nullptr);
    // Index 0 takes a definition of its own in x; the loop then adds one for each region, numbered
    // from 1 like the regions made above.
    params::define_param(f.param_table, p, 0, 0, tt::parse("(addop 1 x)"));
    for (int r = 1; r <= regions; ++r) {
      char text[64];
      // Region 3, for example, gets (addop 3 (mulop y y)), so no two regions share a conductivity
      // tree.
      std::snprintf(text, sizeof text, "(addop %d (mulop y y))", r);
      params::define_param(f.param_table, p, r, 0, tt::parse(text));
    }
    f.param_table.record(p)->regional = 1;
    rec->eq_groups.resize(1);
    for (const char* e : kEquations) {
      // Each equation is created right after its variable, so the two numberings advance together,
      // and the variable's number joins group 1.
      const int v = rec->variables.new_variable(nullptr, textlocator{}, 0);
      const int i = eqns::new_equation(f.equations);
      eqns::set_equation(f.equations, i, tt::parse(e));
      rec->eq_groups[1].push(static_cast<uint16_t>(v));
    }
    // Must agree with the number of entries in kEquations: count() uses n_vars as the number of
    // Jacobian columns per equation.
    rec->n_fieldvars = rec->n_vars = 3;
  }
  // Members are destroyed in reverse order, dom before rec, so the record's raw pointer is cleared
  // first and never dangles.
  ~analysis_problem() { rec->domain = nullptr; }

  void analyze() {
    threadrec* t = thread_record();
    FILE* keep = t->out;
    // Whatever the analysis prints through the thread's stream goes to the sink; the caller's
    // stream is put back afterwards.
    t->out = sink;
    rec->formulas->analyze_eq(rec.get());
    t->out = keep;
  }
  // Nodes of every stored residual and Jacobian, before and after marking.
  void count(double& base, double& marked) const {
    base = marked = 0;
    const formulas& f = *rec->formulas;
    for (int i = 1; i <= f.equations.used; ++i) {
      const equationrec& e = *f.equations[i];
      // Every table here is indexed from 1. Three equations over 4 regions make 12 passes, each
      // adding 3 volume and 3 surface Jacobians.
      for (int c = 1; c <= rec->n_regions; ++c) {
        base += e.volume_counts[c] + e.surface_counts[c] + e.source_counts[c];
        marked += trees::count_nodes(e.volume_galerkin[c]) + trees::count_nodes(e.surface_galerkin[c]) +
                  trees::count_nodes(e.sources[c]) - 1;
        for (int j = 1; j <= rec->n_vars; ++j) {
          base += e.volume_jacobian_counts[c][j] + e.surface_jacobian_counts[c][j];
          marked += trees::count_nodes(e.volume_jacobian[c][j]) + trees::count_nodes(e.surface_jacobian[c][j]);
        }
      }
    }
  }

  // Declared first because rec is built with its address and must be destroyed before it.
  test_owner owner;
  std::unique_ptr<pderec> rec;
  std::unique_ptr<domain> dom;
  FILE* sink = std::fopen("/dev/null", "w");
};

void BM_Analysis(benchmark::State& state) {
  analysis_problem p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Set before the loop, so every timed analysis runs with the same choice.
  p.rec->CSE = static_cast<uint8_t>(state.range(2));
  for (auto _ : state) p.analyze();
  double base, marked;
  // Runs after the timing and reads the trees left by the last analysis.
  p.count(base, marked);
  state.counters["nodes_before_cse"] = base;
  state.counters["nodes_after_cse"] = marked;
  state.counters["cse_table"] = p.rec->analysis_refs.length();
}

}  // namespace

// Dimension, regions, common-subexpression marking on or off.
BENCHMARK(BM_Analysis)
    ->ArgNames({"dim", "regions", "cse"})
    ->Args({2, 4, 1})
    ->Args({2, 4, 0})
    ->Args({3, 10, 1})
    ->Args({3, 10, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
