// The LR parse loop: shift, shift-reduce, lookahead-guarded default reduction, error.
#include "baselib/runtime/parser.h"

#include "baselib/runtime/exception.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/trace.h"

namespace {
// A state row holds its entry count, how many leading entries reduce, its lookahead set, its
// default production and the offset of its first entry. A production row holds its action, length
// and resulting symbol.
constexpr int kStateRow = 5;
constexpr int kProductionRow = 3;
constexpr int kSetWords = 8;
constexpr int kSetBits = 256;
}  // namespace

parser::parser() = default;
parser::~parser() = default;

uint8_t parser::set_flag(uint8_t v) {
  uint8_t old = flag;
  flag = v;
  return old;
}

const char* parser::symbol_name(int s) const { return names && s >= 0 && s <= last_symbol ? names[s] : ""; }

int parser::stack_increment() { return 100; }
void parser::grow_stack(int) {}
void parser::delete_stack() {}
void parser::copy_stack(int, int) {}
void parser::clear_value(int) {}

// Keeps pointers into the tables, not copies, so the tables must outlive the parser.
int64_t parser::bind_tables(const lrtables& t) {
  name = t.name;
  nstates = t.states;
  nproductions = t.productions;
  lr0_states = t.lr0_states;
  nnonterminals = t.nonterminals;
  nentries = t.entries;
  nsets = t.sets;
  resolved = t.resolved;
  nactions = t.actions;
  last_terminal = t.last_terminal;
  last_symbol = t.last_symbol;
  names = t.symbol_names;
  productions = t.production_rows;
  state_table = t.state_rows;
  entry_symbols = t.entry_symbols;
  entry_targets = t.entry_targets;
  lookahead_sets = t.lookahead_sets;
  return int64_t{last_symbol + 1} * lrtables::kNameSize + int64_t{nproductions} * kProductionRow * 2 +
         int64_t{nstates} * kStateRow * 2 + int64_t{nentries} * 2 * 2 + int64_t{nsets} * kSetWords * 4;
}

// State numbers start at 1. The index is relative to the state's own entries, so parse can compare
// it with row[1] to tell a reduction from a shift.
int parser::find_entry(int s, int sym) const {
  const uint16_t* row = state_table + (s - 1) * kStateRow;
  const uint16_t* first = entry_symbols + row[4];
  for (int i = 0; i < row[0]; ++i)
    if (first[i] == sym) return i;
  return -1;
}

// Set numbers start at 1 and 0 means none; set 2 begins at word 8.
bool parser::in_lookahead(int s, int sym) const {
  int set = state_table[(s - 1) * kStateRow + 2];
  // Sets hold terminals only; a larger number would read past the set's words.
  return set != 0 && sym >= 0 && sym < kSetBits && bit_test(lookahead_sets + (set - 1) * kSetWords, sym);
}

// An invalid production number counts as length 0, so no row is read for it before reduce_by
// checks the number.
int parser::length_of(int p) const {
  return p >= 1 && p <= nproductions ? productions[(p - 1) * kProductionRow + 1] : 0;
}

void parser::reduce_by(int base) {
  if (production < 1 || production > nproductions || base < 1)
    raise_trap(format_text("Parser tables of %s: production %d reduces below the stack", name, production).c_str());
  const uint16_t* row = productions + (production - 1) * kProductionRow;
  // The right-hand side collapses into one slot, and the state in which its first symbol was read
  // becomes current again. parse then looks up the resulting symbol there like one just read.
  top = base;
  reduce(row[0], base, row[1] - 1);
  state = states[top];
  symbols[top] = row[2];
}

void parser::free_stacks() {
  std::vector<uint16_t>().swap(symbols);
  std::vector<uint16_t>().swap(states);
  // Must match the emptied vectors, or the next parse would write to them without growing them.
  capacity = 0;
  delete_stack();
}

void parser::parse() {
  TRACE("parser::parse");
  error = 0;
  state = 1;
  top = 0;
  saved = 0;
  if (!state_table) load_tables();
  next_symbol();
  for (;;) {
    states[top] = static_cast<uint16_t>(state);
    symbol = symbols[top];
    const uint16_t* row = state_table + (state - 1) * kStateRow;
    int i = find_entry(state, symbol);
    // The symbol at top completes the right-hand side: with top 7 and length 3, base is 5.
    if (i >= 0 && i < row[1]) {
      production = entry_targets[row[4] + i];
      if (production == 0) break;  // accept
      reduce_by(top - length_of(production) + 1);
    } else if (i >= 0) {
      state = entry_targets[row[4] + i];
      next_symbol();
    } else {
      // A default reduction does not consume the symbol: saved marks its slot until a shift calls
      // next_symbol.
      saved = top;
      top -= 1;
      if (in_lookahead(state, symbol)) {
        production = row[3];
        reduce_by(top - length_of(production) + 1);
      } else {
        rpterror(state, symbol, entry_symbols + row[4], row[0], last_terminal);
        error = 1;
        break;
      }
    }
  }
  free_stacks();
}

void parser::next_symbol() {
  TRACE("parser::next_symbol");
  if (saved >= 1) {
    top += 1;
    // With the symbol kept at 8 and a reduction down to 5, it moves to 6. The state copied along
    // is the old one; parse overwrites it with the state just entered.
    if (top != saved) {
      symbols[top] = symbols[saved];
      states[top] = states[saved];
      copy_stack(top, saved);
    }
    saved = 0;
    return;
  }
  top += 1;
  if (top >= capacity) {
    int step = stack_increment();
    if (step < 1) raise_uncle("parser::stack_increment must be positive");
    capacity += step;
    symbols.resize(capacity);
    states.resize(capacity);
    // Must come before readsymbol, which may store a value at the new position.
    grow_stack(capacity);
  }
  states[top] = static_cast<uint16_t>(state);
  symbols[top] = static_cast<uint16_t>(readsymbol(top));
}

void parser::parserror() {
  TRACE("parser::parserror");
  for (;;) {
    next_symbol();
    int sym = symbols[top];
    // Looks down the stack for the nearest state that takes the symbol; what lies above that
    // position is dropped. State 1 is the start state, so the search ends there.
    for (int k = top, s = state; k >= 1 && s != 0; s = --k >= 1 ? states[k] : 0) {
      if (find_entry(s, sym) >= 0 || in_lookahead(s, sym)) {
        top = k;
        state = s;
        symbols[k] = static_cast<uint16_t>(sym);
        return;
      }
      if (s == 1) break;
    }
    top -= 1;  // the symbol is skipped; the following one takes its place
    // Nothing follows the end of input: skipping it would never end.
    if (sym == 1) error = 1;
    if (error) return;
  }
}

void parser::writerm() { TRACE("parser::writerm"); }
void parser::showstack() { TRACE("parser::showstack"); }
