// The engine's sparse matrix: hooks that reach only a bound problem, the stop level that
// ends a solve, and the block-diagonal inverse preconditioner with its singular block.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/sparse/sparsecg.h"
#include "engine/record/cmatrix.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "support/capture_log.h"
#include "support/poisson_system.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"

namespace {

// Keeps each call instead of drawing a bar, so tests can check captions, totals and the order of
// counts. `last` starts at -1 to tell a bar that was never updated from one updated to 0.
class counting_progress : public Progress {
 public:
  void start(const char* caption, int total, int percent) override {
    starts.emplace_back(caption, total);
    percents.push_back(percent);
  }
  void update(int count) override {
    last = count;
    counts.push_back(count);
  }
  std::vector<std::pair<std::string, int>> starts;
  std::vector<int> percents;
  std::vector<int> counts;
  int last = -1;
};

// Stores points as trace, x, y. clear() drops nothing, so the list covers the plot's whole life.
// An empty plot answers 0 for the last x, which lets a caller that adds 1 to it number its points
// from 1.
class points_plot : public StatusPlot {
 public:
  void clear() override {}
  void push_xy(int trace, double x, double y) override { points.push_back({double(trace), x, y}); }
  double last_x() const override { return points.empty() ? 0 : points.back()[1]; }
  void sync() override { ++syncs; }
  std::vector<std::array<double, 3>> points;
  int syncs = 0;
};

class CMatrix : public testing::Test {
 protected:
  // Declared before `rec`, which is given its address. Members are destroyed in reverse order, so
  // the owner outlives the record.
  test_owner owner;
  std::unique_ptr<pderec> rec = std::make_unique<pderec>(&owner, bstring("m"), bstring("."), 1, false);
};

TEST_F(CMatrix, HooksReachOnlyABoundProblemAndStopAtTheSolverLevel) {
  counting_progress progress;
  recording_panel panel;
  points_plot plot;
  panel.plots[SidePanel::conv_plot] = &plot;
  rec->progress = &progress;
  rec->sidepanel = &panel;
  // This level would stop a bound matrix, as the table below shows, so the unbound one's refusal
  // to stop does not come from a low level.
  rec->stoplevel = 106;

  cmatrix unbound;
  EXPECT_EQ(unbound.progress_start("Solve", 10), 0);
  unbound.report_residual(1.5);
  EXPECT_FALSE(unbound.stop_requested());
  EXPECT_TRUE(progress.starts.empty());
  EXPECT_TRUE(plot.points.empty());

  cmatrix bound(rec.get());
  struct row {
    int level;
    bool stops;
  };
  // The pair 105 and 106 pins the threshold: 105 lets the solve go on and 106 ends it.
  for (const row r : {row{0, false}, row{105, false}, row{106, true}}) {
    rec->stoplevel = r.level;
    EXPECT_EQ(bound.stop_requested(), r.stops) << r.level;
  }
  const int h = bound.progress_start("Solve", 10);
  bound.progress_step(h, 7);
  bound.progress_end(h);
  ASSERT_EQ(progress.starts.size(), 2u);
  EXPECT_EQ(progress.starts[0], std::make_pair(std::string("Solve"), 10));
  // Ending the step restarts the bar with an empty caption and a total of 100, which is why two
  // starts are recorded for one solve.
  EXPECT_EQ(progress.starts[1], std::make_pair(std::string(""), 100));
  EXPECT_EQ(progress.last, 7);
  bound.report_residual(0.5);
  bound.report_residual(0.25);
  ASSERT_EQ(plot.points.size(), 2u);
  // Residuals are numbered along x: the second report lands at x = 2, and each report syncs the
  // plot once.
  EXPECT_EQ(plot.points[1][1], 2);
  EXPECT_EQ(plot.points[1][2], 0.25);
  EXPECT_EQ(plot.syncs, 2);
}

// Nodes with 2, 0 and 1 unknowns, then two scalar rows with norms 4 and 0.
void fill_system(SparseMx& A, bvector& blocks, dvector& norms) {
  blocks.resize(3);
  // The sizes add up to 3 rows; the two rows after them belong to no node and take their scale
  // from `norms`.
  blocks[1] = 2;
  blocks[2] = 0;
  blocks[3] = 1;
  A.resize(5, -1);
  // Symmetric, with links between blocks, such as 0.5 between rows 1 and 3, that the
  // preconditioner must leave out. The diagonals 7 and 9 differ from the norms 4 and 0, so a
  // result taken from the wrong source shows up.
  const double values[5][5] = {{4, 1, 0.5, 0, 1}, {1, 3, 0, 0, 0}, {0.5, 0, 2, 0, 0}, {0, 0, 0, 7, 0}, {1, 0, 0, 0, 9}};
  // Columns are visited in rising order, as a sorted row needs, and zeros are left out of the
  // structure.
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j)
      if (values[i - 1][j - 1] != 0) A.row[i].store_sorted(j, values[i - 1][j - 1]);
  norms.resize(2);
  norms[1] = 4;
  norms[2] = 0;
}

