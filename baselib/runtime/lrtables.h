// Tables of one grammar in the form the LR parser engine reads; lrgen writes them.
#pragma once
#include <cstdint>

// Symbols: 0 "<empty>", 1 "<eof>", terminals up to last_terminal (< 256), then the
// nonterminals, the first being the start symbol. Rows, all unsigned 16-bit:
// production p at row p-1 {action, length, left symbol}; state s at row s-1
// {entries n, shift-reduce entries m (the first m), lookahead set, default
// production, offset of the entries}. A shift-reduce entry's target is a
// production (0 = accept), any other entry's the next state. Lookahead set k is
// the k-th block of 8 words; symbol t is bit t%32, from the top, of word t/32.
struct lrtables {
  static constexpr int kNameSize = 41;

  const char* name;
  int32_t states;
  int32_t productions;
  int32_t lr0_states;  // the generator's count of states before shift-reduce entries
  int32_t nonterminals;
  int32_t entries;
  int32_t sets;
  int32_t resolved;  // the generator's count of shift/reduce conflicts shifted over
  int32_t actions;   // the highest action number
  int32_t last_terminal;
  int32_t last_symbol;
  const char (*symbol_names)[kNameSize];
  const uint16_t* production_rows;
  const uint16_t* state_rows;
  const uint16_t* entry_symbols;
  const uint16_t* entry_targets;
  const uint32_t* lookahead_sets;
};
