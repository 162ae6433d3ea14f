// The iterative solver: driver rules, every supported method and preconditioner
// pair on the five-point Poisson system, and the mended failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/containers/dvectorv.h"
#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dtensor.h"
#include "baselib/sparse/sparsecg.h"
#include "baselib/sparse/sparsecg_report.h"
#include "baselib/sparse/sparsemx.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/poisson_system.h"
#include "support/sparse_grids.h"

namespace {

class HookedMx : public SparseMx {
 public:
  int progress_start(const char* title, int) override {
    titles.push_back(title);
    ++open;
    return 7;
  }
  void progress_end(int) override { --open; }
  void report_residual(double v) override { residuals.push_back(v); }
  std::vector<std::string> titles;
  std::vector<double> residuals;
  int open = 0;
};

bool all_returned(const dvectorpool& pool) {
  for (int k = 1; k <= pool.len; ++k)
    if (pool.buf[k] && pool.buf[k]->len != 0) return false;
  return true;
}

using poisson_case = poisson_system<HookedMx>;

}  // namespace

class SupportedPairs : public testing::TestWithParam<pair_case> {};

// Every pair the methods have steps for (the LSQR pairs with codes 1-4 also guard
// the mended finish: the solution is C y, not y).
INSTANTIATE_TEST_SUITE_P(Poisson, SupportedPairs, testing::ValuesIn(kSupportedPairs),
                         [](const testing::TestParamInfo<pair_case>& info) {
                           return std::string(method_name(info.param.method)) + "_" +
                                  preconditioner_name(info.param.code);
                         });

TEST_P(SupportedPairs, SolvesPoisson) {
  poisson_case pc(50);
  sparsecg cg;
  ASSERT_TRUE(pc.prepare(cg, GetParam().method, GetParam().code));
  dvector x;
  ASSERT_TRUE(cg.cg(pc.a, x, pc.b));
  EXPECT_EQ(cg.label(), std::string(method_name(GetParam().method)) + "/" + preconditioner_name(GetParam().code));
  EXPECT_LT(relative_residual(pc.a, x, pc.b), 1e-5) << cg.iteration << " iterations";
  EXPECT_TRUE(all_returned(pc.vectors));
  EXPECT_EQ(pc.a.open, 0);
}

TEST(SparseSolver, LargePoissonWithIncompleteCholesky) {
  poisson_case pc(500);
  sparsecg cg;
  pc.prepare(cg, sparsecg::kPCG, sparsecg::kILU);
  ServiceThreadVector pool(2, stdout, stdout);
  cg.pool = &pool;
  dvector x;
  ASSERT_TRUE(cg.cg(pc.a, x, pc.b));
  EXPECT_LT(relative_residual(pc.a, x, pc.b), 1e-5) << cg.iteration << " iterations";
}

TEST(SparseSolver, PcgWithoutPreconditionerFollowsOrthomin) {
  poisson_case pc(12);
  dvector x1, x2;
  for (auto [method, out] : {std::pair{sparsecg::kPCG, &x1}, std::pair{sparsecg::kOrthomin, &x2}}) {
    sparsecg cg;
    pc.prepare(cg, method, 0);
    cg.rel_tol = 0;
    cg.max_iterations = 6;  // 24 iterations, stopped by the count alone
    cg.cg(pc.a, *out, pc.b);
    EXPECT_EQ(cg.iteration, 24);
  }
  EXPECT_EQ(std::memcmp(x1.buf + 1, x2.buf + 1, sizeof(double) * x1.len), 0);
}

TEST(SparseSolver, ZeroRightHandSideReturnsAtOnce) {
  CaptureLog log;
  poisson_case pc(6);
  // LSQR too: it normalised the zero vector into values that are not numbers.
  for (int method = 0; method <= 5; ++method) {
    sparsecg cg;
    pc.prepare(cg, method, 0);
    cg.report = 1;
    dvector x, zero(pc.b.len, pc.b.len);
    pc.a.residuals.clear();
    EXPECT_TRUE(cg.cg(pc.a, x, zero));
    EXPECT_EQ(x.len, zero.len);
    EXPECT_EQ(x.selfdot(), 0.0);
    EXPECT_EQ(pc.a.residuals, (std::vector<double>{1.0, 1.0}));
    EXPECT_TRUE(all_returned(pc.vectors));  // mended: the early return kept the work vectors
    EXPECT_EQ(pc.a.open, 0);
  }
  EXPECT_EQ(log.text().find("FINAL ITERATION"), std::string::npos);
}

