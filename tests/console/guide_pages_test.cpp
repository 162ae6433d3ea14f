// The guide's pages on flux signs, tables, time accuracy, troubleshooting and the words
// of the language, through the console program: their scripts give the answers their
// text states, the values they quote for each form are what a run gives, and the
// GRIDLIMIT question leads to an entry of the Help Index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

namespace fs = std::filesystem;

fs::path docs() { return fs::path(test_source_root()).parent_path() / "docs"; }

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first block of a page fenced with `fence` ("```pde", or "```" for a file).
std::string block(const std::string& page, const std::string& fence) {
  const std::string text = read(docs() / page);
  const size_t open = text.find("\n" + fence + "\n");
  EXPECT_NE(open, std::string::npos) << page;
  if (open == std::string::npos) return "";
  const size_t start = open + fence.size() + 2;
  return text.substr(start, text.find("\n```", start) + 1 - start);
}

// The number a summary's print file gives for a report, NAN when it has none.
double reported(const TempFolder& work, const std::string& file, const std::string& label) {
  const std::string text = read(fs::path(work.path()) / file);
  const std::regex line(" " + label + "= *([-+0-9.eE]+)");
  std::smatch m;
  return std::regex_search(text, m, line) ? std::strtod(m[1].str().c_str(), nullptr) : NAN;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

class GuidePages : public ::testing::Test {
 protected:
  program_run run(const std::string& name, const std::string& script, bool silent = true) {
    work.write(name + ".pde", script);
    return run_program(MORVANE6C, silent ? std::vector<std::string>{"-S", name} : std::vector<std::string>{name},
                       home.path(), work.path(), {}, false, 120);
  }
  TempFolder home, work;
};

// A unit square held at u = 0 for the word checks, after its DEFINITIONS.
const char* const kSquareAfterDefinitions =
    "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
    "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  SUMMARY PRINT\n";

}  // namespace

TEST_F(GuidePages, TheWeakFormPageSignsAreWhatARunGives) {
  ASSERT_EQ(run("signs", block("weak_form.md", "```pde")).exit_code, 0);
  EXPECT_NEAR(reported(work, "signs.p01", "u\\(1\\)"), 0.5, 1e-6);
  EXPECT_NEAR(reported(work, "signs.p01", "v\\(1\\)"), -0.5, 1e-6);
  EXPECT_NEAR(reported(work, "signs.p01", "w\\(1\\)"), 0.25, 1e-6);
}

