// A run whose error limit asks for more nodes than it may have: refinement stops at the
// node limit (NODELIMIT, or the memory left) and says which in the log; a run that
// runs out of memory anyway says so once and does not end as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

class MemoryLimits : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory counts as data: no data limit leaves it room to start.
    GTEST_SKIP() << "data limits under a sanitizer";
#endif
  }
  // The plate under a data limit in KB (0 for none).
  program_run run(const std::string& select, int data_kb) {
    work.write("f.pde",
               "TITLE 'f'\nSELECT\n  " + select +
                   "\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
                   "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
    const std::string limit = data_kb > 0 ? "ulimit -d " + std::to_string(data_kb) + "; " : "";
    return run_program("/bin/sh", {"-c", limit + "exec " + MORVANE6C + " -S f"}, home.path(), work.path());
  }

  TempFolder home;
  TempFolder work;
};

// The nodes of the log's last GRID line.
int last_grid_nodes(const std::string& log) {
  static const std::regex grid(R"(GRID \d+ Nodes=(\d+))");
  int nodes = -1;
  for (std::sregex_iterator i(log.begin(), log.end(), grid), end; i != end; ++i) nodes = std::stoi((*i)[1]);
  return nodes;
}

}  // namespace

TEST_F(MemoryLimits, RefinementStopsAtTheNodeLimitAndTheLogSaysWhichLimit) {
  struct row {
    const char* select;
    int data_kb;
    const char* says;
    int most_nodes;  // a split past the limit may take its neighbours along
  };
  const row rows[] = {
      {"errlim = 1e-9 nodelimit = 2000", 0, "NODE LIMIT 2000: NODELIMIT reached\n", 2200},
      // About 20 MB start the program; the plate at ERRLIM 1e-9 outgrows 80 MB at a few
      // tens of thousands of nodes.
      {"errlim = 1e-9", 80000, "the data-size limit holds no more nodes (NODELIMIT 40000000)\n", 80000},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.select);
    program_run r = run(c.select, c.data_kb);
    EXPECT_EQ(r.output.rfind("--DONE-- ", 0), 0u) << r.output;
    const std::string log = work.read("f.log");
    const size_t said = log.find(c.says);
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("NODE LIMIT", log.find("NODE LIMIT") + 1), std::string::npos) << log;
    EXPECT_GT(last_grid_nodes(log), 1000) << log;
    EXPECT_LE(last_grid_nodes(log), c.most_nodes) << log;
    EXPECT_EQ(log.find("Out of memory"), std::string::npos) << log;
  }
}

// A first mesh past the memory: the solver thread's report of it may not need memory.
TEST_F(MemoryLimits, RunningOutOfMemoryIsSaidOnceAndTheRunIsNotDone) {
  const std::string said = "***** Out of memory: the problem needs more memory than this machine can give it\n";
  for (int data_kb : {40000, 100000}) {
    SCOPED_TRACE(data_kb);
    program_run r = run("ngrid = 300 regrid = off", data_kb);
    EXPECT_EQ(r.output, said);
    const std::string log = work.read("f.log");
    const size_t at = log.find(said);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(said, at + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
  }
}

// Mended fault: a first mesh the memory can never hold grew its boundary until the
// memory ran out; its size is refused before, with the limit named at its NGRID.
TEST_F(MemoryLimits, AFirstMeshPastTheMemoryIsRefusedWithTheLimitNamed) {
  program_run r = run("ngrid = 2000000", 80000);
  static const std::regex said(
      R"(\*\*\*\*\* Line 3 Col 8: The mesh needs more than \d+ nodes, all that the data-size limit holds: ask for a coarser )"
      R"(mesh \(NGRID, MESH_SPACING, MESH_DENSITY\)\n)");
  EXPECT_TRUE(std::regex_match(r.output, said)) << r.output;
  EXPECT_EQ(work.read("f.log").find("--DONE--"), std::string::npos);
}

// Mended: memory that ran out late in a run (the allocator refusing everything from a
// point on, whatever was freed) ended it in many ways but the sound one: "PDEThread
// has caught an unknown exception" where a thread could not start, a close that ran
// short hung the program after "STACK ERROR LEAVING ... PDEThread::xrun", and a
// shortage while the settings were written at the end aborted it. Wherever it runs
// out, the run now says so once, is not done, and the program ends.
TEST_F(MemoryLimits, MemoryThatRunsOutAtAnyPointIsSaidOnceAndTheProgramEnds) {
  work.write("f.pde",
             "TITLE 'f'\nSELECT\n  errlim = 1e-6  ngrid = 40\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\n"
             "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
             "PLOTS\n  CONTOUR(u)\n  VTK(u) FILE 'out.vtk'\n  TABLE(u) POINTS = (300, 300) FILE 'out.txt'\nEND\n");
  const std::string said = "***** Out of memory: the problem needs more memory than this machine can give it\n";
  for (int kb = 150; kb <= 4500; kb += 150) {
    SCOPED_TRACE(kb);
    const program_run r = run_program(MORVANE6C, {"-S", "f"}, home.path(), work.path(),
                                      {std::string("LD_PRELOAD=") + ALLOC_BUDGET, "FAIL_BYTES=" + std::to_string(kb * 1000)},
                                      true, 30);
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output;
    const size_t at = r.output.find(said);
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(said, at + 1), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("STACK ERROR"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}

// Mended: a solver thread the system could not start (no thread left, or no room for
// its stack) aborted the program on an uncaught error; a batch child or a worker that
// cannot start is the same shortage. Each is the out-of-memory line, and the program ends.
TEST_F(MemoryLimits, AThreadThatCannotStartIsSaidAsOutOfMemoryAndTheProgramEnds) {
  const std::string plate =
      "VARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
      "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  work.write("f.pde", "TITLE 'f'\n" + plate);
  work.write("w.pde", "TITLE 'w'\nSELECT\n  threads = 4\n" + plate);
  work.write("b.pde", "BATCH 'f'\nEND\n");
  const std::string said = "***** Out of memory: the problem needs more memory than this machine can give it\n";
  struct row {
    const char* script;
    int threads;  // the threads the program may start
    bool batch;  // the batch names its child first
  };
  // The program's own thread that writes a signal's stop lines takes one of them.
  for (const row& c : {row{"f", 0, false}, row{"w", 2, false}, row{"b", 2, true}}) {
    SCOPED_TRACE(c.script);
    const program_run r = run_program(MORVANE6C, {"-S", c.script}, home.path(), work.path(),
                                      {std::string("LD_PRELOAD=") + ALLOC_BUDGET, "FAIL_THREADS=" + std::to_string(c.threads)},
                                      true, 30);
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output;
    EXPECT_EQ(r.output, (c.batch ? work.file("f.pde") + "\n" : "") + said);
  }
  EXPECT_FALSE(std::filesystem::exists(work.file("f.dbg")));
}
