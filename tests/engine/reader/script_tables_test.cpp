// TABLE, SPLINETABLE, TABLEDEF and TABULATE items of scripts: where their files are
// found, the names of their axes, modifiers, computed tables and their errors.
#include <cmath>
#include <string>
#include <vector>

#include "baselib/numerics/dlintab.h"
#include "baselib/numerics/dnurbcurve.h"
#include "baselib/numerics/dnurbsurf.h"
#include "baselib/runtime/textfile.h"
#include "engine/record/table.h"
#include "section_fixture.h"
#include "support/recording_frontend.h"

namespace {

class ScriptTablesTest : public SectionTest {
 protected:
  // The table record a name is defined by.
  table& table_of(const char* name) {
    const tree* t = param(name)->global;
    EXPECT_EQ(t->op, tableval) << name;
    return rec->formulas->param_table.tables[t->ivalue];
  }
  static std::vector<double> axis(const dvector& a) { return std::vector<double>(a.buf + 1, a.buf + 1 + a.length()); }
  static std::vector<double> values(const table& t) {
    std::vector<double> out;
    const dlintab& d = *t.linear;
    if (t.dimension == 1) return axis(d.F1);
    for (int j = 1; j <= d.F2.length(); ++j)
      for (int i = 1; i <= d.F2[j].length(); ++i) out.push_back(d.F2[j][i]);
    return out;
  }

