// Spline domains: knots, span look-up, basis functions and their derivatives, and evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

#include "baselib/numerics/dnurbdomain.h"
#include "support/capture_file.h"
#include "support/raised.h"

namespace {

struct values : dvector {
  values(std::initializer_list<double> xs) {
    for (double x : xs) push(x);
  }
};

// A clamped (or periodic) domain of degree p with n control points over the
// uneven knots 0, 0.5, 1.7, 2, 3.5, 4.
void make_domain(dNurbDomain& d, int p, uint8_t periodic = 0) {
  values knots{0, 0.5, 1.7, 2, 3.5, 4};
  dvector v;
  v.copy(knots);
  v.resize(knots.len + p - 1);  // n = domain knots + p - 1; the extra entries are not read
  d.build_param(v, p, periodic);
}

}  // namespace

TEST(NurbBasis, KnotsAndReciprocalsOfClampedAndPeriodicDomains) {
  dNurbDomain d;
  make_domain(d, 3);
  EXPECT_EQ(d.ncoef, 8);
  EXPECT_EQ(d.nspan, 5);
  EXPECT_EQ(d.knots.len, 12);
  EXPECT_EQ(d.knots.base, 3);
  for (int i = -2; i <= 1; ++i) EXPECT_EQ(d.t(i), 0);
  for (int i = 6; i <= 9; ++i) EXPECT_EQ(d.t(i), 4);
  EXPECT_EQ(d.recip1.at(0), 0);  // repeated end knots: no division by zero
  EXPECT_EQ(d.recip1.at(2), 1 / 1.2);
  EXPECT_EQ(d.recip2.at(2), 1 / 1.7);
  EXPECT_EQ(d.recip3.at(2), 1 / 2.0);

  dNurbDomain w;
  make_domain(w, 2, 1);
  // Spacings before t[1] repeat those before t[s+1]; after t[s+1] those after t[1].
  EXPECT_DOUBLE_EQ(w.t(0), 0 - 0.5);
  EXPECT_DOUBLE_EQ(w.t(-1), -0.5 - 1.5);
  EXPECT_DOUBLE_EQ(w.t(7), 4 + 0.5);
  EXPECT_DOUBLE_EQ(w.t(8), 4.5 + 1.2);
  EXPECT_EQ(w.wrap, 1);

  dNurbDomain h;
  h.build_param(5, 2, 0.25, 0);
  EXPECT_EQ(h.t(4), 0.75);
  h.build_param(5, 2, 0);
  EXPECT_EQ(h.t(4), 4);
  EXPECT_EQ(h.hint, 0);

  dpointvector P;
  P.push({0, 0});
  P.push({3, 4});
  P.push({3, 5});
  h.build_param(P, 1, 0);
  EXPECT_EQ(h.t(1), 0);
  EXPECT_EQ(h.t(2), 5);
  EXPECT_EQ(h.t(3), 6);
}

TEST(NurbBasis, BuildRefusesDegreesAndSizesWithoutASpan) {
  dNurbDomain d;
  EXPECT_EQ(raised_text([&] { d.build_param(6, 4, 0); }), "Spline degree 4 not supported");
  EXPECT_EQ(raised_text([&] { d.build_param(3, 3, 0); }), "Too few spline control points (3) for degree 3");
}

TEST(NurbBasis, BasisSumsToOneAndDerivativesMatchDifferences) {
  for (uint8_t periodic : {0, 1})
    for (int p = 1; p <= 3; ++p) {
      dNurbDomain d;
      make_domain(d, p, periodic);
      for (double x = 0.05; x < 4; x += 0.173) {
        double B[4], D[4], DD[4], T[4][4];
        int span = d.get_basis(B, x);
        d.get_dbasis(D, x, span);
        d.get_ddbasis(DD, x, span);
        d.all_dervs(T, x, span, 3);
        double sum = 0;
        for (int k = 0; k <= p; ++k) sum += B[k];
        EXPECT_NEAR(sum, 1, 1e-14) << p << " " << x;
        const double h = 1e-6;
        double Bp[4], Bm[4], Dp[4], Dm[4], DDp[4], DDm[4];
        d.get_basis(Bp, x + h, span);
        d.get_basis(Bm, x - h, span);
        d.get_dbasis(Dp, x + h, span);
        d.get_dbasis(Dm, x - h, span);
        d.get_ddbasis(DDp, x + h, span);
        d.get_ddbasis(DDm, x - h, span);
        for (int k = 0; k <= p; ++k) {
          EXPECT_NEAR(D[k], (Bp[k] - Bm[k]) / (2 * h), 1e-6) << p << " " << x << " " << k;
          EXPECT_NEAR(DD[k], (Dp[k] - Dm[k]) / (2 * h), 1e-5) << p << " " << x << " " << k;
          double third = p == 3 ? (DDp[k] - DDm[k]) / (2 * h) : 0;
          EXPECT_NEAR(T[k][3], third, 1e-4) << p << " " << x << " " << k;
          EXPECT_EQ(T[k][0], B[k]);
          EXPECT_EQ(T[k][1], D[k]);
          EXPECT_EQ(T[k][2], DD[k]);
          // The single function of entry k is N_{span+k}: central knot span+k for
          // degree 1, span+k-1 above.
          int j = p == 1 ? span + k : span + k - 1;
          EXPECT_NEAR(d.one_basis(x, j), B[k], 1e-14) << p << " " << x << " " << k;
          EXPECT_NEAR(d.one_dbasis(x, j), D[k], 1e-12) << p << " " << x << " " << k;
          EXPECT_NEAR(d.one_ddbasis(x, j), DD[k], 1e-10) << p << " " << x << " " << k;
        }
      }
    }
}

