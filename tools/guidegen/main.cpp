// guidegen [--check] SOURCE_DIR: rewrites the generated tables of SOURCE_DIR/docs/*.md
// from the program's own tables, keeping their meanings; --check changes nothing and
// fails when a page differs from what it would write, a row has no meaning, or a
// table of the program stands in no page.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/guidegen/pages.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 + (check ? 1 : 0)) {
    std::fprintf(stderr, "usage: guidegen [--check] SOURCE_DIR\n");
    return 2;
  }
  const std::string source = argv[argc - 1];
  try {
    const std::vector<guidegen::table> tables = guidegen::program_tables(source);
    std::set<std::string> placed;
    int faults = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(source + "/docs")) {
      if (e.path().extension() != ".md") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      guidegen::rewrite_result r = guidegen::rewrite_page(text.str(), tables);
      placed.insert(r.placed.begin(), r.placed.end());
      for (const std::string& p : r.problems) {
        std::fprintf(stderr, "%s: %s\n", e.path().filename().c_str(), p.c_str());
        ++faults;
      }
      if (r.text == text.str()) continue;
      if (check) {
        std::fprintf(stderr, "%s: its tables differ from the program's (run guidegen)\n", e.path().filename().c_str());
        ++faults;
      } else {
        const fs::path part = e.path().string() + ".part";
        std::ofstream out(part, std::ios::binary);
        out << r.text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + part.string());
        fs::rename(part, e.path());
      }
    }
    for (const guidegen::table& t : tables)
      if (!placed.count(t.id)) {
        std::fprintf(stderr, "table %s stands in no page of docs/\n", t.id.c_str());
        ++faults;
      }
    return faults && check ? 1 : 0;
  } catch (const std::exception& x) {
    std::fprintf(stderr, "guidegen: %s\n", x.what());
    return 2;
  }
}
