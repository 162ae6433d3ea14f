// Runs that the world around them ends or cuts short: a console that goes away, a
// file-size limit, a folder made read-only, a signal, a second run of the same script.
// Each is said in the log, loses no file and is never passed off as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// Whether a writer's temporary ("<name>.<process>.<n>.part") is left in the folder.
bool has_temporary(const TempFolder& folder) {
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(folder.path(), ignored)) {
    const std::string entry = e.path().filename().string();
    if (entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".part") == 0) return true;
  }
  return false;
}

class EndedFromOutside : public ::testing::Test {
 protected:
  // Runs the command line in the work folder through the shell.
  program_run shell(const std::string& command) {
    return run_program("/bin/sh", {"-c", command}, home.path(), work.path());
  }
  // The unit square with u = 0 around and a source of 4, heated for a while; plotted
  // at the end, or at the times given.
  static std::string heat(const std::string& plots, const std::string& end_time = "0.1",
                          const std::string& times = "") {
    return "TITLE 'heat'\nVARIABLES\n  u(threshold = 0.1)\nINITIAL VALUES\n  u = 0\nEQUATIONS\n"
           "  dt(u) = div(grad(u)) + 4\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
           "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO " + end_time + "\nPLOTS\n  FOR t = " +
           (times.empty() ? end_time : times) + "\n    " + plots + "\nEND\n";
  }

  TempFolder home;
  TempFolder work;
};

}  // namespace

// A console whose reader has gone (a pager quit, a pipe into `head`) ended the run by
// SIGPIPE at its first dot: no plot file, a log cut at a time step. The run now ends as
// it would, without console output, and the log says the console was lost.
TEST_F(EndedFromOutside, AClosedConsoleCostsTheOutputNotTheRun) {
  work.write("t.pde", heat("CONTOUR(u)"));
  int console[2];
  ASSERT_EQ(pipe(console), 0);
  close(console[0]);  // no one reads: every write to the console fails
  const program_run r = shell(std::string("exec ") + MORVANE6C + " -S t >&" + std::to_string(console[1]));
  close(console[1]);
  EXPECT_EQ(r.exit_code, 0);
  const std::string log = work.read("t.log");
  EXPECT_NE(log.find("| Console lost (Broken pipe): the run goes on without console output\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\n--DONE-- "), std::string::npos) << log;
  EXPECT_GT(work.read("t.pg6").size(), 100u);
  EXPECT_FALSE(has_temporary(work));
}

// A file-size limit (ulimit -f) killed the run by SIGXFSZ, leaving a cut log and the
// plot file's temporary. It is a full disk: the file is named with the reason, the run
// is not done, and nothing cut is left.
TEST_F(EndedFromOutside, AFileSizeLimitIsAFullDisk) {
  struct row {
    const char* script_name;
    std::string script;
    int limit_blocks;  // of 512 bytes
    const char* said;
  };
  const std::string long_name(200, 'l');
  const row rows[] = {
      {"t", heat("CONTOUR(u)\n    SURFACE(u)\n    VECTOR(grad(u))"), 64, "Can't write Plot File "},
      {"t", heat("TABLE(u) POINTS = (300, 300) FILE 'big.txt'"), 64, "Can't write Export FILE "},
      // The log names its script twice: a long name takes it past 512 bytes. The limit
      // holds for the console's file too: the run prints no dots.
      {long_name.c_str(),
       "TITLE 'plate'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
       "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       1, "Can't write Log File "},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.said);
    work.write(std::string(c.script_name) + ".pde", c.script);
    const program_run r = shell("ulimit -f " + std::to_string(c.limit_blocks) + "; exec " + MORVANE6C + " -S " +
                                c.script_name);
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nFile too large\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" could not be written\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(work.file("big.txt")));
    EXPECT_FALSE(has_temporary(work));
  }
}

// An interrupt, a termination or a hang-up ended the run with every file whole but a
// log that stopped mid-run without a reason: it now says the signal and "--STOP--".
TEST_F(EndedFromOutside, ASignalThatEndsTheRunIsSaidInTheLog) {
  struct row {
    const char* signal;
    const char* status;  // 128 and the signal's number
  };
  work.write("t.pde", heat("CONTOUR(u)", "1e6"));
  for (const row& c : {row{"INT", "status 130\n"}, row{"TERM", "status 143\n"}, row{"HUP", "status 129\n"}}) {
    SCOPED_TRACE(c.signal);
    std::filesystem::remove(work.file("t.log"));
    // A job started in the background ignores SIGINT unless told otherwise. The signal
    // comes once the run is under way.
    const std::string command = std::string("env --default-signal=INT ") + MORVANE6C + " -S t > /dev/null & p=$!; i=0\n" +
                                "while ! grep -q 'Step 5 ' t.log 2>/dev/null && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                                "kill -" + c.signal + " $p; wait $p; echo status $?\n";
    const program_run r = shell(command);
    EXPECT_EQ(r.output, c.status);
    const std::string log = work.read("t.log");
    const std::string end = std::string("| Stopped by SIG") + c.signal + "\n";
    const size_t at = log.rfind(end);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + end.size() + 12), "--STOP--\n") << log;
    EXPECT_EQ(log.find("--DONE--"), std::string::npos);
    EXPECT_FALSE(has_temporary(work));
  }
}

