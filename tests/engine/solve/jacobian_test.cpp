// The assembled Jacobian against the operator: every checked column of the matrix
// equals the central difference of the operator vector, for each kind of term.
#include "assembly_fixture.h"
#include "engine/expr/equations.h"
#include "engine/fem/fit_ops.h"
#include "support/tree_text.h"
#include "tests/engine/fem/box_mesh.h"

namespace {

constexpr const char* kSquare = "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=0 LINE TO (1,1) TO (0,1) TO CLOSE";

struct jacobian_case {
  const char* name;
  std::string script;
  int basis;
};

std::string script(const std::string& vars, const std::string& equations, const std::string& boundaries,
                   const std::string& select = "") {
  return (select.empty() ? "" : "SELECT\n" + select + "\n") + "VARIABLES\n" + vars + "\nEQUATIONS\n" + equations +
         "\nBOUNDARIES\n" + boundaries + "\nEND\n";
}

class Jacobian : public AssemblyTest {
 protected:
  // One Newton step on the unscaled system, solved densely: the matrix times the
  // change is the source less the operator. Returns the largest change.
  double newton_step() {
    pderec& p = *rec;
    fit_ops::invalidate_fits(&p, 1, 0);
    coupling::build_matrix(&p, p.solution, 0, false);
    const cmatrix& A = p.system_matrix;
    const int n = A.nrows;
    std::vector<std::vector<double>> M(n, std::vector<double>(n + 1, 0.0));
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= A.row[i].len; ++k) {
        const int c = A.row[i].keys[k];
        M[i - 1][c - 1] = A.row[i].values[k] / (p.row_scale[i] * p.column_scale[c]);
      }
    operate::build_source(&p, 0);
    fit_ops::invalidate_fits(&p, 1, 0);
    operate::operate(&p, 0, 0);
    for (int i = 1; i <= n; ++i) M[i - 1][n] = p.source[i] - p.operator_vec[i];
    for (int c = 0; c < n; ++c) {
      int pivot = c;
      for (int r = c + 1; r < n; ++r)
        if (std::fabs(M[r][c]) > std::fabs(M[pivot][c])) pivot = r;
      std::swap(M[c], M[pivot]);
      for (int r = c + 1; r < n; ++r) {
        const double f = M[r][c] / M[c][c];
        if (f != 0)
          for (int k = c; k <= n; ++k) M[r][k] -= f * M[c][k];
      }
    }
    std::vector<double> change(n, 0.0);
    for (int r = n - 1; r >= 0; --r) {
      double s = M[r][n];
      for (int k = r + 1; k < n; ++k) s -= M[r][k] * change[k];
      change[r] = s / M[r][r];
    }
    double largest = 0;
    for (int v = 1; v <= p.n_vars; ++v)
      for (int k = 1; k <= p.rowmap[v].length(); ++k)
        if (const int r = p.rowmap[v][k]; r > 0) {
          p.solution[v][k] += change[r - 1];
          largest = std::max(largest, std::fabs(change[r - 1]));
        }
    return largest;
  }

  void SetUp() override {
    AssemblyTest::SetUp();
  }

  // A moving-mesh case prepared with random values, its movers a smooth shift off the
  // mesh at rest that keeps every cell; TMOVEJ as given.
  void moving_case(const jacobian_case& c, int tmovej) {
    fresh();
    step = false;
    prepare(c.script, 3, c.basis);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rec->MOVING, 1);
    rec->TMOVEJ = static_cast<uint8_t>(tmovej);
    // Every cell takes the full basis as its geometry, as the mesher makes them for a
    // moving mesh: the middle nodes then bend the cells they move.
    for (int cell = 1; cell <= mesh->NCELLS; ++cell) mesh->XBASIS[cell] = static_cast<uint8_t>(mesh->basis);
    rec->SCALING = 0;
    random_values(29, 0.2, 1.2);
    for (int d = 1; d <= 2; ++d) {
      const int v = rec->movers[d];
      if (v <= 0) continue;
      for (int k = 1; k <= mesh->NODES; ++k) {
        const dpoint3& at = mesh->POS[k];
        rec->solution[v][k] = (d == 1 ? at.x : at.y) + 0.03 * std::sin(M_PI * at.x) * std::sin(M_PI * at.y);
      }
    }
  }
};

