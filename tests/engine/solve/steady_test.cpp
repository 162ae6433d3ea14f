// The steady-state driver with stand-in linear solves: a solve is accepted only on
// evidence, Newton reaches the Bratu value with half steps, linear passes halve the
// residual, a line search never keeps a trial that is not finite, and a singular
// matrix is reported under DIRECT and left behind under BANDLU.
#include <cmath>
#include <string>
#include <vector>

#include "assembly_fixture.h"
#include "baselib/numerics/dbandmx.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/steady_messages.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"

namespace {

// The exact solution of A x = b by band LU.
void exact(SparseMx& A, dvector& x, dvector& b) {
  int lower = 0, upper = 0;
  A.bandwidth(lower, upper);
  dbandmxp band;
  // The wider side sets both halves of the band, so the width is odd and centred on the diagonal:
  // lower 2 and upper 1 give 5.
  A.to_band(band, 2 * std::max(lower, upper) + 1);
  band.decompose();
  x.resize(b.length());
  band.solve(x, b);
}

std::vector<int> methods_seen;

// Half of the exact x leaves b - A(x/2) = b/2, so on a linear problem each accepted call halves
// the residual.
bool half_step(pderec*, SparseMx& A, dvector& x, dvector& b) {
  exact(A, x, b);
  for (int i = 1; i <= x.length(); ++i) x[i] *= 0.5;
  return true;
}
bool not_a_number(pderec* p, SparseMx&, dvector& x, dvector& b) {
  methods_seen.push_back(p->solver.method);
  x.resize(b.length());
  x.fill(std::nan(""));
  return true;
}
// A zero x leaves the residual equal to b, so the call reports success without any progress.
bool nothing(pderec* p, SparseMx&, dvector& x, dvector& b) {
  methods_seen.push_back(p->solver.method);
  x.resize(b.length());
  x.fill(0.0);
  return true;
}

// Keeps the stand-in for one test.
struct with_solve {
  explicit with_solve(cgsolve::linear_solve f) : old(cgsolve::set_linear_solve(f)) {}
  ~with_solve() { cgsolve::set_linear_solve(old); }
  cgsolve::linear_solve old;
};

class StandInPlot : public StatusPlot {
 public:
  void clear() override {}
  void push_xy(int trace, double, double y) override {
    if (trace == 1) linear.push_back(y);
  }
  void rename(const char* title) override { titles.push_back(title); }
  std::vector<double> linear;
  std::vector<std::string> titles;
};

class StandInPanel : public recording_panel {
 public:
  // The base class gets a pointer to this object's own member, so the plot lives only as long as
  // the panel.
  StandInPanel() { plots[conv_plot] = &conv; }
  StandInPlot conv;
};

constexpr const char* kBratu =
    "COORDINATES cartesian1\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) + exp(u) = 0\nBOUNDARIES\n  REGION 1 START(0) POINT VALUE(u)=0 LINE TO (1) "
    "POINT VALUE(u)=0\nEND\n";
constexpr const char* kSquareSource =
    "COORDINATES cartesian1\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) + u^2 = 0\nBOUNDARIES\n  REGION 1 START(0) POINT VALUE(u)=0 LINE TO (1) "
    "POINT VALUE(u)=1\nEND\n";
// The source 1 + x does not depend on u, so the system is linear and a half increment removes
// exactly half of the residual.
constexpr const char* kLinear =
    "COORDINATES cartesian1\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 1 + x = 0\nBOUNDARIES\n  REGION 1 START(0) POINT VALUE(u)=0 LINE TO (1) "
    "POINT VALUE(u)=1\nEND\n";

class Steady : public AssemblyTest {
 protected:
  // A failed ASSERT here returns only from this helper, which is why each caller tests
  // HasFatalFailure before it goes on.
  void prepare1(const char* script, int ngrid) {
    ASSERT_EQ(grid1(script, ngrid, lin3).kind, 0);
    analyze();
    rec->solution.resize(rec->n_vars);
    rec->solution[1].resize(mesh->NODES);
    rec->solution[1].fill(0.0);
    pdedat::check_param_flags(rec.get(), rec->eq_groups[1]);
  }
  // Structure, matrix, source, operator and residual at the current solution.
  void assemble() {
    loading::map_matrix(rec.get(), 0);
    coupling::build_matrix(rec.get(), rec->solution, 0, false);
    operate::build_source(rec.get(), 0);
    operate::operate(rec.get(), 0, 0);
    cgsolve::residual(rec.get());
  }
};

TEST_F(Steady, NewtonWithHalfStepsStillReachesTheBratuValue) {
  prepare1(kBratu, 16);
  if (HasFatalFailure()) return;
  with_solve stand_in(half_step);
  CaptureLog quiet;
  EXPECT_EQ(cgsolve::ss_shell(rec.get()), control::state_final_plots);
  // u = -2 ln(cosh((x - 1/2) t / 2) / cosh(t / 4)) with t = sqrt(2) cosh(t / 4); u(1/2) = 0.140539214400472.
  const double t = 1.5171645990507543;
  for (int k = 1; k <= mesh->NODES; ++k) {
    const double x = mesh->POS[k].x;
    EXPECT_NEAR(rec->solution[1][k], -2 * std::log(std::cosh((x - 0.5) * t / 2) / std::cosh(t / 4)), 2e-4) << x;
  }
  EXPECT_EQ(rec->grid, 1);
}

TEST_F(Steady, LinearPassesWithHalfIncrementsHalveTheResidual) {
  prepare1(kLinear, 8);
  if (HasFatalFailure()) return;
  StandInPanel panel;
  rec->sidepanel = &panel;
  // Four halvings leave 1/16 of the starting residual, far above 1e-12, so the test expects all
  // four passes and one plotted point for each.
  rec->LINUPDATE = 4;
  rec->OVERSHOOT = 1e-12;
  with_solve stand_in(half_step);
  cgsolve::do_linear(rec.get(), false);
  // The panel is a local that dies before the fixture's record does, so the record must let go of
  // it here.
  rec->sidepanel = nullptr;
  ASSERT_EQ(panel.conv.linear.size(), 4u);
  for (size_t i = 1; i < panel.conv.linear.size(); ++i)
    EXPECT_NEAR(panel.conv.linear[i], 0.5 * panel.conv.linear[i - 1], 1e-9 * panel.conv.linear[0]) << i;
  // Every pass after the first titles the plot with its number.
  EXPECT_EQ(panel.conv.titles, (std::vector<std::string>{"log Convergence(2)", "log Convergence(3)", "log Convergence(4)"}));
}

TEST_F(Steady, ASolveThatIsNotFiniteOrNoBetterThanZeroFails) {
  for (cgsolve::linear_solve f : {not_a_number, nothing}) {
    fresh();
    prepare1(kBratu, 8);
    if (HasFatalFailure()) return;
    rec->LANCZOS = pderec::choice_on;
    methods_seen.clear();
    with_solve stand_in(f);
    CaptureLog quiet;
    const std::string text = raised_text([&] { cgsolve::ss_shell(rec.get()); });
    EXPECT_NE(text.find("Solver Failed.\nYour system appears to have no unique solution."), std::string::npos) << text;
    // Lanczos is given one more chance as Vandenberg.
    EXPECT_EQ(methods_seen, (std::vector<int>{2, 3}));
  }
}

TEST_F(Steady, ALineSearchWithoutFiniteTrialsReturnsToTheStart) {
  prepare1(kSquareSource, 8);
  if (HasFatalFailure()) return;
  assemble();
  // Element 1 sits at buf + 1, while the copy counts from 0, hence the k - 1 in the comparison
  // below.
  const std::vector<double> start(rec->solution[1].buf + 1, rec->solution[1].buf + 1 + mesh->NODES);
  rec->increment.resize(rec->residual.length());
  // Squared in the source term, 1e200 overflows a double. A trial would need a fraction of about
  // 1e-46 of the increment to stay finite, far below what a few halvings reach.
  rec->increment.fill(1e200);
  double change = 0;
  EXPECT_EQ(cgsolve::update(rec.get(), change), 0.0);
  for (int k = 1; k <= mesh->NODES; ++k) EXPECT_EQ(rec->solution[1][k], start[static_cast<size_t>(k - 1)]);
  // Putting the solution back is not enough: the residual must not be left over from an overflowed
  // trial either.
  for (int i = 1; i <= rec->residual.length(); ++i) EXPECT_TRUE(std::isfinite(rec->residual[i]));
}

TEST_F(Steady, ASingularMatrixFailsUnderDirectAndIsLeftUnderBandlu) {
  // With zero flux on every side, adding a constant to u changes nothing in the equation, so the
  // matrix is singular.
  const std::string natural =
      "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1 START(0,0) NATURAL(u)=0 LINE TO "
      "(1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n";
  prepare(natural, 3, tri3);
  if (HasFatalFailure()) return;
  rec->DIRECT = 1;
  coupling::build_matrix(rec.get(), rec->solution, 0, false);
  EXPECT_NE(raised_text([&] { coupling::build_precon(rec.get(), rec->system_matrix); }).find("Solver Failed."),
            std::string::npos);
  rec->DIRECT = 0;
  rec->BANDLU = pderec::choice_on;
  rec->BANDLU_width = 200;
  // The matrix is built again under the new settings, which selects precon 5. The factorization
  // then meets the same singular matrix, and the expected outcome is a switch to precon 1 with
  // kDInv instead of an error.
  coupling::build_matrix(rec.get(), rec->solution, 0, false);
  ASSERT_EQ(rec->precon, 5);
  CaptureLog quiet;
  coupling::build_precon(rec.get(), rec->system_matrix);
  EXPECT_EQ(rec->precon, 1);
  EXPECT_EQ(rec->solver.preconditioner, sparsecg::kDInv);
}

}  // namespace
