// The DEBUG and PRINT switches of a script, run through the console program: each one
// puts its listings, reports and timing lines into the trace log (.dbg), and a run
// nobody answers logs the debug pictures it pauses on and goes on to its end.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// A heated square with a global variable c that relaxes to 1 over time: boundary
// conditions, a parameter, an integral, a global equation and a plot for the listings.
std::string heat(const char* select) {
  return std::string("TITLE 'listing'\nSELECT\n  ") + select +
         "\nVARIABLES\n  u(threshold=0.1)\nGLOBAL VARIABLES\n  c(threshold=0.1)\n"
         "DEFINITIONS\n  k = 1 + x\n  total = integral(u)\nINITIAL VALUES\n  u = 0\n  c = 0\n"
         "EQUATIONS\n  u: div(k*grad(u)) + c = dt(u)\n  c: dt(c) = 1 - c\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0 LINE TO (1, 0) TO (1, 1)\n"
         "    NATURAL(u) = u LINE TO (0, 1) TO CLOSE\nTIME 0 TO 0.01\n"
         "PLOTS\n  FOR t = endtime\n  CONTOUR(u + total)\nEND\n";
}

// div(grad(u)) + 1 = 0 in the unit square, u = 0 on its sides, with a contour plot.
std::string square(const char* select) {
  return std::string("TITLE 'square'\nSELECT\n  ") + select +
         "\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
         "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  CONTOUR(u)\nEND\n";
}

// The square whose contour is also exported as EPS, which replays its display lists.
std::string square_eps(const char* select) {
  std::string s = square(select);
  const std::string at = "CONTOUR(u)";
  s.insert(s.find(at) + at.size(), " EPS(400)");
  return s;
}

// The cube example with the switch added to its SELECT section.
std::string cube(const char* select) {
  std::string s = read_test_source("../examples/cube_quadratic.pde");
  const std::string at = "SELECT\n";
  s.insert(s.find(at) + at.size(), std::string("  ") + select + "\n");
  return s;
}

// The ball example, whose two surfaces are named, with the switch added to its SELECT section.
std::string ball(const char* select) {
  std::string s = read_test_source("../examples/ball_source.pde");
  const std::string at = "SELECT\n";
  s.insert(s.find(at) + at.size(), std::string("  ") + select + "\n");
  return s;
}

// A narrow pulse spreading in the unit square, on a coarse grid that the first steps refine.
std::string pulse(const char* select) {
  return std::string("TITLE 'pulse'\nSELECT\n  ") + select +
         "\n  ngrid = 4\n  errlim = 1e-5\nVARIABLES\n  u(threshold=0.01)\n"
         "INITIAL VALUES\n  u = exp(-100*((x-0.5)^2 + (y-0.5)^2))\nEQUATIONS\n  u: div(0.01*grad(u)) = dt(u)\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
         "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 1e-4\nEND\n";
}

// u'' + 1 = 0 on the unit line, with a summary that reads 1/(x - 0.5) at its pole.
std::string pole(const char* select) {
  return std::string("TITLE 'pole'\nCOORDINATES\n  cartesian1\nSELECT\n  ") + select +
         "\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + 1 = 0\n"
         "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\n"
         "PLOTS\n  SUMMARY\n    REPORT val(1/(x - 0.5), 0.5) AS 'pole'\nEND\n";
}

// The string example with the switch added to its SELECT section.
std::string string_modes(const char* select) {
  std::string s = read_test_source("../examples/string_modes.pde");
  const std::string at = "SELECT\n";
  s.insert(s.find(at) + at.size(), std::string("  ") + select + "\n");
  return s;
}

struct row {
  const char* name;
  std::string script;
  std::vector<const char*> traced;   // in the trace log
  std::vector<const char*> absent;   // not in the trace log
  std::vector<const char*> logged;   // in the problem log
  const char* fails = nullptr;       // the error that ends the run, when it does not end done
};

const char* const kFormulasOne[] = {"     BOUNDARY CONDITIONS\n", " SURFACE GALERKIN BC", " BC JACOBIAN",
                                    "     GLOBAL VARIABLES\n",    " VOLUME JACOBIAN",     " TIME JACOBIAN",
                                    " TIME GALERKIN",             "     PARAMETER DEFINITIONS\n",
                                    "     FIT DEFINITIONS\n",     "FINAL FIT",            "     PLOTS\n",
                                    "\nPLOT"};

std::vector<const char*> with(std::vector<const char*> v, std::initializer_list<const char*> more) {
  v.insert(v.end(), more);
  return v;
}

}  // namespace

