// The LR(0) automaton of a grammar with the LALR(1) lookaheads of its reductions.
#pragma once
#include <bitset>
#include <utility>
#include <vector>

#include "tools/lrgen/grammar.h"

namespace lrgen {

using terminal_set = std::bitset<grammar::kMaxTerminal + 1>;

struct item {
  int production;  // from 1
  int dot;
  bool operator<(const item& o) const { return production != o.production ? production < o.production : dot < o.dot; }
  bool operator==(const item& o) const { return production == o.production && dot == o.dot; }
};

struct lr0_state {
  std::vector<item> kernel;                        // sorted
  std::vector<std::pair<int, int>> transitions;    // (symbol, state), by symbol
  // For every complete kernel item, in kernel order: its production and lookaheads.
  std::vector<std::pair<int, terminal_set>> reductions;
};

struct automaton {
  std::vector<lr0_state> states;  // state 0 is the start state

  int go(int state, int symbol) const;
};

// Builds the LR(0) states (breadth first from the start state) and computes the
// lookaheads of every reduction by DeRemer and Pennello's relations. The grammar
// has no empty productions, so no symbol is nullable.
automaton build_automaton(const grammar& g);

}  // namespace lrgen
