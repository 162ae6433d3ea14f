// Rule construction: Gauss-Legendre on the line, symmetric rules on the triangle and
// tetrahedron, with the constants used exactly as stored here.
#include "engine/expr/quadrature.h"

#include <cstdlib>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"

// Builds integration rules by copying constant tables into heap arrays numbered from 1, with the
// last local coordinate computed so that the coordinates of a point sum to 1. init asks rule_count
// first, and only a selector with a table reaches line_rule, tri_rule or tet_rule, which therefore
// do not check the count themselves. init adds the size of the arrays to the byte account and
// release takes it back, so both must see the same count. init_tables fills basis_quadrature
// through the same init, and must run before the table is read.
constinit quadrature basis_quadrature[kNodalBases];

namespace {

constexpr double k6 = 0.16666666666666666, k3 = 0.3333333333333333, k23 = 0.6666666666666666;

// Line rules: L1 of each point, then the weights.
constexpr double kLine2[] = {0.2113248654052, 0.7886751345948};
// Weights are fractions of the line's length, so each line table sums to 1, here 0.5 + 0.5.
constexpr double kLine2W[] = {0.5, 0.5};
constexpr double kLine3[] = {0.11270166537926002, 0.5, 0.8872983346207399};
constexpr double kLine3W[] = {0.27777777777775, 0.44444444444445, 0.27777777777775};
constexpr double kLine5[] = {0.04691007703067002, 0.23076534494716, 0.5, 0.7692346550528399, 0.9530899229693299};
constexpr double kLine5W[] = {0.118463442528095, 0.239314335249685, 0.284444444444445, 0.239314335249685,
                              0.118463442528095};
constexpr double kLine7[] = {0.02544604382861998, 0.129234407200305, 0.2970774243113,   0.5,
                             0.7029225756887,     0.870765592799695, 0.9745539561713801};
constexpr double kLine7W[] = {0.064742483084435, 0.13985269574464, 0.19091502525256, 0.208979591836735,
                              0.19091502525256,  0.13985269574464, 0.064742483084435};
constexpr double kLine9[] = {0.015919880246185014, 0.08198444633668,  0.193314283649705,
                             0.337873288298095,    0.5,               0.662126711701905,
                             0.806685716350295,    0.91801555366332,  0.9840801197538149};
constexpr double kLine9W[] = {0.040637194180785, 0.09032408034743, 0.13030534820147, 0.15617353852, 0.16511967750063,
                              0.15617353852,     0.13030534820147, 0.09032408034743, 0.040637194180785};

// Triangle rules: (L1, L2, weight).
constexpr double kTri3[][3] = {{k6, k6, k3}, {k23, k6, k3}, {k6, k23, k3}};
// The centre point has a negative weight, and the sum is still 1: -0.5625 + 3 * 0.5208333 = 1.
// Partial sums can therefore be negative even for a positive integrand.
constexpr double kTri4[][3] = {
    {k3, k3, -0.5625}, {0.6, 0.2, 0.5208333333333334}, {0.2, 0.6, 0.5208333333333334}, {0.2, 0.2, 0.5208333333333334}};
// 2 * kT7a + kT7b is 1, so the three points built from them are permutations of one triple, with
// the third coordinate left to tri_rule. The weights give 3 * kT7w1 + 3 * kT7w2 + 0.225 = 1 up to
// rounding.
constexpr double kT7a = 0.1012865073235, kT7b = 0.7974269853531, kT7w1 = 0.1259391805448;
constexpr double kT7c = 0.4701420641051, kT7d = 0.0597158717898, kT7w2 = 0.1323941527885;
constexpr double kTri7[][3] = {{kT7a, kT7a, kT7w1}, {kT7b, kT7a, kT7w1}, {kT7a, kT7b, kT7w1}, {kT7c, kT7d, kT7w2},
                               {kT7c, kT7c, kT7w2}, {kT7d, kT7c, kT7w2}, {k3, k3, 0.225}};
constexpr double kT13a = 0.0651301029022, kT13b = 0.8697397941956, kT13w1 = 0.0533472356088;
constexpr double kT13c = 0.3128654960049, kT13d = 0.0486903154253, kT13e = 0.6384441885698, kT13w2 = 0.0771137608903;
constexpr double kT13f = 0.260345966079, kT13g = 0.4793080678419, kT13w3 = 0.1756152574332;
// The six kT13w2 points are all the orderings of kT13c, kT13d and kT13e; dropping one would break
// both the symmetry and the weight sum.
constexpr double kTri13[][3] = {{kT13a, kT13a, kT13w1}, {kT13b, kT13a, kT13w1}, {kT13a, kT13b, kT13w1},
                                {kT13c, kT13d, kT13w2}, {kT13e, kT13c, kT13w2}, {kT13d, kT13e, kT13w2},
                                {kT13e, kT13d, kT13w2}, {kT13c, kT13e, kT13w2}, {kT13d, kT13c, kT13w2},
                                {kT13f, kT13f, kT13w3}, {kT13g, kT13f, kT13w3}, {kT13f, kT13g, kT13w3},
                                {k3, k3, -0.1495700444677}};

// Tetrahedron rules: (L1, L2, L3, weight).
constexpr double kTet5[][4] = {
    {0.25, 0.25, 0.25, -0.8}, {0.5, k6, k6, 0.45}, {k6, 0.5, k6, 0.45}, {k6, k6, 0.5, 0.45}, {k6, k6, k6, 0.45}};
// The fourth coordinate is implied: 3 * kQa + kQb = 1, 3 * kQc + kQd = 1 and 2 * kQe + 2 * kQf =
// 1. That makes groups of 4, 4 and 6 points, which with the centre are the 15 of kTet15.
constexpr double kQa = 0.09197107805272303, kQb = 0.724086765841831, kQw1 = 0.07193708377901863;
constexpr double kQc = 0.3197936278296299, kQd = 0.040619116511110234, kQw2 = 0.06906820722627238;
constexpr double kQe = 0.05635083268962915, kQf = 0.4436491673103708, kQw3 = 0.05291005291005291;
constexpr double kTet15[][4] = {{0.25, 0.25, 0.25, 0.11851851851851852},
                                {kQa, kQa, kQa, kQw1}, {kQb, kQa, kQa, kQw1}, {kQa, kQb, kQa, kQw1},
                                {kQa, kQa, kQb, kQw1}, {kQc, kQc, kQc, kQw2}, {kQd, kQc, kQc, kQw2},
                                {kQc, kQd, kQc, kQw2}, {kQc, kQc, kQd, kQw2}, {kQe, kQe, kQf, kQw3},
                                {kQe, kQf, kQe, kQw3}, {kQe, kQf, kQf, kQw3}, {kQf, kQe, kQe, kQw3},
                                {kQf, kQe, kQf, kQw3}, {kQf, kQf, kQe, kQw3}};

// The point count the record holds after building this selector, 0 when it has no rule.
int rule_count(int kind, int n) {
  switch (kind) {
    case 0:
      return 1;
    case 1:
      // A count added here needs a table in line_rule as well, because its selection ends in
      // kLine9 for whatever it does not name; the same holds for the triangle and tetrahedron.
      return (n == 2 || n == 3 || n == 5 || n == 7 || n == 9) ? n : 0;
    case 2:
      return (n == 3 || n == 4 || n == 7 || n == 13) ? n : 0;
    case 3:
      return (n == 5 || n == 15) ? n : 0;
    default:
      return 0;
  }
}

// n + 1 counts the unused slot 0, matching the array sizes that init allocates.
int64_t rule_bytes(int n) { return static_cast<int64_t>(n + 1) * (sizeof(lcoords) + sizeof(double)); }

// The basis rules of the start-up table: (kind, points) by basis id.
constexpr int kBasisRules[kNodalBases][2] = {{0, 0}, {1, 2}, {1, 3}, {1, 5}, {2, 3}, {2, 4},
                                             {2, 4}, {2, 4}, {3, 5}, {3, 5}, {3, 5}};

}  // namespace