TEST_F(Jacobian, ColumnsAreTheDifferencesOfTheOperator) {
  const std::vector<jacobian_case> cases = {
      {"poisson", script("u", "u: div(grad(u)) + 2 = 0", kSquare), tri3},
      {"poisson quadratic", script("u", "u: div(grad(u)) + 2 = 0", kSquare), tri6},
      {"nonlinear diffusion", script("u", "u: div((1 + u^2)*grad(u)) + exp(u) = 0", kSquare), tri6},
      {"nonlinear natural",
       script("u", "u: div(grad(u)) + x = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=u^2 - 1 LINE TO (1,1) NATURAL(u)=u*x LINE "
              "TO (0,1) TO CLOSE"),
       tri6},
      {"imposed value",
       script("u", "u: div(grad(u)) + 1 = 0",
              "REGION 1 START(0,0) VALUE(u)=0.5*u^2 + y LINE TO (1,0) NATURAL(u)=0 LINE TO (1,1) TO (0,1) TO CLOSE"),
       tri6},
      {"two variables",
       script("u v", "u: div(grad(u)) + v*u = 0\nv: div(grad(v)) - u + v^2 = 0",
              "REGION 1 START(0,0) VALUE(u)=0 VALUE(v)=1 LINE TO (1,0) NATURAL(u)=0 NATURAL(v)=u LINE TO (1,1) TO "
              "(0,1) TO CLOSE"),
       tri6},
      {"load point",
       script("u", "u: div(grad(u)) + 1 = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=0 LINE TO (1,1) POINT LOAD(u)=u^2 LINE TO "
              "(0,1) TO CLOSE"),
       tri6},
      // Loads are whole amounts, the coordinates' weight in neither the operator nor its columns.
      {"load points in a cylinder",
       "COORDINATES\nycylinder\n" +
           script("u", "u: div(grad(u)) + 1 = 0",
                  "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=0 LINE TO (1,1) POINT LOAD(u)=u^2 LINE "
                  "TO (0,1) POINT LOAD(u)=u^3 LINE TO CLOSE"),
       tri6},
      {"simplex variable", script("u(SIMPLEX)", "u: div(grad(u)) + u^2 = 0", kSquare), tri6},
      {"point equation", script("u w", "u: div(grad(u)) + w = 0\nw: w - u^2 = 0", kSquare, "POINTEQS"), tri6},
      {"global variable", "VARIABLES u\nGLOBAL VARIABLES s\nEQUATIONS\nu: div(grad(u)) + s*u = 0\ns: s*s - 2 = 0\n"
                          "BOUNDARIES\n" + std::string(kSquare) + "\nEND\n", tri6},
      {"jump interface",
       script("u", "u: div(grad(u)) + u = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) CONTACT(u)=0.5*u^2 LINE TO (1,1) NATURAL(u)=0 LINE TO "
              "(0,1) TO CLOSE\nREGION 2 START(1,0) NATURAL(u)=0 LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE"),
       tri6},
      // A flux through the contact that reads both sides, nonlinear in the value and the step.
      {"jump flux",
       script("u", "u: div(grad(u)) + u = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) CONTACT(u)=-(1 + u^2)*JUMP(u) - 0.5*JUMP(u)^3 LINE TO "
              "(1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\nREGION 2 START(1,0) NATURAL(u)=0 LINE TO (2,0) TO (2,1) TO "
              "(1,1) TO CLOSE"),
       tri6},
      // A load at a point of the contact that reads the step of u there.
      {"jump load",
       script("u v", "u: div(grad(u)) + u = 0\nv: div(grad(v)) + u*v = 0",
              "REGION 1 START(0,0) VALUE(u)=0 VALUE(v)=0 LINE TO (1,0) CONTACT(u)=-JUMP(u) NATURAL(v)=0 LINE TO "
              "(1,0.5) POINT LOAD(v)=v*JUMP(u) + JUMP(u)^3 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n"
              "REGION 2 START(1,0) NATURAL(u)=0 NATURAL(v)=0 LINE TO (2,0) TO (2,1) TO (1,1) CONTACT(u)=-JUMP(u) "
              "NATURAL(v)=0 LINE TO (1,0.5) TO CLOSE"),
       tri6},
      // A flux of v along the contact that reads the step of u there.
      {"jump natural",
       script("u v", "u: div(grad(u)) + u = 0\nv: div(grad(v)) + u*v = 0",
              "REGION 1 START(0,0) VALUE(u)=0 VALUE(v)=0 LINE TO (1,0) CONTACT(u)=-JUMP(u) NATURAL(v)=v*JUMP(u) + "
              "JUMP(u)^3 LINE TO (1,1) NATURAL(u)=0 NATURAL(v)=0 LINE TO (0,1) TO CLOSE\nREGION 2 START(1,0) "
              "NATURAL(u)=0 NATURAL(v)=0 LINE TO (2,0) TO (2,1) TO (1,1) CONTACT(u)=-JUMP(u) NATURAL(v)=v*JUMP(u) + "
              "JUMP(u)^3 LINE TO CLOSE"),
       tri6},
      // A global variable's equation reads the field at one point.
      {"value at a point", "VARIABLES u\nGLOBAL VARIABLES c\nEQUATIONS\nu: div(grad(u)) + c*c = 0\n"
                           "c: c + val(u*u + x*u, 0.4, 0.3) - 1 = 0\nBOUNDARIES\n" + std::string(kSquare) + "\nEND\n",
       tri6},
      // A field equation reads the field at two points: every row takes columns in
      // the cells that hold them.
      {"value in a field equation",
       script("u", "u: div(grad(u)) + val(u*u, 0.4, 0.3) + u*val(x*u, 0.7, 0.6) = 0", kSquare), tri6},
      {"periodic sides",
       script("u", "u: div(grad(u)) + u^2 = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) PERIODIC(x-1) LINE TO (1,1) VALUE(u)=1 LINE TO (0,1) "
              "LINE TO CLOSE"),
       tri6},
  };
  for (const jacobian_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    prepare(c.script, 3, c.basis);
    if (HasFatalFailure()) return;
    rec->SCALING = 0;
    random_values(17, 0.2, 1.2);
    expect_jacobian(c.name);
  }
}

