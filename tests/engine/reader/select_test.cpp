// SELECT and its DEBUG, DELETE and PRINT lists, and COORDINATES: what each item stores
// and where, the program-wide switches and their reset, and the refused items.
#include "engine/domain/domain.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_settings.h"
#include "section_fixture.h"
#include "support/problem_stand_ins.h"

namespace {

// Gives the record a run_settings that the fixture owns, so a test can read what SELECT stores
// outside the record, such as workers and delete_list. It lives as long as the test, so what one
// script leaves there is still present when the next is read.
class owner_with_settings : public test_owner {
 public:
  run_settings* settings() override { return &run; }
  run_settings run;
};

// A stand-in mesh that keeps the SUBSPLITS switch it is given.
class switch_mesh : public count_mesh {
 public:
  switch_mesh() : count_mesh(0, 0) {}
  void set_subsplits(bool on) override { subsplits = on; }
  // Starts true, so finding it false after SUBSPLITS OFF shows that the setter was really called.
  bool subsplits = true;
};

// Builds its own record in place of the one SectionTest::SetUp would make, since the record needs
// this owner, domain and mesh from the start. Each test gets a fresh set, but program_switches is
// global and carries over between tests.
class SelectTest : public SectionTest {
 protected:
  void SetUp() override {
    rec = std::make_unique<pderec>(&owner, bstring("test"), bstring((dir.path() + "/").c_str()), 1, false);
    rec->parser = new parse_pde(rec.get());
    rec->parser->bind("rdomain::end_key", &no_end_checks);
    rec->parser->bind("rdomain::end_key1", &no_end_checks);
    rec->domain = &layout;
    // The record already holds a mesh, which would be lost if the pointer were simply overwritten.
    // The fixture keeps a plain pointer to the replacement for reading its switches.
    delete rec->mesh;
    rec->mesh = mesh;
  }
  void TearDown() override {
    // The domain is a member of the fixture and not a heap object, so the record must let go of it
    // before the base class tears down.
    rec->domain = nullptr;
    SectionTest::TearDown();
  }

