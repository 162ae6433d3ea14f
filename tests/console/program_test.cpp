// The console program as the user runs it: command lines, logs, script errors and
// how far a run goes, each in a folder and HOME of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class ConsoleProgram : public ::testing::Test {
 protected:

  program_run run(const std::vector<std::string>& args) { return run_program(MORVANE6C, args, home.path(), work.path()); }
  // A script of the examples, copied into the work folder under the name given.
  void example(const std::string& name, const std::string& as) {
    work.write(as, read_test_source("../examples/" + name));
  }
  std::string settings() const { return home.read("morvane6user/morvane6.ini"); }

  TempFolder home;
  TempFolder work;
};

const char* const kDate = R"(\d\d:\d\d:\d\d \d{1,2}/\d{1,2}/\d\d)";

}  // namespace

TEST_F(ConsoleProgram, MissingFilesEndWith99AndNothingToRunEndsAtOnce) {
  struct row {
    std::vector<std::string> args;
    const char* output;
    int exit_code;
  };
  const row rows[] = {
      {{"nosuch"}, "Error: File 'nosuch.pde' Does not exist!\n", 99},
      {{"-P", "nosuch.pde"}, "Error: File 'nosuch.pde' Does not exist!\n", 99},
      {{"-E"}, "", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0]);
    program_run result = run(r.args);
    EXPECT_EQ(result.output, r.output);
    EXPECT_EQ(result.exit_code, r.exit_code);
  }
  // The start-up log and the settings file are in the user folder.
  EXPECT_TRUE(std::filesystem::exists(home.file("morvane6user/morvane6.dbg")));
  EXPECT_NE(settings().find("[THREADS] 1\n"), std::string::npos);
}

