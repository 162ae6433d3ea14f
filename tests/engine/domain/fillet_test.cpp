// Fillets and bevels cut at marked corners: tangent points, the arc or the cut, and the
// neighbouring curves shortened without changing their shape.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/domain/build_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Fillets : public DomainBuild {
 protected:
  // The corner mark as the reader leaves it: a copy of joint j and an edge j -> copy.
  int mark(int j, double size, uint32_t kind) {
    int copy = d.joints.copy_joint(d.joints(j));
    int f = d.edges.new_edge(j, copy);
    d.edges(f).flags |= kind;
    d.edges(f).arc.rad[0] = size;
    corner_copy = copy;
    return f;
  }
  // The square 0..10 with a mark at (10,10): (0,0) (10,0) (10,10) F (10,10)' (0,10).
  int square(double size, uint32_t kind) {
    int a = joint(0, 0), b = joint(10, 0), c = joint(10, 10), e = joint(0, 10);
    in = line(b, c);
    int f = mark(c, size, kind);
    out = line(corner_copy, e);
    loop({line(a, b), in, f, out, line(e, a)});
    return f;
  }
  int in = 0, out = 0, corner_copy = 0;
};

TEST_F(Fillets, AFilletAtASquareCornerIsAQuarterCircleCentredInside) {
  int f = square(1, edge_fillet);
  d.filletize();
  const edgerec& F = d.edges(f);
  EXPECT_EQ(F.type, arc_curve);
  EXPECT_NEAR(F.arc.center.x, 9, 1e-12);
  EXPECT_NEAR(F.arc.center.y, 9, 1e-12);
  EXPECT_NEAR(F.arc.rad[0], 1, 1e-12);
  EXPECT_NEAR(std::fabs(F.arc.dang), kPi / 2, 1e-12);
  EXPECT_NEAR(F.length, kPi / 2, 1e-12);
  const dpoint3& p1 = d.joints(F.from_joint).position;
  const dpoint3& p2 = d.joints(F.to_joint).position;
  EXPECT_NEAR(p1.x, 10, 1e-12);
  EXPECT_NEAR(p1.y, 9, 1e-12);
  EXPECT_NEAR(p2.x, 9, 1e-12);
  EXPECT_NEAR(p2.y, 10, 1e-12);
  EXPECT_NEAR(d.edges(in).length, 9, 1e-12);
  EXPECT_NEAR(d.edges(out).length, 9, 1e-12);
}

TEST_F(Fillets, ABevelIsACutOfTheGivenLength) {
  int f = square(1, edge_bevel);
  d.filletize();
  const edgerec& F = d.edges(f);
  EXPECT_EQ(F.type, line_curve);
  EXPECT_NEAR(F.length, 1, 1e-12);
  double t = 1 / (2 * std::sqrt(0.5));
  EXPECT_NEAR(d.joints(F.from_joint).position.y, 10 - t, 1e-12);
  EXPECT_NEAR(d.joints(F.to_joint).position.x, 10 - t, 1e-12);
  EXPECT_NEAR(d.edges(in).length, 10 - t, 1e-12);
}

TEST_F(Fillets, AnArcBesideAFilletIsShortenedAboutItsOwnCentre) {
  // A line up the x axis to (10,0), then a quarter circle about the origin to (0,10).
  int a = joint(0, 0), b = joint(10, 0), c = joint(0, 10);
  int first = line(a, b);
  int f = mark(b, 1, edge_fillet);
  int arc = d.edges.make_arc_edge(d.joints, corner_copy, c, 0, 1, dpoint{0, 0}, 0, 0, d.bounds, textlocator{});
  loop({first, f, arc, line(c, a)});
  d.filletize();
  const edgerec& A = d.edges(std::abs(arc));
  EXPECT_EQ(A.type, arc_curve);
  EXPECT_NEAR(A.arc.center.x, 0, 1e-12);
  EXPECT_NEAR(A.arc.center.y, 0, 1e-12);
  EXPECT_NEAR(A.arc.rad[0], 10, 1e-9);
  EXPECT_NEAR(d.joints(A.from_joint).position.distance(dpoint{0, 0}), 10, 1e-9);
  // Arc lengths stand in for distances along the arc, so the fillet nearly touches both.
  const edgerec& F = d.edges(f);
  EXPECT_NEAR(std::fabs(F.arc.center.y), 1, 1e-3);
  EXPECT_NEAR(F.arc.center.distance(dpoint{0, 0}), 9, 1e-2);
}

// A tilted elliptic arc keeps its ellipse when a fillet shortens it.
TEST_F(Fillets, ATiltedEllipseBesideAFilletKeepsItsShapeAndTilt) {
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  auto on_ellipse = [&](const dpoint3& p) {
    double u = c * p.x + s * p.y, v = -s * p.x + c * p.y;
    return u * u / 4 + v * v;
  };
  int start = joint(2 * c, -1), corner = joint(2 * c, 2 * s), end = joint(-s, c);
  int first = line(start, corner);
  int f = mark(corner, 0.1, edge_fillet);
  int arc = d.edges.make_arc_edge(d.joints, corner_copy, end, 0, 1, dpoint{0, 0}, 0, 30, d.bounds, textlocator{});
  ASSERT_NE(arc, 0);
  ASSERT_EQ(d.edges(std::abs(arc)).type, erc_curve);
  loop({first, f, arc});
  d.filletize();
  const edgerec& A = d.edges(std::abs(arc));
  EXPECT_EQ(A.type, erc_curve);
  EXPECT_NEAR(A.arc.tilt, kPi / 6, 1e-12);
  EXPECT_NEAR(on_ellipse(d.joints(A.from_joint).position), 1, 1e-9);
  for (double k : {0.1, 0.5, 0.9}) {
    dpoint3 p{0, 0, 0};
    edges::move_dist(A, d.joints, k * A.length, p);
    EXPECT_NEAR(on_ellipse(p), 1, 1e-6) << k;
  }
}

TEST_F(Fillets, ACornerWhereAThirdPathEndsCannotBeCut) {
  square(1, edge_fillet);
  line(joint(5, 5), joint(10, 10));
  // The script's error, shown at its FILLET, not an internal fault.
  rt_exception e = raised([&] { d.filletize(); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "fillet joint needs two boundaries");
}

}  // namespace
