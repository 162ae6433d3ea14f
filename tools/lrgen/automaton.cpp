// LR(0) construction and LALR(1) lookaheads (DeRemer-Pennello, without nullable symbols).
#include "tools/lrgen/automaton.h"

#include <algorithm>
#include <map>

namespace lrgen {

// Binary search, so transitions must be sorted by symbol. State numbers start at 0, hence (symbol,
// -1) sorts just before any pair of that symbol. Gives -1 when the state has no move on it.
int automaton::go(int state, int symbol) const {
  const auto& t = states[state].transitions;
  auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(symbol, -1));
  return it != t.end() && it->first == symbol ? it->second : -1;
}

namespace {

// Good for one run: run() moves the automaton out. Holds a reference to the grammar, which must
// outlive it.
class builder {
 public:
  explicit builder(const grammar& g) : g_(g), by_lhs_(g.symbols.size()) {
    for (int p = 1; p <= static_cast<int>(g.productions.size()); ++p) by_lhs_[g.productions[p - 1].lhs].push_back(p);
  }

  automaton run() {
    std::vector<item> start;
    for (int p : by_lhs_[g_.start()]) start.push_back({p, 0});
    add_state(start);
    // expand() appends newly found states to the vector being walked, so the size is read again on
    // each pass. The loop ends when no move leads to a new kernel.
    for (size_t s = 0; s < a_.states.size(); ++s) expand(static_cast<int>(s));
    lookaheads();
    return std::move(a_);
  }

 private:
  const production& prod(int p) const { return g_.productions[p - 1]; }
  // The symbol the item waits for, or -1 when the dot has reached the end.
  int after_dot(const item& i) const {
    const production& p = prod(i.production);
    return i.dot < static_cast<int>(p.rhs.size()) ? p.rhs[i.dot] : -1;
  }

  // States are identified by their kernel alone. The kernel must be sorted and free of duplicates,
  // or equal states would get different numbers.
  int add_state(const std::vector<item>& kernel) {
    auto it = index_.find(kernel);
    if (it != index_.end()) return it->second;
    int n = static_cast<int>(a_.states.size());
    index_.emplace(kernel, n);
    a_.states.push_back(lr0_state{kernel, {}, {}});
    return n;
  }

  std::vector<item> closure(const std::vector<item>& kernel) const {
    std::vector<item> items = kernel;
    std::vector<bool> added(g_.symbols.size(), false);
    // items grows while it is walked, hence an index and no iterator.
    for (size_t k = 0; k < items.size(); ++k) {
      int x = after_dot(items[k]);
      // A complete item gives -1, which this test also stops before it can index added. Each
      // nonterminal is expanded once, so left recursion ends.
      if (x <= g_.last_terminal || added[x]) continue;
      added[x] = true;
      for (int p : by_lhs_[x]) items.push_back({p, 0});
    }
    return items;
  }

  void expand(int s) {
    // The ordered map yields moves by ascending symbol, the order that go() searches by.
    std::map<int, std::vector<item>> moves;
    for (const item& i : closure(a_.states[s].kernel)) {
      int x = after_dot(i);
      if (x >= 0) moves[x].push_back({i.production, i.dot + 1});
    }
    // Collected apart from the state, because add_state() may reallocate a_.states and leave a
    // reference into it dangling.
    std::vector<std::pair<int, int>> transitions;
    for (auto& [x, kernel] : moves) {
      std::sort(kernel.begin(), kernel.end());
      kernel.erase(std::unique(kernel.begin(), kernel.end()), kernel.end());
      transitions.emplace_back(x, add_state(kernel));
    }
    a_.states[s].transitions = std::move(transitions);
  }