// Two runs of one script at once: the second emptied the first's log, their lines
// interleaved and both ended "--DONE--". The second is refused at once and touches
// none of the first's files, which goes on to its end.
TEST_F(EndedFromOutside, ASecondRunOfAScriptThatRunsIsRefusedAndTouchesNothing) {
  work.write("t.pde", heat("CONTOUR(u)", "0.3"));
  const std::string m = MORVANE6C;
  const std::string command = m + " -S t > first.out & p=$!; i=0\n" +
                              "while ! grep -q 'Step 5 ' t.log 2>/dev/null && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                              "kill -STOP $p; cp t.log before.log; cp t.dbg before.dbg; ls | grep '^t[.]' > before.ls\n" + m +
                              " -S t > second.out; echo second $? > second.code\n"
                              "cp t.log after.log; cp t.dbg after.dbg; ls | grep '^t[.]' > after.ls; kill -CONT $p; wait $p; echo first $?\n";
  const program_run r = shell(command);
  EXPECT_EQ(r.output, "first 0\n");
  EXPECT_EQ(work.read("second.code"), "second " + std::to_string(console::kExitRunFailed) + "\n");
  EXPECT_EQ(work.read("second.out"), "***** Log File " + work.file("t.log") +
                                         " is in use by another run of t.pde\nLet that run end, or stop it, first\n");
  // The second run neither wrote nor made a file; the first ends its files whole.
  EXPECT_EQ(work.read("after.log"), work.read("before.log"));
  EXPECT_EQ(work.read("after.dbg"), work.read("before.dbg"));
  EXPECT_EQ(work.read("after.ls"), work.read("before.ls"));
  const std::string log = work.read("t.log");
  EXPECT_EQ(log.find("START "), log.rfind("START ")) << log;
  EXPECT_NE(log.find("\n--DONE-- "), std::string::npos) << log;
  EXPECT_EQ(log.find("in use"), std::string::npos) << log;
  EXPECT_FALSE(has_temporary(work));
}

// A folder made read-only mid-run ended the run at the first output it could not open,
// without a count, and left the plot file's temporary unsaid. It goes the full disk's
// way: each output said with its reason, the count at the end, and the temporary that
// cannot be removed named, since it holds what the run plotted.
TEST_F(EndedFromOutside, AFolderMadeReadOnlyMidRunIsAFullDisk) {
  // The superuser writes into a read-only folder: the run goes without that power.
  std::string as_user;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run without the superuser's access";
    as_user = "/usr/bin/setpriv --bounding-set -dac_override,-dac_read_search ";
  }
  work.write("t.pde", heat("CONTOUR(u)\n    TABLE(u) POINTS = (10, 10) FILE 'tab.txt'", "0.2", "0.05 BY 0.05 TO 0.2"));
  const std::string command = as_user + MORVANE6C + " -S t > out.txt & p=$!; i=0\n" +
                              "while ! grep -q 'Step 5 ' t.log 2>/dev/null && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                              "chmod 555 .; wait $p; echo status $?; chmod 755 .\n";
  const program_run r = shell(command);
  EXPECT_EQ(r.output, "status " + std::to_string(console::kExitRunFailed) + "\n");
  const std::string out = work.read("out.txt");
  EXPECT_NE(out.find("Can't open Export FILE " + work.file("tab_1.txt") + "\nPermission denied\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Can't open Export FILE " + work.file("tab_4.txt") + "\nPermission denied\n"), std::string::npos)
      << out;
  const std::string log = work.read("t.log");
  const std::string left = "Can't write Plot File " + work.file("t.pg6") + "\nPermission denied\nWhat was written is left in ";
  const size_t at = log.find(left);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string part = log.substr(at + left.size(), log.find('\n', at + left.size()) - at - left.size());
  EXPECT_GT(std::filesystem::file_size(part), 100u);
  EXPECT_NE(log.find("| ***** 5 output files could not be written\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
}