  RecordingFrontend front;
};

TEST_F(ScriptTablesTest, TableFilesAreFoundBesideTheScript) {
  dir.write("k.tbl", "q 3 0 1 2 DATA 10 20 30");
  // Missing from the working folder: read from the script's folder, under that path.
  read("VARIABLES u\nDEFINITIONS\n  k = TABLE('k.tbl', u)\nEND");
  table& k = table_of("K");
  EXPECT_EQ(std::string(k.name.c_str()), dir.path() + "/k.tbl");
  // The name after the file name wins over the file's undefined axis name.
  EXPECT_EQ(k.codes[0], 5);
  EXPECT_EQ(values(k), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(param("K")->global->rhsclass, Varex);
  // The editor's copy of each candidate is saved before it is opened.
  ASSERT_GE(front.flushed.size(), 2u);
  EXPECT_EQ(front.flushed[0], "k.tbl");
  EXPECT_EQ(front.flushed[1], dir.path() + "/k.tbl");

  script_error e = error_of("DEFINITIONS\n  k = TABLE('m.tbl')\nEND");
  EXPECT_EQ(e.text, "Missing TABLE File " + dir.path() + "/m.tbl");
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.column, 20);
  EXPECT_EQ(message_of("DEFINITIONS\n  k = TABLE(kdata)\nEND"), "File Name Expected");
  EXPECT_EQ(message_of("DEFINITIONS\n  f = ARRAY(1, 2)\n  k = TABLE('k.tbl', f)\nEND"), "Bad dependency selector");
}

TEST_F(ScriptTablesTest, FileErrorsStandInTheFile) {
  dir.write("bad.tbl", "x 2\n0 0\nDATA 1 2");
  rt_exception e = parse("DEFINITIONS\n  k = TABLE('bad.tbl')\nEND");
  ASSERT_EQ(e.kind, 100);
  ASSERT_NE(e.location(), nullptr);
  bstring file;
  e.location()->file->get_name(file);
  EXPECT_NE(std::string(file.c_str()).find("bad.tbl"), std::string::npos);
  EXPECT_EQ(e.location()->line, 2);
  EXPECT_EQ(e.location()->column, 4);
}

TEST_F(ScriptTablesTest, TabledefFillsOneNamePerDataBlock) {
  dir.write("f.tbl", "x 2 0 1 DATA 1 2 DATA 3 4");
  read("DEFINITIONS\n  TABLEDEF('f.tbl', a, b)\n  c = 2*a\nEND");
  EXPECT_EQ(values(table_of("A")), (std::vector<double>{1, 2}));
  EXPECT_EQ(values(table_of("B")), (std::vector<double>{3, 4}));
  EXPECT_NE(table_of("A").index, table_of("B").index);
  // The names are classified once their tables know their axes.
  EXPECT_EQ(param("A")->global->rhsclass, Coordex);
  EXPECT_EQ(param("C")->global->rhsclass, Coordex);
  rt_exception e = parse("DEFINITIONS\n  SPLINETABLEDEF('f.tbl', a, b)\nEND");
  EXPECT_EQ(e.kind, 1);
  EXPECT_NE(std::string(e.text()).find("Unimplemented Spline Tabledef"), std::string::npos);
  EXPECT_EQ(message_of("DEFINITIONS\n  TABLEDEF('f.tbl', a)\nEND"), "Too Many DATA Blocks (1 expected)");
}

// Mended fault: each later name's record was pushed with the first record's name taken
// by reference from the list it grew, so the ninth table of the list copied its name from
// freed storage.
TEST_F(ScriptTablesTest, ALongTabledefKeepsTheFileNameOfEveryTable) {
  std::string file = "x 2 0 1", names;
  for (int k = 1; k <= 20; ++k) {
    file += " DATA " + std::to_string(k) + " " + std::to_string(-k);
    names += ", a" + std::to_string(k);
  }
  dir.write("f.tbl", file);
  read("DEFINITIONS\n  TABLEDEF('f.tbl'" + names + ")\nEND");
  const std::string first = table_of("A1").name.c_str();
  EXPECT_NE(first.find("f.tbl"), std::string::npos) << first;
  for (int k = 1; k <= 20; ++k) {
    const std::string name = "A" + std::to_string(k);
    EXPECT_EQ(std::string(table_of(name.c_str()).name.c_str()), first) << name;
    EXPECT_EQ(values(table_of(name.c_str())), (std::vector<double>{double(k), double(-k)})) << name;
  }
}

TEST_F(ScriptTablesTest, BlockedTablesHoldEachValueUpToTheNextCoordinate) {
  dir.write("s.tbl", "x 3 0 1 3 DATA 10 20 30");
  struct row {
    const char* modifier;
    std::vector<double> x;
  };
  const row rows[] = {
      {"BLOCK", {0, 0.95, 1.05, 2.9, 3.1}},
      {"BLOCK(0.005)", {0, 0.995, 1.005, 2.99, 3.01}},
      {"BLOCK(2)", {0, 0.75, 1.25, 2.5, 3.5}},
  };
  for (const row& r : rows) {
    read(std::string("DEFINITIONS\n  s = ") + r.modifier + " TABLE('s.tbl')\nEND");
    const dlintab& t = *table_of("S").linear;
    std::vector<double> x = axis(t.X);
    ASSERT_EQ(x.size(), r.x.size()) << r.modifier;
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], r.x[i], 1e-12) << r.modifier;
    EXPECT_EQ(axis(t.F1), (std::vector<double>{10, 10, 20, 20, 30})) << r.modifier;
  }
  EXPECT_EQ(message_of("DEFINITIONS\n  s = BLOCK TABULATE VERSUS x(0) : 1\nEND"), "Cannot BLOCK a single-point Table");
  EXPECT_EQ(message_of("DEFINITIONS\n  s = BLOCK TABULATE VERSUS x(0, 1) VERSUS y(0, 1) : 1\nEND"),
            "Only 1D Tables can be BLOCKed");
  EXPECT_EQ(message_of("DEFINITIONS\n  s = BLOCK SPLINETABLE('s.tbl')\nEND"), "Cannot BLOCK Spline Tables");
  // Errors after a file table is read stand at the end of its file.
  script_error e = error_of("DEFINITIONS\n  s = SMOOTH(0.1) SPLINETABLE('s.tbl')\nEND");
  EXPECT_EQ(e.text, "Spline Table smoothing is not implemented.");
  EXPECT_EQ(e.line, 1);
}