  // Follow sets of the nonterminal transitions by the digraph algorithm over
  // "includes", started from the terminals each transition's target shifts.
  void lookaheads() {
    std::map<std::pair<int, int>, int> nt;  // (state, nonterminal) -> index
    std::vector<std::pair<int, int>> list;
    for (size_t s = 0; s < a_.states.size(); ++s)
      for (auto [x, t] : a_.states[s].transitions)
        if (x > g_.last_terminal) {
          nt.emplace(std::make_pair(static_cast<int>(s), x), static_cast<int>(list.size()));
          list.emplace_back(static_cast<int>(s), x);
        }
    follow_.assign(list.size(), terminal_set());
    includes_.assign(list.size(), {});
    for (size_t k = 0; k < list.size(); ++k) {
      for (auto [x, t] : a_.states[a_.go(list[k].first, list[k].second)].transitions)
        if (x <= g_.last_terminal) follow_[k].set(x);
      // (p, A) includes (p', B) when B -> beta A and p' --beta--> p.
      auto [from, b] = list[k];
      // With no nullable symbols just the last symbol of a production can pass on the follow set
      // of its left side. For B : x C taken from state p, the walk goes over x to q, and (q, C)
      // then includes (p, B).
      for (int p : by_lhs_[b]) {
        const production& r = prod(p);
        int last = r.rhs.back();
        if (last <= g_.last_terminal) continue;
        int q = from;
        for (size_t i = 0; i + 1 < r.rhs.size(); ++i) q = a_.go(q, r.rhs[i]);
        includes_[nt.at({q, last})].push_back(static_cast<int>(k));
      }
    }
    mark_.assign(list.size(), 0);
    for (size_t k = 0; k < list.size(); ++k)
      if (mark_[k] == 0) traverse(static_cast<int>(k));
    // Lookback: A -> omega reduced in q where p --omega--> q, with (p, A).
    std::map<std::pair<int, int>, terminal_set> la;
    for (size_t k = 0; k < list.size(); ++k)
      for (int p : by_lhs_[list[k].second]) {
        int q = list[k].first;
        for (int x : prod(p).rhs) q = a_.go(q, x);
        // Paths from different states may end in the same q; their follow sets are merged, which
        // is what makes the lookaheads LALR(1) and not LR(1).
        la[{q, p}] |= follow_[k];
      }
    // Looking at kernels is enough: items added by closure have the dot at 0 before a non-empty
    // right side, so none is complete.
    for (size_t s = 0; s < a_.states.size(); ++s)
      for (const item& i : a_.states[s].kernel)
        if (after_dot(i) < 0) a_.states[s].reductions.emplace_back(i.production, la[{static_cast<int>(s), i.production}]);
  }

  // Depth-first walk that finds strongly connected components. mark_ is 0 for unvisited, the stack
  // depth while open, and kDone afterwards. follow_[x] gathers the sets of all it includes.
  void traverse(int x) {
    stack_.push_back(x);
    int depth = static_cast<int>(stack_.size());
    mark_[x] = depth;
    for (int y : includes_[x]) {
      if (mark_[y] == 0) traverse(y);
      mark_[x] = std::min(mark_[x], mark_[y]);
      follow_[x] |= follow_[y];
    }
    // An unchanged mark means x is the root of its component. The members above it on the stack
    // include one another, so they all take the root's finished set.
    if (mark_[x] == depth) {
      for (;;) {
        int top = stack_.back();
        stack_.pop_back();
        mark_[top] = kDone;
        if (top == x) break;
        follow_[top] = follow_[x];
      }
    }
  }

  // Larger than any stack depth, so the std::min above ignores components already finished.
  static constexpr int kDone = 1 << 30;
  const grammar& g_;
  std::vector<std::vector<int>> by_lhs_;
  std::map<std::vector<item>, int> index_;
  automaton a_;
  std::vector<terminal_set> follow_;
  std::vector<std::vector<int>> includes_;
  std::vector<int> mark_;
  std::vector<int> stack_;
};

}  // namespace

automaton build_automaton(const grammar& g) { return builder(g).run(); }

}  // namespace lrgen