// Newton's method on a field equation that reads the field at a point: with the
// derivatives through VAL in every row the step errors square once small; with them
// only in the rows of the point's own cell they shrink by a factor each step.
TEST_F(Jacobian, NewtonStepsSquareOnlyWithTheValColumns) {
  const std::string text = script("u", "u: div(grad(u)) + 1 + 2*val(u, 0.4, 0.3)^2 = 0", kSquare);
  std::vector<double> errors[2];
  for (int with = 0; with < 2; ++with) {
    coupling::with_val_columns = with == 1;
    fresh();
    prepare(text, 3, tri6);
    if (HasFatalFailure()) break;
    rec->SCALING = 0;
    for (int step = 0; step < 8; ++step) errors[with].push_back(newton_step());
  }
  coupling::with_val_columns = true;
  ASSERT_EQ(errors[0].size(), 8u);
  ASSERT_EQ(errors[1].size(), 8u);
  auto listed = [&](int with) {
    std::string s;
    for (double e : errors[with]) s += " " + std::to_string(e);
    return s;
  };
  // With them: once close, each error is at most a small multiple of the last squared,
  // down to round-off.
  int squared = 0;
  for (size_t k = 1; k < errors[1].size(); ++k) {
    if (errors[1][k - 1] > 1e-2 || errors[1][k - 1] < 1e-10) continue;
    EXPECT_LE(errors[1][k], 10 * errors[1][k - 1] * errors[1][k - 1]) << listed(1);
    ++squared;
  }
  EXPECT_GE(squared, 2) << listed(1);
  EXPECT_LT(errors[1].back(), 1e-12) << listed(1);
  // Without them: once close, each step only a factor below the last, far above that
  // bound, and far from round-off at the end.
  int linear = 0;
  for (size_t k = 1; k < errors[0].size(); ++k) {
    EXPECT_LT(errors[0][k], errors[0][k - 1]) << listed(0);
    if (errors[0][k - 1] > 1e-2) continue;
    EXPECT_GT(errors[0][k], 10 * errors[0][k - 1] * errors[0][k - 1]) << listed(0);
    ++linear;
  }
  EXPECT_GE(linear, 2) << listed(0);
  EXPECT_GT(errors[0].back(), 1e-9) << listed(0);
}