  owner_with_settings owner;
  domain layout{nullptr};
  switch_mesh* mesh = new switch_mesh();
};

TEST_F(SelectTest, ItemsLandWhereTheyBelong) {
  read(
      "SELECT\n  ngrid = -7.9  NODELIMIT = 1000  NODELIMIT = 5000  ICCG = 2  ILUPRECON = 0  BANDLU = 1\n"
      "  sqerror1  spectral_colors off  NOPRECON OFF  CUBIC OFF  lanczos  pcg off  merge = off\n"
      "  FIXDT = 0.01  SMOOTHINIT = 2  errfac 0.25  deltat = 2*0.5  textsize = 10  modes = 0\n"
      "  MERGEDIST = 0.0001  XMERGEDIST = 0  FEATURE_INDUCTION = 3  ALIGN_MESH  FUZZDIST = 1e-5\n"
      "  CURVEGRID OFF  SUBSPLITS OFF  curveall  THREADS = 0  ALIAS(x) = 'Radius'  ALIAS(w) = 'none'\n"
      "  NGRIDX = 1e20  FEATUREPLOT = 300\nEND");
  // The fraction is cut toward zero: -7.9 becomes -7, not -8.
  EXPECT_EQ(rec->NGRID, -7);
  // The script gives 1000 and then 5000; the second item does not raise the limit.
  EXPECT_EQ(rec->NODELIMIT, 1000);
  EXPECT_EQ(rec->ICCG, pderec::choice_on);
  // An item with a number can fill two fields, a switch and a level: ICCG = 2 turns the method on
  // and stores 2. SMOOTHINIT below splits the same way.
  EXPECT_EQ(rec->ICCG_level, 2);
  EXPECT_EQ(rec->ILUPRECON_level, 0);
  EXPECT_EQ(rec->BANDLU, pderec::choice_on);
  EXPECT_EQ(rec->BANDLU_width, 10);
  EXPECT_EQ(rec->DENSE, 1);
  EXPECT_EQ(rec->GALERKIN1, 0);
  EXPECT_EQ(rec->THERMAL_COLORS, 1);
  EXPECT_EQ(rec->PRECONDITION, pderec::choice_off);
  EXPECT_EQ(rec->ORDER, 3);
  EXPECT_EQ(rec->LANCZOS, pderec::choice_on);
  EXPECT_EQ(rec->PCG, pderec::choice_off);
  EXPECT_EQ(rec->MERGE, 0);
  EXPECT_EQ(rec->DELTAT, 1);  // DELTAT's own item comes after FIXDT's
  EXPECT_EQ(rec->FIXDT, 1);
  EXPECT_EQ(rec->SMOOTHINIT, 1);
  EXPECT_EQ(rec->SMOOTHINIT_value, 2);
  EXPECT_EQ(rec->ERRFAC, 0.25);
  EXPECT_EQ(rec->plotattr[0].textsize1, 10);
  EXPECT_EQ(rec->eigen, 0);
  EXPECT_EQ(layout.bounds.mergedist, 0.0001);
  // MERGEDIST sets all three axes and the later XMERGEDIST replaces x alone, so y and z still hold
  // 0.0001.
  EXPECT_EQ(layout.bounds.xmergedist, 0);
  EXPECT_EQ(layout.bounds.ymergedist, 0.0001);
  EXPECT_EQ(layout.bounds.zmergedist, 0.0001);
  EXPECT_EQ(layout.bounds.fuzz, 1e-5);
  EXPECT_EQ(layout.feature_induction, 3);
  EXPECT_EQ(layout.align_all, 1);
  EXPECT_EQ(mesh->CURVEGRID, 0);
  EXPECT_EQ(mesh->CURVEALL, 1);
  EXPECT_FALSE(mesh->subsplits);
  EXPECT_EQ(owner.run.workers, 1);  // a pool has at least one worker
  EXPECT_STREQ(rec->coord_alias[0].c_str(), "Radius");
  // 1e20 does not fit an int and is held at the largest one instead of wrapping.
  EXPECT_EQ(rec->NGRIDX, 2147483647);
  // This field keeps only the low byte: 300 - 256 = 44.
  EXPECT_EQ(rec->FEATUREPLOT, 44);
}

// FONT by number or by family name, as the script gives it; a number or a name
// without a family keeps the fonts that were set.
TEST_F(SelectTest, FontsByNumberOrNameReachEveryPlotAttribute) {
  struct row {
    const char* script;
    int font;
  };
  // Numbers count from 1 and are stored from 0, so FONT = 3 gives 2. In the third row 'Courier'
  // sets 2 and FONT = 4 changes nothing; in the fourth, FONT = 2 sets 1 and the unknown name
  // leaves it.
  const row rows[] = {
      {"SELECT FONT = 3\nEND", 2},
      {"SELECT FONT = 'helvetica'\nEND", 0},
      {"SELECT FONT = 'Courier'  FONT = 4\nEND", 2},
      {"SELECT FONT = 2  FONT = 'Garamond'\nEND", 1},
      {"SELECT FONT 'serif'  textsize = 30\nEND", 1},
  };
  for (const row& r : rows) {
    read(r.script);
    for (const auto& a : rec->plotattr) EXPECT_EQ(a.font, r.font) << r.script;
  }
  // Relies on the last row having been read last, as only that script sets textsize; the second
  // size follows from the first.
  for (const auto& a : rec->plotattr) {
    EXPECT_EQ(a.textsize1, 30);
    EXPECT_EQ(a.textsize2, 37);
  }
}

TEST_F(SelectTest, ErrorLimitsAreDefinitions) {
  read("VARIABLES u\nSELECT errlim = 1e-3*(1 + u)  xerrlim = staged(1e-2, 1e-3)\nEND");
  // The limit may depend on u because it is stored as a formula, whereas NGRID = u is refused in
  // RefusedItems. Entries are looked up in upper case, however the script spells them.
  EXPECT_EQ(entry("ERRLIM")->kind, Parameter);
  EXPECT_EQ(entry("XERRLIM")->kind, StagedParameter);
  // The equals sign may be left out. An empty message means the script was accepted, and the
  // definition checked next comes from this script.
  EXPECT_EQ(message_of("SELECT errlim 1e-3\nEND"), "");
  EXPECT_EQ(definition("ERRLIM"), "0.001");
}

TEST_F(SelectTest, RefusedItems) {
  struct row {
    const char* script;
    const char* text;
    const char* logged;
  };
  // In the STAGES row, STAGED(1, 2) has already fixed the count at 2, so 3 conflicts. An empty
  // last column means the log is not checked, not that it must stay empty.
  const row rows[] = {
      {"SELECT FOO\nEND", "Undefined SELECTOR", "BAD SELECT: FOO\n"},
      {"SELECT FOO = 2\nEND", "Undefined SELECTOR", "BAD SELECT: FOO\n"},
      {"SELECT SIN = 2\nEND", "Undefined SELECTOR", "BAD SELECT: SIN\n"},
      {"VARIABLES u\nSELECT NGRID = u\nEND", "A Constant value is required", ""},
      {"SELECT TCENTER = 1\nEND", "TCENTER is no longer supported\nYour problem should run stably without it.", ""},
      {"DEFINITIONS e = STAGED(1, 2)\nSELECT STAGES = 3\nEND", "STAGE count conflicts with earlier definition", ""},
      {"SELECT DEBUG(FOO)\nEND", "BAD DEBUG FLAG", "BAD DEBUG: FOO\n"},
      {"SELECT DELETE(pde)\nEND", "DELETE would remove the script itself", ""},
  };
  for (const row& r : rows) {
    // Searching from the old end of the log keeps a row from passing on an earlier row's entry;
    // the first two rows log the same line.
    size_t mark = log.text().size();
    EXPECT_EQ(message_of(r.script), r.text) << r.script;
    if (*r.logged) {
      EXPECT_NE(log.text().find(r.logged, mark), std::string::npos) << r.script;
    }
  }
  // Mended fault: a text where a number belongs was an internal error.
  rt_exception e = parse("SELECT ngrid 'x'\nEND");
  EXPECT_EQ(e.kind, 100);
  EXPECT_NE(std::string(e.text()).find("requires a number, not a text"), std::string::npos) << e.text();
}

TEST_F(SelectTest, DebugPrintAndDeleteLists) {
  read(
      "SELECT DEBUG(MESH = 300, grid = 2, SHOWSPLITS = 300, DIVTRAP = 256, LINKHALT = 0, EXPORTER, parser)\n"
      "  PRINT(MATRIX, GRID, FOO)  DELETE(LOG, Pg6)  DELETE(log)\nEND");
  // Flags differ in width: MESH keeps the low byte of 300, which is 44, while SHOWSPLITS keeps 300
  // whole. DIVTRAP = 256 therefore ends as 0.
  EXPECT_EQ(rec->DEBUG_MESH, 44);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(program_switches.GRID[i], 2) << i;
  EXPECT_EQ(program_switches.SHOWSPLITS, 300);
  EXPECT_EQ(rec->divtrap, 0);
  // Naming LINKHALT turns it on, even with the value 0.
  EXPECT_EQ(program_switches.LINKHALT, 1);
  EXPECT_EQ(program_switches.EXPORT, 1);
  EXPECT_EQ(reader().trace, 1);
  EXPECT_EQ(rec->PRINT_MATRIX, 1);
  EXPECT_EQ(rec->PRINT_GRID, 1);
  // An unknown PRINT item is only logged and reading goes on, unlike an unknown DEBUG flag, which
  // stops the script.
  EXPECT_NE(log.text().find("BAD PRINT: FOO\n"), std::string::npos);
  // Repeats are kept, so log, Pg6 and log make three entries. The list counts from 1 and holds the
  // names in lower case.
  ASSERT_EQ(owner.run.delete_list.length(), 3);
  EXPECT_STREQ(owner.run.delete_list[1].c_str(), "log");
  EXPECT_STREQ(owner.run.delete_list[2].c_str(), "pg6");
  read("SELECT DEBUG(divtrap)\nEND");
  EXPECT_EQ(rec->divtrap, 1);
  // The list lives with the run thread: a second run adds to it.
  read("SELECT DELETE(log)\nEND");
  EXPECT_EQ(owner.run.delete_list.length(), 4);
}

TEST_F(SelectTest, ProgramWideSettingsKeepOrResetAsTheirRules) {
  read("SELECT RECONNECT = 300  EXCLUDERANGE = 2  DONTCOMPRESS  DEBUG(FORMULAS = 3, DRAWLIST = 1, TREES = 4)\nEND");
  EXPECT_EQ(program_switches.RECONNECT, 44);
  EXPECT_EQ(program_switches.EXCLUDERANGE, 2);
  // This script names none of the switches, so any change seen below comes from starting a new
  // parse.
  read("TITLE 'next'\nEND");
  EXPECT_EQ(program_switches.RECONNECT, 44);  // never reset
  EXPECT_EQ(program_switches.EXCLUDERANGE, 0.5);
  EXPECT_EQ(program_switches.DONTCOMPRESS, 0);
  // Entries of one array follow different rules: FORMULAS[0] is cleared by the new parse, while
  // FORMULAS[8] keeps its 3.
  EXPECT_EQ(program_switches.FORMULAS[0], 0);
  EXPECT_EQ(program_switches.FORMULAS[8], 3);
  EXPECT_EQ(program_switches.DRAWLIST, 1);
  EXPECT_EQ(program_switches.TREES[3], 0);
  // No parse resets these three, so they are put back by hand or they would leak into later tests
  // of the same process.
  program_switches.RECONNECT = 1;
  program_switches.FORMULAS[8] = 0;
  program_switches.DRAWLIST = 0;
}

TEST_F(SelectTest, ModesAndUseVoljMakeTheirKeywordsUsable) {
  // SELECT stands before DEFINITIONS because it is what makes both names known. MODES = 0 is
  // enough for LAMBDA, although the mode count stays 0.
  read("SELECT MODES = 0  USEVOLJ\nDEFINITIONS a = lambda + volj\nEND");
  EXPECT_EQ(rec->eigen, 0);
  EXPECT_EQ(definition("A"), "addop(%lambda, voljac)");
  // Each parse hides LAMBDA again.
  EXPECT_EQ(message_of("DEFINITIONS a = lambda\nEND"), "Undefined Name: LAMBDA\n");
}

TEST_F(SelectTest, DeletedFilesGoWhenTheThreadIsDone) {
  read("SELECT DELETE(log, tbl)\nEND");
  std::string folder = dir.path() + "/";
  // The files are written after the parse, since DELETE only records endings and the removal waits
  // for remove_deleted. No test.tbl exists, so a listed file that is missing is covered too, and
  // test.pde shows that unlisted files stay.
  dir.write("test.log", "x");
  dir.write("test.pde", "x");
  owner.run.remove_deleted(folder.c_str(), "test");
  EXPECT_FALSE(std::ifstream(dir.file("test.log")).good());
  EXPECT_TRUE(std::ifstream(dir.file("test.pde")).good());
}

TEST_F(SelectTest, Coordinates) {
  // The axes take the names u and v, so the variable has to be w. TIME('tau') also makes the
  // problem time dependent and names the derivative operator dtau.
  read("COORDINATES cartesian2('u', v) TIME('tau')\nVARIABLES w\nDEFINITIONS a = u + v + dtau(w)\nEND");
  EXPECT_EQ(rec->dimension, 2);
  EXPECT_EQ(rec->timedep, 1);
  EXPECT_EQ(definition("A"), "addop(addop(xcoord:U, ycoord:V), deriv(varble:W))");
  EXPECT_EQ(layout.dimension, 2);
  struct row {
    const char* script;
    const char* text;
    int line, column;
  };
  // Columns count from 1 and point just past the last symbol read: "COORDINATES nowhere" has 19
  // characters, so its error stands at 20. COORDINATES may appear once, and not after DEFINITIONS.
  const row rows[] = {
      {"COORDINATES cartesian2\nCOORDINATES cartesian2\nEND", "SECTION OUT OF ORDER", 2, 23},
      {"COORDINATES cartesian3('a', 'b')\nEND", "BAD COORDINATE SPECIFIER", 1, 23},
      {"COORDINATES nowhere\nEND", "BAD COORDINATE SPECIFIER", 1, 20},
      {"COORDINATES cartesian2  z = 2\nEND", "This Feature is currently Unimplemented", 1, 30},
      {"DEFINITIONS a = 1\nCOORDINATES cartesian2\nEND", "SECTION OUT OF ORDER", 2, 23},
      // Mended fault: names that clash, and a system of the script's own, were errors at
      // no place (line 0, column 0) or internal errors.
      {"COORDINATES cartesian2('x', 'x')\nEND", "Coordinate name 'X' Conflicts with use of the name as a Coordinate", 1,
       23},
      {"COORDINATES cartesian2('x', 'xx')\nEND", "DUPLICATE OPERATOR NAME", 1, 23},
      {"COORDINATES cartesian2 TIME('x')\nEND", "Coordinate name 'X' Conflicts with use of the name as a Coordinate", 1,
       32},
      {"COORDINATES special(2)\nEND", "USER METRIC UNIMPLEMENTED", 1, 20},
  };
  for (const row& r : rows) {
    script_error e = error_of(r.script);
    EXPECT_EQ(e.text, r.text) << r.script;
    EXPECT_EQ(e.line, r.line) << r.script;
    EXPECT_EQ(e.column, r.column) << r.script;
  }
}

}  // namespace

