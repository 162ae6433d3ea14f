// Initial values on a two-region mesh: cell-weighted means at nodes the regions share,
// zero for a variable without values, a later plain stage keeping its values, and
// the trial vectors of an eigenvalue run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/tree.h"
#include "engine/solve/init.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

class Init : public GridTest {
 protected:
  // Two unit squares side by side, regions 1 and 2, variables u and w; u starts at
  // 1 in region 1 and 3 in region 2, w has no initial values.
  void two_regions() {
    ASSERT_EQ(grid2("VARIABLES u w\nBOUNDARIES\n"
                    "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                    "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE\nEND\n",
                    4, tri3)
                  .kind,
              0);
    rec->dimension = 2;
    rec->ORDER = 1;
    treevector2& t = rec->formulas->initial_trees;
    t.resize(2, 2);
    for (int v = 1; v <= 2; ++v) t[v].resize(2, 2);
    t[1].set(1, new tree(1.0));
    t[1].set(2, new tree(3.0));
    t[2].set(1, nullptr);
    t[2].set(2, nullptr);
  }
};

}  // namespace

TEST_F(Init, SharedNodesTakeTheCellWeightedMeanOfTheRegions) {
  two_regions();
  rec->stage = 1;
  init::initial_val(rec.get(), 0.0);
  ASSERT_EQ(rec->solution.length(), 2);
  for (int k = 1; k <= mesh->NODES; ++k) {
    int one = 0, two = 0;
    const lvector& cells = mesh->NODECELLS[k];
    for (int i = 1; i <= cells.length(); ++i) (mesh->CELLREG[cells[i]] == 1 ? one : two) += 1;
    EXPECT_NEAR(rec->solution[1][k], (1.0 * one + 3.0 * two) / (one + two), 1e-12) << k;
    EXPECT_EQ(rec->solution[2][k], 0.0) << k;
  }
}

TEST_F(Init, ALaterPlainStageKeepsItsValues) {
  two_regions();
  rec->stage = 1;
  init::initial_val(rec.get(), 0.0);
  for (int k = 1; k <= mesh->NODES; ++k) rec->solution[1][k] = 7;
  rec->stage = 2;
  init::initial_val(rec.get(), 0.0);
  EXPECT_EQ(rec->solution[1][1], 7.0);
  rec->REINITIALIZE = 1;
  init::initial_val(rec.get(), 0.0);
  EXPECT_NE(rec->solution[1][1], 7.0);
}

TEST_F(Init, TrialVectorsOfSinesHaveQuarterWavesByMode) {
  two_regions();
  rec->TRIGINIT = 1;
  rec->subspace_size = 2;
  init::init_eigen(rec.get());
  ASSERT_EQ(rec->eigvectors.length(), 2);
  for (int mode = 1; mode <= 2; ++mode)
    for (int k = 1; k <= mesh->NODES; ++k) {
      const dpoint3& q = mesh->POS[k];
      const double want = std::sin(q.x * mode * M_PI / 4) * std::sin(q.y * mode * M_PI / 2);
      EXPECT_NEAR(rec->eigvectors[mode][1][k], want, 1e-12);
    }
  EXPECT_EQ(rec->eigvalues[1], 1.0);
}
