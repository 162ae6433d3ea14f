// The user's guide through the console program: every complete script it shows (a
// block marked "pde") reads and checks under -P and runs to its end under -S, the
// answers and files the guide names are what a run gives, every SELECT control reads
// in the form the guide writes it, its fragments of script do what they say, and every
// SELECT item listed as handled one by one is one the reader takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/reader/select_names.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

namespace fs = std::filesystem;

fs::path root() { return fs::path(test_source_root()).parent_path(); }

struct script_block {
  std::string page;
  int line;
  std::string text;
};

std::vector<script_block> guide_scripts() {
  std::vector<script_block> out;
  for (const fs::directory_entry& e : fs::directory_iterator(root() / "docs")) {
    if (e.path().extension() != ".md") continue;
    std::ifstream in(e.path());
    std::string line;
    int n = 0;
    script_block* open = nullptr;
    while (std::getline(in, line)) {
      ++n;
      if (!open && line == "```pde") {
        out.push_back({e.path().filename().string(), n, ""});
        open = &out.back();
      } else if (open && line.rfind("```", 0) == 0) {
        open = nullptr;
      } else if (open) {
        open->text += line + "\n";
      }
    }
  }
  return out;
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one script of a page.
std::string page_script(const std::string& page) {
  std::string text;
  int count = 0;
  for (const script_block& b : guide_scripts())
    if (b.page == page) {
      text = b.text;
      ++count;
    }
  EXPECT_EQ(count, 1) << page;
  return text;
}

// A unit square that takes u = 0 on its edges, the part of a script after its SELECT.
const char* const kSquare =
    "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 'square'\n"
    "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
const std::string kSquareScriptEnd = std::string(kSquare) + "END\n";

// The guide's scripts need the examples beside them (the BATCH page lists two).
void copy_examples(const TempFolder& work) {
  for (const fs::directory_entry& e : fs::directory_iterator(root() / "examples"))
    if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(work.path()) / e.path().filename());
}

}  // namespace

TEST(GuideScripts, EveryScriptOfTheGuideReads) {
  const std::vector<script_block> blocks = guide_scripts();
  EXPECT_GE(blocks.size(), 18u);
  TempFolder home, work;
  copy_examples(work);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string name = "guide" + std::to_string(i) + ".pde";
    write(fs::path(work.path()) / name, blocks[i].text);
    program_run r = run_program(MORVANE6C, {"-P", name}, home.path(), work.path());
    EXPECT_EQ(r.exit_code, 0) << blocks[i].page << " line " << blocks[i].line << ":\n" << r.output;
    EXPECT_EQ(r.output.find("*****"), std::string::npos) << blocks[i].page << " line " << blocks[i].line;
  }
}

TEST(GuideScripts, EverySelectItemHandledOneByOneIsRead) {
  std::string items;
  for (const switches::select_special& s : switches::special_select_names())
    if (std::string(s.name) != "TCENTER") items += "  " + std::string(s.item) + "\n";
  TempFolder home, work;
  write(fs::path(work.path()) / "all.pde", "TITLE 'every item'\nSELECT\n" + items + kSquareScriptEnd);
  program_run r = run_program(MORVANE6C, {"-P", "all.pde"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("*****"), std::string::npos) << r.output;
  // TCENTER is a name the reader knows only to refuse.
  write(fs::path(work.path()) / "tcenter.pde", "SELECT\n  TCENTER = 1\n" + kSquareScriptEnd);
  program_run t = run_program(MORVANE6C, {"-P", "tcenter.pde"}, home.path(), work.path());
  EXPECT_EQ(t.exit_code, 2);
  EXPECT_NE(t.output.find("TCENTER is no longer supported"), std::string::npos) << t.output;
}

// A new user copies each script and runs it: each comes to its end.
TEST(GuideScripts, EveryScriptOfTheGuideRunsToItsEnd) {
  const std::vector<script_block> blocks = guide_scripts();
  TempFolder home, work;
  copy_examples(work);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string name = "run" + std::to_string(i) + ".pde";
    write(fs::path(work.path()) / name, blocks[i].text);
    program_run r = run_program(MORVANE6C, {"-S", name}, home.path(), work.path(), {}, false, 120);
    EXPECT_EQ(r.exit_code, 0) << blocks[i].page << " line " << blocks[i].line << ":\n" << r.output;
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << blocks[i].page << " line " << blocks[i].line;
  }
}

