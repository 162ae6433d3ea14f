// Entries of the user's guide held to the console program: every coordinate system and
// every bare built-in name its tables list reads in a script, and the forms its entries
// give answer as they say, or are refused with the message they quote.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

namespace fs = std::filesystem;

std::string page(const std::string& name) {
  std::ifstream in(fs::path(test_source_root()).parent_path() / "docs" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rows of a generated table of a page: its cells, the backquotes of the first taken off.
std::vector<std::vector<std::string>> table_rows(const std::string& page_name, const std::string& id) {
  const std::string text = page(page_name);
  const size_t begin = text.find("<!-- table:" + id + " -->"), end = text.find("<!-- end table:" + id + " -->");
  EXPECT_NE(begin, std::string::npos) << page_name << " " << id;
  EXPECT_NE(end, std::string::npos) << page_name << " " << id;
  std::vector<std::vector<std::string>> rows;
  if (begin == std::string::npos || end == std::string::npos) return rows;
  static const std::regex row(R"(\n\| `([^`]+)` \|([^\n]*))");
  const std::string body = text.substr(begin, end - begin);
  for (auto it = std::sregex_iterator(body.begin(), body.end(), row); it != std::sregex_iterator(); ++it) {
    std::vector<std::string> cells{(*it)[1].str()};
    std::string rest = (*it)[2].str();
    for (size_t bar; (bar = rest.find(" |")) != std::string::npos; rest = rest.substr(bar + 2))
      cells.push_back(rest.substr(rest.find_first_not_of(' '), bar - rest.find_first_not_of(' ')));
    rows.push_back(cells);
  }
  return rows;
}

// A script of one unknown u on a domain of the dimension given, u = 0 on its boundary.
std::string script(const std::string& head, int dimension, const std::string& tail = "") {
  std::string s = head + "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\n";
  if (dimension == 3) s += "EXTRUSION\n  z = 0, 1\n";
  s += "BOUNDARIES\n  REGION 1\n";
  if (dimension == 1)
    s += "    START(1) POINT VALUE(u) = 0 LINE TO (2) POINT VALUE(u) = 0\n";
  else
    s += "    START(1, 1) VALUE(u) = 0\n    LINE TO (2, 1) TO (2, 2) TO (1, 2) TO CLOSE\n";
  return s + tail + "END\n";
}

class GuideEntries : public ::testing::Test {
 protected:
  program_run run(const std::string& switch_, const std::string& text) {
    work.write("entry.pde", text);
    for (const fs::directory_entry& e : fs::directory_iterator(work.path()))
      if (e.path().filename().string().rfind("entry.p0", 0) == 0) fs::remove(e.path());
    return run_program(MORVANE6C, {switch_, "entry.pde"}, home.path(), work.path());
  }
  // The value of a REPORT named 'value' of a run.
  double reported(const std::string& text) {
    const program_run r = run("-S", text);
    EXPECT_EQ(r.exit_code, 0) << text << r.output;
    std::smatch m;
    const std::string print = work.read("entry.p01");
    if (!std::regex_search(print, m, std::regex(" value= *(-?[0-9.eE+-]+)\n"))) {
      ADD_FAILURE() << text << print;
      return NAN;
    }
    return std::stod(m[1].str());
  }
  TempFolder home, work;
};

}  // namespace

// CYLINDER and SPHERE, keywords of the grammar, were listed and refused.
TEST_F(GuideEntries, EveryCoordinateSystemOfTheTableReads) {
  const auto rows = table_rows("coordinates.md", "coordinates");
  EXPECT_GE(rows.size(), 15u);
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 2u);
    const std::string& name = row[0];
    std::vector<std::pair<std::string, int>> forms;
    if (row[1].size() == 1) {
      forms.push_back({name, row[1][0] - '0'});
    } else {
      forms.push_back({name, 2});  // the dimension unless given
      for (int d = 1; d <= 3; ++d) forms.push_back({name + "(" + std::to_string(d) + ")", d});
    }
    for (const auto& [form, dimension] : forms) {
      const program_run r = run("-P", script("COORDINATES " + form + "\n", dimension));
      EXPECT_EQ(r.exit_code, 0) << form << ":\n" << r.output;
      EXPECT_EQ(r.output.find("*****"), std::string::npos) << form << ":\n" << r.output;
    }
  }
}

