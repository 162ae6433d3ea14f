// The reader of TABLE data files: the LR engine over the TABLE grammar with its
// tokenizer, filling the table records of one TABLE, TABLEDEF or TABULATE item.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/parser.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/textlocator.h"
#include "engine/reader/ftoken.h"

class pderec;
class table;
class Tablevec;

class parse_table : public parser {
 public:
  static constexpr int kMaxAxes = 3;

  // A reader for the problem's table list; `where` is the script's TABLE (or TABULATE) keyword.
  parse_table(pderec* owner, Tablevec* list, const textlocator& where);
  ~parse_table() override;

  int readsymbol(int position) override;
  [[noreturn]] void rpterror(int state, int symbol, const uint16_t* expected, int count, int last_terminal) override;
  void grow_stack(int capacity) override;
  void delete_stack() override;
  void copy_stack(int to, int from) override;
  void clear_value(int position) override;
  void reduce(int action, int base, int last) override;
  int64_t load_tables() override;

  // Opens the TABLE file for reading; false when it cannot be opened.
  bool open(const char* path);
  // A TABULATE reader has no file.
  bool has_file() const { return tokens_.file != nullptr; }
  // Reads the whole file into the records of the index list.
  void read();
  // The message as a parse error at the tokenizer's place in the TABLE file.
  [[noreturn]] void table_error(const char* message);

  // The record the k-th DATA block fills.
  table& target(int k);

  pderec* owner = nullptr;
  Tablevec* list = nullptr;
  // The TABLE file's name as its records take it.
  bstring table_name;
  // Table-list indices of the records the DATA blocks fill, in order.
  nvector targets;
  int32_t data_blocks = 0;
  textlocator location;
  int32_t naxes = 0;
  int32_t declared[kMaxAxes] = {};
  int16_t codes[kMaxAxes] = {};
  dvector axes[kMaxAxes];
  int32_t axis_read = 0;
  int32_t i = 1, j = 1, k = 1;
  int32_t spline = 0;
  uint8_t simplex = 0;
  // Values of a spline table, indexed [i], [i][j] and [i][j][k].
  dvector spline1;
  dvector2 spline2;
  dvector3 spline3;

 private:
  // Per stack position: the header's name and its point count as read (64 bits,
  // so that a count beyond 32 bits is seen as such).
  struct slot {
    bstring text;
    int64_t count = 0;
  };

  void coord(slot& head, const slot& count);
  void coordreal(double v);
  void data();
  void datareal(double v);
  void check_range(const char* what, double v);
  // Dependency code of the axis name: 0 undefined, else the code; raises for other kinds.
  int dependency_of(bstring& axis_name);
  [[noreturn]] void too_many_points();
  // A DATA block that ends before every point of its axes has a value (a file cut
  // short) is an error where it ends.
  void check_block_complete();

  textfile file_;
  ttoken tokens_;
  // Bytes of the TABLE file: no count may exceed them.
  int64_t file_bytes_ = 0;
  std::vector<slot> slots_;
  int64_t table_bytes_ = 0;
};
