// The parse object of descriptor scripts: the LR engine with the script's tables, its
// lexer over the script and the files it includes, the value stack and the dispatch
// of every recognised production to its semantic action.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/parser.h"
#include "baselib/runtime/textfilegroup.h"
#include "engine/reader/boundary_state.h"
#include "engine/reader/ftoken.h"
#include "engine/reader/idtable.h"
#include "engine/reader/parsevalue.h"
#include "engine/reader/pde_actions.h"
#include "engine/reader/rdplot.h"
#include "engine/reader/table_state.h"

class displaytable;
class domain;
class eqnvector;
class formulas;
class modifier;
class nvector;
class pderec;

class parse_pde : public parser {
 public:
  // Values of the current-section code.
  static constexpr int kNoSection = 0;
  static constexpr int kSelectSection = 1;
  static constexpr int kDefinitionsSection = 2;
  static constexpr int kVariablesSection = 3;
  static constexpr int kGlobalVariablesSection = 4;
  static constexpr int kEquationsSection = 5;
  static constexpr int kThenSection = 6;
  static constexpr int kFinallySection = 7;
  static constexpr int kConstraintsSection = 9;
  static constexpr int kInitialValuesSection = 10;
  static constexpr int kInitialEquationsSection = 11;
  static constexpr int kBoundariesSection = 12;
  // A function header takes at most this many arguments: the argument mask has 8 bits.
  static constexpr int kMaxArguments = 8;
  // The passes all REPEAT loops of one parse may make together: the body's text is read
  // again at each, so a limit such as 1e308 would read for ever.
  static constexpr int64_t kMaxRepeatPasses = 1000000;
  // A staged run solves once per stage: a count past this is no run that ends.
  static constexpr double kMaxStages = 1000000;
  // The values one ARRAY, MATRIX or value list may hold: each is a tree of its own, and
  // past this the machine's memory ran out (a MATRIX [1e5, 1e5] took the whole machine
  // down before the allocator said no; a list 0 BY 1e-12 TO 1 grew for ever).
  static constexpr double kMaxElements = 10000000;

  explicit parse_pde(pderec* problem);
  ~parse_pde() override;

  int readsymbol(int position) override;
  [[noreturn]] void rpterror(int state, int symbol, const uint16_t* expected, int count, int last_terminal) override;
  int stack_increment() override { return 200; }
  void grow_stack(int capacity) override;
  void delete_stack() override;
  void copy_stack(int to, int from) override;
  void clear_value(int position) override;
  void reduce(int action, int base, int last) override;
  int64_t load_tables() override;

  // Starts again from an empty file group with the script as its first file;
  // false, with nothing else changed, when the script cannot be opened.
  bool initialize(const char* file_name);
  // Makes the text the first thing read, ahead of the script. A text of refused_length
  // characters, more than a line holds, is refused at the first character past the limit.
  void text_prelude(const bstring& text, size_t refused_length = 0);
  // Hides a keyword (its row reads "@NAME") or restores it.
  void disable_name(const char* name);
  void enable_name(const char* name);
  // The file name of an #INCLUDE: strings, "$" values and names joined by "+".
  bool get_include_name(bstring& out);
  // The working state of the actions as a new parse finds it.
  void reset_state();
  // Binds a handler to the named action for this object only.
  void bind(const char* handler_name, pde_handler handler);

  // Keyword rows: number of the last token class before them, and their hashes
  // (entry k for row keyword_base + k).
  int keyword_base() const { return keyword_base_; }
  uint32_t keyword_hash(int row) const { return keyword_hashes_[row - keyword_base_]; }

  bstring scratch;
  bstring batch_folder;
  parsevector values;
  ftoken lexer;
  pderec* problem = nullptr;
  ::domain* current_domain = nullptr;
  ::formulas* forms = nullptr;
  modifier* mod = nullptr;
  // Set by later actions.
  void* pending1 = nullptr;
  void* pending2 = nullptr;
  textfilegroup files;
  // The data files (TABLE, TRANSFER) the script has read, as they were opened: no output
  // of the run may replace them.
  std::vector<bstring> data_files;
  displaytable* scopes = nullptr;
  int32_t pushed_count = 0;
  int32_t pushed_kind = 0;
  idtable builtins;
  // The component counter and the component operators vxcomp, vycomp, vzcomp that
  // the actions take in turn for the components of a vector variable.
  int32_t component = 0;
  int32_t component_ops[3];
  uint8_t require_end = 0;
  int32_t error_count = 0;

  // Working state of the semantic actions.
  int32_t section = kNoSection;
  // The region whose definitions are read (0 global) and the selected layer.
  int32_t region = 0;
  int32_t layer = 0;
  // The TIME section gave its end time.
  uint8_t to_time_given = 0;
  // The trace flag DEBUG(PARSER) sets.
  uint8_t trace = 0;
  // Values of the STAGED list being read.
  int32_t staged_values = 0;
  // The function header being read: its argument count and entries 1..count.
  int32_t arg_count = 0;
  idrec* args[kMaxArguments + 1] = {};
  // SUMs of the problem, numbered from 1.
  int32_t sum_count = 0;
  // The passes REPEAT loops have made in this parse: nested loops multiply them.
  int64_t repeat_passes = 0;
  // The equation being read calls a time derivative.
  uint8_t time_derivative = 0;
  // Where the equation section being read files its equations and their variables.
  eqnvector* eq_table = nullptr;
  nvector* eq_group = nullptr;
  // The name of the DEBUG or PRINT item being read.
  bstring item_name;
  // The variable a boundary condition or JUMP names, and its kind.
  idrec* bc_var_entry = nullptr;
  int32_t bc_var_kind = 0;
  // The BOUNDARIES, EXTRUSION and TIME sections' share.
  boundary_state bdry;
  // TABLE, TABLEDEF and TABULATE items, and the fills of arrays and matrices.
  table_state tabling;
  // MONITORS, PLOTS and HISTORIES.
  plot_state plotting;

 private:
  // A new raw token; its lexical fault is the script's error.
  int next_raw();
  int raw_token();
  int name_symbol(parsevalue& v);
  int char_symbol(parsevalue& v);
  int sharp_symbol(parsevalue& v);
  bool include_file();
  void append_dollar(bstring& name);
  [[noreturn]] void lex_error(const char* message);
  // A misspelled section keyword first on its line among the last symbols read: a line
  // naming it, its place and the section meant; empty when there is none.
  std::string misspelled_section() const;

  struct read_symbol {
    int symbol = 0;
    textlocator loc;
    const idrec* entry = nullptr;
  };
  // The last symbols read, the latest first.
  static constexpr int kRecent = 4;
  read_symbol recent_[kRecent];
  static int start_column(const read_symbol& r);

  std::vector<pde_handler> handlers_;
  std::vector<std::array<char, lrtables::kNameSize>> names_;
  std::vector<uint32_t> keyword_hashes_;
  int keyword_base_ = 0;
  int64_t table_bytes_ = 0;
};
