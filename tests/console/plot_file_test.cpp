// The plot file of a run through the console program: written beside its name while the
// run goes on, so that a run killed, or stopped by a full disk, leaves the last run's
// whole file under the name; and the temporaries that killed runs leave behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// Cooling of the unit square held at 0 from 1: many plot times, so that the run spends
// most of its second or two writing its plot file.
const char* const kCooling =
    "TITLE 'cooling'\nSELECT\n  ngrid = 10\nVARIABLES\n  u (threshold = 0.01)\nEQUATIONS\n"
    "  div(grad(u)) = dt(u)\nINITIAL VALUES\n  u = 1\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
    "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 0.5\nPLOTS\n  FOR t = 0 BY 0.005 TO 0.5\n"
    "    CONTOUR(u)\nEND\n";

// Names in the folder that end in ".part".
std::vector<std::string> temporaries(const TempFolder& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    if (e.path().extension() == ".part") found.push_back(e.path().filename().string());
  return found;
}

// Starts the console program on the script in the folder and kills it after `delay`.
void run_and_kill(const std::string& home, const std::string& folder, std::chrono::milliseconds delay) {
  std::string program = MORVANE6C;
  std::vector<std::string> words{program, "-S", "cool"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string home_var = "HOME=" + home;
  std::string path_var = "PATH=/usr/bin:/bin";
  char* envp[] = {home_var.data(), path_var.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// A process number that no process has: a child that has ended and been waited for.
long ended_process() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<long>(pid);
}

class PlotFile : public ::testing::Test {
 protected:
  program_run run(const std::string& command) {
    return run_program("/bin/sh", {"-c", command}, home.path(), work.path());
  }
  TempFolder home;
  TempFolder work;
};

}  // namespace

TEST_F(PlotFile, ARunKilledWhileItWritesLeavesTheLastRunsWholeFileUnderItsName) {
  work.write("cool.pde", kCooling);
  ASSERT_NE(run(std::string(MORVANE6C) + " -S cool").output.find("--DONE--"), std::string::npos);
  const std::string whole = work.read("cool.pg6");
  ASSERT_GT(whole.size(), 1000000u);
  // Kills at moments spread over the run, the same ones every time.
  std::mt19937 random(70);
  std::uniform_int_distribution<int> moment(50, 1200);
  int left = 0;
  for (int kill = 0; kill < 6; ++kill) {
    const int ms = moment(random);
    SCOPED_TRACE(ms);
    run_and_kill(home.path(), work.path(), std::chrono::milliseconds(sanitized_seconds(ms)));
    const std::string now = work.read("cool.pg6");
    EXPECT_TRUE(now == whole) << now.size() << " bytes where " << whole.size() << " were";
    left += static_cast<int>(temporaries(work).size());
  }
  EXPECT_GT(left, 0);  // what the killed runs were writing
  // A run of the script that is whole replaces the file and leaves nothing beside it.
  EXPECT_NE(run(std::string(MORVANE6C) + " -S cool").output.find("--DONE--"), std::string::npos);
  const std::string next = work.read("cool.pg6");
  EXPECT_TRUE(next != whole);
  EXPECT_NEAR(static_cast<double>(next.size()), static_cast<double>(whole.size()), whole.size() / 100.0);
  EXPECT_EQ(temporaries(work), std::vector<std::string>{});
}

// A run whose plot file fills the disk: the file and the reason are said, and the last
// run's file stays as it was.
TEST_F(PlotFile, APlotFileThatFillsTheDiskLeavesTheLastRunsFile) {
  work.write("cool.pde", kCooling);
  ASSERT_NE(run(std::string(MORVANE6C) + " -S cool").output.find("--DONE--"), std::string::npos);
  const std::string whole = work.read("cool.pg6");
  // 512 KB a file: the log and the script stay well below, the plot file goes past.
  const program_run r = run(std::string("trap '' XFSZ; ulimit -f 1024; exec ") + MORVANE6C + " -S cool");
  EXPECT_NE(r.output.find("Can't write Plot File " + work.path() + "/cool.pg6\nFile too large\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  const std::string now = work.read("cool.pg6");
  EXPECT_TRUE(now == whole) << now.size() << " bytes where " << whole.size() << " were";
  EXPECT_EQ(temporaries(work), std::vector<std::string>{});
}

// The temporaries of runs of the script that no longer run go with its next run; those
// of a writer still running, and those of other files, stay.
TEST_F(PlotFile, ARunRemovesTheTemporariesOfKilledRunsOfItsScript) {
  work.write("cool.pde", kCooling);
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(static_cast<long>(getpid()));
  const std::vector<std::string> gone{"cool.pg6." + dead + ".0.part", "cool_01.tbl." + dead + ".7.part"};
  const std::vector<std::string> kept{"cool.pg6." + alive + ".3.part", "other.pg6." + dead + ".0.part",
                                      "cool.pg6.part", "cool.pg6.x" + dead + ".1.part"};
  for (const std::string& name : gone) work.write(name, "cut");
  for (const std::string& name : kept) work.write(name, "kept");
  ASSERT_NE(run(std::string(MORVANE6C) + " -S cool").output.find("--DONE--"), std::string::npos);
  for (const std::string& name : gone) EXPECT_FALSE(std::filesystem::exists(work.file(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(work.read(name), "kept") << name;
}
