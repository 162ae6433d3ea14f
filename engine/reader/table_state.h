// What the parse object keeps while it reads a TABLE, TABLEDEF or TABULATE item or
// a filled ARRAY or MATRIX: the table reader, the modifiers and the fill names.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/textlocator.h"

class idrec;
class parse_table;

struct table_state {
  static constexpr int kMaxFills = 3;

  table_state() = default;
  // Deletes the reader of an item an error left unfinished.
  ~table_state();
  table_state(const table_state&) = delete;
  table_state& operator=(const table_state&) = delete;

  // Deletes the current reader (none afterwards).
  void drop_reader();
  // Back to the state of a new parse; the SIMPLEX flag stays.
  void reset();

  parse_table* reader = nullptr;
  // Table-list index of the TABULATE record being read (0 none).
  int32_t tabulate = 0;
  uint8_t tabulate_mode = 0;
  // Modifiers of the item being read.
  int32_t spline = 0;
  double smooth = 0;
  double block = 0;
  // Once set, every linear table made later interpolates on triangles.
  uint8_t simplex = 0;
  // Fill names 1..fill_count of the coordinate ranges, and the entries their names
  // had outside the fill scope.
  int32_t fill_count = 0;
  idrec* fill[kMaxFills + 1] = {};
  idrec* surrogate[kMaxFills + 1] = {};
  // Declared length of the ARRAY (or rows of the MATRIX) and columns; 0 none.
  int32_t declared_length = 0;
  int32_t declared_columns = 0;
  // The names of a TABLEDEF with their places and tables, defined once the file is
  // read: a table's dependencies are known only then.
  struct pending_name {
    idrec* entry;
    textlocator where;
    int32_t table;
  };
  std::vector<pending_name> pending;
};
