// A grammar as the table generator reads it: symbols, productions and directives.
#pragma once
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lrgen {

// A fault in the grammar text, worded "source:line: message".
class grammar_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct production {
  int lhs = 0;
  std::vector<int> rhs;
  int action = 0;
  int line = 0;
};

// Symbol 0 is "<empty>", 1..last_terminal the terminals (1 is the end of input),
// the symbols above the nonterminals; the first nonterminal is the start symbol.
// Production p (from 1) is productions[p - 1].
struct grammar {
  static constexpr int kNameLimit = 40;
  static constexpr int kMaxLength = 10;
  static constexpr int kMaxTerminal = 255;

  std::string name;
  std::string source;
  std::vector<std::string> symbols{"<empty>"};
  int last_terminal = 0;
  std::vector<production> productions;
  // Shift/reduce conflicts the grammar declares as meant to be resolved by shifting.
  int expect = 0;

  int start() const { return last_terminal + 1; }
  int last_symbol() const { return static_cast<int>(symbols.size()) - 1; }
  bool is_terminal(int s) const { return s >= 1 && s <= last_terminal; }
  // The production's text, "lhs : a b c".
  std::string text(int p) const;
};

// Reads and checks a grammar; throws grammar_error on the first fault.
grammar read_grammar(std::istream& in, const std::string& source);

}  // namespace lrgen
