// The engine's folders are layers: each file includes only from its own folder and the
// folders below it, in the one order written at the top of engine/CMakeLists.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_source.h"

namespace {

namespace fs = std::filesystem;

// Reads the folder order from the engine's build file and holds the source tree to it. The first
// test compares the order with the folders on disk and with the README; the second gives each
// folder its position as a rank and scans the includes of the engine's sources for one that leads
// to a higher rank. Both go through layer_order, so a missing order line stops them at once.
fs::path project_root() { return fs::path(test_source_root()).parent_path(); }

std::string read_file(const fs::path& p) {
  // A file that cannot be opened yields an empty string, which the callers then report as a
  // missing line or text.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The order from the line "# LAYERS: a b c ..." of the engine's build file.
std::vector<std::string> layer_order() {
  std::istringstream in(read_file(project_root() / "engine" / "CMakeLists.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const std::string mark = "# LAYERS:";
    // rfind with position 0 matches only at the start of the line, so a mention of the mark
    // further along is passed over.
    if (line.rfind(mark, 0) != 0) continue;
    std::istringstream words(line.substr(mark.size()));
    std::vector<std::string> order;
    for (std::string w; words >> w;) order.push_back(w);
    return order;
  }
  return {};
}

TEST(LayerOrder, IsWrittenAtTheTopOfTheEngineBuildNamesEveryFolderAndMatchesTheReadme) {
  const std::vector<std::string> order = layer_order();
  ASSERT_FALSE(order.empty()) << "engine/CMakeLists.txt has no '# LAYERS:' line";
  std::set<std::string> listed(order.begin(), order.end());
  EXPECT_EQ(listed.size(), order.size()) << "a folder is listed twice";
  std::set<std::string> on_disk;
  for (const auto& e : fs::directory_iterator(project_root() / "engine"))
    if (e.is_directory()) on_disk.insert(e.path().filename().string());
  // Equality works both ways: a new folder without a place in the order fails, and so does a
  // listed folder that is gone.
  EXPECT_EQ(listed, on_disk) << "every engine folder has its place in the order, and only those";

  std::string joined;
  // The order a b c becomes `a` < `b` < `c`, backquotes included, and the README must contain
  // exactly that text.
  for (const std::string& f : order) joined += (joined.empty() ? "" : " < ") + ("`" + f + "`");
  EXPECT_NE(read_file(project_root() / "README.md").find(joined), std::string::npos)
      << "README.md states the order as: " << joined;
}

TEST(LayerOrder, EveryEngineIncludeGoesDownTheOrderOrStaysInItsFolder) {
  const std::vector<std::string> order = layer_order();
  ASSERT_FALSE(order.empty());
  std::map<std::string, size_t> rank;
  for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;

  // Captures the folder after engine/ in a quoted include. Includes in angle brackets, from other
  // trees or behind a // do not match.
  const std::regex include(R"re(^\s*#\s*include\s+"engine/([a-z]+)/[^"]+")re");
  std::vector<std::string> upward;
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(project_root() / "engine")) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const fs::path rel = fs::relative(e.path(), project_root());
    // The second part of the relative path is the folder: engine/mesh/compmesh.h gives mesh.
    const std::string folder = (++rel.begin())->string();
    ++files;
    std::istringstream in(read_file(e.path()));
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = m[1].str();
      // The lookup comes first because rank[...] on an unknown name would insert it with rank 0,
      // the lowest layer.
      if (!rank.count(to) || !rank.count(folder)) {
        upward.push_back(rel.string() + ":" + std::to_string(n) + " names a folder outside the order: " + to);
      } else if (rank[to] > rank[folder]) {
        upward.push_back(rel.string() + ":" + std::to_string(n) + " includes up from " + folder + " to " + line);
      }
    }
  }
  // Guards against passing with an empty list merely because the scan found few or no sources.
  EXPECT_GT(files, 100);
  std::string listing;
  // Offending includes are gathered over the whole tree, so one run shows them all with file and
  // line.
  for (const std::string& u : upward) listing += "  " + u + "\n";
  EXPECT_TRUE(upward.empty()) << upward.size() << " includes go up the order of engine/CMakeLists.txt:\n" << listing;
}

}  // namespace
