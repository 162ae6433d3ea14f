// Table-driven LR parser engine: the parse loop over generated tables and its stacks.
//
// A subclass binds a grammar's tables (load_tables), reads tokens (readsymbol),
// runs the grammar's actions (reduce) and reports syntax errors (rpterror). It
// keeps its own value stack in step with the engine's through grow_stack,
// copy_stack and delete_stack.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/runtime/lrtables.h"

class parser {
 public:
  parser();
  virtual ~parser();
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  // Parses the whole input: accept, or `error` set after rpterror, or an
  // exception thrown by one of the virtual operations (the stacks then stay
  // allocated for the next parse).
  void parse();
  // Pushes the next symbol: the one kept back by a default reduction, else a new one.
  void next_symbol();
  // Resynchronises after an error: skips symbols until a state on the stack takes one.
  void parserror();
  void writerm();
  void showstack();
  uint8_t set_flag(uint8_t v);

  // Name row of a symbol ("" outside the table).
  const char* symbol_name(int symbol) const;

  // Virtual interface, in slot order.
  virtual int readsymbol(int position) = 0;
  // expected: the state's `count` entry symbols; those up to last_terminal are terminals.
  virtual void rpterror(int state, int symbol, const uint16_t* expected, int count, int last_terminal) = 0;
  virtual int stack_increment();
  virtual void grow_stack(int capacity);
  virtual void delete_stack();
  virtual void copy_stack(int to, int from);
  virtual void clear_value(int position);
  // Runs action `action` on the values at base .. base + last, leaving the result at base.
  virtual void reduce(int action, int base, int last) = 0;
  // Binds the tables (bind_tables) and returns their size in bytes.
  virtual int64_t load_tables() = 0;

  uint8_t flag = 0;
  const char* name = "empty";
  int32_t nstates = 0;
  int32_t nproductions = 0;
  int32_t lr0_states = 0;
  int32_t nnonterminals = 0;
  int32_t nentries = 0;
  int32_t nsets = 0;
  int32_t resolved = 0;
  int32_t nactions = 0;
  int32_t last_terminal = 0;
  int32_t last_symbol = 0;
  const char (*names)[lrtables::kNameSize] = nullptr;
  const uint16_t* productions = nullptr;
  const uint16_t* state_table = nullptr;
  const uint16_t* entry_symbols = nullptr;
  const uint16_t* entry_targets = nullptr;
  const uint32_t* lookahead_sets = nullptr;
  int32_t top = 0;
  int32_t saved = 0;
  std::vector<uint16_t> symbols;
  std::vector<uint16_t> states;
  int32_t capacity = 0;
  int32_t production = 0;
  int32_t symbol = 0;
  int32_t state = 0;
  uint8_t error = 0;

 protected:
  // Takes the tables' counts and pointers; returns their size in bytes.
  int64_t bind_tables(const lrtables& t);

 private:
  // Index of the symbol among the state's entries, or -1.
  int find_entry(int state_number, int symbol_number) const;
  bool in_lookahead(int state_number, int symbol_number) const;
  int length_of(int production_number) const;
  void reduce_by(int base);
  void free_stacks();
};