// CELL_SIZE was listed and is "Undefined Name" in every script.
TEST_F(GuideEntries, EveryBareBuiltInNameOfTheTableReads) {
  // A name "usable after" a control reads with that control set.
  const std::map<std::string, std::string> settings{{"MODES", "modes = 1"}, {"USEVOLJ", "usevolj"}};
  int bare = 0;
  for (const auto& row : table_rows("expressions.md", "functions")) {
    ASSERT_GE(row.size(), 3u);
    if (row[1] != "`" + row[0] + "`") continue;
    ++bare;
    std::string head;
    std::smatch after;
    if (std::regex_search(row[2], after, std::regex(R"(usable after ([A-Z_]+))"))) {
      ASSERT_TRUE(settings.count(after[1].str())) << row[0] << " is usable after " << after[1];
      head = "SELECT\n  " + settings.at(after[1].str()) + "\n";
    }
    const std::string text = head + "DEFINITIONS\n  probe = " + row[0] + "\n";
    const program_run r = run("-P", script(text, 2));
    EXPECT_EQ(r.exit_code, 0) << row[0] << ":\n" << r.output;
    EXPECT_EQ(r.output.find("*****"), std::string::npos) << row[0] << ":\n" << r.output;
  }
  EXPECT_GE(bare, 5);
}

// The forms the entries give, with the values they state.
TEST_F(GuideEntries, TheFormsOfTheEntriesAnswerAsTheySay) {
  struct row {
    const char* definitions;
    const char* value;
    double expected;
  };
  const row rows[] = {
      {"  A = matrix((2, 0), (0, 4))\n  b = array(2, 8)\n  s = b // A\n", "s[2]", 2},
      {"", "expint(1)", 1.8951178163559368},     // Ei(1)
      {"", "expint(1, 1)", 0.21938393439552029},  // E1(1)
      {"  w = vector(3, 4)\n", "val(magnitude(w), 1.5, 1.5)", 5},
      {"", "(if 2 > 1 then 7 else 8)", 7},
      {"  v = array[3](1, 2, 3)\n", "v[3]", 3},
      {"  v = array[3]\n  v[1] = 4\n  v[2] = 5\n  v[3] = 6\n", "v[2]", 5},
      {"  v = array(1, 2, 3)\n", "sizeof(v)", 3},
      {"  T = tensor((1, 2), (3, 4))\n", "yxcomp(T)", 3},
      // The divergence of a tensor of two rows, a vector: (3x, 3y) here. It crashed the run.
      {"  T = tensor((x^2, x*y), (x*y, y^2))\n", "val(xcomp(div(T)), 1.5, 1.25)", 4.5},
      {"  T = tensor((x^2, x*y), (x*y, y^2))\n", "val(ycomp(div(T)), 1.5, 1.25)", 3.75},
      {"  m = matrix((1, 2), (3, 4))\n", "m[2, 1]", 3},
  };
  for (const row& r : rows) {
    const std::string text = std::string("DEFINITIONS\n") + r.definitions;
    EXPECT_NEAR(reported(script(text, 2, std::string("PLOTS\n  SUMMARY PRINT\n    REPORT ") + r.value + " AS 'value'\n")),
                r.expected, 1e-6)
        << r.value;
  }
  // ANGLE in degrees unless RADIANS follows: both draw half of the unit disc.
  for (const char* angle : {"180", "180 DEGREES", "pi RADIANS"}) {
    const std::string text = std::string("VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n") +
                             "    START(1, 0) VALUE(u) = 0 ARC(CENTER = 0, 0) ANGLE = " + angle +
                             " LINE TO CLOSE\nPLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'value'\nEND\n";
    EXPECT_NEAR(reported(text), std::acos(-1.0) / 2, 1e-3) << angle;
  }
  // SPHERE2 leaves out the azimuth's 2 pi: the unit ball is 2/3.
  const std::string ball =
      "COORDINATES sphere2\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 6 = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(0, 0) LINE TO (1, 0) VALUE(u) = 0 LINE TO (1, pi) NATURAL(u) = 0 LINE TO (0, pi) TO CLOSE\n"
      "PLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'value'\nEND\n";
  EXPECT_NEAR(reported(ball), 2.0 / 3, 1e-4);
}

