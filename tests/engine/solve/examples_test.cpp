// The steady scripts of the examples folder solved through the run stages, each held
// to the closed form its comment gives, read from the problem record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/expr/basisinfo.h"
#include "engine/fem/simplex_rows.h"
#include "steady_run.h"
#include "support/test_source.h"

namespace {

std::string example(const std::string& name) {
  const std::string text = read_test_source("../examples/" + name);
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// The largest nodal distance of a variable from a closed form.
double worst(pderec& p, int var, const std::function<double(const dpoint3&)>& exact) {
  const compmesh& m = mesh_of(p);
  double out = 0;
  for (int k = 1; k <= m.NODES; ++k) out = std::max(out, std::fabs(p.solution[var][k] - exact(m.POS[k])));
  return out;
}

double errlim(const pderec& p) { return p.time_params[1]; }

using Examples = SteadyRun;

TEST_F(Examples, PoissonOnTheUnitSquareRefinesToItsClosedForm) {
  auto rec = solve(example("poisson_square.pde"));
  const double error = worst(*rec, 1, [](const dpoint3& q) { return q.x * (1 - q.x) * q.y * (1 - q.y); });
  // ERRLIM times the range of the answer (1/16); the largest cell error estimated is
  // no smaller than the true error over the range.
  EXPECT_LE(error, errlim(*rec) / 16);
  EXPECT_GE(rec->max_error, error * 16);
  EXPECT_GE(rec->grid, 2);
}

TEST_F(Examples, AnLShapedPlateIsRefinedTowardItsCorner) {
  double first_smallest = 0;
  auto rec = solve(example("lshape_corner.pde"), nullptr, [&](compmesh& m) {
    first_smallest = 1e300;
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) first_smallest = std::min(first_smallest, m.cell_size(c));
  });
  compmesh& m = mesh_of(*rec);
  EXPECT_GE(rec->grid, 2);
  std::vector<std::pair<double, int>> cells;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) cells.push_back({m.cell_size(c), c});
  ASSERT_GE(cells.size(), 10u);
  std::partial_sort(cells.begin(), cells.begin() + 10, cells.end());
  for (int i = 0; i < 10; ++i) {
    const int c = cells[static_cast<size_t>(i)].second;
    dpoint3 centre{0, 0, 0};
    for (int v = 1; v <= 3; ++v) {
      centre.x += m.POS[m.NODIX(c, v)].x / 3;
      centre.y += m.POS[m.NODIX(c, v)].y / 3;
    }
    EXPECT_LE(std::hypot(centre.x, centre.y), 0.05) << "cell " << c;
    EXPECT_LT(cells[static_cast<size_t>(i)].first, first_smallest / 4) << "cell " << c;
  }
}

TEST_F(Examples, TheBratuProblemReachesItsKnownMiddleValue) {
  auto rec = solve(example("bratu.pde"));
  // u = -2 ln(cosh((x - 1/2) t / 2) / cosh(t / 4)) with t = sqrt(2) cosh(t / 4).
  const double t = 1.5171645990507543, middle = 0.140539214400472;
  const double error = worst(*rec, 1, [&](const dpoint3& q) {
    return -2 * std::log(std::cosh((q.x - 0.5) * t / 2) / std::cosh(t / 4));
  });
  EXPECT_LE(error, errlim(*rec) * middle);
  // The middle value itself, read from the nodes beside it.
  const compmesh& m = mesh_of(*rec);
  int nearest = 1;
  for (int k = 1; k <= m.NODES; ++k)
    if (std::fabs(m.POS[k].x - 0.5) < std::fabs(m.POS[nearest].x - 0.5)) nearest = k;
  ASSERT_LT(std::fabs(m.POS[nearest].x - 0.5), 0.01);
  EXPECT_NEAR(rec->solution[1][nearest], middle, errlim(*rec) * middle + std::fabs(m.POS[nearest].x - 0.5) * 0.01);
}

// Small closed forms, each a script of the examples folder.
struct closed_form {
  const char* script;
  const char* what;
  int var;
  std::function<double(const dpoint3&)> exact;
  double range;
};