TEST(SparseSolver, LabelLimitAndReportLine) {
  CaptureLog log;
  poisson_case pc(10);
  sparsecg cg;
  pc.prepare(cg, sparsecg::kPCG, sparsecg::kBLU);
  cg.report = 1;
  cg.max_iterations = 3;  // tolerance 0: the count ends the loop at 4 x 3
  dvector x;
  EXPECT_TRUE(cg.cg(pc.a, x, pc.b));
  EXPECT_STREQ(cg.label(), "PCG/BLU");
  EXPECT_EQ(pc.a.titles.back(), "PCG/BLU");
  EXPECT_LE(cg.iteration, 12);
  EXPECT_NE(log.text().find("PCG/BLU FINAL ITERATION"), std::string::npos);
  EXPECT_EQ(final_report_line("PCG/BLU", 10, 100, 0.5, 2, 50, 1000),
            "PCG/BLU FINAL ITERATION 10 of 100, RNORM=0.5, XNORM=2, 5 MS/IT 5 uS/NODE\n");
}

TEST(SparseSolver, AsymptoteAveragesTheElevenPreviousNorms) {
  asymptote a;
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(a.add(i, i, 2.0 * i), static_cast<double>(i));
  EXPECT_EQ(a.mean_rnorm, static_cast<double>(1e37f));
  double e = a.add(12, 12, 24);
  EXPECT_DOUBLE_EQ(a.mean_xnorm, 66.0 / 12);  // 1..11 over 12
  EXPECT_DOUBLE_EQ(a.mean_rnorm, 132.0 / 12);
  EXPECT_DOUBLE_EQ(e, 1.0);  // the twelve latest changes of XNORM are all 1
}

// Mended: a norm that is not a number was taken as convergence.
TEST(SparseSolver, NonFiniteNormsAreDivergence) {
  CaptureLog log;
  poisson_case pc(8);
  pc.a.store_element(5, 5, std::nan(""), 0);
  for (int method = 0; method <= 5; ++method) {
    sparsecg cg;
    pc.prepare(cg, method, 0);
    dvector x;
    EXPECT_FALSE(cg.cg(pc.a, x, pc.b)) << method_name(method);
    EXPECT_TRUE(all_returned(pc.vectors));
  }
  EXPECT_NE(log.text().find("SPARSECG Aborts (nan > 1e+12 * "), std::string::npos);
}

// Mended: work vectors and the progress report are handed back when a kernel throws.
TEST(SparseSolver, ExceptionsGiveBackWorkVectors) {
  CaptureLog log;
  poisson_case pc(6);
  sparsecg cg;
  pc.prepare(cg, sparsecg::kLanczos, sparsecg::kBSGS);
  dvector x;
  EXPECT_EQ(raised_text([&] { cg.cg(pc.a, x, pc.b); }), "bsgs_solvet not implemented");
  EXPECT_TRUE(all_returned(pc.vectors));
  EXPECT_EQ(pc.a.open, 0);
  for (int k = 1; k <= sparsecg::kWorkVectors; ++k) EXPECT_EQ(cg.work[k], nullptr);
}

// Mended: a code a method has no step for ran on stale work vectors; it now runs
// without preconditioning and says so in its label.
TEST(SparseSolver, CodesWithoutStepsRunUnpreconditioned) {
  poisson_case pc(20);
  for (pair_case c : {pair_case{0, 6}, pair_case{0, 8}, pair_case{2, 5}, pair_case{1, 5}, pair_case{4, 7},
                      pair_case{3, 6}, pair_case{5, 7}}) {
    sparsecg cg;
    pc.prepare(cg, c.method, c.code);
    dvector x;
    ASSERT_TRUE(cg.cg(pc.a, x, pc.b));
    EXPECT_EQ(cg.label(), std::string(method_name(c.method)) + "/No");
    EXPECT_LT(relative_residual(pc.a, x, pc.b), 1e-5);
  }
}

namespace {

// Systems on which the methods may stall or diverge, on a 20 x 20 grid with a
// unit load in one corner: central-difference convection-diffusion (flow along
// x) at a cell Peclet number, the Laplacian shifted to have negative
// eigenvalues, and the pure-Neumann Laplacian made just non-singular.
enum class hard_kind { kConvection05, kConvection2, kIndefinite, kNearlySingular };

void build_hard(SparseMx& m, hard_kind kind) {
  constexpr int side = 20;
  double peclet = kind == hard_kind::kConvection05 ? 0.5 : kind == hard_kind::kConvection2 ? 2.0 : 0.0;
  m.resize(side * side, -1);
  for (int gy = 0; gy < side; ++gy) {
    for (int gx = 0; gx < side; ++gx) {
      int i = gy * side + gx + 1;
      ldvector& r = m.row[i];
      r.len = 0;
      int neighbours = (gy > 0) + (gx > 0) + (gx < side - 1) + (gy < side - 1);
      double diag = kind == hard_kind::kIndefinite       ? 4.0 - 3.2
                    : kind == hard_kind::kNearlySingular ? neighbours + 1e-10
                                                         : 4.0;
      if (gy > 0) r.push(i - side, -1.0);
      if (gx > 0) r.push(i - 1, -1.0 - peclet);
      r.push(i, diag);
      if (gx < side - 1) r.push(i + 1, -1.0 + peclet);
      if (gy < side - 1) r.push(i + side, -1.0);
    }
  }
}

struct hard_system : poisson_system<HookedMx> {
  explicit hard_system(hard_kind kind) {
    build_hard(a, kind);
    b.resize(a.nrows, -1);
    b.fill(0.0);
    b[1] = 1.0;
  }
};

}  // namespace

