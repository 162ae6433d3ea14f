// The eigenvalue solver: the reduced problem and its ordering, the change measure of
// the eigenvalues, and whole runs on the unit square with their stop levels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/numerics/dmatrix.h"
#include "engine/expr/basisfun.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/control.h"
#include "engine/solve/eigensol.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

constexpr double kPi2 = 9.869604401089358;

void square(dmatrix& m, std::initializer_list<std::initializer_list<double>> rows) {
  const int n = static_cast<int>(rows.size());
  m.Resize(n, n, 0);
  int i = 0;
  for (auto r : rows) {
    ++i;
    int j = 0;
    for (double x : r) m(i, ++j) = x;
  }
}

void diagonal(dmatrix& m, std::initializer_list<double> d) {
  const int n = static_cast<int>(d.size());
  m.Resize(n, n, 0);
  m.identity(0, 0);
  int i = 0;
  for (double x : d) ++i, m(i, i) = x;
}

void values(dvector& out, std::initializer_list<double> v) {
  out.resize(static_cast<int>(v.size()), static_cast<int>(v.size()));
  int i = 0;
  for (double x : v) out[++i] = x;
}

}  // namespace

TEST(ReducedEigen, BothSolversOrderTheValuesByMagnitudeWithTheirVectors) {
  dmatrix K, M;
  square(K, {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
  square(M, {{2, 0.5, 0}, {0.5, 1, 0}, {0, 0, 1}});
  dvector qz, chol;
  dmatrix Qz, Qc;
  CaptureLog quiet;
  eigensol::reduced_eigen(qz, Qz, K, M, 3, true, 3);
  eigensol::reduced_eigen(chol, Qc, K, M, 3, false, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(qz[i], chol[i], 1e-12 * std::fabs(chol[i])) << i;
    if (i > 1) {
      EXPECT_LE(std::fabs(qz[i - 1]), std::fabs(qz[i]));
    }
    // Each column solves K q = lambda M q.
    for (const dmatrix* Q : {&Qz, &Qc}) {
      const double lambda = Q == &Qz ? qz[i] : chol[i];
      for (int r = 1; r <= 3; ++r) {
        double kq = 0, mq = 0;
        for (int c = 1; c <= 3; ++c) kq += K(r, c) * (*Q)(c, i), mq += M(r, c) * (*Q)(c, i);
        EXPECT_NEAR(kq, lambda * mq, 1e-10) << i << " " << r;
      }
    }
  }
}

TEST(ReducedEigen, ADirectionWithoutMassIsInfiniteAndNeverAMode) {
  // The third direction has no mass: its eigenvalue is infinite, not the 5 of its stiffness.
  dmatrix K, M;
  diagonal(K, {2, 1, 5});
  diagonal(M, {1, 1, 0});
  dvector lambda;
  dmatrix Q;
  CaptureLog quiet;
  eigensol::reduced_eigen(lambda, Q, K, M, 3, true, 2);
  EXPECT_DOUBLE_EQ(lambda[1], 1);
  EXPECT_DOUBLE_EQ(lambda[2], 2);
  EXPECT_TRUE(std::isinf(lambda[3]));
  // Its vectors follow the values: the first is the second axis.
  EXPECT_NEAR(std::fabs(Q(2, 1)), std::sqrt(Q(1, 1) * Q(1, 1) + Q(2, 1) * Q(2, 1) + Q(3, 1) * Q(3, 1)), 1e-12);
  // Asked for as a mode, it stops the run with the count of finite modes.
  EXPECT_THAT(raised_text([&] { eigensol::reduced_eigen(lambda, Q, K, M, 3, true, 3); }),
              testing::HasSubstr("Only 2 of the 3 MODES have a finite eigenvalue"));
}

TEST(ReducedEigen, AnIndefiniteMassFailsTheCholeskyReduction) {
  dmatrix K, M;
  diagonal(K, {1, 2});
  square(M, {{1, 2}, {2, 1}});
  dvector lambda;
  dmatrix Q;
  CaptureLog quiet;
  EXPECT_THAT(raised_text([&] { eigensol::reduced_eigen(lambda, Q, K, M, 2, false, 1); }),
              testing::StartsWith("Error: Choleski Factorization Failed\n"));
}

TEST(ReducedEigen, TheChangeOfTheFirstModesIsRelativeAndSurvivesAZeroEigenvalue) {
  struct row {
    const char* what;
    std::initializer_list<double> before, after;
    int modes;
    double expected;
  };
  const row rows[] = {
      {"relative change", {1, 2}, {1.1, 2}, 2, std::sqrt(0.5) * (0.1 / 1.1)},
      {"only the modes count", {1, 2, 3}, {1, 2, 9}, 2, 0},
      {"a new zero is measured against the largest", {1, 2}, {0, 2}, 2, std::sqrt(1.0 / 8)},
      {"an unchanged zero", {0, 2}, {0, 2}, 2, 0},
      {"all zero and unchanged", {0, 0}, {0, 0}, 2, 0},
      {"all zero after a change", {1, 0}, {0, 0}, 2, std::sqrt(0.5)},
  };
  for (const row& r : rows) {
    dvector before, after;
    values(before, r.before);
    values(after, r.after);
    const double err = eigensol::change_error(before, after, r.modes);
    EXPECT_TRUE(std::isfinite(err)) << r.what;
    EXPECT_NEAR(err, r.expected, 1e-15) << r.what;
  }
}

namespace {

const char* const kDrum =
    "TITLE 'drum'\nSELECT\n  modes = %d\n  errlim = %s\n%sVARIABLES\n  u\nEQUATIONS\n  u: del2(u) + lambda*u = 0\n"
    "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";

class EigenRun : public testing::Test {
 protected:
  void SetUp() override { basisfun::node_coords(); }

  // Reads the script and runs it to the end of the solution stage.
  std::unique_ptr<pderec> solve(int modes, const char* errlim, const std::string& select, int stoplevel = 0) {
    std::unique_ptr<pderec> rec;
    const rt_exception error = run(format_text(kDrum, modes, errlim, select.c_str()), rec, stoplevel);
    EXPECT_EQ(error.kind, 0) << error.what();
    return rec;
  }

  // The failure of the run of the script (kind 0 when it ran to the end of the solution).
  rt_exception run(const std::string& script, std::unique_ptr<pderec>& rec, int stoplevel = 0) {
    rec = std::make_unique<pderec>(&owner, bstring("drum"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("drum.pde", script);
    return raised([&] {
      control::build_header(&p);
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
      EXPECT_EQ(control::do_analyze(&p), control::state_solve);
      p.stoplevel.store(stoplevel);
      EXPECT_EQ(control::do_runjob(&p), control::state_final_plots);
    });
  }

  static int passes(const std::string& log) {
    int n = 0;
    for (size_t at = log.find(" Pass "); at != std::string::npos; at = log.find(" Pass ", at + 1)) ++n;
    return n;
  }

  CaptureLog quiet;
  RecordingFrontend front_end;
  test_owner owner;
  TempFolder folder;
};

// Counts the linear solves of the inverse iteration, then solves as the record does.
int solves = 0;
bool counting_solve(pderec* p, SparseMx& A, dvector& x, dvector& b) {
  ++solves;
  return p->solver.cg(A, x, b);
}

}  // namespace

TEST_F(EigenRun, BothReducedSolversGiveTheDrumsModesWithUnitRmsVectors) {
  // Sine trial vectors: both runs start alike.
  auto qz = solve(2, "1e-3", "  triginit\n");
  auto chol = solve(2, "1e-3", "  triginit\n  eispack = off\n");
  ASSERT_EQ(qz->eigvalues.length(), 4);
  EXPECT_NEAR(qz->eigvalues[1], 2 * kPi2, 2e-3 * 2 * kPi2);
  EXPECT_NEAR(qz->eigvalues[2], 5 * kPi2, 2e-3 * 5 * kPi2);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(chol->eigvalues[i], qz->eigvalues[i], 1e-6 * qz->eigvalues[i]) << i;
  for (const auto* rec : {qz.get(), chol.get()}) {
    const compmesh& m = *dynamic_cast<compmesh*>(rec->mesh);
    for (int l = 1; l <= rec->eigvectors.length(); ++l) {
      double sq = 0;
      for (int k = 1; k <= m.NODES; ++k) sq += rec->eigvectors[l][1][k] * rec->eigvectors[l][1][k];
      EXPECT_NEAR(std::sqrt(sq / m.NODES), 1.0, 1e-9) << l;
    }
    EXPECT_EQ(rec->mode, 0);
    EXPECT_GT(rec->rms_error, 0);
  }
}

// Mended fault: a source free of the variables or a boundary value that is not zero made
// the pencil affine; the passes wandered for minutes and the run ended "Solver Failed",
// an internal error. Each is now a script error at its place, before the first pass; a
// zero written as a definition still runs.
TEST_F(EigenRun, AnInhomogeneousEquationOrBoundaryValueIsAScriptErrorAtItsPlace) {
  const char* const script =
      "TITLE 'drum'\nSELECT\n  modes = 2\nDEFINITIONS\n  c = 0\nVARIABLES\n  u\nEQUATIONS\n"
      "  u: del2(u) + lambda*u = %s\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = %s\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  struct Case {
    const char *source, *value, *message;
    int line;
  } cases[] = {{"100", "0", "An Eigenvalue equation must vanish with its eigenfunction", 9},
               {"0", "1", "An Eigenvalue problem needs zero boundary values", 13},
               {"c*x", "c", "", 0}};
  for (const Case& c : cases) {
    std::unique_ptr<pderec> rec;
    const rt_exception error = run(format_text(script, c.source, c.value), rec);
    if (!*c.message) {
      EXPECT_EQ(error.kind, 0) << error.what();
      EXPECT_NEAR(rec->eigvalues[1], 2 * kPi2, 2e-3 * 2 * kPi2);
      continue;
    }
    EXPECT_EQ(error.kind, 100) << c.source;
    EXPECT_THAT(error.what(), testing::HasSubstr(c.message));
    ASSERT_NE(error.location(), nullptr);
    EXPECT_EQ(error.location()->line, c.line);
    EXPECT_EQ(passes(quiet.text()), 0) << c.source;
  }
}

// Mended fault: with natural conditions on every wall the operator is singular (0 is an
// eigenvalue) and the first inverse-iteration solve failed as an internal error asking
// the user to contact us. It is now a script error at the equation that names the
// cause and the shift that avoids it; the shifted equation gives 1 + {0, pi^2, pi^2}.
TEST_F(EigenRun, AllNaturalWallsAreAScriptErrorAtTheEquationAndTheShiftedEquationRuns) {
  const char* const script =
      "TITLE 'drum'\nSELECT\n  modes = 3\n  errlim = 1e-3\nVARIABLES\n  u\nEQUATIONS\n"
      "  u: del2(u) + %s*u = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    NATURAL(u) = 0\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  std::unique_ptr<pderec> rec;
  const rt_exception error = run(format_text(script, "lambda"), rec);
  EXPECT_EQ(error.kind, 100) << error.what();
  EXPECT_THAT(error.what(), testing::HasSubstr("0 is an eigenvalue"));
  EXPECT_THAT(error.what(), testing::HasSubstr("all natural boundary conditions"));
  EXPECT_THAT(error.what(), testing::Not(testing::HasSubstr("internal")));
  ASSERT_NE(error.location(), nullptr);
  EXPECT_EQ(error.location()->line, 8);

  const rt_exception shifted = run(format_text(script, "(lambda - 1)"), rec);
  ASSERT_EQ(shifted.kind, 0) << shifted.what();
  const double known[] = {1, 1 + kPi2, 1 + kPi2};
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(rec->eigvalues[i], known[i - 1], 2e-3 * known[i - 1]) << i;
}

// Mended fault: an eigenvalue written in a boundary condition stood at 0 in the matrix
// and dropped out of the mass, and the run gave the modes of the insulated wall as if
// they were these (the drum with u' = lambda u on one edge ran to 5 pi^2 / 4). It is now
// a script error at the condition, written there or through a definition.
TEST_F(EigenRun, AnEigenvalueInABoundaryConditionIsAScriptErrorAtTheCondition) {
  const char* const script =
      "TITLE 'drum'\nSELECT\n  modes = 2\nDEFINITIONS\n  g = lambda\nVARIABLES\n  u\nEQUATIONS\n"
      "  u: del2(u) + lambda*u = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
      "    LINE TO (1, 0) TO (1, 1)\n    NATURAL(u) = %s\n    LINE TO (0, 1)\n    VALUE(u) = 0\n"
      "    LINE TO CLOSE\nEND\n";
  const struct {
    const char* flux;
    int line;
  } cases[] = {{"lambda*u", 15}, {"g*u", 15}};
  for (const auto& c : cases) {
    std::unique_ptr<pderec> rec;
    const rt_exception error = run(format_text(script, c.flux), rec);
    EXPECT_EQ(error.kind, 100) << c.flux << ": " << error.what();
    EXPECT_THAT(error.what(), testing::HasSubstr("LAMBDA cannot stand in a boundary condition")) << c.flux;
    ASSERT_NE(error.location(), nullptr) << c.flux;
    EXPECT_EQ(error.location()->line, c.line) << c.flux;
    EXPECT_EQ(passes(quiet.text()), 0) << c.flux;
  }
}

// Mended fault: the eigenvalue was set to 1 in the source whatever its form, so an
// equation with lambda squared or in a function, or lambda times a term not linear in
// the variables, ran to its end with the eigenvalues of another problem (lambda*lambda*u
// gave 2 pi^2 for lambda, sin(lambda)*u 2 pi^2 / sin(1), where no real one exists), and
// an equation without the eigenvalue was told to raise NGRID. Each is now a script error
// at its equation, before the first pass.
TEST_F(EigenRun, AnEquationThatIsNotALinearPencilIsAScriptErrorAtTheEquation) {
  const char* const script =
      "TITLE 'drum'\nSELECT\n  modes = 2\nVARIABLES\n  u\nEQUATIONS\n  u: del2(u) + %s = 0\nBOUNDARIES\n"
      "  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  const struct {
    const char *term, *message;
  } cases[] = {{"lambda*lambda*u", "LAMBDA must stand linearly in an Eigenvalue equation"},
               {"sin(lambda)*u", "LAMBDA must stand linearly in an Eigenvalue equation"},
               {"lambda*u^2", "cannot solve nonlinear Eigenvalue problems"},
               {"lambda*u*dx(u)", "cannot solve nonlinear Eigenvalue problems"},
               {"0*lambda*u", "An Eigenvalue problem needs LAMBDA in its EQUATIONS"}};
  for (const auto& c : cases) {
    std::unique_ptr<pderec> rec;
    const rt_exception error = run(format_text(script, c.term), rec);
    EXPECT_EQ(error.kind, 100) << c.term << ": " << error.what();
    EXPECT_THAT(error.what(), testing::HasSubstr(c.message)) << c.term;
    ASSERT_NE(error.location(), nullptr) << c.term;
    EXPECT_EQ(error.location()->line, 7) << c.term;
    EXPECT_EQ(passes(quiet.text()), 0) << c.term;
  }
}

// The status plots of an eigenvalue run: convergence and error start over with two traces,
// the convergence gets each pass's change itself (its axis takes the logarithm), the error
// plot the largest cell error and the global error side by side, one grid a step.
TEST_F(EigenRun, StatusPlotsTakeTheChangesAndBothErrorsOfEachGrid) {
  recording_panel panel;
  owner.panel = &panel;
  auto rec = solve(2, "1e-3", "  triginit\n");
  owner.panel = nullptr;
  const recording_plot& conv = panel.status[SidePanel::conv_plot];
  const recording_plot& error = panel.status[SidePanel::error_plot];
  ASSERT_EQ(error.restarts.size(), 1u);
  EXPECT_EQ(error.restarts[0].traces, 2);
  EXPECT_DOUBLE_EQ(error.restarts[0].target, 1e-3);
  ASSERT_FALSE(conv.points.empty());
  for (const auto& c : conv.points) EXPECT_GT(c.y, 0) << "pass " << c.x;
  ASSERT_EQ(error.points.size(), 2u * rec->grid);
  for (int g = 1; g <= rec->grid; ++g) {
    const auto& most = error.points[2 * g - 2];
    const auto& rms = error.points[2 * g - 1];
    EXPECT_EQ(most.trace, 0);
    EXPECT_EQ(rms.trace, 1);
    EXPECT_DOUBLE_EQ(most.x, g);
    EXPECT_DOUBLE_EQ(rms.x, g);
  }
  EXPECT_DOUBLE_EQ(error.points.back().y, rec->rms_error);
  EXPECT_DOUBLE_EQ(error.points[error.points.size() - 2].y, rec->max_error);
}

// Each grid titles the convergence plot afresh and each later pass of a grid with its number,
// in the order of the passes the log reports.
TEST_F(EigenRun, TheConvergencePlotIsRetitledByGridAndPass) {
  recording_panel panel;
  owner.panel = &panel;
  auto rec = solve(2, "1e-3", "  triginit\n");
  owner.panel = nullptr;
  std::vector<std::string> expected;
  int grids = 0;
  for (size_t at = owner.log.find(" Pass "); at != std::string::npos; at = owner.log.find(" Pass ", at + 1)) {
    const int pass = std::atoi(owner.log.c_str() + at + 6);
    grids += pass == 1;
    expected.push_back(pass == 1 ? "log Convergence" : format_text("log Convergence(%d)", pass));
  }
  EXPECT_EQ(grids, rec->grid);
  EXPECT_EQ(panel.status[SidePanel::conv_plot].titles, expected);
}

TEST_F(EigenRun, FinishLevelsCutTheIterationAndTheStopWritesTheEigenvalueFile) {
  // MODES 1 iterates on two vectors; REGRID off keeps one grid.
  struct row {
    int level;
    int passes;
    int solves;
  };
  const row rows[] = {{104, 1, 2}, {105, 1, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.level);
    owner.log.clear();
    solves = 0;
    cgsolve::linear_solve before = cgsolve::set_linear_solve(counting_solve);
    auto rec = solve(1, "1e-3", "  regrid = off\n", r.level);
    cgsolve::set_linear_solve(before);
    EXPECT_EQ(passes(owner.log), r.passes) << owner.log;
    EXPECT_EQ(solves, r.solves);
    EXPECT_EQ(rec->grid, 1);
    std::filesystem::remove(folder.file("drum.eig"));
    EXPECT_EQ(control::do_stop(rec.get(), control::state_time_stop), control::state_next_stage);
    const std::string eig = folder.read("drum.eig");
    EXPECT_EQ(eig.find("drum.pde  "), 0u) << eig;
    EXPECT_NE(eig.find("\n\nEIGENVALUES\n   1: "), std::string::npos) << eig;
  }
}

namespace {

// Every text the side panel's "Mode" line is given, in order.
class mode_panel : public recording_panel {
 public:
  int report(int line, const char* label, const char* text) override {
    const int at = recording_panel::report(line, label, text);
    if (at > 0 && lines[at - 1].first == "Mode") shown.push_back(lines[at - 1].second);
    return at;
  }
  std::vector<std::string> shown;
};

}  // namespace

// The Mode line of the side panel names the vector being solved, one after another in
// every pass, and goes back to 0 when the solver is done; before, it said 0 all along.
TEST_F(EigenRun, TheModeLineFollowsTheVectorBeingSolved) {
  mode_panel panel;
  owner.panel = &panel;
  // MODES 2 iterates on four vectors; REGRID off keeps one grid.
  auto rec = solve(2, "1e-3", "  triginit\n  regrid = off\n");
  owner.panel = nullptr;
  ASSERT_EQ(rec->subspace_size, 4);
  const int n_passes = passes(owner.log);
  ASSERT_GT(n_passes, 0);
  std::vector<std::string> solved;
  for (const std::string& s : panel.shown)
    if (s != "0") solved.push_back(s);
  std::vector<std::string> expected;
  for (int pass = 1; pass <= n_passes; ++pass)
    for (int i = 1; i <= 4; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(solved, expected);
  EXPECT_EQ(panel.text_of("Mode"), "0");
}