TEST_F(Examples, SmallClosedFormsHoldAtEveryNode) {
  const double pi = std::acos(-1.0);
  const std::vector<closed_form> cases = {
      // The flux parts equally between the two layers that share the point.
      {"point_flux.pde", "tent", 1, [](const dpoint3& q) { return q.x < 0.5 ? q.x / 2 : (1 - q.x) / 2; }, 0.25},
      {"integral_constraint.pde", "cosine", 1, [&](const dpoint3& q) { return std::cos(pi * q.x); }, 2},
      {"periodic_strip.pde", "periodic", 1,
       [&](const dpoint3& q) { return q.y * (1 - q.y) * (1 + std::sin(2 * pi * q.x) / 2); }, 0.375},
      {"periodic_box.pde", "3-D periodic", 1,
       [&](const dpoint3& q) { return q.z * (1 - q.z) * (1 + std::sin(2 * pi * q.x) / 2); }, 0.375},
      {"point_equation.pde", "field of the point equation", 1, [](const dpoint3& q) { return 1 - q.x * q.x - q.y * q.y; },
       1},
      {"vertex_variable.pde", "vertex-only variable", 2, [](const dpoint3& q) { return q.x + q.y; }, 2},
  };
  for (const closed_form& c : cases) {
    SCOPED_TRACE(c.script);
    auto rec = solve(example(c.script));
    if (HasFailure()) continue;
    EXPECT_LE(worst(*rec, c.var, c.exact), errlim(*rec) * c.range) << c.what;
  }
}

// Every node a regrid makes on the ring's arcs lies on them, so the answer follows
// ERRLIM down (when the arcs kept the first grid's shape, the nodes made on them lay
// up to 7e-6 inside and the error stayed near 1.8e-5 whatever ERRLIM asked).
TEST_F(Examples, ARingAroundAHoleComesAsCloseAsItsErrorLimitAsks) {
  auto rec = solve(example("ring_flux.pde"));
  EXPECT_GE(rec->grid, 3);
  const compmesh& m = mesh_of(*rec);
  double off = 0;
  for (int k = 1; k <= m.NODES; ++k) {
    if (m.NODEKIND[k] == interior_node) continue;
    const double r = std::hypot(m.POS[k].x, m.POS[k].y);
    off = std::max(off, std::min(std::fabs(r - 1), std::fabs(r - 2)));
  }
  EXPECT_LT(off, 1e-12);
  // The estimate is no bound: the largest nodal error over the range 2 ln 2 stays
  // within twice ERRLIM.
  const double error = worst(*rec, 1, [](const dpoint3& q) { return std::log(q.x * q.x + q.y * q.y); });
  EXPECT_LE(error, 2 * errlim(*rec) * 2 * std::log(2.0));
}

TEST_F(Examples, TheUnitCubeHoldsItsClosedForms) {
  {
    SCOPED_TRACE("quadratic");
    auto rec = solve(example("cube_quadratic.pde"));
    ASSERT_EQ(mesh_of(*rec).dim, 3);
    // Quadratic cells hold x^2 + y^2 + z^2 exactly: only the solver's tolerance is left.
    EXPECT_LE(worst(*rec, 1, [](const dpoint3& q) { return q.x * q.x + q.y * q.y + q.z * q.z; }), 1e-6);
  }
  // Refinement brings the sine mode to its closed form (range 1). The estimate weighs
  // each cell's residual, not the nodal error, which on these refined grids runs up to
  // four times the limit: a tighter limit must still close in on the answer.
  const double pi = std::acos(-1.0);
  auto sine = [&](const dpoint3& q) { return std::sin(pi * q.x) * std::sin(pi * q.y) * std::sin(pi * q.z); };
  const std::string text = example("cube_sine.pde");
  std::string loose = text;
  loose.replace(loose.find("errlim = 3e-3"), 13, "errlim = 1e-2");
  double errors[2] = {0, 0};
  int k = 0;
  for (const std::string& script : {loose, text}) {
    SCOPED_TRACE(k);
    auto rec = solve(script);
    EXPECT_GE(rec->grid, 2);
    errors[k] = worst(*rec, 1, sine);
    EXPECT_LE(errors[k], 4 * errlim(*rec));
    ++k;
  }
  EXPECT_LT(errors[1], errors[0] / 1.5);
}