class HardSystems : public testing::TestWithParam<hard_kind> {};

std::string hard_name(const testing::TestParamInfo<hard_kind>& info) {
  static const char* const names[] = {"ConvectionPeclet05", "ConvectionPeclet2", "ShiftedLaplacian",
                                      "NeumannLaplacian"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Pairs, HardSystems,
                         testing::Values(hard_kind::kConvection05, hard_kind::kConvection2, hard_kind::kIndefinite,
                                         hard_kind::kNearlySingular),
                         hard_name);

// Mended: solves far from the answer were reported as success. Every pair must
// either say it failed or return a solution better than the zero vector.
TEST_P(HardSystems, SuccessMeansBetterThanTheZeroVector) {
  CaptureLog log;
  hard_system hs(GetParam());
  int failed = 0;
  for (pair_case c : kSupportedPairs) {
    sparsecg cg;
    if (!hs.prepare(cg, c.method, c.code)) continue;  // no incomplete Cholesky factor
    cg.max_iterations = 300;
    dvector x;
    bool ok = cg.cg(hs.a, x, hs.b);
    double rel = relative_residual(hs.a, x, hs.b);
    if (ok) {
      EXPECT_LT(rel, 1.0) << cg.label() << " after " << cg.iteration << " iterations";
    }
    failed += !ok;
    EXPECT_TRUE(all_returned(hs.vectors));
    EXPECT_EQ(hs.a.open, 0);
  }
  if (failed) {
    EXPECT_NE(log.text().find("SPARSECG Aborts ("), std::string::npos);
  }
}

// Mended: the divergence test waited for a full history of twelve norms, so a
// solve diverging from its first step ran on unchecked. Bicgstab on the
// singular shift matrix (only a subdiagonal) grows its residual a hundredfold
// and more per step.
TEST(SparseSolver, DivergenceFromTheStartAbortsEarly) {
  CaptureLog log;
  poisson_case pc(1);
  tridiagonal(pc.a, 10, -2.0, 0.0, 0.0);
  pc.b.resize(10, -1);
  pc.b.fill(0.0);
  pc.b[1] = 1.0;
  sparsecg cg;
  pc.prepare(cg, sparsecg::kBicgstab, sparsecg::kNone);
  dvector x;
  EXPECT_FALSE(cg.cg(pc.a, x, pc.b));
  EXPECT_LT(cg.iteration, asymptote::N);
  EXPECT_NE(log.text().find("SPARSECG Aborts ("), std::string::npos);
  EXPECT_TRUE(all_returned(pc.vectors));
}

// Mended: until the norms' history was full the driver's least mean residual took the
// history's stand-in of 1e37, so a system whose residuals are larger than about 1e49
// (an equation times 1e110, say) was aborted as diverging however well it converged.
// A system times any factor solves as the system itself, times that factor.
TEST(SparseSolver, ASystemFarFromOneInSizeSolvesAsTheSystemItself) {
  CaptureLog log;
  poisson_case plain(20);
  sparsecg reference;
  plain.prepare(reference, sparsecg::kOrthomin, sparsecg::kILU);
  dvector expected;
  ASSERT_TRUE(reference.cg(plain.a, expected, plain.b));
  for (double factor : {1e-100, 1e60, 1e100}) {
    SCOPED_TRACE(factor);
    poisson_case pc(20);
    for (int i = 1; i <= pc.b.len; ++i) pc.b[i] *= factor;
    for (pair_case c : {pair_case{sparsecg::kOrthomin, sparsecg::kILU}, pair_case{sparsecg::kPCG, sparsecg::kNone}}) {
      sparsecg cg;
      pc.prepare(cg, c.method, c.code);
      dvector x;
      ASSERT_TRUE(cg.cg(pc.a, x, pc.b)) << cg.label();
      EXPECT_LT(relative_residual(pc.a, x, pc.b), 1e-5) << cg.label();
      for (int i = 1; i <= x.len; i += 37) EXPECT_NEAR(x[i] / factor, expected[i], 1e-6 * std::fabs(expected[i]));
    }
  }
  EXPECT_EQ(log.text().find("SPARSECG Aborts"), std::string::npos);
}

// A system rebuilt between two solves, its values changed in place and then its
// pattern grown, is solved from its new rows: the iterates are the bits of a
// copy that was never held, on a pool as on none.
TEST(SparseSolver, RebuiltSystemIsNeverSolvedFromItsOldPack) {
  const pair_case pairs[] = {{sparsecg::kOrthomin, sparsecg::kILU}, {sparsecg::kPCG, sparsecg::kILU}};
  for (pair_case c : pairs) {
    SCOPED_TRACE(testing::Message() << method_name(c.method) << "/" << preconditioner_name(c.code));
    ServiceThreadVector pool(3, stdout, stdout);
    poisson_case pc(37);
    auto solve = [&](poisson_case& s, ServiceThreadVector* on, dvector& x) {
      sparsecg cg;
      EXPECT_TRUE(s.prepare(cg, c.method, c.code));
      cg.pool = on;
      cg.pool_least_rows = cg.pool_least_length = 0;
      EXPECT_TRUE(cg.cg(s.a, x, s.b));
      return cg.iteration;
    };
    dvector x;
    solve(pc, &pool, x);
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
      SCOPED_TRACE(rebuild == 0 ? "values changed" : "pattern grown");
      const int n = pc.a.nrows;
      for (int i = 1; i <= n; ++i) {
        if (rebuild == 0) {
          pc.a.add_element(i, i, 0.25 + 0.001 * (i % 7), 0);
        } else {
          // Symmetric couplings two rows away: every row leaves its place in the pack.
          if (i + 2 <= n) pc.a.add_element(i, i + 2, -0.01, 0);
          if (i - 2 >= 1) pc.a.add_element(i, i - 2, -0.01, 0);
        }
      }
      poisson_case fresh;
      fresh.a.copy(pc.a);
      fresh.b.copy(pc.b);
      dvector y;
      int iterations = solve(pc, &pool, x);
      EXPECT_EQ(solve(fresh, nullptr, y), iterations);
      ASSERT_EQ(x.len, y.len);
      EXPECT_EQ(std::memcmp(x.buf + 1, y.buf + 1, sizeof(double) * x.len), 0);
    }
  }
}

