// Derivatives at a locator: polynomials of each basis's order reproduced with their first
// and second derivatives through every access path, selector errors, the third-derivative
// flag and evaluation for a second basis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/expr/locator.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "tests/engine/expr/fem_cells.h"

namespace {

// A random polynomial of total degree p in the first dim coordinates.
class polynomial {
 public:
  // Draws one coefficient for each monomial whose exponents add up to at most p; axes past dim
  // keep exponent 0. Two dimensions and p = 2 give 6 terms, as many as tri6 has nodes, and p = 3
  // gives 10, as for tri10.
  polynomial(std::mt19937& gen, int dim, int p) {
    std::uniform_real_distribution<double> c(-1, 1);
    for (int a = 0; a <= p; ++a)
      for (int b = 0; b <= (dim > 1 ? p - a : 0); ++b)
        for (int e = 0; e <= (dim > 2 ? p - a - b : 0); ++e) terms_.push_back({c(gen), {a, b, e}});
  }
  // d^(n1+n2+n3) / dx^n1 dy^n2 dz^n3 at x.
  double derivative(const dpoint3& x, int n1, int n2, int n3) const {
    const int n[3] = {n1, n2, n3};
    const double v[3] = {x.x, x.y, x.z};
    double sum = 0;
    for (const term& t : terms_) {
      double f = t.c;
      // Leaving the loop at f == 0 keeps pow from getting a negative exponent. For x^1
      // differentiated twice the factors are 1 and 0, so pow(x, -1) is skipped; at x = 0 it would
      // be infinite and turn the term into NaN.
      for (int k = 0; k < 3 && f != 0; ++k) {
        for (int j = 0; j < n[k]; ++j) f *= t.e[k] - j;  // falling factorial; 0 past the power
        if (f != 0) f *= std::pow(v[k], t.e[k] - n[k]);
      }
      sum += f;
    }
    return sum;
  }

 private:
  struct term {
    double c;
    int e[3];
  };
  std::vector<term> terms_;
};

// The degree is the highest total degree the basis must reproduce exactly, and the vertices are
// the dim + 1 corners from which straight_nodes places the remaining nodes.
struct derivative_case {
  int basis;
  int degree;
  std::vector<dpoint3> vertices;
};

// Straight cells in general position, some of them reversed or inverted.
const derivative_case kCases[] = {
    {lin2, 1, {{0.3, 0, 0}, {1.7, 0, 0}}},
    {lin3, 2, {{1.9, 0, 0}, {0.4, 0, 0}}},
    {lin4, 3, {{-0.2, 0, 0}, {1.1, 0, 0}}},
    {tri3, 1, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}}},
    {tri6, 2, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}}},
    {tri9, 2, {{0.1, 0.2, 0}, {0.5, 1.1, 0}, {1.3, 0.4, 0}}},  // cannot span the cubics
    {tri10, 3, {{-0.3, 0.1, 0}, {1.2, -0.2, 0}, {0.4, 0.9, 0}}},
    {tet4, 1, {{0.1, 1.0, 0.2}, {1.2, 0.1, 0.0}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}}},
    {tet10, 2, {{0.1, 1.0, 0.2}, {1.2, 0.1, 0.0}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}}},
    {tet20, 3, {{1.2, 0.1, 0.0}, {0.1, 1.0, 0.2}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}}},
};

class Derivatives : public ::testing::Test {
 protected:
  // Must run before a cell is built, because straight_nodes reads node positions from the
  // reference coordinates.
  void SetUp() override { fem_tables(); }
  // The fixed seed, with a new fixture for each test, gives a test the same polynomials and points
  // on every run, whichever tests ran before it.
  std::mt19937 gen{96};
};

