// Basis functions over every id: nodal property, partition of unity, error-basis
// values, derivatives against central differences and the fixed examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/expr/basisfun.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "tests/engine/expr/fem_cells.h"

namespace {

// Checks the basis functions in layers, so that each layer rests on the one before. Values are
// pinned by the nodal property and the unit sum, gradients are compared with differences of the
// values, and second derivatives with differences of the gradients. Hand-computed examples then
// fix node numbering and the order of rows. SetUp calls fem_tables() before each test, ahead of
// any read of the shared basis tables. The generator has a constant seed and restarts with each
// test's fixture, so a failing random point comes back on the next run.
class BasisFunctions : public ::testing::Test {
 protected:
  void SetUp() override { fem_tables(); }
  std::mt19937 gen{20240613};
};

// The point moved by h along independent coordinate r (the dependent one takes -h).
lcoords shifted(const lcoords& pt, int dim, int r, double h) {
  // The coordinates keep their sum of 1, as the derivatives assume: with dim 2 and r 0, (0.2, 0.3,
  // 0.5) becomes (0.2 + h, 0.3, 0.5 - h). r must be below dim, otherwise the two changes cancel.
  lcoords p = pt;
  p.L[r] += h;
  p.L[dim] -= h;
  return p;
}

TEST_F(BasisFunctions, EachNodeFunctionIsOneAtItsNodeAndZeroAtTheOthers) {
  dvector v;
  // The range ends at tet20, which leaves out the error bases: their functions do not interpolate
  // at nodes.
  for (int b = lin2; b <= tet20; ++b)
    for (int i = 1; i <= basisinfo.nodes[b]; ++i) {
      // The returned count is asserted first, so a wrong size ends the test before v is indexed.
      ASSERT_EQ(basisfun::values(refcoords[b][i], v, b), basisinfo.nodes[b]);
      for (int j = 1; j <= basisinfo.nodes[b]; ++j)
        EXPECT_NEAR(v[j], i == j ? 1.0 : 0.0, 1e-14) << basisinfo.name[b] << " node " << i << " function " << j;
    }
}

TEST_F(BasisFunctions, NodalBasesSumToOneAndErrorBasesHaveTheirPeaks) {
  dvector v;
  for (int b = lin2; b <= tet20; ++b)
    for (int trial = 0; trial < 20; ++trial) {
      basisfun::values(random_local(gen, basisinfo.dim[b], 0), v, b);
      double sum = 0;
      for (int j = 1; j <= v.length(); ++j) sum += v[j];
      EXPECT_NEAR(sum, 1.0, 1e-13) << basisinfo.name[b];
    }
  // The gradients expected further down are those of N1 = 9 L1 L2 L3, which at the centroid is
  // 9/27 = 1/3.
  basisfun::values(centroid_coords[2], v, trierr);
  EXPECT_NEAR(v[1], 1.0 / 3, 1e-15);
  basisfun::values(centroid_coords[1], v, linerr);
  EXPECT_DOUBLE_EQ(v[1], 1.0);
  // teterr4: N1 = 781.25 L1^2 L2 L3 L4 peaks at L1 = 2/5, the others 1/5, with 1.
  basisfun::values(lcoords{{0.4, 0.2, 0.2, 0.2}}, v, teterr4);
  // 0.4^2 * 0.2^3 = 0.00128, and 781.25 times that is 1.
  EXPECT_NEAR(v[1], 1.0, 1e-14);
  // Random points support the claim that 1 is the maximum; the small margin allows for rounding.
  for (int trial = 0; trial < 200; ++trial) {
    basisfun::values(random_local(gen, 3, 0), v, teterr4);
    for (int j = 1; j <= 4; ++j) EXPECT_LE(v[j], 1.0 + 1e-14);
  }
}

TEST_F(BasisFunctions, GradientsMatchCentralDifferencesForEveryId) {
  // The truncation error of a central difference goes with h^2, about 1e-10, and rounding adds
  // about 1e-16 / h = 1e-11. Both stay well below the tolerance of 1e-6, while a much smaller h
  // would let rounding dominate.
  const double h = 1e-5;
  dvector plus, minus;
  dmatrix g;
  // Unlike the nodal tests, this loop runs through the error bases too, since gradients() supports
  // them.
  for (int b = lin2; b < kBasisIds; ++b) {
    int dim = basisinfo.dim[b], n = basisinfo.nodes[b];
    for (int trial = 0; trial < 5; ++trial) {
      lcoords pt = random_local(gen, dim);
      ASSERT_EQ(basisfun::gradients(pt, g, b), n);
      // The matrix has one row per independent coordinate and one column per node; both sizes are
      // asserted before the element reads.
      ASSERT_EQ(g.rows, dim);
      ASSERT_EQ(g.cols, n);
      for (int r = 0; r < dim; ++r) {
        basisfun::values(shifted(pt, dim, r, h), plus, b);
        basisfun::values(shifted(pt, dim, r, -h), minus, b);
        for (int j = 1; j <= n; ++j) {
          double fd = (plus[j] - minus[j]) / (2 * h);
          // The tolerance is absolute near zero and relative for large derivatives, so one
          // constant serves all orders.
          EXPECT_NEAR(g(r + 1, j), fd, 1e-6 * (1 + std::fabs(fd))) << basisinfo.name[b] << " row " << r + 1
                                                                     << " node " << j;
        }
      }
    }
  }
  // g still has the shape of the last basis, so zero rows show that no_basis empties the matrix
  // instead of leaving old values or raising.
  basisfun::gradients(centroid_coords[0], g, no_basis);
  EXPECT_EQ(g.rows, 0);
}

// The second-derivative vectors of a basis in the order of its dimension's evaluator.
std::vector<dvector*> second_derivs(const lcoords& pt, int b, dvector (&S)[6]) {
  // The returned pointers refer to the caller's S. They live as long as S, and the next call
  // overwrites what they show.
  switch (basisinfo.dim[b]) {
    case 1:
      basisfun::second_derivs1(pt, S[0], b);
      return {&S[0]};
    case 2:
      basisfun::second_derivs2(pt, S[0], S[1], S[2], b);
      return {&S[0], &S[1], &S[2]};
    default:
      basisfun::second_derivs3(pt, S[0], S[1], S[2], S[3], S[4], S[5], b);
      return {&S[0], &S[1], &S[2], &S[3], &S[4], &S[5]};
  }
}

TEST_F(BasisFunctions, SecondDerivativesMatchCentralDifferencesOfTheGradients) {
  const double h = 1e-5;
  dmatrix plus, minus;
  dvector S[6];
  for (int b = lin2; b <= tet20; ++b) {
    int dim = basisinfo.dim[b], n = basisinfo.nodes[b];
    for (int trial = 0; trial < 5; ++trial) {
      lcoords pt = random_local(gen, dim);
      std::vector<dvector*> s = second_derivs(pt, b, S);
      // k walks the upper triangle in step with p and q: for dimension 3 it meets the pairs 11,
      // 12, 13, 22, 23, 33, the order in which second_derivs returns its vectors.
      int k = 0;
      for (int p = 0; p < dim; ++p)
        for (int q = p; q < dim; ++q, ++k) {
          ASSERT_EQ(s[k]->length(), n);
          // Row p of the gradient is differenced along q, so k = 1 compares the mixed derivative
          // 12 with the change of row 1 along coordinate 2.
          basisfun::gradients(shifted(pt, dim, q, h), plus, b);
          basisfun::gradients(shifted(pt, dim, q, -h), minus, b);
          for (int j = 1; j <= n; ++j) {
            double fd = (plus(p + 1, j) - minus(p + 1, j)) / (2 * h);
            EXPECT_NEAR((*s[k])[j], fd, 1e-6 * (1 + std::fabs(fd)))
                << basisinfo.name[b] << " pair " << p + 1 << q + 1 << " node " << j;
          }
        }
    }
  }
}

TEST_F(BasisFunctions, FixedExamplesHold) {
  const lcoords p1{{0.3, 0.7, 0, 0}};
  const lcoords p2{{0.2, 0.3, 0.5, 0}};
  const lcoords p3{{0.1, 0.2, 0.3, 0.4}};
  dmatrix g;
  dvector S[6];

  basisfun::gradients(p1, g, lin2);
  EXPECT_EQ(g(1, 1), 1);
  EXPECT_EQ(g(1, 2), -1);
  // With L2 = 1 - L1 the three slopes are 0.2, -1.8 and 1.6. They add up to 0, as they must for
  // functions whose sum is constant.
  basisfun::gradients(p1, g, lin3);
  EXPECT_NEAR(g(1, 1), 4 * 0.3 - 1, 1e-15);
  EXPECT_NEAR(g(1, 2), 1 - 4 * 0.7, 1e-15);
  EXPECT_NEAR(g(1, 3), 4 * 0.7 - 4 * 0.3, 1e-15);
  // L3 falls as L1 or L2 rises, so function 3 has -1 in both rows.
  basisfun::gradients(p2, g, tri3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(g(1, j), j == 1 ? 1 : j == 3 ? -1 : 0);
    EXPECT_EQ(g(2, j), j == 2 ? 1 : j == 3 ? -1 : 0);
  }
  basisfun::gradients(p2, g, trierr);
  EXPECT_NEAR(g(1, 1), 9 * 0.3 * (0.5 - 0.2), 1e-15);
  EXPECT_NEAR(g(2, 1), 9 * 0.2 * (0.5 - 0.3), 1e-15);
  // The expected values are slopes of N2 = 64 L1 L2^2 L3 and N3 = 64 L1 L2 L3^2, here 2.688 and
  // 0.96. They also pin which coordinate is squared in which function.
  basisfun::gradients(p2, g, trierr3);
  EXPECT_NEAR(g(2, 2), 64 * 0.2 * 0.3 * (2 * 0.5 - 0.3), 1e-13);
  EXPECT_NEAR(g(1, 3), 64 * 0.3 * 0.5 * (0.5 - 2 * 0.2), 1e-13);

  basisfun::second_derivs1(p1, S[0], lin2);
  EXPECT_EQ(S[0][1], 0);
  EXPECT_EQ(S[0][2], 0);
  basisfun::second_derivs1(p1, S[0], lin3);
  EXPECT_EQ(S[0][1], 4);
  EXPECT_EQ(S[0][2], 4);
  EXPECT_EQ(S[0][3], -8);
  basisfun::second_derivs1(p1, S[0], lin4);
  EXPECT_NEAR(S[0][3], 36 - 81 * 0.3, 1e-13);
  EXPECT_NEAR(S[0][4], 36 - 81 * 0.7, 1e-13);

  basisfun::second_derivs2(p2, S[0], S[1], S[2], tri6);
  // Rows are the vectors 11, 12 and 22, and columns are nodes 1 to 6. Each row sums to 0 because
  // the functions sum to 1. The entries are constants of a quadratic basis, so exact comparison
  // works.
  const double tri6_s[3][6] = {{4, 0, 4, 0, -8, 0}, {0, 0, 4, -4, -4, 4}, {0, 4, 4, -8, 0, 0}};
  for (int k = 0; k < 3; ++k)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(S[k][j], tri6_s[k][j - 1]) << "vector " << k << " node " << j;
  basisfun::second_derivs2(p2, S[0], S[1], S[2], tri10);
  // Vertex 3 depends on L3 alone, which drops equally along both coordinates; all three vectors
  // therefore hold the same 4.5.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(S[k][3], 27 * 0.5 - 9, 1e-13);
  // Node 10 carries 27 L1 L2 L3. Its derivatives at this point are -16.2, 0 and -10.8.
  EXPECT_NEAR(S[0][10], -54 * 0.3, 1e-13);
  EXPECT_NEAR(S[1][10], 27 * (0.5 - 0.2 - 0.3), 1e-13);
  EXPECT_NEAR(S[2][10], -54 * 0.2, 1e-13);

  // tet10: 4 at vertex 4 in every vector, and the listed entries; all others 0.
  basisfun::second_derivs3(p3, S[0], S[1], S[2], S[3], S[4], S[5], tet10);
  const int pairs[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
  // Gives the node on the edge between vertices a and c, as 7 for 1 and 2; four_node does the same
  // for the edge from a to vertex 4. Index 0 is a filler in both, since vertices count from 1.
  const int edge_node[4][4] = {{0, 0, 0, 0}, {0, 0, 7, 6}, {0, 7, 0, 5}, {0, 6, 5, 0}};
  const int four_node[4] = {0, 8, 9, 10};
  for (int k = 0; k < 6; ++k) {
    int a = pairs[k][0], c = pairs[k][1];
    double want[11] = {};
    want[4] = 4;
    // An edge function 4 La L4 loses twice when La moves against L4, which gives -8; in a mixed
    // pair it gives -4. Either way the expected entries sum to 0.
    if (a == c) {
      want[a] = 4;
      want[four_node[a]] = -8;
    } else {
      want[edge_node[a][c]] = 4;
      want[four_node[a]] = -4;
      want[four_node[c]] = -4;
    }
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(S[k][j], want[j]) << "pair " << a << c << " node " << j;
  }
  basisfun::second_derivs3(p3, S[0], S[1], S[2], S[3], S[4], S[5], tet20);
  EXPECT_NEAR(S[0][1], 27 * 0.1 - 9, 1e-13);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(S[k][4], 27 * 0.4 - 9, 1e-13);
  // This is 2.7 - 21.6 + 9 = -9.9, the curvature of 4.5 L1 L4 (3 L4 - 1) along L1, so node 8 is
  // the edge node nearer to vertex 4.
  EXPECT_NEAR(S[0][8], 27 * 0.1 - 54 * 0.4 + 9, 1e-13);
}

TEST_F(BasisFunctions, IdsAnEvaluatorDoesNotHandleRaiseIllegalBasis) {
  const lcoords pt{{0.2, 0.3, 0.5, 0}};
  dvector v, S11, S12, S22;
  dmatrix g;
  // trierr has values and gradients but no second derivatives, and tri3 is a triangle basis given
  // to the one-dimensional evaluator. The message carries the numeric id.
  EXPECT_NE(raised_text([&] { basisfun::second_derivs2(pt, S11, S12, S22, trierr); }).find("ILLEGAL BASIS=12"),
            std::string::npos);
  EXPECT_NE(raised_text([&] { basisfun::second_derivs1(pt, S11, tri3); }).find("ILLEGAL BASIS=4"), std::string::npos);
  // Ids past the tables are refused before any table is read.
  EXPECT_NE(raised_text([&] { basisfun::gradients(pt, g, 17); }).find("ILLEGAL BASIS=17"), std::string::npos);
  EXPECT_NE(raised_text([&] { basisfun::values(pt, v, 200); }).find("ILLEGAL BASIS=200"), std::string::npos);
  EXPECT_NE(raised_text([&] { basisfun::gradients(pt, g, -1); }).find("ILLEGAL BASIS=-1"), std::string::npos);
}

TEST_F(BasisFunctions, CoordinatePrintingAndNodeRotation) {
  CaptureFile f;
  const lcoords pt{{0.5, 0.25, 0.125, 0.125}};
  basisfun::print_coords(pt, f.get(), 1, "at ", "\n");
  // Null prefix and suffix print nothing, so the output ends with the closing parenthesis.
  // Dimension 3 prints four coordinates, hence three commas, and dimension 1 prints two.
  basisfun::print_coords(pt, f.get(), 3, nullptr, nullptr);
  std::string text = f.text();
  size_t line = text.find('\n');
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(text.rfind("at (", 0), 0u);
  EXPECT_EQ(std::count(text.begin(), text.begin() + line, ','), 1);
  EXPECT_EQ(std::count(text.begin() + line, text.end(), ','), 3);
  EXPECT_EQ(text.back(), ')');

  // Applying rotation 2 twice must equal rotation 3 for all nine nodes.
  for (int j = 1; j <= 9; ++j) EXPECT_EQ(ROTMAP[2][ROTMAP[2][j]], ROTMAP[3][j]) << j;
  // The cubic entry for triangles is the nine-node basis, not tri10.
  EXPECT_EQ(basis_by_order[2][3], tri9);
}

}  // namespace