// The inner products of a solve are summed in an order fixed by the system's
// length and the preconditioner's sweeps give the bits of one thread's, so
// every worker count takes the same iterates to the same bits, and a short
// system left off the pool too; also on a band-ordered mesh whose sweeps the
// pools share. (The methods with transposed products,
// Lanczos, Vandenberg and LSQR, still add the workers' accumulators of those
// in worker order.)
TEST(SparseSolver, EveryPoolTakesTheSameIterates) {
  const pair_case pairs[] = {{sparsecg::kOrthomin, sparsecg::kILU},
                             {sparsecg::kPCG, sparsecg::kILU},
                             {sparsecg::kBicgstab, sparsecg::kILU},
                             {sparsecg::kBicgstab, sparsecg::kDInv}};
  for (bool mesh : {false, true}) {
    for (pair_case c : pairs) {
      SCOPED_TRACE(testing::Message() << (mesh ? "quadratic mesh, " : "") << method_name(c.method) << "/"
                                      << preconditioner_name(c.code));
      poisson_case pc(37);
      if (mesh) {
        // Large enough that the pools share the preconditioner's sweeps.
        quadratic_mesh(pc.a, 90);
        dvector u(pc.a.nrows, pc.a.nrows);
        for (int i = 1; i <= u.len; ++i) u[i] = std::sin(0.01 * i) + 0.5;
        pc.a.mv(pc.b, u);
      }
      dvector first;
      int first_iterations = 0;
      for (int workers : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        std::unique_ptr<ServiceThreadVector> pool;
        if (workers > 0) pool = std::make_unique<ServiceThreadVector>(workers, stdout, stdout);
        for (int least : {0, 1 << 30}) {
          sparsecg cg;
          ASSERT_TRUE(pc.prepare(cg, c.method, c.code));
          cg.pool = pool.get();
          cg.pool_least_rows = cg.pool_least_length = least;
          dvector x;
          ASSERT_TRUE(cg.cg(pc.a, x, pc.b));
          if (first.len == 0) {
            first.copy(x);
            first_iterations = cg.iteration;
            continue;
          }
          EXPECT_EQ(cg.iteration, first_iterations);
          ASSERT_EQ(x.len, first.len);
          EXPECT_EQ(std::memcmp(x.buf + 1, first.buf + 1, sizeof(double) * x.len), 0);
        }
      }
    }
  }
}
