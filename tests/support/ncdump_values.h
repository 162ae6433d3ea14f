// Test helper: reads the numbers of one variable from an ncdump listing, and tells
// whether ncdump can be run here.
#pragma once
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_tool.h"

// The numbers of variable `name` in the data section of the listing; ncdump may show a
// missing value as "_", which comes back as the missing value 1e37 held as a float.
inline std::vector<double> ncdump_values(const std::string& text, const std::string& name) {
  std::vector<double> out;
  const size_t at = text.find("\n " + name + " =", text.find("data:"));
  if (at == std::string::npos) return out;
  const size_t end = text.find(';', at);
  std::string list = text.substr(at + name.size() + 4, end - at - name.size() - 4);
  for (char& c : list)
    if (c == ',') c = ' ';
  std::istringstream in(list);
  for (std::string w; in >> w;) out.push_back(w == "_" ? static_cast<double>(1e37f) : std::stod(w));
  return out;
}

inline bool ncdump_installed() {
  int rc = 0;
  run_tool("ncdump 2>/dev/null", &rc);
  return rc != -1 && WEXITSTATUS(rc) != 127;
}