// With nodes that move with mover variables, a mover's column holds the operator's
// change as its node moves too: the mesh-motion matrices of MOVEJAC. Without them the
// columns of the movers do not match.
TEST_F(Jacobian, MoverColumnsFollowTheNodesTheyMove) {
  const std::string boundaries = "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=0 LINE TO (1,1) TO (0,1) TO CLOSE";
  const std::vector<jacobian_case> cases = {
      {"x moves", script("u xm = MOVE(x)", "u: div((1 + u^2)*grad(u)) + x*u = 0\nxm: div(grad(xm)) = 0", boundaries), tri6},
      {"both move, linear cells",
       script("u xm = MOVE(x) ym = MOVE(y)",
              "u: div(grad(u)) + u*dx(u) + y = 0\nxm: div(grad(xm)) = 0\nym: div(grad(ym)) + xm = 0", boundaries),
       tri3},
      {"y moves a first-order term",
       script("u ym = MOVE(y)", "u: div(grad(u)) + dy(u)*u^2 + exp(u) = 0\nym: div((1 + ym^2)*grad(ym)) = 0", boundaries),
       tri6},
      // Fluxes through sides that stretch and turn as their nodes move.
      {"natural fluxes, both move",
       script("u xm = MOVE(x) ym = MOVE(y)", "u: div(grad(u)) + x*u = 0\nxm: div(grad(xm)) = 0\nym: div(grad(ym)) = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=u^2 - x LINE TO (1,1) NATURAL(u)=u*y + 1 "
              "LINE TO (0,1) TO CLOSE"),
       tri6},
      {"natural flux of a gradient, linear cells",
       script("u xm = MOVE(x)", "u: div(grad(u)) + u = 0\nxm: div(grad(xm)) = 0",
              "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=u*dy(u) + dx(u)^2 + x LINE TO (1,1) TO "
              "(0,1) TO CLOSE"),
       tri3},
  };
  for (const jacobian_case& c : cases) {
    SCOPED_TRACE(c.name);
    moving_case(c, 0);
    if (HasFatalFailure()) return;
    expect_jacobian(c.name);
  }
}

// A time step on a moving mesh: with TMOVEJ the time integral's change as the nodes move
// is in the step matrix too, so the mover columns of w0 (time matrix) + (system matrix)
// are the differences of the step's operator.
TEST_F(Jacobian, StepColumnsWithTMOVEJFollowTheTimeIntegralAsTheNodesMove) {
  const std::string boundaries =
      "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=u LINE TO (1,1) TO (0,1) TO CLOSE\nTIME 0 TO 1";
  const std::vector<jacobian_case> cases = {
      {"heat, x moves with u", script("u xm = MOVE(x)", "u: dt(u) = div(grad(u))\nxm: dt(xm) = 0.2*u", boundaries),
       tri6},
      {"nonlinear capacity, both move, linear cells",
       script("u xm = MOVE(x) ym = MOVE(y)",
              "u: (1 + u^2)*dt(u) + x*dx(u) = div(grad(u))\nxm: dt(xm) = 0.1*u\nym: dt(ym) = 0.1*u^2", boundaries),
       tri3},
      {"capacity of the place, y moves",
       script("u ym = MOVE(y)", "u: (1 + y)*dt(u) = div(grad(u)) + u\nym: dt(ym) = 0.3*u*x", boundaries), tri6},
  };
  for (const jacobian_case& c : cases) {
    SCOPED_TRACE(c.name);
    moving_case(c, 1);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rec->timedep, 1);
    begin_step(0.05, 0.02);
    expect_jacobian(c.name);
  }
}

}  // namespace

namespace {

// Tetrahedra of both orders on the unit box, nonlinear diffusion with an exponential source.
TEST_F(Jacobian, TetrahedraOfBothOrders) {
  for (int basis : {tet4, tet10}) {
    SCOPED_TRACE(basis);
    fresh();
    box_domain box;
    rec->dimension = 3;
    rec->n_regions = 1;
    rec->domain = &box.d;
    rec->variables.new_variable(nullptr, textlocator{}, 0);
    rec->var_names.append("u");
    formulas& f = *rec->formulas;
    eqns::set_equation(f.equations, eqns::new_equation(f.equations),
                       tt::parse("(addop (vdiv (mulop (addop 1 (square u1)) (grad u1))) (expop u1))"));
    rec->eq_groups.resize(1);
    rec->eq_groups[1].push(1);
    rec->n_fieldvars = rec->n_vars = 1;
    {
      CaptureLog quiet;
      f.analyze_eq(rec.get());
    }
    delete rec->mesh;
    rec->mesh = mesh = new compmesh(*rec, tet4, true, true);
    box_grid(*mesh, box, 2);
    if (basis == tet10) meshes::raise(*mesh, tet10);
    box.classify(*mesh);
    rec->basis_id = static_cast<uint8_t>(mesh->basis);
    rec->solution.resize(1);
    rec->solution[1].resize(mesh->NODES);
    pdedat::check_param_flags(rec.get(), rec->eq_groups[1]);
    loading::map_matrix(rec.get(), 0);
    rec->SCALING = 0;
    random_values(23, 0.2, 1.2);
    expect_jacobian(basis == tet4 ? "tet4" : "tet10");
    rec->domain = nullptr;
  }
}

}  // namespace