// The page's TABLE file, read by each form with the value the page gives for it.
TEST_F(GuidePages, EveryTableFormGivesTheValueThePageStates) {
  work.write("data.tbl", block("tables.md", "```"));
  struct row {
    const char* definitions;
    const char* report;
    double expected;
  };
  const row rows[] = {
      {"  temp = 150\n  k = TABLE('data.tbl')\n", "k", 4},  // held beyond the end
      {"  s = 25\n  k = TABLE('data.tbl', s)\n", "k", 1.5},
      {"  temp = 25\n  k = SPLINETABLE('data.tbl')\n", "k", 1.40625},
      {"  temp = 25\n  SPLINETABLEDEF('data.tbl', k)\n", "k", 1.40625},
      {"  temp = 40\n  k = BLOCK TABLE('data.tbl')\n", "k", 1},
      {"  temp = 40\n  k = BLOCK(0.5) TABLE('data.tbl')\n", "k", 1.1},
      {"  temp = 25\n  TABLEDEF('data.tbl', k)\n", "k", 1.5},
      {"  k = TABULATE VERSUS x(0 BY 0.5 TO 1) VERSUS y(0, 2) : x^2 + y\n", "val(k, 0.25, 1)", 1.125},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.definitions);
    const std::string script = std::string("DEFINITIONS\n") + c.definitions + kSquareAfterDefinitions +
                               "    REPORT " + c.report + " AS 'value'\nEND\n";
    program_run r = run("form", script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NEAR(reported(work, "form.p01", "value"), c.expected, 1e-6);
  }
  // A 2-D table, x running fastest in its DATA; SIMPLEX interpolates on triangles and
  // stays on for the tables after it.
  work.write("grid.tbl", "x 2\n 0 1\ny 3\n 0 1 2\nDATA\n 0 1\n 10 11\n 20 21\n");
  work.write("cell.tbl", "x 2\n 0 1\ny 2\n 0 1\nDATA\n 0 0\n 0 1\n");
  program_run r = run("grid",
                      std::string("DEFINITIONS\n  g = TABLE('grid.tbl')\n  a = TABLE('cell.tbl')\n") +
                          "  s = SIMPLEX TABLE('cell.tbl')\n  later = TABLE('cell.tbl')\n" + kSquareAfterDefinitions +
                          "    REPORT val(g, 1, 1) AS 'g11'\n    REPORT val(a, 0.25, 0.25) AS 'a'\n"
                          "    REPORT val(s, 0.25, 0.25) AS 's'\n    REPORT val(later, 0.25, 0.25) AS 'later'\nEND\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NEAR(reported(work, "grid.p01", "g11"), 11, 1e-9);
  EXPECT_NEAR(reported(work, "grid.p01", "a"), 0.0625, 1e-9);
  EXPECT_NEAR(reported(work, "grid.p01", "s"), 0.125, 1e-9);
  EXPECT_NEAR(reported(work, "grid.p01", "later"), 0.125, 1e-9);
}

TEST_F(GuidePages, TheTablesPageScriptWritesItsAnswerAndItsFormattedFile) {
  fs::copy_file(docs().parent_path() / "examples" / "conductivity.tbl", fs::path(work.path()) / "conductivity.tbl");
  ASSERT_EQ(run("bar", block("tables.md", "```pde")).exit_code, 0);
  EXPECT_NEAR(reported(work, "bar.p03", "u\\(0.5\\)"), std::log(2.0) / std::log(3.0), 1e-5);
  const std::string csv = read(fs::path(work.path()) / "bar.csv");
  EXPECT_NE(csv.find("<X> ,<u> ,<ln(1 + 2*x)/ln(3)>"), std::string::npos) << csv.substr(0, 300);
  // Every line after the header is x, u, the exact u, and u meets it.
  static const std::regex line(R"(\n *([-0-9.e]+), *([-0-9.e]+), *([-0-9.e]+)(?=\n))");
  int lines = 0;
  for (auto it = std::sregex_iterator(csv.begin(), csv.end(), line); it != std::sregex_iterator(); ++it, ++lines)
    EXPECT_NEAR(std::strtod((*it)[2].str().c_str(), nullptr), std::strtod((*it)[3].str().c_str(), nullptr), 1e-4);
  EXPECT_GE(lines, 100);
}

// The errors of the steps add up: at TERRLIM 1e-4 the run ends some 27 times TERRLIM
// off; a tenfold smaller TERRLIM takes 4 to 4.5 off; SMOOTHINIT on takes 2.6 % off the peak.
TEST_F(GuidePages, TimeErrorsAddUpOverTheStepsAsThePageMeasures) {
  const std::string script = block("time_accuracy.md", "```pde");
  ASSERT_EQ(run("decay", script).exit_code, 0);
  const double as_written = reported(work, "decay_1.p01", "error");
  EXPECT_LT(as_written, -1e-3);
  EXPECT_GT(as_written, -4e-3);
  ASSERT_EQ(run("finer", replaced(script, "terrlim = 1e-4", "terrlim = 1e-5")).exit_code, 0);
  const double finer = reported(work, "finer_1.p01", "error");
  EXPECT_GT(std::fabs(as_written) / std::fabs(finer), 3.5);
  EXPECT_LT(std::fabs(as_written) / std::fabs(finer), 5.5);
  ASSERT_EQ(run("smoothed", replaced(script, "smoothinit = off", "smoothinit = on")).exit_code, 0);
  const double smoothed = reported(work, "smoothed_1.p01", "error");
  EXPECT_LT(smoothed, -0.02);
  EXPECT_GT(smoothed, -0.035);
}

// A run with nobody to answer takes Yes at GRIDLIMIT and refines on to NODELIMIT; the
// question names an entry of the Help Index, and that entry is the SELECT control's.
TEST_F(GuidePages, AnUnattendedRunRefinesToNodelimitAndTheQuestionLeadsToTheIndex) {
  const std::string script =
      "SELECT\n  errlim = 1e-9\n  gridlimit = 1\n  nodelimit = 3000\nVARIABLES u\nEQUATIONS\n"
      "  u: div(grad(u)) + exp(10*x) = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  program_run r = run("unattended", script, false);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string log = read(fs::path(work.path()) / "unattended.log");
  EXPECT_NE(log.find("NODE LIMIT 3000: NODELIMIT reached"), std::string::npos) << log;
  EXPECT_NE(log.find("--DONE--"), std::string::npos);
  std::smatch asked;
  ASSERT_TRUE(std::regex_search(r.output, asked, std::regex(R"(See ([A-Z]+) in the Help Index)"))) << r.output;
  const std::string index = read(docs() / "help_index.md");
  EXPECT_NE(index.find("# Help Index"), std::string::npos);
  std::smatch row;
  ASSERT_TRUE(std::regex_search(index, row, std::regex("\\| `" + asked[1].str() + "` \\|([^\n]*)"))) << asked[1];
  EXPECT_NE(row[1].str().find("(select.md#"), std::string::npos) << row[1];
}

// The troubleshooting page's cases: too few Newton steps end "--NOT CONVERGED--" with
// exit code 3 where the default converges; free natural conditions are singular.
TEST_F(GuidePages, TheTroubleshootingCasesEndAsThePageSays) {
  const std::string bratu =
      "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 6*exp(u) = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  program_run r = run("few", "SELECT\n  newton = 2\n" + bratu);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.output.find("--NOT CONVERGED--"), std::string::npos) << r.output;
  EXPECT_EQ(run("enough", bratu).exit_code, 0);
  r = run("free", replaced(replaced(bratu, "6*exp(u)", "1"), "VALUE(u) = 0", "NATURAL(u) = 0"));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("Your system appears to have no unique solution"), std::string::npos) << r.output;
}