// The polynomial is sampled at the nodes only, then the locator's answers at random points are
// compared with its exact derivatives. Direct calls, kernels, named functions and cached kernels
// must all agree.
TEST_F(Derivatives, PolynomialsOfTheBasisOrderAreReproducedWithTheirDerivatives) {
  for (const derivative_case& c : kCases) {
    element e(c.basis);
    int n = e.nodes, dim = e.dim;
    // Global node numbers out of order, so that every access goes through nodix.
    std::vector<int> nodix;
    // Numbers run down from n + 2 to 3, so tri6 gets 8, 7, 6, 5, 4, 3. Code that used the local
    // index i in place of the node number would read the wrong entries of u.
    for (int i = 1; i <= n; ++i) nodix.push_back(3 + n - i);
    std::vector<dpoint3> pos = straight_nodes(c.basis, c.vertices);
    // The linear geometric basis makes the map affine, so a polynomial in x keeps its degree in
    // local coordinates. With a curved map the basis could not reproduce it exactly.
    fill_cell(e, basisinfo.linear_basis[c.basis], pos, 1, &nodix);
    polynomial poly(gen, dim, c.degree);
    // Length n + 3 covers the largest node number, n + 2. Entries 1, 2 and n + 3 belong to no node
    // of the cell and stay 0.
    dvector u(n + 3, 0);
    for (int i = 0; i < n; ++i) u[nodix[i]] = poly.derivative(pos[i], 0, 0, 0);

    locator loc(e);
    dvector kernel;
    for (int trial = 0; trial < 4; ++trial) {
      loc.localize(random_local(gen, dim, 0));
      const dpoint3& x = loc.point;
      for (int kind = 0; kind <= 3; ++kind)
        for (int direction = kind == 0 ? 0 : 1; direction <= 3; ++direction) {
          // The exact derivative: kind and direction each add one order in their axis.
          int order[3] = {0, 0, 0};
          // Kind 2 with direction 1 gives orders {1, 1, 0}, the mixed xy derivative; kind 3 with
          // direction 3 gives {0, 0, 2}. Direction 0 is paired only with kind 0, since direction 0
          // with another kind is a selector error.
          if (kind > 0) ++order[kind - 1];
          if (direction > 0) ++order[direction - 1];
          // An axis the cell does not have is a valid request whose answer is 0, so a line cell is
          // also asked for its y and z derivatives.
          bool present = (kind <= dim) && (direction <= dim);
          double want = present ? poly.derivative(x, order[0], order[1], order[2]) : 0;
          // The tolerance grows with the expected value, as derivatives of different orders differ
          // in size.
          double tol = 1e-10 * (1 + std::fabs(want));
          std::string what = std::string(basisinfo.name[c.basis]) + " kind " + std::to_string(kind) +
                             " direction " + std::to_string(direction);
          EXPECT_NEAR(loc.derivative(direction, kind, 0, u), want, tol) << what;
          loc.derivative_kernel(kernel, direction, kind);
          ASSERT_EQ(kernel.length(), n) << what;
          double through_kernel = 0;
          // The kernel is indexed by local node from 1, while u is indexed by global number, so
          // nodix links the two.
          for (int i = 1; i <= n; ++i) through_kernel += kernel[i] * u[nodix[i - 1]];
          EXPECT_NEAR(through_kernel, want, tol) << what;
        }
      EXPECT_NEAR(loc.value(u), poly.derivative(x, 0, 0, 0), 1e-10);
      const double named[9] = {loc.deriv_x(u),  loc.deriv_y(u),  loc.deriv_z(u),  loc.deriv_xx(u), loc.deriv_xy(u),
                               loc.deriv_xz(u), loc.deriv_yy(u), loc.deriv_yz(u), loc.deriv_zz(u)};
      // Row k holds the x, y and z orders of the function at named[k], so both lists must keep the
      // same order.
      const int orders[9][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {1, 1, 0},
                                {1, 0, 1}, {0, 2, 0}, {0, 1, 1}, {0, 0, 2}};
      for (int k = 0; k < 9; ++k) {
        bool present = (orders[k][1] == 0 || dim > 1) && (orders[k][2] == 0 || dim > 2);
        double want = present ? poly.derivative(x, orders[k][0], orders[k][1], orders[k][2]) : 0;
        EXPECT_NEAR(named[k], want, 1e-10 * (1 + std::fabs(want))) << basisinfo.name[c.basis] << " function " << k;
      }
      // The cached kernels agree with the direct first derivatives.
      loc.eval_gradients();
      EXPECT_EQ(loc.kernels_valid, 1);
      double dx = 0;
      for (int i = 1; i <= n; ++i) dx += loc.kx[i] * u[nodix[i - 1]];
      EXPECT_NEAR(dx, loc.deriv_x(u), 1e-12);
    }
  }
}