TEST(NurbBasis, SingleFunctionsVanishOutsideTheirSupport) {
  dNurbDomain d;
  make_domain(d, 3);
  // N_4 (central knot 3) lives on [t[1], t[5]] = [0, 3.5].
  EXPECT_GT(d.one_basis(1.0, 3), 0);
  EXPECT_EQ(d.one_basis(3.7, 3), 0);
  EXPECT_EQ(d.one_basis(-0.1, 3), 0);
  // Past the last span the left pieces continue: the last function is 1 at the end.
  EXPECT_NEAR(d.one_basis(4, 7), 1, 1e-14);
  EXPECT_NEAR(d.one_basis(4.0), 0, 1e-14);  // central knot from the look-up: span 5
}

TEST(NurbBasis, DegreeOneThroughTheDataIsTheBrokenLine) {
  dNurbDomain d;
  values xs{0, 1, 3, 4};
  values ys{2, 4, 0, 1};
  d.build_param(xs, 1, 0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(d.interp(xs[i], ys), ys[i]);
  EXPECT_DOUBLE_EQ(d.interp(2, ys), 2);
  EXPECT_DOUBLE_EQ(d.interp(0.5, ys, 1), 2);
  EXPECT_EQ(d.interp(0.5, ys, 2), 0);
  // Outside the domain the end pieces continue.
  EXPECT_DOUBLE_EQ(d.interp(-1, ys), 0);
  EXPECT_DOUBLE_EQ(d.interp(5, ys), 2);
}

// At a knot the look-up kept the span of the remembered interval, so the slope of
// a broken line there (and the rounding of any result) followed the previous
// evaluation, also one on another thread.
TEST(NurbBasis, ResultsAtKnotsDoNotDependOnTheLastLookUp) {
  dNurbDomain d;
  values xs{0, 1, 3, 4};
  values ys{2, 4, 0, 1};
  d.build_param(xs, 1, 0);
  for (double before : {-3.0, 0.5, 2.0, 3.5, 9.0}) {
    d.interp(before, ys);
    EXPECT_EQ(d.interp(1, ys, 1), -2) << before;
    d.interp(before, ys);
    EXPECT_EQ(d.interp(4, ys, 1), 1) << before;  // the last knot keeps the last span
  }

  dNurbDomain c;
  make_domain(c, 3);
  dvector coef;
  for (int k = 1; k <= c.ncoef; ++k) coef.push(std::sin(k * 1.3));
  for (int order = 0; order <= 2; ++order) {
    c.interp(0.2, coef);
    double a = c.interp(1.7, coef, order);
    c.interp(3.9, coef);
    double b = c.interp(1.7, coef, order);
    EXPECT_EQ(a, b) << order;
  }
}

TEST(NurbBasis, OrderThreeIsRefused) {
  dNurbDomain d;
  make_domain(d, 3);
  double B[4];
  dvector c;
  c.resize(d.ncoef);
  for (auto call : {std::function<void()>([&] { d.select_basis(B, 1, 3); }),
                    std::function<void()>([&] { d.interp(1, c, 3); }),
                    std::function<void()>([&] { d.interp(1, c, -1); })})
    EXPECT_EQ(raised_text(call), "Derivative order not supported");
}

TEST(NurbBasis, PointAndWeightedForms) {
  dNurbDomain d;
  make_domain(d, 2);
  dpoint3vector P;
  dvector cx, cy, cz;
  for (int k = 1; k <= d.ncoef; ++k) {
    dpoint3 p{k * 1.0, std::cos(k), k * k * 0.1};
    P.push(p);
    cx.push(p.x);
    cy.push(p.y);
    cz.push(p.z);
  }
  for (int order = 0; order <= 2; ++order) {
    dpoint3 q = d.interp(2.3, P, order);
    EXPECT_DOUBLE_EQ(q.x, d.interp(2.3, cx, order));
    EXPECT_DOUBLE_EQ(q.y, d.interp(2.3, cy, order));
    EXPECT_DOUBLE_EQ(q.z, d.interp(2.3, cz, order));
  }
  // P read as (x, y, w): sums of B w x, B w y and B w.
  dpoint3 w = d.winterp(2.3, P);
  double B[4];
  int span = d.get_basis(B, 2.3);
  double sx = 0, sy = 0, sw = 0;
  for (int k = 0; k <= 2; ++k) {
    sx += B[k] * P[span + k].z * P[span + k].x;
    sy += B[k] * P[span + k].z * P[span + k].y;
    sw += B[k] * P[span + k].z;
  }
  EXPECT_DOUBLE_EQ(w.x, sx);
  EXPECT_DOUBLE_EQ(w.y, sy);
  EXPECT_DOUBLE_EQ(w.z, sw);

  double r[2];
  d.rinterp(r, 2.3, P, 0);
  EXPECT_DOUBLE_EQ(r[0], sx / sw);
  EXPECT_DOUBLE_EQ(r[1], sy / sw);
}

TEST(NurbBasis, RationalDerivativesMatchDifferences) {
  dNurbDomain d;
  make_domain(d, 3);
  dpoint4vector P;
  dpointvector V;
  for (int k = 1; k <= d.ncoef; ++k) {
    P.push({std::sin(k), k * 0.5, 1.0 / k, 0.5 + 0.25 * (k % 3)});
    V.push({std::sin(k), 0.5 + 0.25 * (k % 3)});
  }
  const double h = 1e-6;
  for (double x : {0.3, 1.1, 2.6, 3.8}) {
    double r[3], r1[3], r2[3], rp[3], rm[3], r1p[3], r1m[3];
    d.rinterp(r, x, P, 0);
    d.rinterp(r1, x, P, 1);
    d.rinterp(r2, x, P, 2);
    d.rinterp(rp, x + h, P, 0);
    d.rinterp(rm, x - h, P, 0);
    d.rinterp(r1p, x + h, P, 1);
    d.rinterp(r1m, x - h, P, 1);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(r1[c], (rp[c] - rm[c]) / (2 * h), 1e-6) << x << " " << c;
      EXPECT_NEAR(r2[c], (r1p[c] - r1m[c]) / (2 * h), 1e-5) << x << " " << c;
    }
    // The scalar form of the same values and weights.
    EXPECT_DOUBLE_EQ(d.rinterp(x, V, 0), r[0]);
    EXPECT_DOUBLE_EQ(d.rinterp(x, V, 2), r2[0]);
    dpoint pair = d.rinterp(x, V);
    EXPECT_DOUBLE_EQ(pair.x / pair.y, r[0]);
  }
  // A zero weight sum divides by 1.
  dpointvector Z;
  for (int k = 1; k <= d.ncoef; ++k) Z.push({2.0, 0.0});
  EXPECT_EQ(d.rinterp(1.0, Z, 0), 0);
}

TEST(NurbBasis, PrintBasisAndDerivatives) {
  dNurbDomain d;
  make_domain(d, 1);
  double B[4] = {0.25, 0.75};
  EXPECT_EQ(capture_file([&](FILE* f) { d.print_basis(f, B, "B:"); }), "B: 0.25 0.75\n");
  double T[4][4] = {{0.25, -2, 0, 0}, {0.75, 2, 0, 0}};
  EXPECT_EQ(capture_file([&](FILE* f) { d.print_dervs(f, T, 1, "D"); }), "D\n 0.25 -2\n 0.75 2\n");
}

TEST(NurbBasis, WorkspaceLivesInTheThreadRecordUntilReleased) {
  threadrec* r = thread_record();
  int64_t start = r->allocated_bytes;
  ASSERT_EQ(r->nurbs_work, nullptr);
  dnurbworkspace* w = get_nurb_workspace(r);
  EXPECT_EQ(get_nurb_workspace(r), w);
  w->w1.resize(10);
  release_nurb_workspace();
  EXPECT_EQ(r->nurbs_work, nullptr);
  EXPECT_EQ(r->allocated_bytes, start);
}
