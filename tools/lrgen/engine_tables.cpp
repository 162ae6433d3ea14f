// Engine tables from the LALR(1) automaton: entries, default reductions and conflicts.
#include "tools/lrgen/engine_tables.h"

#include <map>

namespace lrgen {

namespace {

// The loop runs one step past the last symbol so that a dot at the end is printed too. A : b c
// with dot 1 reads "A : b . c".
std::string item_text(const grammar& g, const item& i) {
  const production& p = g.productions[i.production - 1];
  std::string t = g.symbols[p.lhs] + " :";
  for (size_t k = 0; k <= p.rhs.size(); ++k) {
    if (static_cast<int>(k) == i.dot) t += " .";
    if (k < p.rhs.size()) t += " " + g.symbols[p.rhs[k]];
  }
  return t;
}

std::string set_text(const grammar& g, const terminal_set& s) {
  std::string t;
  for (int x = 1; x <= g.last_terminal; ++x)
    if (s.test(x)) t += (t.empty() ? "" : " ") + g.symbols[x];
  return t;
}

// number is the engine's number of the state, not its index in the automaton.
std::string state_text(const grammar& g, const lr0_state& st, int number) {
  std::string t = "state " + std::to_string(number) + ":";
  for (const item& i : st.kernel) t += "\n    " + item_text(g, i);
  return t;
}

// True for a state holding a single complete item. build_tables() leaves such a state out and lets
// the moves into it reduce at once.
bool reduce_only(const lr0_state& st, const grammar& g) {
  if (st.kernel.size() != 1) return false;
  const item& i = st.kernel[0];
  return i.dot == static_cast<int>(g.productions[i.production - 1].rhs.size());
}

}  // namespace

// Numbers the states that stay, then writes for each its entries, its lookahead set and one state
// row. The state loop ends after the first state that adds an error, so tables are complete only
// when ok() holds.
build_result build_tables(const grammar& g, const automaton& a) {
  build_result r;
  engine_tables& t = r.tables;
  t.lr0_states = static_cast<int>(a.states.size());
  for (const production& p : g.productions) {
    t.production_rows.insert(t.production_rows.end(), {static_cast<uint16_t>(p.action),
                                                       static_cast<uint16_t>(p.rhs.size()),
                                                       static_cast<uint16_t>(p.lhs)});
    if (p.action > t.actions) t.actions = p.action;
  }

  // 0 marks a state left out; the others count from 1 in automaton order. If the second of three
  // states is reduce-only, the numbers are 1, 0, 2.
  std::vector<int> number(a.states.size(), 0);
  int kept = 0;
  for (size_t s = 0; s < a.states.size(); ++s)
    if (!reduce_only(a.states[s], g)) number[s] = ++kept;
  if (kept > 65535) r.errors.push_back("more than 65535 states");

  // Indexed by production number, which starts at 1, hence the extra element.
  std::vector<bool> reduced(g.productions.size() + 1, false);
  std::vector<std::string> shifted_over;
  std::map<std::vector<uint32_t>, int> set_index;
  for (size_t s = 0; s < a.states.size() && r.errors.empty(); ++s) {
    const lr0_state& st = a.states[s];
    if (number[s] == 0) continue;
    std::vector<std::pair<int, int>> sr, sh;
    // The first state accepts once a start production has been reduced to it.
    if (s == 0) sr.emplace_back(g.start(), 0);
    terminal_set shifted;
    for (auto [x, to] : st.transitions) {
      if (x <= g.last_terminal) shifted.set(x);
      // The target is left out, so the entry names its one production in place of a state: the
      // shift and the reduction happen together.
      if (number[to] == 0) {
        int p = a.states[to].kernel[0].production;
        reduced[p] = true;
        sr.emplace_back(x, p);
      } else {
        sh.emplace_back(x, number[to]);
      }
    }
    int set = 0, fallback = 0;
    if (st.reductions.size() > 1) {
      std::string m = state_text(g, st, number[s]) + "\n  more than one reduction in one state:";
      for (const auto& [p, la] : st.reductions)
        m += "\n    " + g.text(p) + "   on " + (la.none() ? std::string("(no lookahead)") : set_text(g, la));
      r.errors.push_back("conflict in " + m);
    } else if (st.reductions.size() == 1) {
      auto [p, la] = st.reductions[0];
      // Terminals on which this state could both shift and reduce. Each one counts as a conflict,
      // so a reduction clashing on two terminals adds 2 to resolved.
      terminal_set clash = la & shifted;
      if (clash.any()) {
        t.resolved += static_cast<int>(clash.count());
        shifted_over.push_back("shift/reduce conflict in " + state_text(g, st, number[s]) + "\n  on " +
                             set_text(g, clash) + ": shifted, not reduced by " + g.text(p));
      }
      // What remains after shifts have won. If nothing does, set and fallback stay 0 and the
      // production is not marked as reduced here.
      terminal_set guard = la & ~shifted;
      if (guard.any()) {
        std::vector<uint32_t> words(8, 0);
        // Terminal 33 goes to word 1 as 0x80000000 >> 1, which is 0x40000000. Eight words hold
        // terminals 0 to 255.
        for (int x = 0; x <= g.last_terminal; ++x)
          if (guard.test(x)) words[x / 32] |= 0x80000000u >> (x % 32);
        // Equal sets are stored once and shared. Numbering starts at 1 because 0 in a state row
        // means no set.
        auto [it, fresh] = set_index.emplace(words, static_cast<int>(set_index.size()) + 1);
        if (fresh) t.sets.insert(t.sets.end(), words.begin(), words.end());
        set = it->second;
        fallback = p;
        reduced[p] = true;
      }
    }
    size_t offset = t.entry_symbols.size();
    // The offset is stored in 16 bits. It is tested before this state's entries are added, so it
    // is their first position that must fit.
    if (offset > 65535) {
      r.errors.push_back("more than 65535 entries");
      break;
    }
    // Shift-reduce entries must come first: the row gives only their count m, and the split
    // between the two groups follows from it.
    for (const auto* group : {&sr, &sh})
      for (auto [x, target] : *group) {
        t.entry_symbols.push_back(static_cast<uint16_t>(x));
        t.entry_targets.push_back(static_cast<uint16_t>(target));
      }
    t.state_rows.insert(t.state_rows.end(),
                        {static_cast<uint16_t>(sr.size() + sh.size()), static_cast<uint16_t>(sr.size()),
                         static_cast<uint16_t>(set), static_cast<uint16_t>(fallback),
                         static_cast<uint16_t>(offset)});
  }
  // The count must match exactly, so fewer conflicts than declared fail as well. The texts saved
  // in shifted_over are shown only in that case.
  if (t.resolved != g.expect) {
    r.errors.insert(r.errors.end(), shifted_over.begin(), shifted_over.end());
    r.errors.push_back(std::to_string(t.resolved) + " shift/reduce conflict(s) resolved by shifting, but %expect says " +
                       std::to_string(g.expect));
  }
  for (size_t p = 1; p < reduced.size(); ++p)
    if (!reduced[p] && g.productions[p - 1].lhs != g.start())
      r.warnings.push_back("production " + std::to_string(p) + " is never reduced: " + g.text(static_cast<int>(p)));
  return r;
}

}  // namespace lrgen