TEST_F(Derivatives, CachedKernelsAreTheDerivativeKernelsBitForBit) {
  // Indexed by the element's dimension, 1 to 3; entry 0 is a filler.
  const int kErrorBasis[4] = {0, linerr2, trierr, teterr};
  // The kernels made together for all directions hold the very sums each direction's
  // own kernel makes, on straight cells and on a curved one (its nodes moved off the
  // straight positions, so its gradients change from point to point).
  for (const derivative_case& c : kCases) {
    for (bool curved : {false, true}) {
      // Only these three bases get a curved variant. The linear ones have no nodes besides their
      // vertices to move.
      if (curved && c.basis != lin3 && c.basis != tri6 && c.basis != tet10) continue;
      element e(c.basis);
      std::vector<dpoint3> pos = straight_nodes(c.basis, c.vertices);
      if (curved)
        for (size_t i = e.dim + 1; i < pos.size(); ++i) pos[i] = pos[i] + dpoint3{0.03, -0.02, e.dim > 2 ? 0.04 : 0};
      // Vertices stay in place and only later nodes were shifted, for tri6 those at indexes 3 to
      // 5. Using the cell's own basis as geometric basis is what lets the shifted nodes bend the
      // map.
      fill_cell(e, curved ? c.basis : basisinfo.linear_basis[c.basis], pos);
      locator loc(e);
      dvector kernel;
      for (int trial = 0; trial < 3; ++trial) {
        loc.localize(random_local(gen, e.dim, 0));
        loc.eval_gradients();
        // And so do those of the error basis, made with its values.
        loc.eval_basis_as(kErrorBasis[e.dim]);
        // Row 0 holds the kernels of the element's basis and row 1 those of the error basis. Only
        // the first dim columns are compared.
        const dvector* cached[2][3] = {{&loc.kx, &loc.ky, &loc.kz}, {&loc.altkx, &loc.altky, &loc.altkz}};
        for (int alt = 0; alt < 2; ++alt)
          for (int d = 1; d <= e.dim; ++d) {
            const int n = alt ? loc.altnodes : e.nodes;
            if (alt) {
              // The error basis has no selector call here, so its reference kernel comes from the
              // direction's own routine, fed with altgrads and the second basis's node count.
              void (locator::*direction[3])(dvector&, int, const dmatrix&) = {&locator::kernel_x, &locator::kernel_y,
                                                                              &locator::kernel_z};
              (loc.*direction[d - 1])(kernel, n, loc.altgrads);
            } else {
              loc.derivative_kernel(kernel, d, 0);
            }
            // The lengths must match before the loop below reads both arrays. The memcmp there is
            // stricter than ==, which would accept 0 for -0.
            ASSERT_EQ(cached[alt][d - 1]->length(), n);
            for (int i = 1; i <= n; ++i)
              EXPECT_EQ(std::memcmp(&(*cached[alt][d - 1])[i], &kernel[i], sizeof(double)), 0)
                  << basisinfo.name[c.basis] << (curved ? " curved" : "") << (alt ? " error basis" : "")
                  << " direction " << d << " node " << i;
          }
      }
    }
  }
}

// Both x squared and xy lie in the span of the quadratic basis on a straight cell, so their second
// derivatives, 2 and 1, hold at any point, not just at a node.
TEST_F(Derivatives, StraightTri6SecondDerivativesAreExact) {
  element e(tri6);
  std::vector<dpoint3> pos = straight_nodes(tri6, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}});
  fill_cell(e, tri3, pos);
  dvector xx(6, 0), xy(6, 0);
  for (int i = 1; i <= 6; ++i) {
    xx[i] = pos[i - 1].x * pos[i - 1].x;
    xy[i] = pos[i - 1].x * pos[i - 1].y;
  }
  locator loc(e);
  loc.localize(lcoords{{0.6, 0.3, 0.1, 0}});
  EXPECT_NEAR(loc.deriv_xx(xx), 2, 1e-12);
  EXPECT_NEAR(loc.deriv_xy(xy), 1, 1e-12);
  // Direction 3 asks a triangle for a z derivative, which must be exactly 0.
  EXPECT_EQ(loc.derivative(3, 0, 0, xx), 0);
}

