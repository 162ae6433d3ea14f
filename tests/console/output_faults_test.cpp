// Outputs of a run that would destroy the user's files or cannot be written: the
// console program refuses the first at the item and never ends the second as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// Whether a writer's temporary of the file `name` (its name, a writer's mark, ".part")
// is left in the folder.
bool has_temporary(const TempFolder& folder, const std::string& name) {
  const std::filesystem::path path(folder.file(name));
  const std::string prefix = path.filename().string() + ".";
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path(), ignored)) {
    const std::string entry = e.path().filename().string();
    if (entry.rfind(prefix, 0) == 0 && entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".part") == 0) return true;
  }
  return false;
}

class OutputFaults : public ::testing::Test {
 protected:
  program_run run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return run_program(MORVANE6C, args, home.path(), work.path(), env);
  }
  // The unit square with u = 0 around and a source of 4: the item is the only plot.
  static std::string script(const std::string& item, const std::string& before_plots = "") {
    return "TITLE 'plate'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
           "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n" +
           before_plots + "PLOTS\n  " + item + "\nEND\n";
  }

  TempFolder home;
  TempFolder work;
};

}  // namespace

TEST_F(OutputFaults, AnExportMayNotReplaceTheScriptItsIncludesOrTheRunsOwnFiles) {
  struct row {
    const char* item;
    const char* what;
  };
  const row rows[] = {
      {"TABLE(u) FILE 't.pde'", "the script being run"},
      {"TRANSFER(u) FILE 't.log'", "the problem log"},
      {"TABLE(u) FILE 't.dbg'", "the trace log"},
      {"VTK(u) FILE './t.pg6'", "the plot file"},
      {"TABLE(u) FILE 'sub/../defs.inc'", "an include file of the script"},
  };
  const std::string include = "{ nothing but a comment }\n";
  for (const row& c : rows) {
    SCOPED_TRACE(c.item);
    work.write("defs.inc", include);
    std::filesystem::create_directories(work.file("sub"));
    const std::string text = "#INCLUDE 'defs.inc'\n" + script(c.item);
    work.write("t.pde", text);
    program_run r = run({"t"});
    const std::string item(c.item);
    const size_t col = item.size() + 3;  // after the name, which ends the indented item
    const std::string name = item.substr(item.find('\'') + 1, item.rfind('\'') - item.find('\'') - 1);
    EXPECT_EQ(r.output, "***** Line 13 Col " + std::to_string(col) + ": Export FILE " + name + " would overwrite " +
                            c.what + "\n");
    EXPECT_EQ(work.read("t.pde"), text);
    EXPECT_EQ(work.read("defs.inc"), include);
  }
}