TEST(TraceSwitches, EachSwitchPutsItsListingsIntoTheTraceLog) {
  const std::vector<const char*> formulas(std::begin(kFormulasOne), std::end(kFormulasOne));
  const std::vector<const char*> listings = with(formulas, {" CSE BC", "CSE PLOT"});
  const row rows[] = {
      {"formulas2", heat("DEBUG(FORMULAS=2)"), listings, {}, {}},
      {"formulas1", heat("DEBUG(FORMULAS)"), formulas, {" CSE BC", "CSE PLOT"}, {}},
      {"fitting", heat("DEBUG(FITTING=1)"),
       {"     FIT DEFINITIONS\n", "FINAL FIT"},
       {"     BOUNDARY CONDITIONS\n", "     PLOTS\n", "     PARAMETER DEFINITIONS\n"},
       {}},
      // Without a switch only the summaries are written.
      {"plain", heat("ngrid = 15"), {"SUMMARIZE BOUNDARY CONDITIONS"}, listings, {}},
      {"coupling", heat("DEBUG(COUPLING)"),
       {"PARTIAL PASS TIME=", "GOT SPAM MUTEX AT ", "FINISHED SCALARS AT ", "FINISHED CONSTRAINTS AT ",
        "FINISHED PARTIALS AT ", "START SCALE AT ", "MODIFIED SPACE JACOBIAN", "BUILD_MATRIX TIME="},
       {},
       {}},
      {"matrix", square("PRINT(MATRIX)"), {"MODIFIED SPACE JACOBIAN", "LSCALE"}, {"BUILD_MATRIX TIME="}, {}},
      {"measure", square("DEBUG(MEASURE)"), {"BUILD_MEASURE TIME="}, {}, {}},
      {"printgrid", square("PRINT(GRID)"),
       {" RELAXED  GRID REPORT", " FINAL  GRID REPORT"},
       {" MIDSIDES  GRID REPORT", "LINEARIZE TIME"},
       {}},
      {"grid", square("DEBUG(GRID)"),
       {" RELAXED  GRID REPORT", " MIDSIDES  GRID REPORT", " FINAL  GRID REPORT", "LINEARIZE TIME: COMPRESS "},
       {},
       {"| Region 1\n"}},
      {"regrid", pulse("DEBUG(GRID)"), {"PRGRID=0 DBGRID=1\n", " REFINED  GRID REPORT", "REGRID UVAR"}, {}, {}},
      {"domain", square("DEBUG(DOMAIN)"), {}, {}, {"| Region 1\n", "| Domain Boundaries\n"}},
      {"modes", string_modes("DEBUG(MODES=2)"), {"SOLVED UVAR[1]\n"}, {}, {}},
      {"nomodes", string_modes("DEBUG(MODES=1)"), {}, {"SOLVED UVAR["}, {}},
      // The evaluator's guard value stands in for a division by zero, unless the script traps it.
      {"guarded", pole("ngrid = 10"), {}, {}, {}},
      {"divtrap", pole("DEBUG(DIVTRAP)"), {}, {}, {}, "***** Line 16 Col 18: Divide by Zero"},
      {"grid3", cube("DEBUG(GRID3)"),
       {" MESHER3  GRID REPORT", "ADVANCE TIME = ", "BORDERBOX TIME = ", "RELAX_HOOKS3 TIME = "},
       {"GRID_SURFACE"},
       {"| COMPLETED 3D MESH\n"}},
      // The surface front's pause, logged in a silent run, names the surface it meshes.
      {"grid3d", cube("DEBUG(GRID)"), {"GRID_SURFACE Domainonly=0 db=1\n", "SCAN_LEGS3 TIME = "}, {},
       {"| Surface 1 Mesh\n", "| Surface 2 Mesh\n"}},
      {"grid3named", ball("DEBUG(GRID)"), {"GRID_SURFACE Domainonly=0 db=1\n"}, {},
       {"| Surface 'lower' Mesh\n", "| Surface 'upper' Mesh\n"}},
      {"printgrid3", cube("PRINT(GRID)"), {" MESHER3  GRID REPORT"}, {"ADVANCE TIME = "}, {}},
      // The drawing layer: the canvas's scales and pages, the pages' lists as they move
      // into view, the replays of the EPS export; level 2 names texts, commands, replayed commands.
      {"undrawn", square_eps("ngrid = 10"), {}, {"DRAWING ", "PageList Outline", "PLAYLIST "}, {}},
      {"drawing", square_eps("DEBUG(DRAWING)"),
       {"DRAWING SCALE R(", "\nDRAWING SWAP 0x", " words\n", "\nDRAWING WRITEPLOT 0x", " view 4\n",
        "\nDRAWING EXPORT "},
       {"DRAWING TEXT", "DRAWING USELIST", "PageList Outline", "PLAYLIST "},
       {}},
      {"drawing2", square_eps("DEBUG(DRAWING=2)"), {"\nDRAWING USELIST 2\n", "\nDRAWING TEXT list 2: u\n"}, {}, {}},
      {"drawlist", square_eps("DEBUG(DRAWLIST)"),
       {"\nSWAP PageList Outline\nOUTLINE PlotList(0x", "\nOUTLINE GridList(0x", "\nLOAD LIST (0 Buffers):\n",
        "\nDISPLAY LIST (", "\n  DBLOCK(0x"},
       {"COMMANDS ", "DRAWING ", "PLAYLIST "},
       {}},
      {"drawlist2", square_eps("DEBUG(DRAWLIST=2)"), {"\nCOMMANDS GridList(0x", "\n  DLprint(2) \"square\"\n"}, {}, {}},
      {"playlist", square_eps("DEBUG(PLAYLIST)"),
       {"\nPLAYLIST EPS 0x", " view (0,0)-(1,1) 1 Buffers\n", " view (0.02,0.097)-(0.66,0.95) ", "\nPLAYLIST END 0x",
        " commands\n"},
       {"PLAYLIST   DL", "DRAWING ", "PageList Outline"},
       {}},
      {"playlist2", square_eps("DEBUG(PLAYLIST=2)"), {"\nPLAYLIST   DLtxfont(1)\n", "\nPLAYLIST   DLprint("}, {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    TempFolder home, work;
    work.write(std::string(r.name) + ".pde", r.script);
    const program_run run = run_program(MORVANE6C, {"-S", r.name}, home.path(), work.path());
    const std::string trace = work.read(std::string(r.name) + ".dbg");
    const std::string log = work.read(std::string(r.name) + ".log");
    if (r.fails) {
      EXPECT_NE(run.exit_code, 0);
      EXPECT_NE(run.output.find(r.fails), std::string::npos) << run.output;
      EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
    } else {
      // A debug pause in a silent run is logged and the run goes on to its end.
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_NE(log.find("--DONE--"), std::string::npos) << log;
    }
    for (const char* t : r.traced) EXPECT_NE(trace.find(t), std::string::npos) << t;
    for (const char* t : r.absent) EXPECT_EQ(trace.find(t), std::string::npos) << t;
    for (const char* t : r.logged) EXPECT_NE(log.find(t), std::string::npos) << t << "\n" << log;
  }
}

// Each linkup pass of the 3-D mesher counts the fold sides it examined: at least one for
// every fold it tried to close.
TEST(TraceSwitches, TheThreeDimensionalLinkupCountsTheFoldsItExamined) {
  TempFolder home, work;
  work.write("cube.pde", cube("DEBUG(GRID3)"));
  const program_run run = run_program(MORVANE6C, {"-S", "cube"}, home.path(), work.path());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string trace = work.read("cube.dbg");
  const std::regex line(R"(\nTESTED (\d+)  TRIED (\d+) LINKED \d+\n)");
  int passes = 0, tried = 0;
  for (auto i = std::sregex_iterator(trace.begin(), trace.end(), line); i != std::sregex_iterator(); ++i) {
    ++passes;
    const int t = std::stoi((*i)[2].str());
    tried += t;
    EXPECT_GE(std::stoi((*i)[1].str()), t) << (*i)[0].str();
  }
  EXPECT_GT(passes, 0) << trace;
  EXPECT_GT(tried, 0) << trace;
}

// Every name of the switch table is accepted, MAP and LAYERS among them, which the
// language also has as keywords; the run goes on to its end.
TEST(TraceSwitches, EveryNameOfTheSwitchTableIsAccepted) {
  TempFolder home, work;
  work.write("names.pde", square("DEBUG(BUILDEQ, EDGES, EIGEN, EXPORT, EXPORTER, FEAT, FINDER, HISTORY, IMPORTER, "
                                 "JOINTS, LAYERS, LOADING, LOCATOR, MAP, MOVING, MXMODES, PLOT, PLOTFRAME, READ, "
                                 "REFINE, SIDEWALLS, SOLVE, SPARSECG, SPARSEMX, SYMTAB, TABLE, TEXTIN, TIMEDEP, "
                                 "TRANSFER, XFER, TREEMODS, TREES, TREEVAL, UPWIND)"));
  const program_run run = run_program(MORVANE6C, {"-S", "names"}, home.path(), work.path());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("--DONE--"), std::string::npos) << run.output;
  EXPECT_EQ(work.read("names.dbg").find("BAD DEBUG"), std::string::npos);
}
