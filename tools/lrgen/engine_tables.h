// The automaton turned into the parser engine's tables, with every conflict found on the way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lrgen/automaton.h"
#include "tools/lrgen/grammar.h"

namespace lrgen {

// Row layouts as the engine reads them: productions {action, length, left symbol};
// states {entries n, shift-reduce entries m, lookahead set, default production,
// offset}; 8 words per lookahead set, bit t counted from the top bit of word t/32.
struct engine_tables {
  std::vector<uint16_t> production_rows;
  std::vector<uint16_t> state_rows;
  std::vector<uint16_t> entry_symbols;
  std::vector<uint16_t> entry_targets;
  std::vector<uint32_t> sets;
  int lr0_states = 0;
  int actions = 0;
  int resolved = 0;  // shift/reduce conflicts resolved by shifting

  int state_count() const { return static_cast<int>(state_rows.size() / 5); }
  int set_count() const { return static_cast<int>(sets.size() / 8); }
};

struct build_result {
  engine_tables tables;
  // Conflicts the engine cannot resolve, shift/reduce conflicts beyond %expect, limits.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;  // productions never reduced
  bool ok() const { return errors.empty(); }
};

// A state whose only item is one complete production is never made: every move into
// it becomes a shift-reduce entry. The first state accepts on the start symbol (a
// shift-reduce entry of target 0), so start productions reduce with their actions
// like any other and need no end-of-input symbol. Every other state may
// reduce by one default production, guarded by its lookahead set; where a lookahead
// also has an entry the entry wins (the engine looks at entries first), which is a
// shift/reduce conflict counted against the grammar's %expect; two reductions in one
// state cannot be expressed and are errors.
build_result build_tables(const grammar& g, const automaton& a);

}  // namespace lrgen