TEST_F(ConsoleProgram, HelpAndACommandLineWithoutAScriptShowTheUsage) {
  struct row {
    std::vector<std::string> args;
    const char* first_line;
    int exit_code;
  };
  const row rows[] = {
      {{}, "Error: File '' Does not exist!\n", 99},
      {{"-S"}, "Error: File '' Does not exist!\n", 99},
      {{"-h"}, "", 0},
      {{"--help"}, "", 0},
  };
  const std::string usage = "Usage: morvane6c [switches] script[.pde]\n";
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0]);
    program_run result = run(r.args);
    EXPECT_EQ(result.output.substr(0, std::strlen(r.first_line) + usage.size()), r.first_line + usage);
    for (const char* part : {"  -S ", "  -P ", "  -T<n> ", "script.log", "Exit codes: 0 ", "docs/index.md"})
      EXPECT_NE(result.output.find(part), std::string::npos) << part;
    EXPECT_EQ(result.exit_code, r.exit_code);
  }
  // Asking for help runs nothing and leaves no log beside anything.
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(ConsoleProgram, ParseOnlyLeavesTheLogAndTheTraceLog) {
  example("heated_plate.pde", "name.pde");
  program_run r = run({"-P", "name"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
  std::string log = work.read("name.log");
  std::string folder = work.path() + "/";
  std::regex expected(std::string(R"(Morvane Version 6\.50n/Linux  \d\d:\d\d:\d\d \w{3} [ \d]\d \d{4}\n)") +
                      R"(\(Times listed are wall-clock times, not charged CPU\)\.\n)" + "\nSTART " + folder +
                      "name\\.pde  " + kDate + "\nEND " + kDate + "\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
  std::string trace = work.read("name.dbg");
  std::string rule(64, '=');
  EXPECT_NE(trace.find("\n" + rule + "\n===  Morvane 6.50n "), std::string::npos) << trace;
  EXPECT_TRUE(std::regex_search(trace, std::regex("===  " + folder + "name\\.pde " + kDate + "\n" + rule + "\n")))
      << trace;
  EXPECT_NE(trace.find("\n    1| TITLE 'Heated plate'\n"), std::string::npos);
  EXPECT_NE(trace.find("\n   26| END\n"), std::string::npos);
}

TEST_F(ConsoleProgram, ScriptAndDomainErrorsPrintOneLineAndEndTheRun) {
  struct row {
    const char* name;
    const char* script;
    const char* output;
  };
  const row rows[] = {
      // The grammar's message goes on with the symbols that may stand there, as the
      // error box of the other program shows them.
      {"syntax", "TITLE 'typo'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + = 0\nEND\n",
       "***** Line 5 Col 22: Morvane grammar does not allow '<equal>' in this location.\nAllowable symbols include:\n"
       "<integer>\n<float>\nEVAL\nSTAGE\nUNORMAL\nVAL\n<identifier>\n<(>\n<func.ident>\n<ufunc.ident>\nCOMPLEX\n"
       "CONST\nCYLINDER\nDELTAT\nJUMP\nPLANE\nSIZEOF\nSPHERE\nSUM\nTENSOR\nVECTOR\n\n"},
      // A message in two parts: the value at fault completes it.
      {"arrayroot",
       "TITLE 'arrayroot'\nVARIABLES\n  u\nDEFINITIONS\n  a = array(4, -1)\n  b = sqrt(a)\nEQUATIONS\n"
       "  u: div(grad(u)) + b[1] = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
       "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       "***** Line 6 Col 11: Square Root of Negative Number (-1)\n"},
      {"jump",
       "TITLE 'jump'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
       "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0)\n    CONTACT(u) = 0\n    LINE TO (1, 1)\n"
       "    VALUE(u) = 0\n    LINE TO (0, 1) TO CLOSE\nEND\n",
       "***** Line 12 Col 19: JUMP condition on exterior boundary\n"},
      {"jump1d",
       "TITLE 'jump1d'\nCOORDINATES cartesian1\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + 1 = 0\nBOUNDARIES\n"
       "  REGION 1\n    START(0) POINT CONTACT(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\nEND\n",
       "***** Line 9 Col 13: JUMP condition on exterior boundary\n"},
      {"jumpname",
       "TITLE 'jumpname'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + JUMP(x) = 0\nBOUNDARIES\n  REGION 1\n"
       "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       "***** Line 5 Col 27: The name of a VARIABLE is required\n"},
      // A JUMP read where no other side is paired with the point.
      {"jumpside",
       "TITLE 'jumpside'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
       "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0)\n    NATURAL(u) = JUMP(u)\n    LINE TO (1, 1)\n"
       "    VALUE(u) = 0\n    LINE TO (0, 1) TO CLOSE\nEND\n",
       "***** Line 11 Col 22: Can't find JUMP Neighbor\nDid you mean to use a CONTACT boundary?\n"},
      // A global equation that reads the field outside the domain has no derivative there.
      {"valout",
       "TITLE 'valout'\nVARIABLES\n  u\nGLOBAL VARIABLES\n  c\nINITIAL VALUES\n  c = 1\nEQUATIONS\n"
       "  u: div(grad(u)) + c = 0\n  c: val(u, 5, 5) - 1 = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
       "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       "***** Line 10 Col 11: VAL undefined at (5,5,0)\n"},
      // Found while the source is assembled: shown once, at its place in the script.
      {"evaluation",
       "TITLE 'evaluation'\nCOORDINATES cartesian1\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + exp(1000) = 0\n"
       "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\nEND\n",
       "***** Line 6 Col 18: Argument of EXP is too large(1000)\nMaximum allowed is 690.776\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    work.write(std::string(r.name) + ".pde", r.script);
    program_run result = run({r.name});
    EXPECT_EQ(result.output, r.output);
    EXPECT_EQ(result.exit_code, console::kExitRunFailed);
    std::string log = work.read(std::string(r.name) + ".log");
    EXPECT_NE(log.find(r.output), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(std::string("\nEND ") + kDate + "\n$"))) << log;
  }
}

TEST_F(ConsoleProgram, TheExitCodeTellsACallerWhetherEveryRunCameToItsEnd) {
  const char* const square = "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
                             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  work.write("good.pde", std::string("TITLE 'good'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\n") + square);
  work.write("typo.pde", std::string("TITLE 'typo'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + = 0\n") + square);
  // Read whole, but no mesh can be made: the domain is no region.
  work.write("flat.pde", "TITLE 'flat'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n"
                         "  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (2, 0) TO CLOSE\nEND\n");
  work.write("both.pde", "BATCH 'good' 'good'\nEND\n");
  work.write("mixed.pde", "BATCH 'good' 'typo' 'good'\nEND\n");
  struct row {
    std::vector<std::string> args;
    int exit_code;
  };
  const row rows[] = {
      {{"good"}, 0},
      {{"-S", "good"}, 0},
      {{"typo"}, console::kExitRunFailed},
      {{"-S", "typo"}, console::kExitRunFailed},
      {{"-S", "flat"}, console::kExitRunFailed},
      {{"-P", "good"}, 0},
      {{"-P", "typo"}, console::kExitRunFailed},
      {{"-S", "both"}, 0},
      // One failed entry fails the batch, though the others still run.
      {{"-S", "mixed"}, console::kExitRunFailed},
      {{"nosuch"}, console::kExitMissingFile},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.back() + (r.args.size() > 1 ? " " + r.args[0] : ""));
    program_run result = run(r.args);
    EXPECT_EQ(result.exit_code, r.exit_code) << result.output;
  }
  // Both good entries of the mixed batch ran to their end, beside the one that failed.
  const std::string log = work.read("mixed.log");
  const std::regex done("\n--DONE-- ");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), done), std::sregex_iterator()), 2) << log;
}

TEST_F(ConsoleProgram, ASteadyScriptSolvesToTheEndOrStopsAtWhatThisVersionLacks) {
  // Steady and time-dependent runs solve and end done, with or without plot items to draw.
  work.write("bare.pde",
             "TITLE 'bare'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
             "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  example("heated_plate.pde", "plate.pde");
  example("diffusion.pde", "rod.pde");
  struct row {
    const char* name;
    // The time steps' progress dots come first.
    const char* dots;
    const char* output;
    int exit_code;
    const char* solved;
  };
  const char* const grid = R"(\n \+\d\d:\d\d:\d\d\| GRID 1 Nodes=\d+ Cells=\d+ RMS ERR= ?\S+ MAX ERR= ?\S+ MEM=\d+\n)";
  const char* const step =
      R"(\n \+\d\d:\d\d:\d\d\| Step \d+ Time= ?\S+ Dt= ?\S+ Nodes=\d+ Cells=\d+ RMS ERR= ?\S+ MAX ERR= ?\S+ TIME ERR= ?\S+ MEM=\d+\n)";
  const row rows[] = {
      {"bare", "", "--DONE-- ", 0, grid},
      {"plate", "", "--DONE-- ", 0, grid},
      {"rod", R"(\.+(\n\(\d+\)\.*)*\n)", "--DONE-- ", 0, step},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    program_run r = run({w.name});
    std::smatch dots;
    ASSERT_TRUE(std::regex_search(r.output, dots, std::regex(std::string("^") + w.dots))) << r.output;
    EXPECT_EQ(r.output.substr(dots.length()).rfind(w.output, 0), 0u) << r.output;
    EXPECT_EQ(r.exit_code, w.exit_code);
    const std::string log = work.read(std::string(w.name) + ".log");
    EXPECT_TRUE(std::regex_search(log, std::regex(w.solved))) << log;
    const bool done = w.exit_code == 0;
    if (done) {
      EXPECT_TRUE(std::regex_search(log, std::regex(std::string("\n--DONE-- ") + kDate + "\nEND " + kDate + "\n$")))
          << log;
    } else {
      // No result is offered: no DONE line, no plot file.
      EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
      EXPECT_TRUE(std::regex_search(log, std::regex(std::string("\\| ") + w.output + "END " + kDate + "\n$"))) << log;
      EXPECT_FALSE(std::filesystem::exists(work.file(std::string(w.name) + ".pg6")));
    }
  }
}

TEST_F(ConsoleProgram, AnExtrusionPassesTheGridStageIntoItsSolution) {
  example("layered_box.pde", "box.pde");
  std::string debug = read_test_source("../examples/layered_box.pde");
  debug.replace(debug.find("SELECT\n"), 7, "SELECT\n  DEBUG(GRID3)\n");
  work.write("box_report.pde", debug);
  for (const char* name : {"box", "box_report"}) {
    SCOPED_TRACE(name);
    program_run r = run({name});
    const std::string trace = work.read(std::string(name) + ".dbg");
    EXPECT_NE(trace.find("3D MESH GENERATION TIME"), std::string::npos) << r.output;
    EXPECT_EQ(trace.find("MESHER3") != std::string::npos, std::string(name) == "box_report");
    // The run solves past the grid stage (the debug switch pauses once on the finished
    // mesh), draws its section and ends done.
    EXPECT_TRUE(std::regex_search(r.output, std::regex(std::string("--DONE-- ") + kDate + "\n$"))) << r.output;
    const std::string log = work.read(std::string(name) + ".log");
    EXPECT_NE(log.find("GRID 1 Nodes="), std::string::npos) << log;
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(ConsoleProgram, APeriodicExtrusionSolvesPastTheGridStage) {
  example("periodic_box.pde", "periodic_box.pde");
  program_run r = run({"periodic_box"});
  const std::string log = work.read("periodic_box.log");
  EXPECT_NE(log.find("GRID 1 Nodes="), std::string::npos) << log;
  EXPECT_EQ(r.output.find("Periodic"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
}

TEST_F(ConsoleProgram, CrossingSurfacesAreLoggedAndEndASilentRun) {
  work.write("crossed.pde",
             "TITLE 'crossed'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
             "EXTRUSION\n  z = 0, x - y\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  program_run r = run({"-S", "crossed"});
  const std::string log = work.read("crossed.log");
  EXPECT_NE(log.find("| Line 9 Col 15: Surfaces 1 and 2 are crossed at ("), std::string::npos) << log;
  EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
  EXPECT_EQ(log.find("GRID 1 Nodes="), std::string::npos) << log;
}

// A plot file's extension anywhere in the file's own name makes it one ("results.PG5.txt").
TEST_F(ConsoleProgram, APlotFileIsNeverRunAndLeftAsItWas) {
  const std::vector<std::string> rows[] = {
      {"-S", "plate.pg6"}, {"-S", "-V", "plate"}, {"plate.PG6"}, {"-S", "results.PG5.txt"}, {"-S", "-V", "old.pg4.bak"}};
  for (const auto& args : rows) {
    SCOPED_TRACE(args.back());
    const std::string name = args.back().find('.') == std::string::npos ? args.back() + ".pg6" : args.back();
    work.write(name, "a stored plot\n");
    program_run r = run(args);
    EXPECT_EQ(r.output, "Error: File '" + name + "' is a plot file, not a script: nothing was run\n");
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_EQ(work.read(name), "a stored plot\n");
    EXPECT_FALSE(std::filesystem::exists(work.file("plate.log")));
  }
}

// Mended fault: a folder named like a plot file ("runs.pg6") made the script in it a plot
// file: "File 'runs.pg6/case.pde.pg6' is a plot file".
TEST_F(ConsoleProgram, AScriptInAFolderNamedLikeAPlotFileRuns) {
  std::filesystem::create_directory(work.file("runs.pg6"));
  example("heated_plate.pde", "runs.pg6/case.pde");
  for (const char* name : {"runs.pg6/case.pde", "runs.pg6/case"}) {
    SCOPED_TRACE(name);
    program_run r = run({"-S", name});
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }
}

// Mended: the console converts no drawings, yet ran the drawing named with -D as a
// script, a script error whose log replaced the log of the script of the same name.
TEST_F(ConsoleProgram, ADrawingIsNeverRunAndLeftAsItWas) {
  const std::vector<std::string> rows[] = {{"-D", "room"}, {"-S", "-D", "room.dxf"}};
  for (const auto& args : rows) {
    SCOPED_TRACE(args.back());
    work.write("room.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    work.write("room.log", "the log of room.pde\n");
    program_run r = run(args);
    EXPECT_EQ(r.output, "Error: File 'room.dxf' is a drawing, not a script: nothing was run\n");
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_EQ(work.read("room.log"), "the log of room.pde\n");
    EXPECT_FALSE(std::filesystem::exists(work.file("room.dbg")));
  }
}

// Mended: a pipe or a device named as the script was told as an include file's fault
// at line 0, column 0.
TEST_F(ConsoleProgram, AScriptThatIsNoTextFileCannotBeOpened) {
  ASSERT_EQ(mkfifo(work.file("pipe.pde").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", work.file("zero.pde"));
  for (const char* name : {"pipe", "zero"}) {
    SCOPED_TRACE(name);
    program_run r = run({"-S", name});
    const std::string said = "***** Can't Open File: " + work.path() + "/" + name +
                             ".pde\nThe file is not a regular file\n";
    EXPECT_EQ(r.output, said);
    EXPECT_EQ(r.exit_code, console::kExitRunFailed);
    const std::string log = work.read(std::string(name) + ".log");
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
  }
}

TEST_F(ConsoleProgram, ARunEndedAtASilentPauseSaysWhyOnTheConsoleAndInTheLog) {
  struct row {
    const char* name;
    const char* script;
    const char* says;
  };
  const char* const square = "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
                             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  const row rows[] = {
      {"crossed", "TITLE 'crossed'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
                  "EXTRUSION\n  z = 0, x - y\n",
       "***** Line 9 Col 15: Surfaces 1 and 2 are crossed at ("},
      // A debug switch's pictures do not end a silent run: the trace switch test runs
      // DEBUG(GRID) to its end; a pause without a text is the interrupt test's.
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    work.write(std::string(c.name) + ".pde", std::string(c.script) + square);
    program_run r = run({"-S", c.name});
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("***** \n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    const std::string log = work.read(std::string(c.name) + ".log");
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
  }
}

TEST_F(ConsoleProgram, ThreadSettingsAreCappedAndTheCommandLineRewritesThem) {
  // A small line problem: every worker of the pool takes part in its run.
  work.write("plate.pde",
             "TITLE 'rod'\nCOORDINATES\n  cartesian1\nVARIABLES\n  u\nEQUATIONS\n  dxx(u) + 2 = 0\nBOUNDARIES\n"
             "  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\nEND\n");
  std::filesystem::create_directory(home.file("morvane6user"));
  home.write("morvane6user/morvane6.ini", "[THREADS] 40\n");
  run({"plate"});
  EXPECT_NE(work.read("plate.log").find("\nUsing 24 Thread(s)\n"), std::string::npos) << work.read("plate.log");

  run({"-T3", "plate"});
  EXPECT_NE(work.read("plate.log").find("\nUsing 3 Thread(s)\n"), std::string::npos) << work.read("plate.log");
  EXPECT_NE(settings().find("[THREADS] 3\n"), std::string::npos) << settings();
}

TEST_F(ConsoleProgram, ARunLeavesTheSettingsFileAsItFoundIt) {
  // Chapters this version skips, written by hand or by a later version, and a keyword
  // in lower case: a run changes none of it, so the file stays byte for byte.
  example("heated_plate.pde", "plate.pde");
  std::filesystem::create_directory(home.file("morvane6user"));
  const std::string kept = "[threads] 2\n[LATER] 7 \"kept\"\n[DIR] \"/data/\"\n";
  home.write("morvane6user/morvane6.ini", kept);
  program_run r = run({"plate"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(work.read("plate.log").find("\nUsing 2 Thread(s)\n"), std::string::npos);
  EXPECT_EQ(settings(), kept);
}

TEST_F(ConsoleProgram, ASettingsFileThatCannotBeReplacedIsSaidOnce) {
  // A folder where the file should be: it reads as corrupt and cannot be replaced; the
  // run goes on, and the end of the program does not try the same write again.
  example("heated_plate.pde", "plate.pde");
  std::filesystem::create_directories(home.file("morvane6user/morvane6.ini"));
  program_run r = run({"-S", "plate"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string failed = "Error: Create failed: " + home.file("morvane6user/morvane6.ini") + "\n";
  size_t at = r.output.find(failed);
  EXPECT_NE(at, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(failed, at + 1), std::string::npos) << r.output;
}

TEST_F(ConsoleProgram, ABatchListRunsItsScriptsOneAfterTheOtherIntoItsLog) {
  example("heated_plate.pde", "first.pde");
  example("heated_plate.pde", "second.pde");
  work.write("batch.pde", "BATCH 'first' 'second'\nEND\n");
  program_run r = run({"-P", "batch"});
  std::string folder = work.path() + "/";
  EXPECT_EQ(r.output, folder + "first.pde\n" + folder + "second.pde\n");
  EXPECT_EQ(r.exit_code, 0);
  std::string log = work.read("batch.log");
  std::string start = std::string(" ") + kDate + "\n";
  EXPECT_TRUE(std::regex_search(log, std::regex("\nSTART " + folder + "batch\\.pde " + start + "\nSTART " + folder +
                                                "first\\.pde " + start + "END " + kDate + "\n\nSTART " + folder +
                                                "second\\.pde " + start + "END " + kDate + "\nEND " + kDate + "\n$")))
      << log;
  // Without -P each child runs to its end.
  r = run({"batch"});
  EXPECT_TRUE(std::regex_match(r.output, std::regex(folder + "first\\.pde\n--DONE-- " + kDate + "\n" + folder +
                                                        "second\\.pde\n--DONE-- " + kDate + "\n")))
      << r.output;
  EXPECT_EQ(r.exit_code, 0);
}

// The DELAY between the runs of a list is the run page's countdown: the console program
// runs the entries one after the other (a delay of ten minutes a run would outlast the
// run's time limit). A list of no script ended at once with no word.
TEST_F(ConsoleProgram, ABatchListRunsWithoutItsDelayAndNamesAtLeastOneScript) {
  example("heated_plate.pde", "first.pde");
  example("heated_plate.pde", "second.pde");
  work.write("batch.pde", "BATCH 'first' 'second' DELAY 600\nEND\n");
  program_run r = run({"-S", "batch"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 4) << r.output;
  EXPECT_NE(r.output.find("second.pde\n--DONE--"), std::string::npos) << r.output;
  for (const char* list : {"BATCH\n", "BATCH DELAY 2\nEND\n"}) {
    SCOPED_TRACE(list);
    work.write("empty.pde", list);
    r = run({"-S", "empty"});
    EXPECT_EQ(r.output.rfind("***** Line 1 Col ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("The BATCH list names no script to run"), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output;
  }
}

TEST_F(ConsoleProgram, ThePlateExampleWritesItsTableAndSummaryToTheEnd) {
  // u = x(1-x)y(1-y): the table on a 5 x 5 grid and the summary's centre value and
  // integral (1/16 and 1/36) within the error limit of the script.
  example("plate.pde", "plate.pde");
  program_run r = run({"-S", "plate"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string log = work.read("plate.log");
  EXPECT_TRUE(std::regex_search(log, std::regex(std::string("\n--DONE-- ") + kDate + "\n"))) << log;
  std::string table = work.read("plate.tbl01");
  ASSERT_NE(table.find("}\n"), std::string::npos) << table;
  std::istringstream in(table.substr(table.find("}\n") + 2));
  std::string name;
  int n = 0;
  std::vector<double> axes[2];
  for (auto& axis : axes) {
    in >> name >> n;
    ASSERT_EQ(n, 5) << table;
    axis.resize(5);
    for (double& v : axis) in >> v;
    EXPECT_EQ(axis, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  }
  std::string data, brace, item, close;
  in >> data >> brace >> item >> close;
  EXPECT_EQ(data + brace + item + close, "DATA{u}");
  for (double y : axes[1])
    for (double x : axes[0]) {
      double v = -1;
      in >> v;
      EXPECT_NEAR(v, x * (1 - x) * y * (1 - y), 1e-4 / 16) << x << "," << y;
    }
  const std::string print = work.read("plate.p01");
  auto value = [&](const std::string& label) {
    const size_t at = print.find(" " + label + "= ");
    return at == std::string::npos ? -1.0 : std::stod(print.substr(at + label.size() + 3));
  };
  EXPECT_NEAR(value("centre"), 1.0 / 16, 1e-4 / 16) << print;
  EXPECT_NEAR(value("total"), 1.0 / 36, 1e-4 / 36) << print;
}

TEST_F(ConsoleProgram, AHistoryGoesOnAcrossStagesGriddedAnew) {
  // u = x(1-x)y(1-y)/k for k = 1, 2, 4: the centre value at stages 1, 2 and 3.
  example("staged_plate.pde", "staged.pde");
  program_run r = run({"-S", "staged"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string print = work.read("staged.p01");
  const size_t axis = print.find("\n STAGE  3\n");
  ASSERT_NE(axis, std::string::npos) << print;
  std::istringstream in(print.substr(axis + 11));
  std::vector<double> stages(3), values(3);
  for (double& s : stages) in >> s;
  EXPECT_EQ(stages, (std::vector<double>{1, 2, 3}));
  const size_t data = print.find("\n DATA { u : u AT (0.5,0.5) }\n");
  ASSERT_NE(data, std::string::npos) << print;
  in.clear();
  in.str(print.substr(data + 30));
  for (double& v : values) in >> v;
  const double k[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(values[size_t(i)], 1.0 / 16 / k[i], 1e-3 / 16) << i;
}

TEST_F(ConsoleProgram, TheHeatExampleFollowsItsClosedFormWithADotPerStep) {
  // The script halts when the middle strays from exp(-2 pi^2 t); the same check against
  // a wrong decay rate must halt, or the check proves nothing.
  example("heat_square.pde", "heat.pde");
  std::string wrong = read_test_source("../examples/heat_square.pde");
  const std::string rate = "exp(-2*pi^2*t)) > 0.01";
  ASSERT_NE(wrong.find(rate), std::string::npos);
  wrong.replace(wrong.find(rate), rate.size(), "exp(-2.2*pi^2*t)) > 0.01");
  work.write("wrong.pde", wrong);
  struct row {
    const char* name;
    bool halts;
  };
  for (const row& w : {row{"heat", false}, row{"wrong", true}}) {
    SCOPED_TRACE(w.name);
    program_run r = run({w.name});
    EXPECT_EQ(r.exit_code, 0);
    const std::string log = work.read(std::string(w.name) + ".log");
    EXPECT_EQ(log.find("Halt on User Condition") != std::string::npos, w.halts) << log;
    EXPECT_NE(log.find("\n--DONE-- "), std::string::npos) << log;
    if (w.halts) continue;
    // One dot after the start-up and one per step, "(50)" on its own line at step 50.
    const std::regex step(R"(\| Step (\d+) Time= ?(\S+) )");
    int steps = 0;
    std::string last_time;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), step); it != std::sregex_iterator(); ++it) {
      ++steps;
      last_time = (*it)[2];
    }
    EXPECT_EQ(std::stod(last_time), 0.1);
    ASSERT_GE(steps, 50);
    const std::string dots = r.output.substr(0, r.output.find("--DONE--"));
    EXPECT_EQ(static_cast<int>(std::count(dots.begin(), dots.end(), '.')), steps) << r.output;
    EXPECT_EQ(dots.substr(0, 50), std::string(49, '.') + "\n") << r.output;
    EXPECT_EQ(dots.substr(50, 4), "(50)") << r.output;
  }
}

TEST_F(ConsoleProgram, AStagedRunPrintsADotPerFurtherStageAndDoneOnALineOfItsOwn) {
  // Gridded anew, each further stage reads the script into a new problem record; kept
  // on its grid, the stages share one. Either way the dots end before "--DONE--".
  std::string regridded = read_test_source("../examples/staged_plate.pde");
  ASSERT_NE(regridded.find("  stagegrid\n"), std::string::npos);
  std::string kept = regridded;
  kept.erase(kept.find("  stagegrid\n"), std::string("  stagegrid\n").size());
  work.write("regridded.pde", regridded);
  work.write("kept.pde", kept);
  for (const char* name : {"regridded", "kept"}) {
    SCOPED_TRACE(name);
    program_run r = run({name});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(std::regex_match(r.output, std::regex(std::string("\\.\\.\n--DONE-- ") + kDate + "\n"))) << r.output;
  }
}

// Mended fault: the line that ends a run (an error, the failure of a program check,
// "--DONE--") was written straight after the progress dots or after a question nobody
// answered, so it did not start a line and a reader looking for it at a line start
// missed it.
TEST_F(ConsoleProgram, WhatFollowsDotsOrAnUnansweredQuestionStartsALineOfItsOwn) {
  const std::string bar = "COORDINATES\n  cartesian1\nVARIABLES\n  u (threshold = 1)\nINITIAL VALUES\n  u = 1\n"
                          "EQUATIONS\n  u: dt(u) = dxx(u) + ";
  const std::string ends = "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 1\n"
                           "    LINE TO (1) POINT VALUE(u) = 1\n";
  struct row {
    const char* name;
    std::string script;
    const char* follows;  // what must start a line of its own
  };
  const row rows[] = {
      // The source's logarithm goes negative at t = 1.5, some fifty steps in.
      {"negative", "TITLE 'negative'\n" + bar + "ln(1.5 - t)\n" + ends + "TIME 0 TO 2\nEND\n",
       "***** Line 9 Col 25: Log of negative number"},
      // The jump at t = 0.3 asks for a step below the halt threshold.
      {"halted", "TITLE 'halted'\n" + bar + "1e6*ustep(t - 0.3)\n" + ends + "TIME 0 TO 1 HALT = 0.00005\nEND\n",
       "Error: \nTimestep has fallen below halt threshold!\n"},
      // The grid limit is reached with nobody to answer its question: the run goes on.
      {"asked",
       "TITLE 'asked'\nCOORDINATES\n  cartesian1\nSELECT\n  errlim = 1e-6\n  gridlimit = 1\nVARIABLES\n  u\n"
       "EQUATIONS\n  u: dxx(u) + 200*(1 - 200*(x - 0.5)^2)*exp(-100*(x - 0.5)^2) = 0\n"
       "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\nEND\n",
       "--DONE-- "},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    work.write(std::string(w.name) + ".pde", w.script);
    const program_run r = run({w.name});
    const size_t at = r.output.find(w.follows);
    ASSERT_NE(at, std::string::npos) << r.output;
    ASSERT_GT(at, 0u) << r.output;
    EXPECT_EQ(r.output[at - 1], '\n') << r.output;
    // The dots or the question stand before it.
    EXPECT_TRUE(r.output.find("...") < at || r.output.find("Do you want to continue gridding?") < at) << r.output;
  }
}

// Mended fault: a staged run gridded anew hands its open netCDF export on to the next
// stage; when that stage failed (here its plate of no width leaves the history point
// outside), the half-written export was left in the folder under its temporary name.
TEST_F(ConsoleProgram, AStageThatFailsLeavesNoHalfWrittenExportBehind) {
  work.write("plate.pde",
             "TITLE 'staged plate'\nSELECT\n  stages = 2\n  stagegrid\n  ngrid = 4\n  errlim = 1e-2\nVARIABLES\n"
             "  u\nDEFINITIONS\n  w = STAGED(1, 0)\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
             "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (w, 0) TO (w, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
             "  HISTORY(u) AT (0.25, 0.5)\n  CDF(u)\nEND\n");
  program_run r = run({"-S", "plate"});
  EXPECT_NE(r.output.find("History point is outside domain."), std::string::npos) << r.output;
  EXPECT_NE(r.exit_code, 0);
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    EXPECT_EQ(name.find(".cdf"), std::string::npos) << name;
  }
}

// Mended: an error in the settings file's [PRESETS] text, which is read ahead of every
// script, was told as the script's (at "Line 1 Col -4", or at the script's TITLE for an
// END, or at its last line for an open comment): it is told at its place in the presets,
// with the settings file named, and the script is not blamed.
TEST_F(ConsoleProgram, AnErrorInThePresetsNamesTheSettingsFile) {
  struct row {
    const char* presets;
    const char* place;
    const char* message;
  };
  const row rows[] = {
      {"SELECT foo = 1", "Line 1 Col 11", "Undefined SELECTOR"},
      {"END", "Line 1 Col 4", "Morvane grammar does not allow 'END' in this location."},
      {"SELECT { open", "Line 1 Col 14", "Un-terminated Comment"},
  };
  work.write("plain.pde", "TITLE 'plain'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
                          "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  std::filesystem::create_directory(home.file("morvane6user"));
  for (const row& r : rows) {
    SCOPED_TRACE(r.presets);
    home.write("morvane6user/morvane6.ini", std::string("[PRESETS] \"") + r.presets + "\"\n");
    const program_run run_result = run({"-S", "plain"});
    const std::string head = std::string("***** ") + r.place + " of " + home.file("morvane6user/morvane6.ini") +
                             " [PRESETS]: " + r.message;
    EXPECT_EQ(run_result.output.rfind(head, 0), 0u) << run_result.output;
    EXPECT_EQ(run_result.output.find("--DONE--"), std::string::npos) << run_result.output;
  }
}

// Mended: a [PRESETS] text longer than a line holds was read cut at 65,519 characters,
// so that it ended mid-word or inside a comment and meant something else, and a run
// that wrote the settings back (-T saves its count there) cut it in the file too. It is
// refused at every run, at the first character past the limit, and kept whole.
TEST_F(ConsoleProgram, PresetsLongerThanALineAreRefusedAndKeptWhole) {
  work.write("plain.pde", "TITLE 'plain'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
                          "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  std::filesystem::create_directory(home.file("morvane6user"));
  const std::string presets = "SELECT errlim = 1e-3 {" + std::string(70000, 'x') + "}";
  home.write("morvane6user/morvane6.ini", "[PRESETS] \"" + presets + "\"\n");
  for (const char* threads : {"-T2", "-T1"}) {
    SCOPED_TRACE(threads);
    const program_run r = run({"-S", threads, "plain"});
    const std::string head = "***** Line 1 Col 65520 of " + home.file("morvane6user/morvane6.ini") +
                             " [PRESETS]: The presets are " + std::to_string(presets.size()) +
                             " characters long, longer than the 65519 a line can hold: shorten them in the settings "
                             "file\n";
    EXPECT_EQ(r.output.rfind(head, 0), 0u) << r.output.substr(0, 300);
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(home.read("morvane6user/morvane6.ini").find("[PRESETS] \"" + presets + "\"\n"), std::string::npos);
  }
}