TEST_F(ScriptTablesTest, TabulateEvaluatesOnTheGridOfItsRanges) {
  read("DEFINITIONS\n  h = x^2\n  g = TABULATE VERSUS x(0, 1, 2) : x^2\n  g2 = TABULATE FOR x(0, 1, 2) : h\n"
       "  a = ARRAY (0, 1, 2)\n  g3 = TABULATE VS x(a) VS y(1, 2) : x + 10*y\nEND");
  table& g = table_of("G");
  EXPECT_EQ(g.dimension, 1);
  EXPECT_EQ(g.codes[0], 1);
  EXPECT_STREQ(g.name.c_str(), "Internal");
  EXPECT_EQ(values(g), (std::vector<double>{0, 1, 4}));
  // The range's name stands for the coordinate also inside the definitions used.
  EXPECT_EQ(values(table_of("G2")), (std::vector<double>{0, 1, 4}));
  EXPECT_EQ(values(table_of("G3")), (std::vector<double>{10, 11, 12, 20, 21, 22}));
  // After the item x is the coordinate again.
  read("DEFINITIONS\n  g = TABULATE VERSUS x(0, 1) : x\n  w = x\nEND");
  EXPECT_EQ(definition("W"), "xcoord:X");

  struct row {
    const char* item;
    const char* text;
  };
  const row rows[] = {
      {"TABULATE VERSUS x(0, 2, 1) : x", "Table Coordinates must be ascending"},
      {"TABULATE VERSUS x(0, 1) VERSUS x(0, 1) : x", "Bad dependency selector"},
      {"TABULATE VERSUS w(0, 1) : 1", "Surrogate TABLE coordinates must be known names\n(In order that value may later be computed.)"},
      {"TABULATE : 1", "TABULATE needs a coordinate range"},
      {"TABULATE VS x(0,1) VS y(0,1) VS p(0,1) VS q(0,1) : 1", "Too Many Table Axes (3 at most)"},
      {"TABULATE VERSUS x(p) : 1", "Name is not an ARRAY"},
      {"TABULATE VERSUS x(0, y) : 1", "A Constant value is required"},
      {"SMOOTH(0.1) TABULATE VS x(0,1) VS y(0,1) VS p(0,1) : 1", "3D Table smoothing is not implemented."},
      {"SPLINE TABULATE VS x(0,1) VS y(0,1) VS p(0,1) : 1", "3D Spline Tables are not supported"},
  };
  for (const row& r : rows)
    EXPECT_EQ(message_of(std::string("DEFINITIONS\n  p = 2\n  q = 3\n  g = ") + r.item + "\nEND"), r.text) << r.item;
  EXPECT_EQ(message_of("DEFINITIONS\n  m = MATRIX FOR x(0, 1) FOR x(0, 1) : x\nEND"), "Duplicate Table Coordinate Name");
}