// The data files the script reads (a TABLE, a TRANSFER file) are refused as outputs as the
// script is; and of two outputs of one run with one name, the second is refused at its item,
// whether the names are given or the run's own.
TEST_F(OutputFaults, AnOutputMayNotReplaceADataFileTheRunReadsNorAnotherOutputOfTheRun) {
  const std::string table = "x 3\n  0 0.5 1\nDATA\n  1 2 3\n";
  work.write("t.pde", script("TRANSFER(u) FILE 'plate_u.dat'"));
  ASSERT_NE(run({"-S", "t"}).output.find("--DONE--"), std::string::npos);
  const std::string transfer = work.read("plate_u.dat");
  // Said after the FILE name where the item gives one, else after the item's keyword.
  struct row {
    const char* definitions;
    const char* items;
    int line;
    int column;
    const char* says;
  };
  const row rows[] = {
      {"DEFINITIONS\n  k = TABLE('conductivity.tbl')\n", "TABLE(u) FILE 'conductivity.tbl'", 14, 35,
       "Export FILE conductivity.tbl would overwrite a data file the script reads"},
      {"DEFINITIONS\n  k = TABLE('conductivity.tbl')\n", "VTK(u) FILE 'sub/../conductivity.tbl'", 14, 40,
       "Export FILE sub/../conductivity.tbl would overwrite a data file the script reads"},
      {"DEFINITIONS\n  TRANSFER('plate_u.dat', w)\n", "TRANSFER(u) FILE 'plate_u.dat'", 14, 33,
       "Export FILE plate_u.dat would overwrite a data file the script reads"},
      {"DEFINITIONS\n  k = TABLE('t.tbl01')\n", "TABLE(u)", 14, 8, "Export FILE t.tbl01 would overwrite a data file the script reads"},
      {"", "TABLE(u) FILE 'same2'\n  TABLE(u) FILE 'same2'", 13, 24,
       "Export FILE same2 would overwrite the output of the item at line 12"},
      {"", "SUMMARY EXPORT\n    REPORT(integral(u))\n  TABLE(u) FILE 't.p01'", 14, 24,
       "Export FILE t.p01 would overwrite the output of the item at line 12"},
      {"", "TABLE(u) FILE 't.p01'\n  SUMMARY EXPORT\n    REPORT(integral(u))", 13, 10,
       "Export FILE t.p01 would overwrite the output of the item at line 12"},
  };
  std::filesystem::create_directories(work.file("sub"));
  for (const row& c : rows) {
    SCOPED_TRACE(c.items);
    work.write("conductivity.tbl", table);
    work.write("t.tbl01", table);
    work.write("plate_u.dat", transfer);
    work.write("t.p01", "kept");
    work.write("same2", "kept");
    work.write("t.pde", script(c.items, c.definitions));
    program_run r = run({"-S", "t"});
    EXPECT_EQ(r.output, "***** Line " + std::to_string(c.line) + " Col " + std::to_string(c.column) + ": " + c.says +
                            "\n");
    EXPECT_EQ(work.read("conductivity.tbl"), table);
    EXPECT_EQ(work.read("t.tbl01"), table);
    EXPECT_EQ(work.read("plate_u.dat"), transfer);
    EXPECT_EQ(work.read("t.p01"), "kept");
    EXPECT_EQ(work.read("same2"), "kept");
  }
  // Outputs apart, the same items run; so does a plot that takes over a monitor's file,
  // which the monitor writes again at each of its times.
  work.write("t.pde", script("TABLE(u) FILE 'one'\n  TABLE(u) FILE 'two'\n  SUMMARY EXPORT\n    REPORT(integral(u))",
                             "DEFINITIONS\n  k = TABLE('conductivity.tbl')\nMONITORS\n  CONTOUR(u) EXPORT FILE 'one'\n"));
  EXPECT_NE(run({"-S", "t"}).output.find("--DONE--"), std::string::npos);
}

TEST_F(OutputFaults, AnExportThatCannotBeWrittenIsReportedAndTheRunIsNotDone) {
  struct row {
    const char* item;
    const char* says;  // besides the count of failed outputs
  };
  std::filesystem::create_directories(work.file("adir"));
  const row rows[] = {
      {"TABLE(u) FILE 'no/such/folder/t.txt'", "Can't open Export FILE "},
      {"TABLE(u) FILE 'adir'", "Can't write Export FILE "},
      {"TABLE(u) FILE ''", "Can't write Export FILE "},
      {"VTK(u) FILE 'no/such/folder/t.vtk'", "Can't Open VTK Output File "},
      {"TRANSFER(u) FILE 'adir'", "Can't write Export FILE "},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.item);
    work.write("t.pde", script(c.item));
    for (const char* mode : {"-S", "-Q"}) {
      program_run r = run({mode, "t"});
      EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
      // The run ends as failed, at the failure or after the other outputs.
      EXPECT_NE(r.output.find("***** "), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
      const std::string log = work.read("t.log");
      EXPECT_NE(log.find(c.says), std::string::npos) << log;
      EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
    }
    EXPECT_TRUE(std::filesystem::is_directory(work.file("adir")));
    EXPECT_FALSE(has_temporary(work, "adir"));
  }
}

