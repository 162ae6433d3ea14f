// lrgen: reads a grammar and writes the LR parser engine's tables as a C++ source.
//
// Usage: lrgen GRAMMAR OUTPUT.cpp. Every conflict the engine cannot resolve is
// reported and the program fails without touching OUTPUT.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/lrgen/automaton.h"
#include "tools/lrgen/engine_tables.h"
#include "tools/lrgen/grammar.h"
#include "tools/lrgen/source_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lrgen GRAMMAR OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "lrgen: cannot open " << argv[1] << "\n";
    return 1;
  }
  try {
    lrgen::grammar g = lrgen::read_grammar(in, argv[1]);
    lrgen::build_result r = lrgen::build_tables(g, lrgen::build_automaton(g));
    for (const std::string& w : r.warnings) std::cerr << argv[1] << ": warning: " << w << "\n";
    if (!r.ok()) {
      for (const std::string& e : r.errors) std::cerr << argv[1] << ": error: " << e << "\n";
      std::cerr << "lrgen: " << r.errors.size() << " error(s); no tables written for " << argv[1] << "\n";
      return 1;
    }
    // Written beside the target and renamed, so a failed run leaves no partial tables.
    std::string temp = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << lrgen::write_source(g, r.tables);
      out.close();
      if (!out) {
        std::cerr << "lrgen: cannot write " << temp << "\n";
        std::remove(temp.c_str());
        return 1;
      }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
      std::cerr << "lrgen: cannot rename " << temp << " to " << argv[2] << "\n";
      std::remove(temp.c_str());
      return 1;
    }
  } catch (const lrgen::grammar_error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
