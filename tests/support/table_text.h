// Test helper: a TABLE data file (or a printed plot) read as a script reads it:
// comments in braces, then axis blocks of a name, a count and the coordinates, then
// DATA blocks of values, the first axis fastest.
#pragma once
#include <sstream>
#include <string>
#include <vector>

struct table_file {
  std::vector<std::string> names;
  std::vector<std::vector<double>> axes;
  std::vector<std::vector<double>> data;
};

inline table_file read_table(const std::string& text) {
  std::string plain;
  int depth = 0;
  for (char c : text) {
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    else if (depth == 0) plain += c;
  }
  std::istringstream in(plain);
  table_file t;
  std::string word;
  while (in >> word) {
    if (word == "DATA") {
      size_t n = 1;
      for (const auto& a : t.axes) n *= a.size();
      t.data.emplace_back(n);
      for (double& v : t.data.back()) in >> v;
      continue;
    }
    int n = 0;
    in >> n;
    t.names.push_back(word);
    t.axes.emplace_back(static_cast<size_t>(n));
    for (double& v : t.axes.back()) in >> v;
  }
  return t;
}
