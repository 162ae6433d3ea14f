// BOUNDARIES scripts read and built: paths into joints, edges and loops, conditions on
// edges and corners, shared sides, splitting and dropping, arcs, fillets, review pauses.
#include <cmath>

#include "boundary_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The whole message, line breaks included, since it is compared as an exact string.
const char* const kConflict =
    "Boundary Condition Conflict!\nMore than one definition of the BC\nfor a variable at a point or on a boundary.";

TEST_F(BoundaryTest, ASquareOfTwoConditionsGivesItsEdgesTheirTagsAndTheCornersTheValue) {
  // A condition holds for the segments after it until another replaces it. VALUE covers the first
  // two sides and NATURAL the last two.
  rt_exception e = parse(with_u(
      "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  ASSERT_EQ(d().joints.used, 4);
  ASSERT_EQ(d().edges.used, 4);
  ASSERT_EQ(d().loops.used, 1);
  const lvector& path = d().loops(1).loop_edges;
  ASSERT_EQ(path.length(), 4);
  // Loop entries are edge numbers with a sign for the direction. A loop that drew its own edges
  // runs along them, so they are all positive here.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(path[k], k);
  EXPECT_EQ(bc_kind(d().edges(1).BCTAG), valuebc);
  EXPECT_EQ(bc_kind(d().edges(2).BCTAG), valuebc);
  EXPECT_EQ(bc_kind(d().edges(3).BCTAG), naturalbc);
  EXPECT_EQ(bc_kind(d().edges(4).BCTAG), naturalbc);
  EXPECT_EQ(d().regions(1).loops.length(), 1);
  // Parsing alone leaves joints, edges and loops. These two calls, in this order, make the domain
  // from them, and the sides and corner conditions checked below are read after that.
  d().phoney_sheets();
  d().build_2d_domain();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(d().edges(i).live());
    // The square is drawn counterclockwise, so its region lies to the left of each edge, and 0 on
    // the right stands for the outside.
    EXPECT_EQ(d().edges(i).left_region, 1);
    EXPECT_EQ(d().edges(i).right_region, 0);
  }
  // Corner (1,1) lies between a VALUE and a NATURAL side and takes the value, as does (0,0), where
  // the closing side meets the first. At (0,1) both sides are natural, so the corner is too.
  EXPECT_EQ(bc_kind(d().joints(joint_at(1, 1)).BCTAG), valuebc);
  EXPECT_EQ(bc_kind(d().joints(joint_at(0, 0)).BCTAG), valuebc);
  EXPECT_EQ(bc_kind(d().joints(joint_at(0, 1)).BCTAG), naturalbc);
}

// Two squares side by side, each drawing the shared side x = 1 with its own conditions.
std::string side_by_side(const std::string& left, const std::string& right) {
  // The left condition holds for the whole of region 1's path. The right one is placed before the
  // closing segment and so applies just to (1,1) to (1,0), the shared side drawn in the opposite
  // direction.
  return with_u("REGION 1 START(0,0) " + left + " LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n" +
                "REGION 2 START(1,0) NATURAL(u)=0 LINE TO (2,0) TO (2,1) TO (1,1) " + right +
                " LINE TO CLOSE");
}

TEST_F(BoundaryTest, ASharedSideIsOneEdgeOfBothRegionsLeftFirst) {
  rt_exception e = build(side_by_side("VALUE(u)=0", "VALUE(u)=0"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // Eight sides are drawn and the shared one is stored once, which leaves seven.
  EXPECT_EQ(d().edges.used, 7);
  int shared = edge_between(1, 0, 1, 1);
  const edgerec& s = d().edges(shared);
  ASSERT_EQ(s.regions.length(), 2);
  EXPECT_EQ(s.regions[1], 1);
  EXPECT_EQ(s.regions[2], 2);
  EXPECT_EQ(d().loops(1).loop_edges[2], shared);
  // Region 2 closes along the side from top to bottom, against the direction in which region 1
  // drew it, so its entry is negative.
  EXPECT_EQ(d().loops(2).loop_edges[4], -shared);
  EXPECT_EQ(bc_kind(s.BCTAG), valuebc);
}

TEST_F(BoundaryTest, TwoValuesOnASharedSideConflictWhereTheSecondIsLogged) {
  rt_exception e = build(side_by_side("VALUE(u)=0", "VALUE(u)=1"));
  EXPECT_STREQ(e.text(), kConflict);
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 4);
}

TEST_F(BoundaryTest, ConditionsForDifferentVariablesMergeOnASharedSide) {
  rt_exception e = build(
      "VARIABLES u, v\nBOUNDARIES\n"
      "REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
      "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) VALUE(v)=1 LINE TO CLOSE\nEND\n");
  ASSERT_EQ(e.kind, 0) << e.text();
  // One tag covers the conditions of all variables on the edge, and the second argument selects
  // the variable. The merged tag has u from region 1 and v from region 2.
  int tag = d().edges(edge_between(1, 0, 1, 1)).BCTAG;
  EXPECT_EQ(bc_kind(tag, 1), valuebc);
  EXPECT_EQ(bc_kind(tag, 2), valuebc);
  EXPECT_EQ(bc_value(tag, 2), 1);
}

TEST_F(BoundaryTest, ATJunctionSplitsTheLowerSideIntoPartsListedInOrder) {
  rt_exception e = build(with_u("REGION 1 START(0,0) LINE TO (2,0) TO (2,1) TO (0,1) TO CLOSE\n"
                                "REGION 2 START(0.5,1) LINE TO (1.5,1) TO (1.5,2) TO (0.5,2) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  const lvector& path = d().loops(1).loop_edges;
  // Region 2's bottom runs from 0.5 to 1.5 on region 1's top side, which is cut into three parts.
  // With the three untouched sides that makes six entries.
  ASSERT_EQ(path.length(), 6);
  const double xs[6] = {2, 2, 1.5, 0.5, 0, 0};
  for (int k = 1; k <= 6; ++k) {
    const edgerec& edge = d().edges(std::abs(path[k]));
    // The end of a path entry depends on its sign: to_joint if the edge is followed forwards,
    // from_joint if backwards. The expected x values are those of the ends in drawing order, with
    // the top side passing 1.5 and 0.5 on its way to 0.
    EXPECT_EQ(d().joints(path[k] > 0 ? edge.to_joint : edge.from_joint).position.x, xs[k - 1]) << k;
  }
  EXPECT_EQ(d().edges(edge_between(1.5, 1, 0.5, 1)).regions.length(), 2);
}

TEST_F(BoundaryTest, CrossingFeatureLinesBecomeFourEdgesAndAPlainOneAcrossIsDropped) {
  rt_exception e = build(with_u("REGION 1 START(0,0) LINE TO (4,0) TO (4,4) TO (0,4) TO CLOSE\n"
                                "FEATURE START(1,1) LINE TO (3,3) START(1,3) LINE TO (3,1)"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // No joint is drawn at (2,2). It arises where the two diagonals cross, and each diagonal is cut
  // in two there, which gives the four edges.
  int centre = joint_at(2, 2);
  ASSERT_GT(centre, 0);
  EXPECT_EQ(d().joints(centre).edges.length(), 4);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(d().edges(d().joints(centre).edges[k]).live());

  fresh();
  e = build(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                   "START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // The side has region 1 on both sides and no condition, so it separates nothing. A dropped edge
  // keeps its record and can still be found by its ends; live() is what tells it apart. Seven
  // edges less this one leave six.
  EXPECT_FALSE(d().edges(edge_between(1, 0, 1, 1)).live());
  EXPECT_EQ(live_edges(), 6);
}

TEST_F(BoundaryTest, GhostBoundariesKeepALineInsideARegion) {
  rt_exception e = parse(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                                "START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // As SELECT GHOST_BOUNDARIES leaves it.
  rec->GHOST_BOUNDARIES = 1;
  d().phoney_sheets();
  d().build_2d_domain();
  const edgerec& line = d().edges(edge_between(1, 0, 1, 1));
  EXPECT_TRUE(line.live());
  // The line is kept as a feature, not as a border, since the same region lies on both sides.
  EXPECT_TRUE(line.flags & edge_feature);
}

TEST_F(BoundaryTest, ACoveredRegionLosesItsEdgesAndAnExcludedHoleIsOutside) {
  rt_exception e = build(with_u("REGION 1 START(1,1) LINE TO (2,1) TO (2,2) TO (1,2) TO CLOSE\n"
                                "REGION 2 START(0,0) LINE TO (3,0) TO (3,3) TO (0,3) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // The later region 2 covers the small square completely, so the four inner edges are dropped and
  // the middle belongs to region 2.
  EXPECT_EQ(live_edges(), 4);
  EXPECT_EQ(d().find_region(dpoint3{1.5, 1.5, 0}), 2);

  fresh();
  e = build(with_u("REGION 1 START(0,0) LINE TO (3,0) TO (3,3) TO (0,3) TO CLOSE\n"
                   "EXCLUDE START(1,1) LINE TO (2,1) TO (2,2) TO (1,2) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // Region number 0 means outside the domain, even though the point lies within region 1's outer
  // loop.
  EXPECT_EQ(d().find_region(dpoint3{1.5, 1.5, 0}), 0);
  const edgerec& rim = d().edges(edge_between(1, 1, 2, 1));
  EXPECT_TRUE(rim.live());
  // The rim of a hole has a region on one side only, so unlike a shared side it lists a single
  // region.
  ASSERT_EQ(rim.regions.length(), 1);
  EXPECT_EQ(rim.regions[1], 1);
}

// One REGION path and the number of edges it should make. The sweep is the same for each edge of
// the row; a row that mixes arcs and lines gives 0 and has just its edges counted.
struct path_row {
  const char* name;
  const char* path;
  int edges;
  double sweep;  // each edge's, in degrees (0: not an arc)
};

class PathRows : public BoundaryTest, public testing::WithParamInterface<path_row> {};

TEST_P(PathRows, ArcsAndRepeatsMakeTheirEdges) {
  const path_row& r = GetParam();
  rt_exception e = parse(with_u(std::string("REGION 1 ") + r.path));
  ASSERT_EQ(e.kind, 0) << e.text();
  ASSERT_EQ(d().edges.used, r.edges);
  for (int i = 1; i <= r.edges; ++i) {
    const edgerec& edge = d().edges(i);
    if (r.sweep == 0) continue;
    EXPECT_EQ(edge.type, arc_curve) << i;
    // dang is a signed angle in radians, hence the absolute value and the conversion. The
    // tolerance covers the rounded angle 3.14159, whose halves sweep 89.99992 degrees.
    EXPECT_NEAR(std::fabs(edge.arc.dang) * 180 / kPi, r.sweep, 1e-3) << i;
    EXPECT_NEAR(edge.arc.rad[0], 1, 1e-9) << i;
    EXPECT_NEAR(edge.arc.center.distance(dpoint{0, 0}), 0, 1e-9) << i;
  }
}

// Long arcs are divided into edges of 90 degrees: 360 makes four and a half turn two. A zero angle
// adds no edge, so only the line remains, and a point that repeats the pen adds none either, which
// is why three TO points give two edges.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRows,
    testing::Values(path_row{"full_circle", "START(1,0) ARC(CENTER=0,0) ANGLE=360", 4, 90},
                    path_row{"quarter", "START(1,0) ARC(CENTER=0,0) ANGLE=90 LINE TO CLOSE", 2, 0},
                    path_row{"half_in_radians", "START(1,0) ARC(CENTER=0,0) ANGLE=3.14159 RADIANS", 2, 90},
                    path_row{"zero_angle", "START(1,0) ARC(CENTER=0,0) ANGLE=0 LINE TO (0,1)", 1, 0},
                    path_row{"three_points", "START(1,0) ARC TO (0,1) TO (-1,0)", 2, 90},
                    path_row{"repeated_point", "START(0,0) LINE TO (1,0) TO (1,0) TO (1,1)", 2, 0}),
    [](const testing::TestParamInfo<path_row>& info) { return std::string(info.param.name); });

TEST_F(BoundaryTest, ThreePointArcsEndWhereTheyAreToldAndLongContinuationsAreRefused) {
  rt_exception e = parse(with_u("REGION 1 START(1,0) ARC TO (0,1) TO (-1,0)"));
  ASSERT_EQ(e.kind, 0) << e.text();
  const edgerec& first = d().edges(1);
  // The middle point of a three-point arc is made a joint, and the first edge ends exactly there
  // and not merely near it.
  EXPECT_NEAR(d().joints(first.to_joint).position.x, 0, 1e-12);
  EXPECT_NEAR(d().joints(first.to_joint).position.y, 1, 1e-12);

  fresh();
  // From (0,1) to (0,-1) about the origin is half a turn, and such a continuation is refused at
  // its line.
  e = parse(with_u("REGION 1 START(1,0) ARC(CENTER=0,0) TO (0,1) TO (0,-1)"));
  EXPECT_STREQ(e.text(), "BAD ARC SPECIFICATION");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 3);
}

// A RADIUS arc continued past its first end goes on about the same centre, untilted.
TEST_F(BoundaryTest, ARadiusArcContinuesAboutItsCentreWithoutTurningItsAxes) {
  // The point (-0.8,0.9) is not on the circle of radius 1 that the first arc follows, so the
  // continuation can't be a circular arc. It becomes an erc_curve with the first arc's centre and
  // no tilt.
  rt_exception e = parse(with_u("REGION 1 START(1,0) ARC(RADIUS=1) TO (0,1) TO (-0.8,0.9)"));
  ASSERT_EQ(e.kind, 0) << e.text();
  ASSERT_EQ(d().edges.used, 2);
  const edgerec& second = d().edges(2);
  EXPECT_EQ(second.type, erc_curve);
  EXPECT_EQ(second.arc.tilt, 0);
  EXPECT_EQ(second.arc.tilted, 0);
  EXPECT_NEAR(second.arc.center.x, d().edges(1).arc.center.x, 1e-12);
}

TEST_F(BoundaryTest, FilletAndBevelCutTheCornersOfASquare) {
  rt_exception e = parse(with_u("REGION 1 START(0,0) LINE TO (10,0) TO (10,10) FILLET(1) TO (0,10) BEVEL(1) "
                                "TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // Edges count from 1, so 0 means that no edge carries the flag, and the ASSERTs below stop the
  // test before such an index is used.
  int fillet = 0, bevel = 0;
  for (int i = 1; i <= d().edges.used; ++i) {
    if (d().edges(i).flags & edge_fillet) fillet = i;
    if (d().edges(i).flags & edge_bevel) bevel = i;
  }
  ASSERT_GT(fillet, 0);
  ASSERT_GT(bevel, 0);
  const edgerec& f = d().edges(fillet);
  EXPECT_EQ(f.type, arc_curve);
  // A radius of 1 at the corner (10,10) touches the sides at (10,9) and (9,10), so the centre is
  // one unit in from both.
  EXPECT_NEAR(f.arc.center.x, 9, 1e-9);
  EXPECT_NEAR(f.arc.center.y, 9, 1e-9);
  EXPECT_NEAR(f.arc.rad[0], 1, 1e-9);
  EXPECT_NEAR(d().edges(bevel).length, 1, 1e-9);
  // The four sides are shortened but remain, and each cut corner adds one edge: 4 + 2 = 6.
  EXPECT_EQ(d().loops(1).loop_edges.length(), 6);
}

// A SPLINE's first point repeating the pen: the spline still starts at the pen.
TEST_F(BoundaryTest, ASplineWhoseFirstPointRepeatsThePenStartsThere) {
  rt_exception e = parse(with_u("REGION 1 START(0,0) SPLINE TO (0,0) TO (1,0.5) TO (2,0) LINE TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  // The repeated point makes no edge of zero length. Two cubic pieces, (0,0) to (1,0.5) and on to
  // (2,0), and the closing line make three.
  ASSERT_EQ(d().edges.used, 3);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(d().edges(i).type, cubic_curve) << i;
  EXPECT_EQ(d().joints(d().edges(1).from_joint).position.x, 0);
  // The two chords add up to 2 * 1.118 = 2.236. A curve through the same points is a little
  // longer, which the wide tolerance allows for.
  EXPECT_NEAR(d().edges(1).length + d().edges(2).length, 2 * std::hypot(1, 0.5), 0.1);
}

TEST_F(BoundaryTest, AReviewRunPausesOnEachRegionThenOnTheBoundaries) {
  rec->domain_only = 1;
  rt_exception e = build(with_u("REGION START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                                "REGION START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  std::vector<std::string> titles;
  // The front end records other messages as well, so pauses are picked out by their kind. Their
  // order counts: the regions first, the whole domain last.
  for (const auto& m : frontend.messages)
    if (m.kind == "pause") titles.push_back(m.text);
  EXPECT_EQ(titles, (std::vector<std::string>{"Region 1", "Region 2", "Domain Boundaries"}));
}

}  // namespace

namespace {

// The condition statements: parts of complex and vector variables, NOBC, movers and the
// point conditions waiting for the next joint.
TEST_F(BoundaryTest, ConditionStatementsFileTheirRecordsWhereTheSelectionsSay) {
  rt_exception e = parse("VARIABLES u  c = COMPLEX(cr, ci)  v = VECTOR(vx, vy)  xm = MOVE(x)\nBOUNDARIES\n"
                         "REGION 1 START(0,0) VALUE(v) = VECTOR(1, 2) VALUE(c) = COMPLEX(3, 4) VELOCITY(xm) = 0\n"
                         "POINT VALUE(u) = 5 POINT VALUE(u) = 6 LINE TO (1,0) NOBC(v) LINE TO (1,1) TO CLOSE\nEND\n");
  ASSERT_EQ(e.kind, 0) << e.text();
  const bcvector& table = rec->formulas->bc_table;
  // A tag's row has one entry per variable, and each entry is the number of a condition record in
  // table.items, with 0 for no condition.
  const nvector& first = table.tags[d().edges(1).BCTAG];
  // u, cr, ci, vx, vy, xm.
  EXPECT_EQ(table.items[first[4]]->formula->op, vxcomp);
  EXPECT_EQ(table.items[first[5]]->formula->op, vycomp);
  EXPECT_EQ(table.items[first[2]]->formula->op, realpart);
  EXPECT_EQ(table.items[first[3]]->formula->op, imagpart);
  EXPECT_EQ(table.items[first[6]]->kind, velocitybc);
  EXPECT_EQ(rec->variables.items[6]->velocity, 1);
  // NOBC took v off the later edges only.
  const nvector& second = table.tags[d().edges(2).BCTAG];
  EXPECT_EQ(second[4], 0);
  // NOBC(v) gives the later edges a new row without v, but cr keeps its record number, so the
  // condition itself is not copied.
  EXPECT_EQ(second[2], first[2]);
  // The second POINT VALUE replaced the first and went to the joint where the LINE starts.
  const nvector& corner = table.tags[d().joints(joint_at(0, 0)).BCTAG];
  EXPECT_EQ(table.items[corner[1]]->kind, valuept);
  EXPECT_EQ(table.items[corner[1]]->formula->rvalue, 6);
  EXPECT_EQ(table.items[corner[1]]->priority, 3);

  fresh();
  // The real number 1 is not accepted as a value for a complex variable.
  EXPECT_STREQ(parse("VARIABLES c = COMPLEX(cr, ci)\nBOUNDARIES\nREGION 1 START(0,0) VALUE(c) = 1 LINE TO (1,0)\nEND\n")
                   .text(),
               "Complex value required");
}

// A point condition on a complex or vector variable is one record per part, as on a
// path (filed whole under the real part, it left the imaginary part free), and a value
// of the wrong class is refused at the value.
TEST_F(BoundaryTest, PointConditionsOnComplexAndVectorVariablesConstrainEveryPart) {
  rt_exception e = parse("VARIABLES c = COMPLEX(cr, ci)  v = VECTOR(vx, vy)\nBOUNDARIES\n"
                         "REGION 1 START(0,0) POINT VALUE(c) = COMPLEX(3, 4) POINT LOAD(v) = VECTOR(1, 2)\n"
                         "LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n");
  ASSERT_EQ(e.kind, 0) << e.text();
  const bcvector& table = rec->formulas->bc_table;
  const nvector& corner = table.tags[d().joints(joint_at(0, 0)).BCTAG];
  // cr, ci, vx, vy.
  const treeops parts[4] = {realpart, imagpart, vxcomp, vycomp};
  const int kinds[4] = {valuept, valuept, loadpt, loadpt};
  // The arrays here count from 0 and the variables from 1, hence k + 1. Each record must also name
  // its own variable, so that the imaginary part is not left to the real part's record.
  for (int k = 0; k < 4; ++k) {
    ASSERT_GT(corner[k + 1], 0) << "variable " << k + 1;
    EXPECT_EQ(table.items[corner[k + 1]]->formula->op, parts[k]);
    EXPECT_EQ(table.items[corner[k + 1]]->kind, kinds[k]);
    EXPECT_EQ(table.items[corner[k + 1]]->variable, k + 1);
  }
  for (auto [script, text] : {std::pair{"VARIABLES c = COMPLEX(cr, ci)\nBOUNDARIES\nREGION 1 START(0,0) "
                                        "POINT VALUE(c) = 0 LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n",
                                        "Complex value required"},
                              std::pair{"VARIABLES v = VECTOR(vx, vy)\nBOUNDARIES\nREGION 1 START(0,0) "
                                        "POINT VALUE(v) = 1 LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n",
                                        "Vector value required"}}) {
    fresh();
    EXPECT_STREQ(parse(script).text(), text);
  }
}

// A vector condition written twice shares its component records with the first
// statement, and each record keeps a whole tree over the vector (this once read a
// component tree freed by the sharing).
TEST_F(BoundaryTest, AVectorConditionStatedTwiceSharesWholeComponentRecords) {
  rt_exception e = parse("VARIABLES U = VECTOR(ux, uy)\nBOUNDARIES\n"
                         "REGION 1 START(0,0) NATURAL(U) = vector(0, 0) LINE TO (1,0)\n"
                         "VALUE(U) = vector(x, 1) LINE TO (1,1)\n"
                         "NATURAL(U) = vector(0, 0) LINE TO (0,1) TO CLOSE\nEND\n");
  ASSERT_EQ(e.kind, 0) << e.text();
  const bcvector& table = rec->formulas->bc_table;
  const nvector& first = table.tags[d().edges(1).BCTAG];
  const nvector& third = table.tags[d().edges(3).BCTAG];
  // Equal conditions lead to the same tag, so edges 1 and 3 have the same row and not just equal
  // ones.
  EXPECT_EQ(d().edges(1).BCTAG, d().edges(3).BCTAG);
  // Three statements with two components each would make six records. The repeated NATURAL reuses
  // the first pair, which leaves four.
  EXPECT_EQ(table.used, 4);
  const treeops parts[] = {vxcomp, vycomp};
  for (int v = 1; v <= 2; ++v) {
    SCOPED_TRACE(v);
    ASSERT_NE(first[v], 0);
    EXPECT_EQ(first[v], third[v]);
    const tree* f = table.items[first[v]]->formula;
    EXPECT_EQ(f->op, parts[v - 1]);
    ASSERT_NE(f->child1, nullptr);
    // The component operator sits above the complete vector expression. Since the records are
    // shared, this tree has to outlive the statement that repeats it.
    EXPECT_EQ(f->child1->op, vector);
    EXPECT_EQ(table.items[first[v]]->kind, naturalbc);
  }
}

}  // namespace

namespace {

// A disk drawn as one turn round its centre from a point on the x axis: its joints
// level with the axis lie there only up to rounding, and every point of the axis
// inside the rim is inside (this once refused a NODE POINT at the centre).
TEST_F(BoundaryTest, PointsLevelWithTheJointsOfAWholeTurnAreInsideTheDisk) {
  // The starts put joints level with the axis in different ways, and the negative angle runs
  // clockwise, so the answers may not depend on direction or starting point.
  const char* const starts[] = {"START(1,0) VALUE(u) = 0 ARC(CENTER=0,0) ANGLE=360",
                                "START(-1,0) VALUE(u) = 0 ARC(CENTER=0,0) ANGLE=-360",
                                "START(0,1) VALUE(u) = 0 ARC(CENTER=0,0) ANGLE=360"};
  for (const char* path : starts) {
    SCOPED_TRACE(path);
    fresh();
    // The three NODE POINTs must be found inside the region for the script to build, so an
    // error-free result already tests them. The probes then ask find_region directly.
    rt_exception e = build(std::string("VARIABLES u\nBOUNDARIES\nREGION 1 ") + path +
                           "\nNODE POINT (0,0) NODE POINT (-0.5,0) NODE POINT (0.5,0)\nEND\n");
    ASSERT_EQ(e.kind, 0) << e.text();
    const struct {
      double x, y;
      // The expected region, 1 within the disk and 0 outside. Points at 0.99 and 1.01 lie close to
      // the rim on both sides, where a wrong count of crossings would show.
      int region;
    } probes[] = {{0, 0, 1},   {-0.5, 0, 1},   {0.99, 0, 1},  {-0.99, 0, 1}, {0, 0.99, 1},
                  {1.5, 0, 0}, {-1.5, 0, 0}, {0, -1.01, 0}, {1.01, 0, 0}};
    for (const auto& q : probes) EXPECT_EQ(d().find_region(dpoint3{q.x, q.y, 0}), q.region) << q.x << "," << q.y;
  }
}

// A joint is paired with its image only in a 1-D layout: in 2-D the map was kept and
// nothing became periodic.
TEST_F(BoundaryTest, PointPeriodicIsRefusedOutsideOneDimension) {
  rt_exception e = parse(with_u("REGION 1 START(0,0) POINT PERIODIC(x+1) LINE TO (1,0) TO (1,1) TO CLOSE"));
  EXPECT_STREQ(e.text(), "POINT PERIODIC is allowed in 1D only:\nwrite PERIODIC before the boundary segment");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 3);
  // Column 35 is the parenthesis after PERIODIC, counted from 1: the region and START take 20
  // columns with their blank, POINT and its blank 6, PERIODIC 8.
  EXPECT_EQ(e.location()->column, 35);
  // The refusal comes before the map is stored, so no periodic record is left behind.
  EXPECT_EQ(d().periodics.count, 0);

  fresh();
  // In one dimension the same statement is accepted: x-2 takes the end joint at 2 to its image at
  // 0, and one record marked as a point condition is kept.
  e = parse("COORDINATES cartesian1\n" + with_u("REGION 1 START(0) LINE TO (2) POINT PERIODIC(x-2)"));
  EXPECT_EQ(e.kind, 0) << e.text();
  ASSERT_EQ(d().periodics.count, 1);
  EXPECT_EQ(d().periodics(1).point, 1);
}

}  // namespace