TEST_F(Derivatives, BadSelectorsAndThirdDerivatives) {
  element e(tri6);
  straight_cell(e, tri6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  locator loc(e);
  loc.localize(centroid_coords[2]);
  dvector u(6, 0), list;
  // Direction 0 is refused once a kind is given, and kind 4 is past the last one, 3. The nodal
  // values are all 0, so the error comes from the selector alone.
  EXPECT_NE(raised_text([&] { loc.derivative(0, 1, 0, u); }).find("Bad Derivative selector (0,1)"), std::string::npos);
  EXPECT_NE(raised_text([&] { loc.derivative(2, 4, 0, u); }).find("Bad Derivative selector (2,4)"), std::string::npos);
  {
    // The kernel path has its own error text and also writes the selector to the log, so the
    // capture is opened just around this call.
    CaptureLog log;
    EXPECT_NE(raised_text([&] { loc.derivative_kernel(list, 1, 4); }).find("BAD BASIS SELECTOR"), std::string::npos);
    EXPECT_NE(log.text().find("BASIS_SEL (1,4) TYPE=5\n"), std::string::npos);
  }
  // Third derivatives of a quadratic field are 0; of a cubic one they are not provided.
  EXPECT_EQ(loc.derivative(1, 1, 1, u), 0);
  element cubic(tri9);
  straight_cell(cubic, tri9, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  locator lc(cubic);
  lc.localize(centroid_coords[2]);
  dvector w(9, 0);
  // The field is all zeros here too, so the error depends on the basis and not on the values. The
  // text may be null, hence the test before the search.
  rt_exception halted = raised([&] { lc.derivative(1, 1, 1, w); });
  EXPECT_NE(std::string(halted.text() ? halted.text() : "").find("Third derivatives are not implemented"),
            std::string::npos);
}

TEST_F(Derivatives, SecondBasisLeavesTheElementBasisValid) {
  element e(tri6);
  straight_cell(e, tri6, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}});
  locator loc(e);
  const lcoords at{{0.2, 0.5, 0.3, 0}};
  loc.localize(at);
  // The second basis has 3 functions against 6 for tri6, so the lengths checked below would show
  // if it had overwritten the element's own values.
  loc.eval_basis_as(trierr3);
  EXPECT_EQ(loc.altnodes, 3);
  EXPECT_EQ(loc.values_valid, 1);
  dvector own, alt;
  basisfun::values(at, own, tri6);
  basisfun::values(at, alt, trierr3);
  ASSERT_EQ(loc.values.length(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(loc.values[i], own[i]);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(loc.altvalues[i], alt[i]);
  // The x kernel of the bubble sums the chain rule over both local coordinates.
  dmatrix g;
  // Row k of g is the derivative by local coordinate k, which pairs with grad[k - 1]. Two rows are
  // enough because the third coordinate is 1 minus the other two.
  basisfun::gradients(at, g, trierr3);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR(loc.altkx[i], g(1, i) * loc.grad[0].x + g(2, i) * loc.grad[1].x, 1e-12);
}

TEST_F(Derivatives, LinearTriangleKernelsAreConstantAndSumToZero) {
  element e(tri3);
  straight_cell(e, tri3, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}});
  locator loc(e);
  dvector first, kernel;
  for (int trial = 0; trial < 3; ++trial) {
    loc.localize(random_local(gen, 2));
    loc.derivative_kernel(kernel, 1, 0);
    // The three basis functions add up to 1 everywhere, so their x derivatives add up to 0.
    EXPECT_NEAR(kernel[1] + kernel[2] + kernel[3], 0, 1e-14);
    // The first point's kernel is the reference for the later points; on trial 0 the comparison
    // below is with its own copy.
    if (trial == 0) first.copy(kernel);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(kernel[i], first[i], 1e-14);
  }
}

}  // namespace
