// The GUI program as the user starts it: the file on the command line, silent runs
// and the exit codes, in a folder and HOME of their own.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/solve/pdethread.h"
#include "engine/solve/program_steps.h"
#include "gui/gui_body.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "support/run_program.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Runs Morvane6 offscreen; a run that does not end within a minute is killed.
program_run run_morvane6(const std::vector<std::string>& args, const std::string& home, const std::string& folder) {
  return run_program(MORVANE6, args, home, folder, {"QT_QPA_PLATFORM=offscreen", "LC_NUMERIC=C"}, true);
}

class Program : public ::testing::Test {
 protected:
  program_run run(const std::vector<std::string>& args) { return run_morvane6(args, home.path(), work.path()); }
  std::string startup_log() const { return home.read("morvane6user/morvane6.dbg"); }
  std::string settings() const { return home.read("morvane6user/morvane6.ini"); }
  TempFolder home;
  TempFolder work;
};

// An L-shaped plate with a hole, as a CAD program writes it in R12: the LAYER table
// declares 0 and HOLE, the outline lies on PLATE, which it does not declare.
std::string plate_drawing() {
  std::string d = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n";
  for (const char* layer : {"0", "HOLE"}) d += std::string("0\nLAYER\n2\n") + layer + "\n70\n0\n62\n7\n6\nCONTINUOUS\n";
  d += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  const int corners[][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (int k = 0; k < 6; ++k) {
    const int* a = corners[k];
    const int* b = corners[(k + 1) % 6];
    d += "0\nLINE\n8\nPLATE\n10\n" + std::to_string(a[0]) + "\n20\n" + std::to_string(a[1]) + "\n30\n0\n11\n" +
         std::to_string(b[0]) + "\n21\n" + std::to_string(b[1]) + "\n31\n0\n";
  }
  d += "0\nCIRCLE\n8\nHOLE\n10\n0.5\n20\n0.5\n30\n0\n40\n0.25\n";
  return d + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

// -D names a drawing: it is converted into the script beside it, never read as a
// script itself; under -S and -X the program ends after the conversion.
TEST_F(Program, DxfSwitchConvertsTheDrawingAndKeepsAUsersScript) {
  const std::string drawing = plate_drawing();
  // -X shows the window: the agreement is settled beforehand.
  std::filesystem::create_directories(home.file("morvane6user"));
  home.write("morvane6user/morvane6.ini", "[EULA]\n");
  for (const char* ending : {"-S", "-X"}) {
    work.write("plate.dxf", drawing);
    std::filesystem::remove(work.file("plate.pde"));
    program_run r = run({"-D", ending, "plate"});
    EXPECT_EQ(r.exit_code, 0) << ending << ": " << r.output << startup_log();
    std::string script = work.read("plate.pde");
    EXPECT_NE(script.find("  REGION 2 'HOLE'\n    start( 0.75, 0.5)\n    arc(center= 0.5, 0.5) angle= 360.\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("  REGION 1 'PLATE'\n    start( 0., 0.)\n    line to ( 2., 0.)\n"), std::string::npos)
        << script;
    EXPECT_EQ(script.find("REGION 3"), std::string::npos) << script;
    EXPECT_EQ(work.read("plate.dxf"), drawing);
    EXPECT_FALSE(std::filesystem::exists(work.file("plate.log")));
    EXPECT_FALSE(std::filesystem::exists(work.file("plate.dxf.log")));
  }
  // A script of that name that is not the conversion stays as the user wrote it.
  work.write("plate.pde", "TITLE 'mine'\nEND\n");
  program_run r = run({"-D", "-S", "plate.dxf"});
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_EQ(work.read("plate.pde"), "TITLE 'mine'\nEND\n");
  EXPECT_NE(startup_log().find("Script 'plate.pde' exists."), std::string::npos) << startup_log();
  // A drawing that cannot be read whole ends with 2 and "DXF Conversion Failed!".
  std::filesystem::remove(work.file("plate.pde"));
  work.write("plate.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n0\n30\n0\n0\nENDSEC\n0\nEOF\n");
  r = run({"-D", "-S", "plate"});
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(startup_log().find("DXF Conversion Failed!"), std::string::npos) << startup_log();
}

// Without -S or -X the converted script opens as a run job, not the drawing.
TEST(StartUp, ADrawingNamedWithTheDxfSwitchOpensItsConvertedScript) {
  gui_window();
  TempFolder dir;
  dir.write("plate.dxf", plate_drawing());
  option_open = option_dxf = true;
  option_run = option_view = option_exit_when_done = false;
  bstring name(dir.file("plate").c_str());
  EXPECT_EQ(gui::open_named_file(name), 0);
  option_open = option_dxf = false;
  PageStack* stack = page_stack();
  ASSERT_EQ(stack->jobcount(), 1);
  jobrec* job = stack->firstjob();
  EXPECT_EQ(job->kind, RUNJOB);
  EXPECT_EQ(std::string(job->editpage->path().c_str()), dir.file("plate.pde"));
  EXPECT_NE(dir.read("plate.pde").find("REGION 1 'PLATE'"), std::string::npos);
  job->pdepage->requestclose();
  serve_until([&] { return stack->jobcount() == 0; });
}

// File > Import DXF replaces a script of the drawing's name only when the user agrees.
TEST(StartUp, ImportDxfAsksBeforeItReplacesAScript) {
  gui_window();
  TempFolder dir;
  dir.write("plate.dxf", plate_drawing());
  dir.write("plate.pde", "TITLE 'mine'\nEND\n");
  PageStack* stack = page_stack();
  for (const char* answer : {"No", "Yes"}) {
    answer_file_dialog("openfile", dir.file("plate.dxf"));
    answer_when("Replace it with the drawing's conversion?", answer);
    answer_input("", false);  // the merge distance stays
    stack->importdxf();
    if (std::string(answer) == "No") {
      EXPECT_EQ(dir.read("plate.pde"), "TITLE 'mine'\nEND\n");
      EXPECT_EQ(stack->jobcount(), 0);
    }
  }
  EXPECT_NE(dir.read("plate.pde").find("REGION 1 'PLATE'"), std::string::npos);
  ASSERT_EQ(stack->jobcount(), 1);
  stack->firstjob()->pdepage->requestclose();
  serve_until([&] { return stack->jobcount() == 0 && open_dialog() == nullptr; });
}

TEST_F(Program, SilentStartWithAMissingFileEndsWith99AndOnlyLogs) {
  program_run r = run({"-S", "nosuch"});
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(startup_log().find("Error: File 'nosuch.pde' Does not exist!\n"), std::string::npos) << startup_log();
}

// A bad switch is refused before the application exists; given before -S it aborted
// the program (its box had no application to show in).
TEST_F(Program, ABadSwitchBeforeTheSilentOneIsLoggedAndTheStartGoesOn) {
  for (const char* bad : {"-Z", "-Tx"}) {
    program_run r = run({bad, "-S", "nosuch"});
    EXPECT_EQ(r.exit_code, 99) << bad << ": " << r.output;
    EXPECT_NE(startup_log().find("Morvane: Invalid Switch"), std::string::npos) << startup_log();
  }
}

TEST_F(Program, SilentRunOfAnExampleEndsWithoutAskingForTheAgreement) {
  work.write("plate.pde", read_test_source("../examples/heated_plate.pde"));
  program_run r = run({"-S", "plate"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string log = work.read("plate.log");
  EXPECT_NE(log.find("START "), std::string::npos) << log;
  EXPECT_NE(log.find("END "), std::string::npos) << log;
  EXPECT_EQ(startup_log().find("Show_Eula"), std::string::npos);
  EXPECT_EQ(settings().find("[EULA]"), std::string::npos);
  // Nothing is on screen: the plots are drawn for the default page, without a word on the output.
  EXPECT_EQ(r.output.find("GIVEUP"), std::string::npos) << r.output;
}

// -Q runs minimized: an agreement box over the minimized window would hold the run
// until somebody found it.
TEST_F(Program, AMinimizedRunOnTheFirstStartEndsWithoutWaitingOnTheAgreement) {
  work.write("plate.pde", read_test_source("../examples/heated_plate.pde"));
  program_run r = run({"-Q", "plate"});
  EXPECT_EQ(r.exit_code, 0) << r.output << startup_log();
  EXPECT_NE(work.read("plate.log").find("--DONE--"), std::string::npos);
  EXPECT_EQ(startup_log().find("Show_Eula"), std::string::npos);
  EXPECT_EQ(settings().find("[EULA]"), std::string::npos);
}

TEST_F(Program, SilentRunOfABrokenScriptLogsTheErrorAndEnds) {
  work.write("broken.pde", "TITLE 'b'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  program_run r = run({"-S", "broken"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(work.read("broken.dbg").find("***** Line 5"), std::string::npos);
}

TEST_F(Program, SilentRunLogsTheWholeOfAnErrorInTwoParts) {
  // No box is shown: the problem log is where the value at fault is read.
  work.write("root.pde",
             "TITLE 'root'\nVARIABLES\n  u\nDEFINITIONS\n  a = array(4, -1)\n  b = sqrt(a)\nEQUATIONS\n"
             "  u: div(grad(u)) + b[1] = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  program_run r = run({"-S", "root"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string log = work.read("root.log");
  EXPECT_NE(log.find("***** Line 6 Col 11:\nSquare Root of Negative Number (-1)\n"), std::string::npos) << log;
}

TEST(StartUp, NamesAreCompletedAndOpenedWithoutTheAboutPanel) {
  gui_window();
  struct row {
    const char* given;
    const char* completed;
  };
  option_open = true;
  option_view = option_dxf = false;
  for (row r : {row{"model", "model.pde"}, row{"A.PDE", "A.PDE"}, row{"x.b", "x.b.pde"}}) {
    bstring name(r.given);
    program_steps::complete_extension(name);
    EXPECT_STREQ(name.c_str(), r.completed);
  }
  TempFolder dir;
  dir.write("model.pde", read_test_source("../examples/heated_plate.pde"));
  PageStack* stack = page_stack();
  about_panel()->show();
  struct start {
    bool run;
    bool started;
  };
  for (start s : {start{false, false}, start{true, true}}) {
    option_run = s.run;
    bstring name(dir.file("model").c_str());
    EXPECT_EQ(gui::open_named_file(name), 0);
    ASSERT_EQ(stack->jobcount(), 1);
    jobrec* job = stack->firstjob();
    PDEThread* t = job->pdepage->thread;
    EXPECT_EQ(t->state() != control::state_idle, s.started);
    EXPECT_FALSE(about_panel()->isVisible());
    serve_until([&] { return t->state() == control::state_idle && (job->editmode & MODE_IDLE); });
    job->pdepage->requestclose();
    serve_until([&] { return stack->jobcount() == 0; });
  }
  option_open = option_run = false;
}

// A run of the GUI program ended by an interrupt, a termination or a hang-up left a log
// that stopped mid-run without a reason: it says the signal and "--STOP--", as the
// console program's does, and the program still ends by the signal.
TEST_F(Program, ASignalThatEndsARunIsSaidInItsLog) {
  work.write("t.pde",
             "TITLE 'heat'\nVARIABLES\n  u(threshold = 0.1)\nINITIAL VALUES\n  u = 0\nEQUATIONS\n"
             "  dt(u) = div(grad(u)) + 4\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 1e6\nPLOTS\n  FOR t = 1e6\n    CONTOUR(u)\nEND\n");
  struct row {
    const char* signal;
    const char* status;  // 128 and the signal's number
  };
  for (const row& c : {row{"INT", "status 130\n"}, row{"TERM", "status 143\n"}, row{"HUP", "status 129\n"}}) {
    SCOPED_TRACE(c.signal);
    std::filesystem::remove(work.file("t.log"));
    // A job started in the background ignores SIGINT unless told otherwise.
    const std::string command = std::string("env --default-signal=INT QT_QPA_PLATFORM=offscreen ") + MORVANE6 +
                                " -S t > /dev/null 2>&1 & p=$!; i=0\n"
                                "while ! grep -q 'Step 5 ' t.log 2>/dev/null && [ $i -lt 3000 ]; do sleep 0.01; "
                                "i=$((i+1)); done\nkill -" +
                                c.signal + " $p; wait $p; echo status $?\n";
    const program_run r = run_program("/bin/sh", {"-c", command}, home.path(), work.path());
    EXPECT_EQ(r.output, c.status);
    const std::string log = work.read("t.log");
    const std::string end = std::string("| Stopped by SIG") + c.signal + "\n";
    const size_t at = log.rfind(end);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + end.size() + 12), "--STOP--\n") << log;
    EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
  }
}
