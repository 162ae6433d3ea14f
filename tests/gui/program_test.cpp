// The GUI program as the user starts it: the file on the command line, silent runs
// and the exit codes, in a folder and HOME of their own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/solve/pdethread.h"
#include "engine/solve/program_steps.h"
#include "gui/gui_body.h"
#include "gui/guipage.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

struct gui_run {
  int exit_code = -1;
  std::string output;
};

// Runs Morvane6 offscreen; a run that does not end within a minute is killed.
gui_run run_morvane6(const std::vector<std::string>& args, const std::string& home, const std::string& folder) {
  TempFolder io;
  std::string out_path = io.file("stdout");
  std::vector<std::string> words{MORVANE6};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string home_var = "HOME=" + home;
  std::string path_var = "PATH=/usr/bin:/bin";
  std::string platform = "QT_QPA_PLATFORM=offscreen";
  std::string numbers = "LC_NUMERIC=C";
  char* envp[] = {home_var.data(), path_var.data(), platform.data(), numbers.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  gui_run r;
  int status = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.output = io.read("stdout");
  return r;
}

class Program : public ::testing::Test {
 protected:
  gui_run run(const std::vector<std::string>& args) { return run_morvane6(args, home.path(), work.path()); }
  std::string startup_log() const { return home.read("morvane6user/morvane6.dbg"); }
  std::string settings() const { return home.read("morvane6user/morvane6.ini"); }
  TempFolder home;
  TempFolder work;
};

}  // namespace

TEST_F(Program, SilentStartWithAMissingFileEndsWith99AndOnlyLogs) {
  gui_run r = run({"-S", "nosuch"});
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(startup_log().find("Error: File 'nosuch.pde' Does not exist!\n"), std::string::npos) << startup_log();
}

TEST_F(Program, SilentRunOfAnExampleEndsWithoutAskingForTheAgreement) {
  work.write("plate.pde", read_test_source("../examples/heated_plate.pde"));
  gui_run r = run({"-S", "plate"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string log = work.read("plate.log");
  EXPECT_NE(log.find("START "), std::string::npos) << log;
  EXPECT_NE(log.find("END "), std::string::npos) << log;
  EXPECT_EQ(startup_log().find("Show_Eula"), std::string::npos);
  EXPECT_EQ(settings().find("[EULA]"), std::string::npos);
}

TEST_F(Program, SilentRunOfABrokenScriptLogsTheErrorAndEnds) {
  work.write("broken.pde", "TITLE 'b'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  gui_run r = run({"-S", "broken"});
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