// The forms the entries say are refused, with the words they quote.
TEST_F(GuideEntries, TheRefusedFormsOfTheEntriesSayWhy) {
  struct row {
    std::string text;
    const char* message;
  };
  auto report = [](const std::string& definitions, const std::string& value) {
    return script("DEFINITIONS\n" + definitions, 2, "PLOTS\n  SUMMARY\n    REPORT " + value + "\n");
  };
  const std::string vector_w =
      "VARIABLES w = vector(wx, wy)\nEQUATIONS\n  wx: div(grad(wx)) + 1 = 0\n  wy: div(grad(wy)) + 1 = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(w) = vector(0, 0)\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
  const row rows[] = {
      {report("  A = matrix((2, 0), (0, 4))\n  b = array(2, 8)\n  s = A // b\n", "s[1]"),
       "The Matrix Inverse Operation is undefined for the pair (Matrix,Array)"},
      {report("", "val(diff(x^2, x), 1.5, 1.5)"), "The name of a VARIABLE is required"},
      {vector_w + "PLOTS\n  SUMMARY\n    REPORT val(w, 0.5, 0.5)\nEND\n", "Argument must be scalar"},
      {report("  m = matrix((1, 2), (3, 4))\n", "xycomp(m)"), "ILLEGAL OPERATOR"},
      {report("  v = array[3]\n", "v[1]"), "Array V Element 1 Has No Definition."},
      {"VARIABLES u\n  a = array[2]\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\n  a[1]: div(grad(a[1])) = 0\n"
       "  a[2]: div(grad(a[2])) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
       "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  SUMMARY\n    REPORT sizeof(a)\nEND\n",
       "Illegal Argument"},
      {report("", "val(tangential(grad(u)), 2, 1.5)"), "TANGENTIAL must be Evaluated on a Boundary."},
      {report("", "val(normal(grad(u)), 2, 1.5)"), "NORMAL must be Evaluated on a Boundary."},
      {report("", "if 2 > 1 then 7 else 8"), "does not allow 'IF'"},
      // A name of the table in a form it does not take is shown its own form.
      {script("SELECT\n  xerrlim 1e-3\n", 2), "Undefined SELECTOR\nXERRLIM is written XERRLIM = 1e-3"},
      {script("SELECT\n  terrlim 1e-3\n", 2), "Undefined SELECTOR\nTERRLIM is written TERRLIM = 1e-3"},
      {script("SELECT\n  ngrid\n", 2), "Undefined SELECTOR\nNGRID is written NGRID = n"},
      {"VARIABLES u\nINITIAL EQUATIONS\n  u: div(grad(u)) = 0\n" + script("", 2).substr(12),
       "This construct is not allowed here"},
      {"VARIABLES u\nINITIAL EQUATIONS\n  div(grad(u)) = 0\n" + script("", 2).substr(12),
       "INITIAL EQUATIONS are not solved in this version"},
      {script("COORDINATES cylinder\n", 2), "does not allow 'CYLINDER'"},
      {script("COORDINATES sphere\n", 2), "does not allow 'SPHERE'"},
      {report("", "val(cell_size, 1.5, 1.5)"), "Undefined Name: CELL_SIZE"},
  };
  for (const row& r : rows) {
    const program_run p = run("-S", r.text);
    EXPECT_EQ(p.exit_code, 2) << r.text << p.output;
    EXPECT_NE(p.output.find(r.message), std::string::npos) << r.text << p.output;
  }
}