TEST_F(ScriptTablesTest, SmoothingKeepsZeroDataAndSplinesFitTheirPoints) {
  // All-zero data never meet the convergence test: every sweep runs and the data stay zero.
  read("DEFINITIONS\n  z = SMOOTH(0.1) TABULATE VS x(0, 0.5, 1) VS y(0, 1, 2) : 0\nEND");
  for (double v : values(table_of("Z"))) EXPECT_EQ(v, 0);
  // A one-axis table is smoothed towards a straight line and says so.
  read("DEFINITIONS\n  s = SMOOTH(10) TABULATE VS x(0, 1, 2, 3) : IF x = 1 THEN 1 ELSE 0\n"
       "  n = SMOOTH(0) TABULATE VS x(0, 1, 2) : x^2\nEND");
  std::vector<double> s = values(table_of("S"));
  EXPECT_EQ(s.front(), 0);
  EXPECT_EQ(s.back(), 0);
  EXPECT_LT(s[1], 1);
  EXPECT_GT(s[1], 0);
  EXPECT_NE(log.text().find("SMOOTHED TABLE"), std::string::npos);
  EXPECT_EQ(values(table_of("N")), (std::vector<double>{0, 1, 4}));

  // Mended: a length whose weight overflows (past about 1e154) made every inner value
  // NaN; it smooths as any very long length does, towards the data's harmonic fill.
  read("DEFINITIONS\n  l = SMOOTH(1e200) TABULATE VS x(0, 1, 2, 3) : x^2\n"
       "  h = SMOOTH(1e200) TABULATE VS x(0, 1, 2) VS y(0, 1, 2) : x*y\nEND");
  const std::vector<double> l = values(table_of("L")), straight{0, 3, 6, 9};
  ASSERT_EQ(l.size(), straight.size());
  for (size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i], straight[i], 1e-4) << i;
  const std::vector<double> h = values(table_of("H")), xy{0, 0, 0, 0, 1, 2, 0, 2, 4};
  ASSERT_EQ(h.size(), xy.size());
  for (size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], xy[i], 1e-4) << i;

  read("DEFINITIONS\n  c = SPLINE TABULATE VS x(0, 1) : 2*x + 1\n"
       "  f = SPLINE TABULATE VS x(0, 1, 2) VS y(0, 1, 2, 3, 4) : x + 10*y\nEND");
  table& c = table_of("C");
  ASSERT_NE(c.curve, nullptr);
  EXPECT_EQ(c.linear, nullptr);
  EXPECT_NEAR(c.curve->interp(0.5, 0), 2, 1e-9);
  table& f = table_of("F");
  ASSERT_NE(f.surface, nullptr);
  for (double x : {0.0, 1.0, 2.0})
    for (double y : {0.0, 2.0, 4.0}) {
      dpoint q{x, y};
      EXPECT_NEAR(f.surface->interp(q), x + 10 * y, 1e-9) << x << " " << y;
    }
}

TEST_F(ScriptTablesTest, SimplexStaysForLaterTables) {
  read("DEFINITIONS\n  a = TABULATE VS x(0, 1) VS y(0, 1) : x\n  b = SIMPLEX TABULATE VS x(0, 1) VS y(0, 1) : x\n"
       "  c = TABULATE VS x(0, 1) VS y(0, 1) : y\nEND");
  EXPECT_EQ(table_of("A").linear->triangles, 0);
  EXPECT_EQ(table_of("B").linear->triangles, 1);
  EXPECT_EQ(table_of("C").linear->triangles, 1);
}

}  // namespace

namespace {

// Tables, arrays and plot records go with the problem record, every byte of them.
TEST(TableAndPlotMemory, TablesArraysAndPlotsGoWithTheProblemRecord) {
  CaptureLog log;
  TempFolder dir;
  dir.write("k.tbl", "x 3 0 1 2 DATA 1 2 3");
  dir.write("f.tbl", "x 2 0 1 DATA 1 2 DATA 3 4");
  std::string path = dir.write(
      "m.pde",
      "SELECT STAGES = 2\nVARIABLES u\nDEFINITIONS\n  k = TABLE('k.tbl')\n  TABLEDEF('f.tbl', a, b)\n  s = SPLINETABLE('k.tbl')\n"
      "  g = SMOOTH(0.1) TABULATE VS x(0, 1, 2) VS y(0, 1) : x*y\n  c = SPLINE TABULATE VS x(0, 1, 2) : x\n"
      "  v = ARRAY FOR x (0, 1) : x^2\n  m = MATRIX ((1, 2), (3, 4))\nEQUATIONS u: div(k*grad(u)) = 0\n"
      "CONSTRAINTS INTEGRAL(u) = 1\nRESOLVE (u, 2)\n"
      "BOUNDARIES REGION 1 START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO CLOSE\n"
      "PLOTS CONTOUR(u) ZOOM(0, 0, 1, 1) REPORT(u)  ELEVATION(u) FROM (0,0) TO (1,1)  HISTORY(u) AT (0,0)\n"
      "  TABLE(u) FILE 'a'\nEND\n");
  auto parse_once = [&] {
    pderec rec(nullptr, bstring("m"), bstring((dir.path() + "/").c_str()), 1, false);
    EXPECT_EQ(control::parse_file(&rec, path.c_str()), control::kStateGridGen) << log.text();
  };
  // The thread's own engine record grows once, on the first read.
  parse_once();
  int64_t before = thread_record()->allocated_bytes;
  parse_once();
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

}  // namespace
