// The user's guide against the program: its generated tables hold every name the
// program knows, each with a meaning, and are what the generator writes; the generator
// keeps meanings and marks a name new to the program; the lists it reads are whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "baselib/runtime/bstring.h"
#include "engine/reader/select_names.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "support/test_source.h"
#include "tools/guidegen/catalog.h"
#include "tools/guidegen/pages.h"

namespace {

namespace fs = std::filesystem;

std::string root() { return fs::path(test_source_root()).parent_path().string(); }

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quoted upper-case names of a source file.
std::set<std::string> quoted_names(const std::string& file) {
  const std::string text = read(fs::path(root()) / file);
  EXPECT_FALSE(text.empty()) << file;
  std::set<std::string> out;
  static const std::regex name("\"([A-Z][A-Z0-9_]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

}  // namespace

TEST(GuideTables, EveryPageHoldsWhatTheGeneratorWrites) {
  const std::vector<guidegen::table> tables = guidegen::program_tables(root());
  std::set<std::string> placed;
  int pages = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(root()) / "docs")) {
    if (e.path().extension() != ".md") continue;
    ++pages;
    const std::string text = read(e.path());
    guidegen::rewrite_result r = guidegen::rewrite_page(text, tables);
    placed.insert(r.placed.begin(), r.placed.end());
    for (const std::string& p : r.problems) ADD_FAILURE() << e.path().filename() << ": " << p;
    EXPECT_EQ(r.text, text) << e.path().filename() << " differs from what tools/guidegen writes: run it";
  }
  EXPECT_GE(pages, 18);
  for (const guidegen::table& t : tables) {
    EXPECT_TRUE(placed.count(t.id)) << "table " << t.id << " stands in no page";
    EXPECT_FALSE(t.rows.empty()) << t.id;
  }
}

TEST(GuideTables, MeaningsAreKeptAndANewNameIsMarked) {
  const guidegen::table t{"demo", {"name", "default", "meaning"}, {{"ALPHA", "1"}, {"GAMMA", "3"}}};
  const std::string page =
      "# Demo\n<!-- table:demo -->\n| name | default | meaning |\n|---|---|---|\n"
      "| `ALPHA` | 0 | the first |\n| `BETA` | 2 | gone from the program |\n<!-- end table:demo -->\nafter\n";
  guidegen::rewrite_result r = guidegen::rewrite_page(page, {t});
  EXPECT_EQ(r.text,
            "# Demo\n<!-- table:demo -->\n| name | default | meaning |\n| --- | --- | --- |\n"
            "| `ALPHA` | 1 | the first |\n| `GAMMA` | 3 | " + std::string(guidegen::kPlaceholder) +
                " |\n<!-- end table:demo -->\nafter\n");
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("GAMMA"), std::string::npos);
  // A second pass keeps the text but still counts the unwritten meaning.
  guidegen::rewrite_result again = guidegen::rewrite_page(r.text, {t});
  EXPECT_EQ(again.text, r.text);
  EXPECT_EQ(again.problems.size(), 1u);
  // A table the program does not have, or one left open, is reported.
  EXPECT_EQ(guidegen::rewrite_page("<!-- table:nosuch -->\n<!-- end table:nosuch -->\n", {t}).problems.size(), 1u);
  EXPECT_EQ(guidegen::rewrite_page("<!-- table:demo -->\n| a |\n", {t}).problems.size(), 1u);
}

TEST(GuideTables, EveryNameTheSelectCodeComparesIsListed) {
  pderec record(nullptr, bstring("guide"), bstring("./"), 1, false);
  control::preset(&record);
  std::set<std::string> listed;
  for (const switches::select_name& n : switches::select_names(record)) listed.insert(n.name);
  // Quoted names that are no selectors: the keywords SELECT enables, the coordinates
  // ALIAS takes, and the texts of switch defaults.
  const std::set<std::string> not_selectors{"VOLJ", "LAMBDA", "MODE", "X", "Y", "Z", "T", "ON", "OFF"};
  for (const std::string& q : quoted_names("engine/reader/switches_select.cpp")) {
    if (not_selectors.count(q)) continue;
    EXPECT_TRUE(listed.count(q)) << q << " is handled but not listed";
  }
  std::set<std::string> debug;
  for (const std::string& n : switches::debug_names()) debug.insert(n);
  for (const std::string& n : switches::print_names()) debug.insert(n);
  for (const std::string& q : quoted_names("engine/reader/switches_debug.cpp"))
    EXPECT_TRUE(debug.count(q)) << q << " is handled but not listed";
  // Defaults read from the preset record, as a script sees them.
  auto preset_of = [&](const char* name) {
    for (const switches::select_name& n : switches::select_names(record))
      if (n.name == name) return n.preset_text;
    return std::string("(absent)");
  };
  EXPECT_EQ(preset_of("GRIDLIMIT"), "10");
  EXPECT_EQ(preset_of("SMOOTHINIT"), "ON");
  EXPECT_EQ(preset_of("NONSYMMETRIC"), "OFF");
  EXPECT_EQ(preset_of("ICCG"), "automatic");
  EXPECT_EQ(preset_of("TGROWTH"), "1.122018454");
}
