// The GUI program as the user starts it: the file on the command line, silent runs
// and the exit codes, in a folder and HOME of their own.
#include <vector>

#include "engine/solve/pdethread.h"
#include "engine/solve/program_steps.h"
#include "gui/gui_body.h"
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

}  // namespace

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
}

TEST_F(Program, SilentRunOfABrokenScriptLogsTheErrorAndEnds) {
  work.write("broken.pde", "TITLE 'b'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  program_run r = run({"-S", "broken"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(work.read("broken.dbg").find("***** Line 5"), std::string::npos);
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
