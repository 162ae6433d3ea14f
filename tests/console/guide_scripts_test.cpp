// The user's guide through the console program: every complete script it shows (a
// block marked "pde") reads and checks under -P, and every SELECT item listed as
// handled one by one is one the reader takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

}  // namespace

TEST(GuideScripts, EveryScriptOfTheGuideReads) {
  const std::vector<script_block> blocks = guide_scripts();
  EXPECT_GE(blocks.size(), 18u);
  TempFolder home, work;
  // The BATCH page lists examples: they stand beside its script.
  for (const fs::directory_entry& e : fs::directory_iterator(root() / "examples"))
    if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(work.path()) / e.path().filename());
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
  const std::string rest =
      "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 'r'\n"
      "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  TempFolder home, work;
  write(fs::path(work.path()) / "all.pde", "TITLE 'every item'\nSELECT\n" + items + rest);
  program_run r = run_program(MORVANE6C, {"-P", "all.pde"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("*****"), std::string::npos) << r.output;
  // TCENTER is a name the reader knows only to refuse.
  write(fs::path(work.path()) / "tcenter.pde", "SELECT\n  TCENTER = 1\n" + rest);
  program_run t = run_program(MORVANE6C, {"-P", "tcenter.pde"}, home.path(), work.path());
  EXPECT_EQ(t.exit_code, 2);
  EXPECT_NE(t.output.find("TCENTER is no longer supported"), std::string::npos) << t.output;
}