TEST_F(Examples, APointEquationHoldsAtEveryNode) {
  auto rec = solve(example("point_equation.pde"));
  const compmesh& m = mesh_of(*rec);
  for (int k = 1; k <= m.NODES; ++k) {
    const double u = rec->solution[1][k];
    EXPECT_NEAR(rec->solution[2][k], u * u, 1e-7) << "node " << k;
  }
}

TEST_F(Examples, AVertexOnlyVariableEndsLinearOnEveryCell) {
  auto rec = solve(example("vertex_variable.pde"));
  compmesh& m = mesh_of(*rec);
  const simplex_rows& rows = simplex_rows_of(m.basis);
  ASSERT_GT(rows.count, 0);
  const dvector& v = rec->solution[2];
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int i = 0; i < rows.count; ++i) {
      const simplex_row& r = rows.rows[i];
      const double ends = r.wm * v[m.NODIX(c, r.m)] + r.wo * v[m.NODIX(c, r.o)];
      // To the linear solver's tolerance: a defect left behind would be of the curved start.
      EXPECT_NEAR(v[m.NODIX(c, r.node)], ends, 1e-6) << "cell " << c << " node " << r.node;
    }
  }
}

TEST_F(Examples, NaturalBoundariesAloneFailUnderDirect) {
  std::string text = example("integral_constraint.pde");
  const size_t at = text.find("CONSTRAINTS");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find("BOUNDARIES") - at);
  text.replace(text.find("VARIABLES"), 0, "SELECT\n  direct\n");
  must_succeed = false;
  solve(text);
  ASSERT_NE(failure.text(), nullptr);
  EXPECT_NE(std::string(failure.text()).find("Solver Failed.\n"), std::string::npos) << failure.text();
}

// The grid lines of a problem log, without the memory figure.
std::vector<std::string> grid_lines(const std::string& log) {
  std::vector<std::string> out;
  const std::regex line(R"(GRID \d+ Nodes=\d+ Cells=\d+ RMS ERR= ?\S+ MAX ERR= ?\S+)");
  for (auto i = std::sregex_iterator(log.begin(), log.end(), line); i != std::sregex_iterator(); ++i)
    out.push_back(i->str());
  return out;
}

struct worker_run {
  std::vector<std::string> grids;
  std::vector<double> values;
};

TEST_F(Examples, AnyNumberOfWorkersGivesTheSameGridsAndValues) {
  const std::string text = example("poisson_square.pde");
  auto run = [&](int count) {
    pool_owner owner(count);
    auto rec = solve(text, &owner);
    worker_run out{grid_lines(owner.log), {}};
    const dvector& u = rec->solution[1];
    out.values.assign(u.buf + 1, u.buf + 1 + u.length());
    return out;
  };
  const worker_run alone = run(1);
  ASSERT_GE(alone.grids.size(), 2u);
  for (int count : {2, 8}) {
    SCOPED_TRACE(count);
    const worker_run shared = run(count);
    EXPECT_EQ(shared.grids, alone.grids);
    ASSERT_EQ(shared.values.size(), alone.values.size());
    for (size_t k = 0; k < alone.values.size(); ++k)
      EXPECT_NEAR(shared.values[k], alone.values[k], 1e-7 / 16) << "node " << k + 1;
  }
}

}  // namespace

// Asked for a finer answer than its first grid gives, the periodic box is refined and
// every node of its periodic wall, old or new, keeps its image across the box.
TEST_F(Examples, APeriodicBoxIsRefinedWithItsWallsPaired) {
  std::string text = example("periodic_box.pde");
  text.replace(text.find("errlim = 0.02"), 13, "errlim = 0.002");
  auto rec = solve(text);
  compmesh& m = mesh_of(*rec);
  EXPECT_GE(rec->grid, 2);
  int wall = 0;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || std::fabs(m.POS[n].x - 1) > 1e-12) continue;
    ++wall;
    const int i = m.IMAGE[n];
    ASSERT_GT(i, 0) << "node " << n;
    EXPECT_EQ(m.IMAGE[i], n);
    EXPECT_LT(m.POS[i].distance(dpoint3{0, m.POS[n].y, m.POS[n].z}), 1e-12);
  }
  EXPECT_GT(wall, 0);
  const double pi = 3.14159265358979323846;
  // The estimate runs below the nodal error, as on the unit cube.
  EXPECT_LE(worst(*rec, 1, [&](const dpoint3& q) { return q.z * (1 - q.z) * (1 + std::sin(2 * pi * q.x) / 2); }),
            4 * errlim(*rec) * 0.375);
}