TEST_F(CMatrix, BlockInversesTimesTheDiagonalBlocksGiveTheIdentity) {
  // Without `root`, P is the inverse of each block; with it, P is the inverse square root, so P
  // must be applied on both sides of A to give the identity.
  for (bool root : {false, true}) {
    cmatrix A, P;
    bvector blocks;
    dvector norms;
    fill_system(A, blocks, norms);
    cmatrix::diag_bip(A, P, norms, blocks, 3, root);
    ASSERT_EQ(P.nrows, 5);
    // The node blocks: P A (or P A P) on rows 1-2 and on row 3 is the identity.
    const int firsts[2] = {1, 3}, sizes[2] = {2, 1};
    for (int b = 0; b < 2; ++b)
      for (int i = firsts[b]; i < firsts[b] + sizes[b]; ++i)
        for (int j = firsts[b]; j < firsts[b] + sizes[b]; ++j) {
          double s = 0;
          for (int k = firsts[b]; k < firsts[b] + sizes[b]; ++k) {
            if (!root) {
              s += P.get_element(i, k) * A.get_element(k, j);
            } else {
              for (int l = firsts[b]; l < firsts[b] + sizes[b]; ++l)
                s += P.get_element(i, k) * A.get_element(k, l) * P.get_element(l, j);
            }
          }
          EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12) << root << " " << i << "," << j;
        }
    // The scalar row is scaled by its norm of 4, not by its diagonal of 7: 1/4, or 1/2 with the
    // root.
    EXPECT_NEAR(P.get_element(4, 4), root ? 0.5 : 0.25, 1e-15);
    // A norm of 0 cannot be inverted, so the row gets 1 and passes through unscaled.
    EXPECT_EQ(P.get_element(5, 5), 1);
    EXPECT_EQ(P.row[4].len, 1);
  }
}

TEST_F(CMatrix, ASingularNodeBlockIsReportedWithItsRows) {
  cmatrix A, P;
  bvector blocks;
  dvector norms;
  fill_system(A, blocks, norms);
  // The third node has a single unknown, so a zero at (3, 3) makes its whole 1 by 1 block
  // singular. The log's 3-3 is the first and last row of that block.
  A.store_element(3, 3, 0, 0);
  A.store_element(3, 1, 0, 0);
  CaptureLog log;
  std::string text = raised_text([&] { cmatrix::diag_bip(A, P, norms, blocks, 3, false); });
  EXPECT_NE(text.find("Singular Diagonal Block at Node Row 3"), std::string::npos) << text;
  EXPECT_NE(log.text().find("SINGULAR DIAGONAL AT BLOCK ROW 3 (3-3)!"), std::string::npos);
}

// An iterative solve counts its iterations against its limit on the progress bar: the
// bar shows their share of the limit and its text the iteration, not a percentage.
TEST_F(CMatrix, AnIterativeSolveCountsItsIterationsOnTheBar) {
  counting_progress progress;
  rec->progress = &progress;
  poisson_system<cmatrix> pc(30);
  // Setting `problem` binds a matrix that was built without one, so its hooks reach this record's
  // progress bar.
  pc.a.problem = rec.get();
  sparsecg cg;
  ASSERT_TRUE(pc.prepare(cg, sparsecg::kOrthomin, sparsecg::kDInv));
  cg.max_iterations = 500;
  dvector x;
  ASSERT_TRUE(cg.cg(pc.a, x, pc.b));
  // Ensures a run long enough for the later checks: the bar may skip iterations, and at least two
  // updates are needed to compare counts.
  ASSERT_GT(cg.iteration, 20);
  ASSERT_EQ(progress.starts.size(), 2u);
  EXPECT_EQ(progress.starts[0], std::make_pair(std::string("Orthomin/DInv"), 500));
  EXPECT_EQ(progress.starts[1], std::make_pair(std::string(""), 100));
  EXPECT_EQ(progress.percents, (std::vector<int>{0, 0}));
  ASSERT_GE(progress.counts.size(), 2u);
  for (size_t k = 1; k < progress.counts.size(); ++k) EXPECT_GT(progress.counts[k], progress.counts[k - 1]);
  EXPECT_LE(progress.counts.back(), cg.iteration);
  // The last update may lag the final iteration by at most 10: a solve that ends at 47 must have
  // shown 37 or later.
  EXPECT_GT(progress.counts.back(), cg.iteration - 11);
}

}  // namespace