void quadrature::init(int k, int n) {
  TRACE("quadrature::init");
  int want = rule_count(k, n);
  // Without want > 0, a released record of kind 1 asked for 4 points would match with count 0 and
  // return instead of raising. A released record asked for its old rule has count 0 and is built
  // again.
  if (want > 0 && kind == k && count == want) return;
  // Must come before count changes, since release works out the bytes to take back from the old
  // count.
  release();
  kind = 0;
  if (want == 0) Thrower::internal_error("Illegal quadrature selector");
  // The parentheses zero the arrays, so slot 0 is defined and the one-point rule needs to set only
  // L[0].
  points = new lcoords[want + 1]();
  weights = new double[want + 1]();
  account_bytes(rule_bytes(want));
  count = want;
  kind = k;
  switch (k) {
    case 0:
      points[1].L[0] = 1;
      weights[1] = 1;
      break;
    case 1:
      line_rule(n);
      break;
    case 2:
      tri_rule(n);
      break;
    case 3:
      tet_rule(n);
      break;
  }
}

void quadrature::release() {
  // The test matters because rule_bytes(0) is not 0: a record never built, or released twice,
  // would otherwise lower the account by the size of slot 0.
  if (points || weights) account_bytes(-rule_bytes(count));
  delete[] points;
  delete[] weights;
  points = nullptr;
  weights = nullptr;
  count = 0;
}

void quadrature::line_rule(int n) {
  const double* x = n == 2 ? kLine2 : n == 3 ? kLine3 : n == 5 ? kLine5 : n == 7 ? kLine7 : kLine9;
  const double* w = n == 2 ? kLine2W : n == 3 ? kLine3W : n == 5 ? kLine5W : n == 7 ? kLine7W : kLine9W;
  for (int i = 1; i <= n; ++i) {
    // The tables start at 0 and the record at 1. The first point of kLine3 becomes (0.1127,
    // 0.8873, 0, 0).
    points[i] = lcoords{{x[i - 1], 1 - x[i - 1], 0, 0}};
    weights[i] = w[i - 1];
  }
}

void quadrature::tri_rule(int n) {
  const double(*r)[3] = n == 3 ? kTri3 : n == 4 ? kTri4 : n == 7 ? kTri7 : kTri13;
  for (int i = 1; i <= n; ++i) {
    const double* p = r[i - 1];
    // For the second point of kTri3 this gives (2/3, 1/6, 1/6, 0).
    points[i] = lcoords{{p[0], p[1], 1 - p[0] - p[1], 0}};
    weights[i] = p[2];
  }
}

void quadrature::tet_rule(int n) {
  const double(*r)[4] = n == 5 ? kTet5 : kTet15;
  for (int i = 1; i <= n; ++i) {
    const double* p = r[i - 1];
    // For the last point of kTet5, three coordinates of 1/6 leave 0.5 for the fourth.
    points[i] = lcoords{{p[0], p[1], p[2], 1 - p[0] - p[1] - p[2]}};
    weights[i] = p[3];
  }
}

void quadrature::init_tables() {
  // Basis 4, for example, takes the entry {2, 3}, the three-point triangle rule.
  for (int b = 1; b < kNodalBases; ++b) basis_quadrature[b].init(kBasisRules[b][0], kBasisRules[b][1]);
}

void quadrature::release_tables() {
  for (int b = kNodalBases - 1; b >= 0; --b) basis_quadrature[b].release();
}