// The words page's entries for the words whose use is not plain from their name.
TEST_F(GuidePages, TheWordsPageEntriesHoldForEachWord) {
  struct row {
    const char* name;
    std::string script;
    int exit_code;
    const char* said;  // in the output, or empty
    double value;      // the report 'value', or NAN
  };
  const std::string square = "LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
  const std::string head = "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n";
  const std::string cube = "COORDINATES cartesian3\nVARIABLES u\nDEFINITIONS\n  k = 1\nEQUATIONS\n"
                           "  u: div(grad(u)) + 1 = 0\nEXTRUSION z = 0, 1, 3\nBOUNDARIES\n  REGION 1\n"
                           "    START(0, 0) VALUE(u) = 0 LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n";
  const row rows[] = {
      {"dir", "DEFINITIONS\n  dir = 1\n" + head + "    START(0, 0) VALUE(u) = 0 " + square + "END\n", 2,
       "does not allow 'DIR'", NAN},
      {"neumann", head + "    START(0, 0) NEUMANN(u) = 0 " + square + "END\n", 2, "does not allow 'NEUMANN'", NAN},
      {"use", head + "    START(0, 0) VALUE(u) = 0 LABEL 'a' LINE TO (1, 0) ENDLABEL 'a' USE 'a' "
                     "LINE TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       2, "Label does not exist", NAN},
      {"gridsize", "DEFINITIONS\n  gridsize = 3\n" + head + "    START(0, 0) VALUE(u) = 0 " + square +
                       "PLOTS\n  SUMMARY PRINT\n    REPORT gridsize AS 'value'\nEND\n",
       0, "", 3},
      {"list", "DEFINITIONS\n  xa = ARRAY(0, 2, 2, 0)\n  ya = ARRAY(0, 0, 1, 1)\n" + head +
                   "    START(0, 0) VALUE(u) = 0 LINE LIST(xa, ya) TO CLOSE\nPLOTS\n  SUMMARY PRINT\n"
                   "    REPORT integral(1) AS 'value'\nEND\n",
       0, "", 2},
      {"radians", head + "    START(1, 0) VALUE(u) = 0 ARC(CENTER = 0, 0) ANGLE = pi/2 RADIANS LINE TO (0, 0) TO CLOSE\n"
                         "PLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'value'\nEND\n",
       0, "", M_PI / 4},
      {"layered", cube + "  REGION 2\n    k = LAYERED(2, 5)\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\n"
                         "PLOTS\n  SUMMARY PRINT\n    REPORT integral(k) AS 'value'\nEND\n",
       0, "", 6},
      {"void", cube + "  REGION 2\n    LAYER 2 VOID\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\n"
                      "PLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'value'\nEND\n",
       0, "", 4},
      {"inactive", "VARIABLES u v\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\n  v: div(grad(v)) + 4 = 0\nBOUNDARIES\n"
                   "  REGION 1\n    START(0, 0) VALUE(u) = 0 VALUE(v) = 0 LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
                   "  REGION 2\n    INACTIVE(v)\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\n"
                   "PLOTS\n  SUMMARY PRINT\n    REPORT val(v, 1.5, 0.5) AS 'value'\nEND\n",
       0, "", 0},
      // The strip of examples/periodic_strip.pde, u = y (1 - y) (1 + sin(2 pi x) / 2), with a MAP
      // that would change it if it were used.
      {"map", "VARIABLES u\nDEFINITIONS\n  f = 2*(1 + sin(2*pi*x)/2) + 2*pi^2*y*(1 - y)*sin(2*pi*x)\n"
              "EQUATIONS\n  u: div(grad(u)) + f = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0 "
              "LINE TO (1, 0) PERIODIC(x - 1) MAP(u) = 5*u + 3 LINE TO (1, 1) VALUE(u) = 0 LINE TO (0, 1) "
              "NATURAL(u) = 0 LINE TO CLOSE\nPLOTS\n  SUMMARY PRINT\n    REPORT val(u, 0.25, 0.5) AS 'value'\nEND\n",
       0, "", 0.375},
      {"aintegral", "COORDINATES ycylinder\n" + head + "    START(0, 0) VALUE(u) = 0 " + square +
                        "PLOTS\n  SUMMARY PRINT\n    REPORT aintegral(1) AS 'value'\nEND\n",
       0, "", 1},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    program_run r = run(c.name, c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    if (*c.said) {
      EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
    if (!std::isnan(c.value)) {
      EXPECT_NEAR(reported(work, std::string(c.name) + ".p01", "value"), c.value, 1e-4);
    }
  }
}
