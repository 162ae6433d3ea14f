// The generated tables inside a page of the guide: each stands between the lines
// "<!-- table:ID -->" and "<!-- end table:ID -->" and is rewritten whole, keeping the
// hand-written meaning of every row whose key is still known.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "tools/guidegen/catalog.h"

namespace guidegen {

// What a row new to the program gets as its meaning, for a writer to replace.
inline constexpr const char* kPlaceholder = "**(meaning to be written)**";

struct rewrite_result {
  std::string text;
  std::set<std::string> placed;        // ids of the tables the page holds
  std::vector<std::string> problems;   // rows without a meaning, unknown table ids
};

rewrite_result rewrite_page(const std::string& page, const std::vector<table>& tables);

}  // namespace guidegen
