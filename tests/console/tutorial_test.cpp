// The tutorial through the console program: each page shows its script whole, as the
// file beside it holds it, and each script runs to its end and meets the closed form
// its page states.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

namespace fs = std::filesystem;

fs::path tutorial() { return fs::path(test_source_root()).parent_path() / "docs" / "tutorial"; }

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of the one block marked "pde" of a page.
std::string page_script(const fs::path& page) {
  const std::string text = read(page);
  const std::string open = "```pde\n";
  const size_t start = text.find(open);
  if (start == std::string::npos) return "";
  const size_t body = start + open.size();
  const size_t end = text.find("\n```", body - 1);
  EXPECT_EQ(text.find(open, body), std::string::npos) << page << " shows more than one script";
  return end == std::string::npos ? "" : text.substr(body, end + 1 - body);
}

// The value a print file gives for a REPORT's name.
double reported(const std::string& print, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(print, m, std::regex(" " + name + "= *(-?[0-9.eE+-]+)\n"))) return NAN;
  return std::stod(m[1].str());
}

}  // namespace

TEST(Tutorial, EveryPageShowsTheScriptBesideIt) {
  std::set<std::string> scripts, shown;
  for (const fs::directory_entry& e : fs::directory_iterator(tutorial()))
    if (e.path().extension() == ".pde") scripts.insert(e.path().stem().string());
  EXPECT_GE(scripts.size(), 5u);
  for (const fs::directory_entry& e : fs::directory_iterator(tutorial())) {
    if (e.path().extension() != ".md" || e.path().stem() == "index") continue;
    const std::string name = e.path().stem().string();
    ASSERT_TRUE(scripts.count(name)) << e.path().filename() << " has no script " << name << ".pde beside it";
    EXPECT_EQ(page_script(e.path()), read(tutorial() / (name + ".pde"))) << e.path().filename();
    shown.insert(name);
  }
  EXPECT_EQ(shown, scripts) << "a script of the tutorial has no page";
  // The path leads through every page.
  const std::string index = read(tutorial() / "index.md");
  for (const std::string& s : scripts) EXPECT_NE(index.find("(" + s + ".md)"), std::string::npos) << s;
}

TEST(Tutorial, EveryScriptMeetsItsClosedForm) {
  const double pi = std::acos(-1.0);
  struct row {
    const char* script;
    const char* print;  // the summary's print file
    const char* report;
    double expected;
    double tolerance;
  };
  const row rows[] = {
      {"membrane", "membrane.p02", "middle", 1.0, 1e-4},
      {"membrane", "membrane.p02", "half radius", 0.75, 1e-4},
      // The errors of the time steps add up: a few ERRLIM at the end.
      {"cooling", "cooling_1.p02", "middle", std::exp(-2 * pi * pi * 0.1), 5e-3 * std::exp(-2 * pi * pi * 0.1)},
      {"conductivity", "conductivity.p02", "middle", std::sqrt(3.0) - 1, 1e-4},
      {"stretched_plate", "stretched_plate.p02", "right edge", 0.01, 1e-6},
      {"stretched_plate", "stretched_plate.p02", "top", -0.003, 1e-6},
      {"heated_rod", "heated_rod.p02", "axis", 1.0, 1e-3},
      {"heated_rod", "heated_rod.p02", "half radius", 0.75, 1e-3},
  };
  TempFolder home, work;
  std::set<std::string> ran;
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.script) + " " + r.report);
    const std::string file = std::string(r.script) + ".pde";
    if (!ran.count(r.script)) {
      fs::copy_file(tutorial() / file, fs::path(work.path()) / file);
      program_run run = run_program(MORVANE6C, {"-S", file}, home.path(), work.path());
      ASSERT_EQ(run.exit_code, 0) << run.output;
      EXPECT_NE(run.output.find("--DONE--"), std::string::npos) << run.output;
      ran.insert(r.script);
    }
    const double value = reported(work.read(r.print), r.report);
    EXPECT_NEAR(value, r.expected, r.tolerance);
  }
  // Every script of the tutorial is held to its answer.
  for (const fs::directory_entry& e : fs::directory_iterator(tutorial())) {
    if (e.path().extension() == ".pde") {
      EXPECT_TRUE(ran.count(e.path().stem().string())) << e.path().filename();
    }
  }
}