namespace {

// What every section makes is given back with the problem record, trees included.
TEST(SectionMemory, EverySectionGivesBackWhatItMade) {
  CaptureLog log;
  TempFolder dir;
  std::string path = dir.write(
      "m.pde",
      "TITLE 'memory' + $2\nSELECT errlim = 1e-3  ngrid = 2*5  DEBUG(GRID = 1)  PRINT(MATRIX)  FONT = 2\n"
      "COORDINATES cartesian2\nVARIABLES u(threshold = 10^(-3)) (errweight = 2)  c = COMPLEX(cr, ci)\n"
      "  v = VECTOR(vx, vy)  w = ARRAY[2]\nDEFINITIONS\n  k  k = 2  s = 'text'  a = b = k*x\n"
      "  f(p, q) = p*q + SUM(j, 1, 3, j)  g(p) = 'P' + $3\n  e = STAGED(1 BY 1 TO 3)\n"
      "  i1 = INTEGRAL(u*w[1], 'left') + INTEGRAL(u*w[1], 'left') + JACOBIAN(u, cr)\n"
      "INITIAL VALUES\n  REPEAT n = 1 TO 3  u = f(n, 2) + MAX(x, y, 1)  ENDREPEAT\n  u = x  c = 1  v = VECTOR(1, 2)  w[2] = 3\nEQUATIONS\n  u: del2(u) = 0  c: del2(c) = 0\n"
      "  v: div(grad(v)) = 0  w[1]: del2(w[1]) = 0  w[2]: del2(w[2]) = 1\nEND\n");
  { pderec first(nullptr, bstring("first"), bstring("/tmp/"), 1, false); }
  // Taken after a first record has come and gone, so storage that is set up once and kept does not
  // count as a leak.
  int64_t before = thread_record()->allocated_bytes;
  {
    pderec rec(nullptr, bstring("m"), bstring((dir.path() + "/").c_str()), 1, false);
    // A script without BOUNDARIES: the checks at END are not what is measured.
    rec.parser = new parse_pde(&rec);
    rec.parser->bind("rdomain::end_key", [](parse_pde&, parsevalue*, int) {});
    rec.parser->bind("rdomain::end_key1", [](parse_pde&, parsevalue*, int) {});
    EXPECT_EQ(control::parse_file(&rec, path.c_str()), control::kStateGridGen);
    // The second parse into the same record must also release or reuse what the first one left
    // there.
    EXPECT_EQ(control::parse_file(&rec, path.c_str()), control::kStateGridGen);
  }
  // Compared outside the block, once the record's destructor has run; a single byte left over
  // fails the test.
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

}  // namespace
