// The table state of the parse object: the reader it owns and its reset.
#include "engine/reader/table_state.h"

#include "engine/reader/parse_table.h"

table_state::~table_state() { drop_reader(); }

void table_state::drop_reader() {
  delete reader;
  reader = nullptr;
}

void table_state::reset() {
  drop_reader();
  tabulate = 0;
  tabulate_mode = 0;
  spline = 0;
  smooth = 0;
  block = 0;
  fill_count = 0;
  for (int k = 0; k <= kMaxFills; ++k) fill[k] = surrogate[k] = nullptr;
  declared_length = declared_columns = 0;
  pending.clear();
}
