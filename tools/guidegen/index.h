// The guide's alphabetical index: every keyword of the reader, SELECT name, function,
// operator word, plot item and modifier, boundary condition kind and coordinate system,
// each linked to the places of the guide that describe it.
#pragma once
#include <string>
#include <vector>

#include "tools/guidegen/catalog.h"

namespace guidegen {

// One page of the guide: its file name and its text.
struct page_text {
  std::string file;
  std::string text;
};

// A heading's anchor as a Markdown viewer makes it: lower case, spaces to '-',
// other punctuation dropped.
std::string heading_anchor(const std::string& heading);

// The index table, built from `names` (the words to list) and the entries the pages
// hold: a heading naming a word, or a table row whose first cell begins with it. A
// name with no entry becomes a fault of the table.
table index_table(const std::vector<std::string>& names, const std::vector<page_text>& pages);

}  // namespace guidegen
