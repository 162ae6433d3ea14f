// The tables of the user's guide as the program knows them: every SELECT name, DEBUG
// and PRINT name, built-in function, operator, coordinate system, plot item, plot
// modifier and boundary condition kind.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace guidegen {

// One generated table: its generated columns, then (when `kept_meaning`) a last
// column of meanings that the pages keep by hand. The first cell of a row is its key.
struct table {
  table(std::string id_, std::vector<std::string> columns_, std::vector<std::vector<std::string>> rows_ = {})
      : id(std::move(id_)), columns(std::move(columns_)), rows(std::move(rows_)) {}
  std::string id;
  std::vector<std::string> columns;  // the generated columns' titles, then the meaning's
  std::vector<std::vector<std::string>> rows;  // generated cells only
  bool kept_meaning = true;
  std::vector<std::string> faults;  // what the guide lacks for this table, said when it is placed
};

// Reads the grammar and the plot modifier sources under the source tree, and the
// pages of its docs/ for the index; throws std::runtime_error when they cannot be read.
std::vector<table> program_tables(const std::string& source_dir);

}  // namespace guidegen