// A wave periodic in x, too coarse on its first grid, is refined through several grids
// to its closed form sin(pi z) (2 + cos(2 pi x)), range 3. As on the unit cube the nodal
// error runs above the estimate (here up to three times ERRLIM x range, as with fixed
// values in place of the periodic walls, and some four and a half under the tighter
// limit, where the smoothed side walls let the estimate meet it a grid sooner): a
// tighter limit must still close in on it.
TEST_F(Examples, APeriodicWaveIsRefinedToItsClosedForm) {
  const double pi = std::acos(-1.0);
  auto wave = [&](const dpoint3& q) { return std::sin(pi * q.z) * (2 + std::cos(2 * pi * q.x)); };
  const std::string text = example("periodic_wave.pde");
  std::string loose = text;
  loose.replace(loose.find("errlim = 2e-3"), 13, "errlim = 1e-2");
  double errors[2] = {0, 0};
  int k = 0;
  for (const std::string& script : {loose, text}) {
    SCOPED_TRACE(k);
    auto rec = solve(script);
    EXPECT_GE(rec->grid, 2 + k);
    errors[k] = worst(*rec, 1, wave);
    EXPECT_LE(errors[k], 5 * errlim(*rec) * 3);
    ++k;
  }
  EXPECT_LT(errors[1], errors[0] / 1.5);
}

// Likewise two boxes in contact are refined and every node of their shared wall keeps
// its copy at its own place.
TEST_F(Examples, BoxesInContactAreRefinedWithTheirWallPaired) {
  const std::string text =
      "TITLE 'boxes in contact'\nSELECT\n  ngrid = 4\n  errlim = 0.02\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
      "EQUATIONS\n  div(grad(u)) + 1 = 0\nEXTRUSION\n  z = 0, 1\nBOUNDARIES\n  SURFACE 1 VALUE(u) = 0\n"
      "  REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n"
      "  REGION 2 START(1,0) VALUE(u)=1 LINE TO (2,0) NATURAL(u)=0 LINE TO (2,1) TO (1,1) CONTACT(u)=0 LINE TO CLOSE\n"
      "END\n";
  auto rec = solve(text);
  compmesh& m = mesh_of(*rec);
  EXPECT_GE(rec->grid, 2);
  int wall = 0;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || std::fabs(m.POS[n].x - 1) > 1e-12) continue;
    ++wall;
    const int i = m.IMAGE[n];
    ASSERT_GT(i, 0) << "node " << n;
    EXPECT_EQ(m.IMAGE[i], n);
    EXPECT_LT(m.POS[i].distance(m.POS[n]), 1e-12);
  }
  EXPECT_GT(wall, 0);
}

// Two boxes on a CONTACT wall that passes no flux, with sources of 1 and 2: the answer
// k sin(pi z) jumps across the wall, so a new wall node shared by both sides, or a VALUE
// lost where the wall meets the bottom and top, shows at once. Each copy of a wall node
// answers for the box whose cells hold it.
TEST_F(Examples, BoxesInContactAreRefinedToTheirClosedForm) {
  auto rec = solve(example("contact_boxes.pde"));
  EXPECT_GE(rec->grid, 3);
  const compmesh& m = mesh_of(*rec);
  const double pi = std::acos(-1.0);
  double error = 0;
  int wall = 0;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n)) continue;
    const dpoint3& q = m.POS[n];
    const double k = m.CELLREG[m.NODECELLS[n][1]] == 2 ? 2 : 1;
    error = std::max(error, std::fabs(rec->solution[1][n] - k * std::sin(pi * q.z)));
    if (std::fabs(q.x - 1) > 1e-12) continue;
    ++wall;
    const int i = m.IMAGE[n];
    ASSERT_GT(i, 0) << "node " << n;
    EXPECT_EQ(m.IMAGE[i], n);
    EXPECT_NE(m.CELLREG[m.NODECELLS[i][1]], m.CELLREG[m.NODECELLS[n][1]]) << "node " << n;
  }
  EXPECT_GT(wall, 0);
  // Range 2; the estimate runs below the nodal error, as on the unit cube.
  EXPECT_LE(error, 4 * errlim(*rec) * 2);
}
