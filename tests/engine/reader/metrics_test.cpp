// Coordinate metrics: systems and names, the derivative operators entered with the
// coordinates, the factor trees, the base-vector derivatives and their curvature flags.
#include "baselib/runtime/displaytable.h"
#include "engine/reader/idtable.h"
#include "engine/reader/metrics.h"
#include "engine/record/metricrec.h"
#include "reader_fixture.h"

namespace {

// Checks what a coordinate system puts into a problem record. build runs get_metric, which sets
// the metric's kind and dimension and the coordinate names, and then coords, which enters those
// names and their derivative operators in the outermost scope and makes the factor trees. The
// order matters: coords forms operator names from whatever the name list holds at that moment.
// entry looks names up in the same table that coords writes to. Entering a name twice is refused,
// so a test that builds a second system first takes a new record with make_record.
class MetricsTest : public ReaderTest {
 protected:
  metricrec& metric() { return rec->metric; }
  SYMtable& global() {
    // A scope is nested only when none is open. Slot 1 is the outermost one, so repeated calls
    // return the same table.
    if (!rec->scopes.top) rec->scopes.nest();
    return *rec->scopes.tables[1];
  }
  void build(const char* system, int hint) {
    // A null system skips get_metric and leaves kind and names as they are. That lets a test
    // rename a coordinate after get_metric and still run coords.
    if (system) {
      EXPECT_GT(metrics::get_metric(metric(), system, hint, rec->coord_names), 0) << system;
    }
    metrics::coords(metric(), global(), rec->coord_names, &rec->names);
  }
  idrec* entry(const char* name) { return idtable::lookup(global(), bstring(name)); }
  std::string names() {
    std::string s;
    // Names are counted from 1, and slot 4 is the time name whatever the dimension.
    for (int k = 1; k <= 4; ++k) s += std::string(k > 1 ? " " : "") + rec->coord_names[k].c_str();
    return s;
  }
  // One digit for each of F[1] to F[3], so "001" means only the third is set.
  std::string flags() { return std::to_string(metric().F[1]) + std::to_string(metric().F[2]) + std::to_string(metric().F[3]); }
};

TEST_F(MetricsTest, WithoutCoordinatesTheProblemIsCartesianInTwoDimensions) {
  build(nullptr, 0);
  EXPECT_EQ(metric().dimension, 2);
  EXPECT_EQ(metric().kind, cart2d);
  EXPECT_EQ(metric().geomkind, cartesian);
  EXPECT_EQ(metric().built, 1);
  EXPECT_EQ(names(), "X Y Z T");
  EXPECT_EQ(entry("X")->kind, Coordinate);
  EXPECT_EQ(entry("Y")->index, 2);
  // Each row is operator, first coordinate, second coordinate. A second number of 0 marks a first
  // derivative, and DXY (1, 2) and DYX (2, 1) are separate entries that keep their order.
  const std::tuple<const char*, int, int> ops[] = {{"DX", 1, 0}, {"DXX", 1, 1}, {"DY", 2, 0}, {"DYY", 2, 2},
                                                   {"DXY", 1, 2}, {"DYX", 2, 1}, {"DT", 4, 0}};
  for (auto [name, a, b] : ops) {
    idrec* e = entry(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->kind, DifferentialOp) << name;
    EXPECT_EQ(e->index, deriv) << name;
    EXPECT_EQ(e->selector, a) << name;
    EXPECT_EQ(e->selector2, b) << name;
    EXPECT_EQ(e->argmask, 1) << name;
  }
  EXPECT_EQ(entry("DZ"), nullptr);
  EXPECT_EQ(entry("T"), nullptr);  // time comes with time dependence
  for (tree* t : {metric().h1, metric().h2, metric().h3, metric().m1, metric().m2, metric().m3, metric().jacobian,
                  metric().vfactor})
    EXPECT_EQ(tree_text(t), "1");
  EXPECT_EQ(flags(), "000");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(tree_text(metric().E[i][j]), "nullvector") << i << j;
  // The coordinate names read as names of the problem's outer scope.
  EXPECT_EQ(symbols("x dxy dt"), (std::vector<int>{pdesym::identifier, pdesym::func_ident, pdesym::func_ident, pdesym::eof}));
}

TEST_F(MetricsTest, CylindersInTwoDimensions) {
  rec->preset();
  build("YCYLINDER", 2);
  EXPECT_EQ(metric().kind, cyl2y);
  EXPECT_EQ(metric().axis, 2);
  EXPECT_EQ(names(), "R Z PHI T");
  EXPECT_EQ(tree_text(metric().h3), "xcoord");
  EXPECT_STREQ(metric().h3->name->c_str(), "R");
  EXPECT_EQ(tree_text(metric().vfactor), "mulop(6.28319, xcoord)");
  // tree_text rounds 2 pi to 6.28319, so the full double is compared here.
  EXPECT_EQ(metric().vfactor->child1->rvalue, 6.283185307179586);
  EXPECT_EQ(tree_text(metric().jacobian), "xcoord");
  EXPECT_EQ(flags(), "001");
  EXPECT_NE(entry("DRZ"), nullptr);

  make_record(1);
  rec->preset();
  build("XCYLINDER", 2);
  EXPECT_EQ(metric().kind, cyl2x);
  EXPECT_EQ(names(), "Z R PHI T");
  // With the axis along x the radius is the second coordinate, so the factor uses ycoord, still
  // under the name R.
  EXPECT_EQ(tree_text(metric().vfactor), "mulop(6.28319, ycoord)");
  EXPECT_STREQ(metric().vfactor->child2->name->c_str(), "R");
  EXPECT_EQ(flags(), "001");
}

TEST_F(MetricsTest, SystemsNamesAndDimensions) {
  struct row {
    const char* system;
    int hint, dimension;
    metric_kind kind;
    const char* names;
  };
  // A digit in the system name decides the dimension over the hint: CARTESIAN3 with hint 1 is
  // three-dimensional. The hint counts when there is no digit, as for CYLINDER with 3.
  const row rows[] = {
      {"CARTESIAN", 0, 2, cart2d, "X Y Z T"},    {"CARTESIAN3", 1, 3, cart3d, "X Y Z T"},
      {"CYLINDER", 3, 3, cyl3d, "R PHI Z T"},    {"YCYLINDER3", 0, 3, cyl3d, "R PHI Z T"},
      {"CYLINDER1", 0, 1, cyl1d, "R PHI Z T"},   {"SPHERE", 2, 2, sphere2d, "R THETA PHI T"},
      {"SPHERE1", 0, 1, sphere1d, "R THETA PHI T"},
  };
  for (const row& r : rows) {
    metricrec m;
    bstringvector n;
    EXPECT_EQ(metrics::get_metric(m, r.system, r.hint, n), r.dimension) << r.system;
    EXPECT_EQ(m.kind, r.kind) << r.system;
    std::string s;
    for (int k = 1; k <= 4; ++k) s += std::string(k > 1 ? " " : "") + n[k].c_str();
    EXPECT_EQ(s, r.names) << r.system;
  }
  metricrec m;
  bstringvector n;
  // Zero means an unknown system. SPECIAL is accepted at this stage and is refused only when
  // coords runs.
  EXPECT_EQ(metrics::get_metric(m, "POLAR", 2, n), 0);
  EXPECT_EQ(metrics::get_metric(m, "SPECIAL", 3, n), 3);
  EXPECT_EQ(m.kind, user3d);

  build("SPHERE1", 0);
  EXPECT_EQ(tree_text(metric().h2), "square(xcoord)");
  EXPECT_EQ(tree_text(metric().jacobian), "square(xcoord)");
  // In one dimension the names THETA and PHI are set, but no derivative by THETA is entered.
  EXPECT_EQ(entry("DTHETA"), nullptr);

  make_record(1);
  build("CARTESIAN3", 0);
  for (const char* name : {"DZ", "DZZ", "DXZ", "DZX", "DYZ", "DZY"}) EXPECT_NE(entry(name), nullptr) << name;
}

TEST_F(MetricsTest, TheTimeCoordinateIsEnteredOnce) {
  build(nullptr, 0);
  metrics::timecoord(metric(), global(), rec->coord_names, &rec->names);
  // The second call must do nothing. Going through add_coordinate again would raise a name
  // conflict.
  metrics::timecoord(metric(), global(), rec->coord_names, &rec->names);
  EXPECT_EQ(entry("T")->kind, Coordinate);
  EXPECT_EQ(entry("T")->index, 4);

  // Named TAU after the coordinates: its derivative comes with it.
  make_record(1);
  build(nullptr, 0);
  rec->coord_names[4].assign("TAU");
  metrics::timecoord(metric(), global(), rec->coord_names, &rec->names);
  ASSERT_NE(entry("DTAU"), nullptr);
  EXPECT_EQ(entry("DTAU")->selector, 4);
  EXPECT_EQ(entry("TAU")->index, 4);

  // Named TAU before them: DTAU was registered with the coordinates, and entering the
  // time coordinate does not register it a second time.
  make_record(1);
  metrics::get_metric(metric(), "CARTESIAN2", 0, rec->coord_names);
  rec->coord_names[4].assign("TAU");
  build(nullptr, 0);
  // Kind 0 from raised means that nothing was thrown.
  EXPECT_EQ(raised([&] { metrics::timecoord(metric(), global(), rec->coord_names, &rec->names); }).kind, 0);
  EXPECT_EQ(entry("DTAU")->selector, 4);
  EXPECT_EQ(entry("DT"), nullptr);
}

TEST_F(MetricsTest, ConflictingNamesAreRefused) {
  metrics::get_metric(metric(), "CARTESIAN2", 0, rec->coord_names);
  // Coordinates 1 and 2 are now both called X, so entering the second one meets the first.
  rec->coord_names[2].assign("X");
  rt_exception e = raised([&] { build(nullptr, 0); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "Coordinate name 'X' Conflicts with use of the name as a Coordinate");

  make_record(1);
  metrics::get_metric(metric(), "CARTESIAN2", 0, rec->coord_names);
  // The first derivative by XX would be named DXX, which is already the second derivative by X.
  // The clash is therefore between operators, with kind 1, and not between coordinates.
  rec->coord_names[2].assign("XX");
  e = raised([&] { build(nullptr, 0); });
  EXPECT_EQ(e.kind, 1);
  EXPECT_NE(std::string(e.text()).find("DUPLICATE OPERATOR NAME"), std::string::npos);

  make_record(1);
  metrics::get_metric(metric(), "CARTESIAN2", 0, rec->coord_names);
  // SPECIAL brings no names of its own, so those from the CARTESIAN2 call remain.
  metrics::get_metric(metric(), "SPECIAL", 2, rec->coord_names);
  EXPECT_EQ(names(), "X Y Z T");
  e = raised([&] { build(nullptr, 0); });
  EXPECT_NE(std::string(e.text()).find("USER METRIC UNIMPLEMENTED"), std::string::npos);
}

}  // namespace
