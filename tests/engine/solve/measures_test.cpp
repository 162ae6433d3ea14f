// Error measures on a small triangle mesh with a hand-made equation: variable ranges,
// the spatial error independent of the worker count, cell weights by size, and a
// non-finite residual reported as such instead of a small error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "baselib/numerics/dtensor.h"
#include "baselib/runtime/bthread.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/tree.h"
#include "engine/solve/measures.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

// The record's owner hands out a pool of the given size.
class pool_owner : public test_owner {
 public:
  explicit pool_owner(int workers) : pool_(workers > 0 ? new ServiceThreadVector(workers, stdout, stdout) : nullptr) {}
  ~pool_owner() override { delete pool_; }
  ServiceThreadVector* pool() const override { return pool_; }

 private:
  ServiceThreadVector* pool_;
};

class Measures : public GridTest {
 protected:
  // The unit square meshed with one variable u whose equation's Galerkin part is the
  // given integrand tested by the basis.
  void square(double integrand, int variables = 1) {
    ASSERT_EQ(grid2(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"), 4, tri3).kind, 0);
    rec->dimension = 2;
    rec->ORDER = 1;
    rec->ENORM = 1;
    rec->time_params[0] = 0.002;
    rec->solution.resize(variables);
    for (int v = 1; v <= variables; ++v) {
      rec->solution[v].resize(mesh->NODES);
      for (int k = 1; k <= mesh->NODES; ++k) rec->solution[v][k] = mesh->POS[k].x;
    }
    eqnvector& eqs = rec->formulas->equations;
    const int e = eqns::new_equation(eqs);
    eqs.items[e]->volume_galerkin.push(compose(integral, new tree(integrand)));
    eqs.items[e]->sources.push(nullptr);
  }
};

}  // namespace

TEST_F(Measures, RangesOfVariables) {
  struct row {
    const char* name;
    double a, b;  // the values, a at even nodes and b at odd ones
    double threshold;
    bool timed;
    double range;  // -1: the parse error
  };
  const row rows[] = {
      {"spread", -1, 3, 0, false, 4},
      {"threshold above the spread", 0, 1, 5, false, 5},
      {"constant", 2, 2, 0, false, 0.2},
      {"all zero, steady", 0, 0, 0, false, 1.0},
      {"all zero, time-dependent", 0, 0, 0, true, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh();
    square(1.0);
    variablerec& u = *rec->variables[1];
    u.threshold = r.threshold;
    u.time_deriv = r.timed ? 1 : 0;
    for (int k = 1; k <= mesh->NODES; ++k) rec->solution[1][k] = k % 2 == 0 ? r.a : r.b;
    const std::string text = raised_text([&] { measures::get_range(rec.get(), rec->solution); });
    if (r.range < 0) {
      EXPECT_THAT(text, testing::HasSubstr("Variable has unknown range"));
      continue;
    }
    EXPECT_EQ(text, "<none>");
    EXPECT_NEAR(u.scale, r.range, 1e-12);
  }
}

TEST_F(Measures, TheSpatialErrorDoesNotDependOnTheWorkerCount) {
  double first = -1;
  std::vector<double> cells;
  for (int workers : {0, 2, 5}) {
    SCOPED_TRACE(workers);
    pool_owner owner(workers);
    fresh();
    rec->owner = &owner;
    rec->pool_least_cells = 0;
    square(1.0);
    const double e = measures::measure_ss(rec.get(), rec->solution, 1.0, false);
    EXPECT_GT(e, 0);
    if (first < 0) {
      first = e;
      for (int c = 1; c <= mesh->NCELLS; ++c) cells.push_back(mesh->MEASURE[c]);
    } else {
      // Only the order of the volume sum's additions may differ.
      EXPECT_NEAR(e, first, 1e-12 * first);
      for (int c = 1; c <= mesh->NCELLS; ++c) EXPECT_NEAR(mesh->MEASURE[c], cells[c - 1], 1e-12 * first) << c;
    }
    EXPECT_NEAR(measures::max_measure(rec.get(), *mesh), *std::max_element(cells.begin(), cells.end()), 1e-12 * first);
    rec->owner = nullptr;
  }
}

TEST_F(Measures, ANonFiniteResidualGivesANonFiniteError) {
  square(std::nan(""));
  EXPECT_TRUE(std::isnan(measures::measure_ss(rec.get(), rec->solution, 1.0, false)));
}

TEST_F(Measures, TheResidualNormDoesNotDependOnTheWorkerCount) {
  // Rows in a scrambled order, scaled residuals (some rows unscaled) and varied
  // factor matrices: the same norms bit for bit; a node whose factors are all zero
  // raises the same failure through the workers.
  for (bool singular : {false, true}) {
    std::vector<double> first;
    for (int workers : {0, 2, 5}) {
      SCOPED_TRACE(testing::Message() << "workers " << workers << " singular " << singular);
      pool_owner owner(workers);
      fresh();
      square(1.0);
      rec->owner = &owner;
      rec->pool_least_cells = 0;
      const int nodes = mesh->NODES;
      ASSERT_EQ(measures::nodal_count(rec.get()), 1);
      ASSERT_EQ(nodes % 7 == 0, false);
      rec->eq_vars.resize(1);
      rec->eq_vars[1] = 1;
      rec->node_blocks.resize(nodes);
      rec->node_vars.Resize(nodes, 1, -1);
      rec->rowmap.resize(1);
      rec->rowmap[1].resize(nodes);
      rec->residual.resize(nodes);
      rec->row_scale.resize(nodes);
      rec->residual_scaled = true;
      for (int k = 1; k <= nodes; ++k) {
        rec->node_blocks[k] = 1;
        rec->node_vars(k, 1) = 1;
        rec->rowmap[1][k] = (k * 7) % nodes + 1;
      }
      for (int g = 1; g <= nodes; ++g) {
        rec->residual[g] = std::sin(g * 1.7);
        rec->row_scale[g] = g % 5 == 0 ? 0 : 1 + 0.1 * g;
      }
      dtensor& T = rec->error_factors;
      T.resize(mesh->NCELLS, 1, 1, mesh->NCELLS);
      for (int c = 1; c <= mesh->NCELLS; ++c) T.slice(c)(1, 1) = 2 + std::cos(c);
      if (singular) {
        // Every cell of some node zero.
        const lvector& cells = mesh->NODECELLS[mesh->NODIX(mesh->NCELLS - 1, 1)];
        for (int k = 1; k <= cells.length(); ++k) T.slice(cells[k])(1, 1) = 0;
      }
      dvector norms;
      double total = 0;
      const std::string text = raised_text([&] { total = measures::res_norm(rec.get(), norms, true); });
      rec->owner = nullptr;
      if (singular) {
        EXPECT_THAT(text, testing::HasSubstr("Singular Matrix"));
        continue;
      }
      ASSERT_EQ(text, "<none>");
      std::vector<double> got = {total, norms[1]};
      EXPECT_GT(total, 0);
      if (workers == 0) first = got;
      else EXPECT_EQ(got, first);
    }
  }
}
