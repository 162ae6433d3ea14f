// The user's guide against the program: its generated tables hold every name the
// program knows, each with a meaning, and are what the generator writes; the generator
// keeps meanings and marks a name new to the program; the lists it reads are whole;
// the index links every word to its entries and finds the words without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "baselib/runtime/bstring.h"
#include "engine/reader/select_names.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "support/test_source.h"
#include "tools/guidegen/catalog.h"
#include "tools/guidegen/index.h"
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

// The index finds a name's entries in headings and in the first cells of table rows
// (a name of several words too), ignores scripts shown in pages, and says which
// name has no entry.
TEST(GuideIndex, LinksEachNameToItsEntriesAndSaysWhichHaveNone) {
  const std::vector<guidegen::page_text> pages = {
      {"a.md", "# Page A\n\n## The `ALPHA` control\ntext\n\n## Kinds\n\n| kind | meaning |\n|---|---|\n"
               "| `POINT VALUE` | at a point |\n| `BETA(x)` | beta |\n\n```pde\n## GAMMA\n| GAMMA | not an entry |\n```\n"},
      {"b.md", "# BETA\n\n## Kinds\n\n## Kinds\n\n| word | meaning |\n|---|---|\n| DELTA | d |\n"},
  };
  const guidegen::table t = guidegen::index_table({"DELTA", "ALPHA", "BETA", "POINT VALUE", "GAMMA", "ALPHA"}, pages);
  ASSERT_EQ(t.rows.size(), 5u);
  auto row = [&](const std::string& name) {
    for (const std::vector<std::string>& r : t.rows)
      if (r[0] == name) return r[1];
    return std::string("(absent)");
  };
  EXPECT_EQ(row("ALPHA"), "[Page A: The ALPHA control](a.md#the-alpha-control)");
  EXPECT_EQ(row("BETA"), "[BETA](b.md), [Page A: Kinds](a.md#kinds)");
  EXPECT_EQ(row("POINT VALUE"), "[Page A: Kinds](a.md#kinds)");
  // The second heading of the same text has its anchor numbered.
  EXPECT_EQ(row("DELTA"), "[BETA: Kinds](b.md#kinds-1)");
  ASSERT_EQ(t.faults.size(), 1u);
  EXPECT_NE(t.faults[0].find("GAMMA has no entry"), std::string::npos) << t.faults[0];
  EXPECT_EQ(t.rows.front()[0], "ALPHA");  // alphabetical
}

// Every link of the index leads to a page of the guide and to one of its headings.
TEST(GuideIndex, EveryLinkLeadsToAHeadingOfAPage) {
  const std::string index = read(fs::path(root()) / "docs" / "help_index.md");
  static const std::regex link(R"(\]\(([a-z_0-9]+\.md)(#[a-z0-9_-]+)?\))");
  int links = 0;
  for (auto it = std::sregex_iterator(index.begin(), index.end(), link); it != std::sregex_iterator(); ++it) {
    ++links;
    const std::string page = read(fs::path(root()) / "docs" / (*it)[1].str());
    ASSERT_FALSE(page.empty()) << (*it)[1];
    if (!(*it)[2].matched) continue;
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    std::istringstream in(page);
    std::string line;
    bool code = false;
    while (std::getline(in, line)) {
      if (line.rfind("```", 0) == 0) code = !code;
      if (code || line.empty() || line[0] != '#') continue;
      std::string a = guidegen::heading_anchor(line.substr(line.find_first_not_of("# ")));
      const int n = seen[a]++;
      anchors.insert(n ? a + "-" + std::to_string(n) : a);
    }
    EXPECT_TRUE(anchors.count((*it)[2].str().substr(1))) << (*it)[1] << (*it)[2];
  }
  EXPECT_GE(links, 300);
}
