// The README against the tree and the program it describes: every file and folder it
// names exists, every example is in its table, and every switch it lists is one the
// console program takes (and every switch the program takes is listed).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

namespace fs = std::filesystem;

std::string readme() { return read_test_source("../README.md"); }
fs::path root() { return fs::path(test_source_root()).parent_path(); }

// The texts in backquotes.
std::set<std::string> quoted(const std::string& text) {
  std::set<std::string> out;
  static const std::regex code("`([^`\n]+)`");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

}  // namespace

TEST(Readme, EveryExampleAndFolderItNamesExists) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty());
  int checked = 0;
  for (const std::string& q : quoted(text)) {
    if (q.find(' ') != std::string::npos || q.find('*') != std::string::npos) continue;
    if (q.rfind("script", 0) == 0 || q.rfind("name", 0) == 0 || q.rfind("drawing", 0) == 0) continue;
    if (q.rfind("build", 0) == 0 || q.rfind("~/", 0) == 0 || q[0] == '.') continue;  // made by the build or the run, or an extension
    const bool path = q.find('/') != std::string::npos;
    const bool file = std::regex_search(q, std::regex(R"(\.(pde|inc|tbl|sh|h|txt|grammar|png)$)"));
    if (!path && !file) continue;
    // A bare file name is an example's or one in the engine's folders.
    bool found = fs::exists(root() / q) || (!path && fs::exists(root() / "examples" / q));
    if (!found && !path)
      for (const auto& entry : fs::recursive_directory_iterator(root() / "engine"))
        found = found || entry.path().filename() == q;
    EXPECT_TRUE(found) << q;
    ++checked;
  }
  EXPECT_GT(checked, 40);
  // The table of examples is whole: every script under examples/ is named.
  for (const auto& entry : fs::directory_iterator(root() / "examples")) {
    if (entry.path().extension() != ".pde") continue;
    EXPECT_NE(text.find("`" + entry.path().filename().string() + "`"), std::string::npos)
        << entry.path().filename() << " is not in the README";
  }
}

TEST(Readme, EverySwitchItListsIsOneTheProgramTakes) {
  const std::string text = readme();
  std::set<char> listed;
  static const std::regex row(R"(\n\| `-([A-Z])[^`]*` \|)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
    listed.insert((*it)[1].str()[0]);
  // The switches the command line reads; a switch it does not know is refused aloud.
  const std::set<char> known{'B', 'D', 'E', 'H', 'M', 'P', 'Q', 'R', 'S', 'T', 'V', 'X'};
  EXPECT_EQ(listed, known);
  TempFolder home, work;
  for (char c : known) {
    const std::string arg = std::string("-") + c + (c == 'B' || c == 'T' ? "1" : "");  // these take a count
    program_run r = run_program(MORVANE6C, {arg, "-P", "nosuch.pde"}, home.path(), work.path());
    EXPECT_EQ(r.output.find("Invalid Switch"), std::string::npos) << c << ": " << r.output;
  }
  program_run unknown = run_program(MORVANE6C, {"-K", "-P", "nosuch.pde"}, home.path(), work.path());
  EXPECT_NE(unknown.output.find("Invalid Switch"), std::string::npos) << unknown.output;
}
