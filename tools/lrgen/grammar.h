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
  // The handler's name written after the action number ("{14 rdexpr::eqnum}"), or "".
  std::string handler;
  int line = 0;
};

// Symbol 0 is "<empty>", 1..last_terminal the terminals, the symbols above the
// nonterminals; the first nonterminal is the start symbol. Its productions reduce
// with their actions like any other, and the parse accepts when the start symbol
// stands in the first state; "<eof>" (symbol 1) is an ordinary terminal.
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
  // Handler names by action number (index 0 and unnamed actions ""); empty when
  // the grammar names no handler.
  std::vector<std::string> handler_names() const;
};

// Reads and checks a grammar; throws grammar_error on the first fault.
grammar read_grammar(std::istream& in, const std::string& source);

}  // namespace lrgen
