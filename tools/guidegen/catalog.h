// The tables of the user's guide as the program knows them: every SELECT name, DEBUG
// and PRINT name, built-in function, operator, coordinate system, plot item, plot
// modifier and boundary condition kind.
#pragma once
#include <string>
#include <vector>

namespace guidegen {

// One generated table: its generated columns, then a last column of meanings that
// the pages keep by hand. The first cell of a row is its key.
struct table {
  std::string id;
  std::vector<std::string> columns;  // the generated columns' titles, then the meaning's
  std::vector<std::vector<std::string>> rows;  // generated cells only
};

// Reads the grammar and the plot modifier sources under the source tree; throws
// std::runtime_error when they cannot be read.
std::vector<table> program_tables(const std::string& source_dir);

}  // namespace guidegen