// A file system that fills up: the files the run writes may not grow past a limit,
// and a write beyond it fails as on a full disk.
TEST_F(OutputFaults, ATableCutByAFullDiskIsNeitherLeftNorReportedDone) {
  work.write("t.pde", script("TABLE(u) POINTS=(400, 400) FILE 'big.txt'"));
  const std::string command = std::string("trap '' XFSZ; ulimit -f 512; exec ") + MORVANE6C + " -S t";
  program_run r = run_program("/bin/sh", {"-c", command}, home.path(), work.path());
  EXPECT_NE(r.output.find("Can't write Export FILE " + work.path() + "/big.txt\nFile too large\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("***** 1 output file could not be written\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(work.file("big.txt")));
  EXPECT_FALSE(has_temporary(work, "big.txt"));
  // Under the limit the same table is written whole.
  work.write("t.pde", script("TABLE(u) POINTS=(40, 40) FILE 'big.txt'"));
  r = run_program("/bin/sh", {"-c", command}, home.path(), work.path());
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(work.file("big.txt")));
}

// Every writer of a run on a file system that fills up: the file and the reason are said
// first, the run does not end as done, and no cut file is left under the output's name.
TEST_F(OutputFaults, EveryWriterOnAFullFileSystemSaysItsFileAndLeavesNoCutFile) {
  struct row {
    const char* item;
    const char* file;
    const char* says;
  };
  const row rows[] = {
      {"CONTOUR(u)", "t.pg6", "Can't write Plot File "},
      {"VTK(u) FILE 'out.vtk'", "out.vtk", "Can't write Export FILE "},
      {"TECPLOT(u) FILE 'out.dat'", "out.dat", "Can't write Export FILE "},
      {"TRANSFER(u) FILE 'out.dat'", "out.dat", "Can't write Export FILE "},
      {"CDF(u) POINTS = (200, 200) FILE 'out.cdf'", "out.cdf", "Can't write Export FILE "},
      {"ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) POINTS = 4000 PRINT FILE 'out.txt'", "out.txt", "Can't write Export FILE "},
  };
  // 32 KB a file: the log and the script stay well below, each output goes past.
  const std::string command = std::string("trap '' XFSZ; ulimit -f 64; exec ") + MORVANE6C + " -S t";
  for (const row& c : rows) {
    SCOPED_TRACE(c.item);
    work.write("t.pde", script(c.item, "SELECT\n  ngrid = 40 regrid = off\n"));
    program_run r = run_program("/bin/sh", {"-c", command}, home.path(), work.path());
    const std::string said = c.says + work.path() + "/" + c.file + "\nFile too large\n";
    EXPECT_EQ(r.output.rfind(said, 0), 0u) << r.output;
    // A printed plot is in the plot file too, which cannot be written either.
    EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(\n\*\*\*\*\* [12] output files? could not be written\n$)")))
        << r.output;
    EXPECT_EQ(r.output.find("Catch System Error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    const std::string log = work.read("t.log");
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(work.file(c.file)));
    EXPECT_FALSE(has_temporary(work, std::string(c.file)));
  }
}

// The eigenvalue file beside its name, renamed when whole: a name it cannot take is said
// with the reason, not as an internal error.
TEST_F(OutputFaults, AnEigenvalueFileThatCannotBeWrittenIsSaidWithItsReason) {
  work.write("t.pde",
             "TITLE 'string'\nCOORDINATES\n  cartesian1\nSELECT\n  modes = 2\n  ngrid = 10 regrid = off\nVARIABLES\n"
             "  u\nEQUATIONS\n  u: dxx(u) + lambda*u = 0\nBOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n"
             "    LINE TO (1) POINT VALUE(u) = 0\nEND\n");
  std::filesystem::create_directories(work.file("t.eig"));
  program_run r = run({"-S", "t"});
  const std::string said = "Can't write Eigenvalue File " + work.path() + "/t.eig\nIs a directory\n";
  EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("***** 1 output file could not be written\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_NE(work.read("t.log").find(said), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(work.file("t.eig")));
  EXPECT_FALSE(has_temporary(work, "t.eig"));
}

// A file the run cannot make at all ends it with the file and the reason first.
TEST_F(OutputFaults, APlotFileTheRunCannotMakeIsSaidFirst) {
  work.write("t.pde", script("CONTOUR(u)"));
  std::filesystem::create_directories(work.file("t.pg6"));
  program_run r = run({"-S", "t"});
  EXPECT_EQ(r.output.rfind("***** Create: " + work.path() + "/t.pg6\nIs a directory\n", 0), 0u) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::is_directory(work.file("t.pg6")));
}

// A run that ends before its first plot (a script error, a run that only reads, a
// failure while the source is assembled, a batch list) leaves the last run's plot file
// as it was; a run done without plots still replaces it with its own.
TEST_F(OutputFaults, ARunThatEndsBeforeItsFirstPlotLeavesTheLastRunsPlotFile) {
  work.write("t.pde", script("CONTOUR(u)\n  SURFACE(u)"));
  ASSERT_NE(run({"-S", "t"}).output.find("--DONE--"), std::string::npos);
  const std::string last = work.read("t.pg6");
  ASSERT_GT(last.size(), 100u);
  work.write("c.pde", script("CONTOUR(u)"));
  struct row {
    const char* name;
    std::string script;
    const char* option;
    bool replaced;
    int exit_code;
  };
  const row rows[] = {
      {"script error", "TITLE 'typo'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + = 0\nEND\n", "-S", false,
       console::kExitRunFailed},
      {"parse only", script("CONTOUR(u)"), "-P", false, 0},
      {"assembly", "TITLE 'e'\nCOORDINATES cartesian1\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + exp(1000) = 0\n"
       "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\n"
       "PLOTS\n  ELEVATION(u) FROM (0) TO (1)\nEND\n", "-S", false, console::kExitRunFailed},
      {"batch", "BATCH 'c'\nEND\n", "-S", false, 0},
      {"done without plots", "TITLE 'n'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n"
       "  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       "-S", true, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    work.write("t.pg6", last);
    work.write("t.pde", c.script);
    program_run r = run({c.option, "t"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    const std::string now = work.read("t.pg6");
    if (c.replaced) {
      EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
      EXPECT_TRUE(now != last && !now.empty()) << now.size() << " bytes";
    } else {
      EXPECT_TRUE(now == last) << now.size() << " bytes where " << last.size() << " were";
    }
    EXPECT_FALSE(has_temporary(work, "t.pg6"));
  }
}

// A log the file system cannot hold: the run says so on the console and is not done.
TEST_F(OutputFaults, ALogTheFileSystemCannotHoldIsSaidAndTheRunIsNotDone) {
  // The log names its script twice: a long name takes it past 512 bytes a file.
  const std::string name(200, 'l');
  work.write(name + ".pde", script(""));
  const std::string command = std::string("trap '' XFSZ; ulimit -f 1; exec ") + MORVANE6C + " -S " + name;
  program_run r = run_program("/bin/sh", {"-c", command}, home.path(), work.path());
  EXPECT_EQ(r.output.rfind("Can't write Log File " + work.path() + "/" + name + ".log\nFile too large\n", 0), 0u)
      << r.output;
  EXPECT_NE(r.output.find("***** 1 output file could not be written\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
}

// A print or table file whose values fail part way (a value the run cannot evaluate)
// is not left cut under its name: a file written anew keeps what it held before, an
// appended one what the earlier outputs wrote.
TEST_F(OutputFaults, AnOutputCutShortByAFailedValueKeepsWhatItsFileHeldBefore) {
  struct row {
    const char* item;
    const char* says;
  };
  const row rows[] = {
      {"TABLE(ln(x - 0.5)) POINTS = 5 FILE 'cut.txt'", "***** Line 12 Col 11: Log of negative number (-0.5)\n"},
      {"SUMMARY PRINT FILE 'cut.txt'\n    REPORT val(u, 0.5, 0.5)\n    REPORT eval(u, 5, 5)",
       "***** Line 14 Col 16: EVAL Point (5, 5, 0)\nlies in no cell of the mesh\n"},
      {"TRANSFER(ln(x - 0.5)) FILE 'cut.txt'", "***** Line 12 Col 14: Log of negative number (-0.5)\n"},
      {"CDF(ln(x - 0.5)) POINTS = 5 FILE 'cut.txt'", "***** Line 12 Col 9: Log of negative number (-0.5)\n"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.item);
    work.write("t.pde", script(c.item));
    work.write("cut.txt", "before\n");
    program_run r = run({"-S", "t"});
    EXPECT_EQ(r.output, c.says);
    EXPECT_EQ(work.read("cut.txt"), "before\n");
    EXPECT_FALSE(has_temporary(work, "cut.txt"));
  }
  // Appended at each plot time: the second output fails, the first stays whole.
  work.write("h.pde",
             "TITLE 'heat'\nSELECT\n  smoothinit = off\nVARIABLES\n  u\nINITIAL VALUES\n  u = x*(1-x)*y*(1-y)\n"
             "EQUATIONS\n  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 0.2\nPLOTS\n  FOR t = 0.1 0.2\n"
             "    SUMMARY PRINT FILE 'merged.txt' MERGE\n      REPORT t AS 'time'\n      REPORT ln(0.15 - t) AS 'log'\n"
             "END\n");
  program_run r = run({"-S", "h"});
  EXPECT_NE(r.output.find("***** Line 19 Col 16: Log of negative number (-0.05)\n"), std::string::npos) << r.output;
  const std::string merged = work.read("merged.txt");
  EXPECT_EQ(merged.find("Time 0.2"), std::string::npos) << merged;
  const std::string end = " time=  0.100000\n log= -2.995732\n";
  ASSERT_GE(merged.size(), end.size());
  EXPECT_EQ(merged.substr(merged.size() - end.size()), end) << merged;
  // The list of the modes of an eigenvalue run.
  work.write("e.pde",
             "TITLE 'string'\nCOORDINATES\n  cartesian1\nSELECT\n  modes = 2  ngrid = 10  regrid = off\n"
             "VARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + lambda*u = 0\nBOUNDARIES\n  REGION 1\n"
             "    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\nPLOTS\n"
             "  SUMMARY PRINT FILE 'cut.txt'\n    REPORT lambda\n    REPORT eval(u, 5)\nEND\n");
  work.write("cut.txt", "before\n");
  r = run({"-S", "e"});
  EXPECT_NE(r.output.find("***** Line 17 Col 16: EVAL Point (5, 0, 0)\n"), std::string::npos) << r.output;
  EXPECT_EQ(work.read("cut.txt"), "before\n");
}

// An output named by a symbolic link goes to the link's target and the link stays; a
// pipe takes the output as it comes and stays a pipe. Both were replaced by a plain
// file, the rename of the finished output put in their place (a device the same way).
TEST_F(OutputFaults, AnOutputNamedByALinkOrAPipeWritesThroughIt) {
  const char* items[] = {"TABLE(u) POINTS = 3 FILE 'out.txt'", "TRANSFER(u) FILE 'out.txt'",
                         "CDF(u) POINTS = 3 FILE 'out.txt'", "SUMMARY PRINT FILE 'out.txt'\n    REPORT 1"};
  std::filesystem::create_directories(work.file("real"));
  for (const char* item : items) {
    SCOPED_TRACE(item);
    // A coarse mesh: every output fits in a pipe's buffer.
    work.write("t.pde", script(item, "SELECT\n  ngrid = 2  regrid = off\n"));
    std::filesystem::remove(work.file("out.txt"));
    work.write("real/out.txt", "before\n");
    std::filesystem::create_symlink("real/out.txt", work.file("out.txt"));
    program_run r = run({"-S", "t"});
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_symlink(work.file("out.txt")));
    const std::string written = work.read("real/out.txt");
    EXPECT_NE(written, "before\n");
    EXPECT_FALSE(written.empty());
    EXPECT_FALSE(has_temporary(work, "out.txt"));
    EXPECT_FALSE(has_temporary(work, "real/out.txt"));

    std::filesystem::remove(work.file("out.txt"));
    ASSERT_EQ(mkfifo(work.file("out.txt").c_str(), 0644), 0);
    const int reader = open(work.file("out.txt").c_str(), O_RDWR | O_NONBLOCK);  // the writer never waits
    ASSERT_GE(reader, 0);
    r = run({"-S", "t"});
    std::string piped(65536, '\0');
    const ssize_t n = read(reader, piped.data(), piped.size());
    close(reader);
    if (std::string(item).rfind("CDF", 0) == 0) {
      // A dataset goes back to its header when it closes: a pipe cannot take that.
      EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    } else {
      EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
      EXPECT_GT(n, 0);
    }
    struct stat st;
    ASSERT_EQ(lstat(work.file("out.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(has_temporary(work, "out.txt"));
    std::filesystem::remove(work.file("out.txt"));
  }
}

// Mended: a run ended by a termination or a hang-up while it wrote an output left the
// output's temporary behind, as large as it had grown. The run is still ended by the
// signal, and the output's name keeps what it held.
TEST_F(OutputFaults, ARunEndedByASignalLeavesNoHalfWrittenOutput) {
  work.write("t.pde", script("TABLE(u) POINTS=(1500, 1500) FILE 'big.txt'"));
  work.write("big.txt", "before\n");
  struct row {
    const char* signal;
    const char* status;  // 128 and the signal's number
  };
  for (const row& c : {row{"TERM", "status 143\n"}, row{"HUP", "status 129\n"}}) {
    SCOPED_TRACE(c.signal);
    // The signal comes once the table's temporary is there.
    const std::string command = std::string(MORVANE6C) + " -S t & p=$!; i=0\n" +
                                "while [ -z \"$(ls | grep '[.]part$')\" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                                "kill -" + c.signal + " $p; wait $p; echo status $?\n";
    program_run r = run_program("/bin/sh", {"-c", command}, home.path(), work.path());
    EXPECT_NE(r.output.find(c.status), std::string::npos) << r.output;
    EXPECT_FALSE(has_temporary(work, "big.txt"));
    EXPECT_EQ(work.read("big.txt"), "before\n");
    EXPECT_EQ(work.read("t.log").find("--DONE--"), std::string::npos);
  }
}

// Mended: short of open files (ulimit -n), a silent run whose script could no longer
// be opened ended without a word and without "--DONE--". Wherever the files run out,
// the run is done or it says what it could not open, and why.
TEST_F(OutputFaults, ARunShortOfOpenFilesIsDoneOrSaysWhatItCouldNotOpen) {
  work.write("t.pde", script("TABLE(u) FILE 't.txt'"));
  int said = 0, done = 0;
  // Descriptors the test's own caller left open count too: the top of the range runs
  // whole wherever the suite is started from.
  for (int files = 4; files <= 24; ++files) {
    SCOPED_TRACE(files);
    const program_run r = run_program("/bin/sh", {"-c", "ulimit -n " + std::to_string(files) + "; exec " + MORVANE6C + " -S t"},
                                      home.path(), work.path(), {}, true);
    // Too few to load the program's libraries: the program never ran.
    if (r.exit_code == 127) continue;
    const bool is_done = r.output.find("--DONE--") != std::string::npos;
    EXPECT_EQ(r.exit_code, is_done ? 0 : console::kExitRunFailed) << r.output;
    const bool says = r.output.find("Too many open files\n") != std::string::npos;
    EXPECT_NE(is_done, says) << r.output;
    said += says;
    done += is_done;
  }
  EXPECT_GE(said, 3);
  EXPECT_GE(done, 1);
}

// Mended: a netCDF export of a 3-D problem on a cut plane or a surface, which it does not
// write, ended the run as an internal processing error; it says so as TABLE does, writes
// no file, and the run goes on to its end.
TEST_F(OutputFaults, ANetCdfExportOnACutOrASurfaceOfA3DProblemIsSaidPlainlyAndTheRunIsDone) {
  std::string s = read_test_source("../examples/cube_quadratic.pde");
  s.insert(s.rfind("END"), "PLOTS\n  CDF(u) ON z = 0.5 FILE 'cut.cdf'\n  CDF(u) ON SURFACE 2 FILE 'top.cdf'\n"
                           "  TABLE(u) ON z = 0.5 FILE 'cut.txt'\n");
  work.write("c.pde", s);
  const program_run r = run({"-S", "c"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string cdf = ": CDF on Surface not yet implemented.\n";
  const size_t first = r.output.find(cdf);
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(cdf, first + 1), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(": TABLE on Surface not yet implemented.\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("internal"), std::string::npos) << r.output;
  EXPECT_NE(work.read("c.log").find("--DONE--"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work.file("cut.cdf")));
  EXPECT_FALSE(std::filesystem::exists(work.file("top.cdf")));
}