// The answer and the files the guide names for its first script and for the script
// of its page on other tools, saved under the names it gives.
TEST(GuideScripts, TheNamedAnswersAndFilesAreWhatARunGives) {
  TempFolder home, work;
  write(fs::path(work.path()) / "plate.pde", page_script("index.md"));
  program_run r = run_program(MORVANE6C, {"-S", "plate.pde"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"plate.log", "plate.pg6"}) EXPECT_TRUE(fs::exists(fs::path(work.path()) / file)) << file;
  // u = x(1-x)y(1-y): 1/16 at the centre.
  EXPECT_NE(read(fs::path(work.path()) / "plate.p02").find(" centre=  0.062500\n"), std::string::npos);

  write(fs::path(work.path()) / "heat.pde", page_script("results.md"));
  r = run_program(MORVANE6C, {"-S", "heat.pde"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"heat_01_1.vtk", "heat_01_2.vtk", "heat_02.cdf"})
    EXPECT_TRUE(fs::exists(fs::path(work.path()) / file)) << file;
  EXPECT_FALSE(fs::exists(fs::path(work.path()) / "heat_01_3.vtk"));
}

// Every control of the SELECT table, written as its "written" column shows it (a
// switch bare, ON, OFF and = ON; a number as 1 or 0.5), reads under -P.
TEST(GuideScripts, EverySelectControlReadsAsTheGuideWritesIt) {
  const std::string page = read(root() / "docs" / "select.md");
  static const std::regex row("\\| `([A-Z_0-9]+)` \\| `([^`]*)` \\|");
  std::string items;
  int rows = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1], form = (*it)[2];
    if (name == "TCENTER") continue;  // written to be refused
    ++rows;
    std::vector<std::string> forms;
    const size_t optional = form.find(" [ON/OFF]");
    const size_t required = form.find(" ON/OFF");
    if (optional != std::string::npos) {
      const std::string bare = form.substr(0, optional);
      forms = {bare, bare + " ON", bare + " OFF", bare + " = ON"};
    } else if (required != std::string::npos) {
      const std::string bare = form.substr(0, required);
      forms = {bare + " ON", bare + " OFF"};
    } else {
      forms = {std::regex_replace(std::regex_replace(form, std::regex("= n$"), "= 1"), std::regex("= x$"), "= 0.5")};
    }
    for (const std::string& f : forms) items += "  " + f + "\n";
  }
  EXPECT_GE(rows, 150);
  TempFolder home, work;
  write(fs::path(work.path()) / "forms.pde", "SELECT\n" + items + kSquareScriptEnd);
  program_run r = run_program(MORVANE6C, {"-P", "forms.pde"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("*****"), std::string::npos) << r.output;
}

// The indented lines that follow the first line of a page starting with `opening`
// (a fragment of a script shown as an example), without their indent.
std::string fragment(const std::string& page, const std::string& opening) {
  std::istringstream in(read(root() / "docs" / page));
  std::string line, out;
  bool open = false;
  while (std::getline(in, line)) {
    if (!open && line == "    " + opening) open = true;
    if (!open) continue;
    if (line.rfind("    ", 0) != 0) break;
    out += line.substr(4) + "\n";
  }
  EXPECT_FALSE(out.empty()) << page << ": no fragment opening " << opening;
  return out;
}

// The fragments of script the guide shows, completed into a script as its pages say:
// the numbering example of the output page writes the files its comments name, and the
// plot page's example of an item with its modifiers reads.
TEST(GuideScripts, TheFragmentsOfTheGuideDoWhatTheySay) {
  TempFolder home, work;
  const std::string numbering = fragment("outputs.md", "PLOTS");
  write(fs::path(work.path()) / "a.pde", kSquare + numbering + "END\n");
  program_run r = run_program(MORVANE6C, {"-S", "a.pde"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << numbering << r.output;
  static const std::regex named(R"(([a-z0-9_]+\.[a-z0-9]+) \})");
  int files = 0;
  for (auto it = std::sregex_iterator(numbering.begin(), numbering.end(), named); it != std::sregex_iterator(); ++it) {
    ++files;
    EXPECT_TRUE(fs::exists(fs::path(work.path()) / (*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_EQ(files, 4);

  const std::string item = fragment("plots.md", "CONTOUR(u) PAINTED RANGE(0, 1) AS 'temperature'");
  write(fs::path(work.path()) / "b.pde", std::string(kSquare) + "PLOTS\n" + item + "END\n");
  r = run_program(MORVANE6C, {"-P", "b.pde"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << item << r.output;
  EXPECT_EQ(r.output.find("*****"), std::string::npos) << r.output;
}
