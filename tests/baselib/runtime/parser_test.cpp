// LR parser engine over generated tables: actions, default reductions, errors, stacks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/parser.h"

const lrtables& calc_grammar_tables();
const lrtables& pairs_grammar_tables();

namespace {

// Reads numbers as "<num>" and every other character as the terminal of that
// name, and records what the engine asks of it.
class test_parser : public parser {
 public:
  explicit test_parser(const lrtables& t) : tables_(t) {}

  void run(const std::string& text) {
    text_ = text;
    pos_ = 0;
    reads = 0;
    copies.clear();
    collected.clear();
    parse();
  }

  int readsymbol(int position) override {
    ++reads;
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ >= text_.size()) return 1;
    if (std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      size_t end = pos_;
      values[position] = std::stoi(text_.substr(pos_), &end);
      pos_ += end;
      return terminal("<num>");
    }
    return terminal(std::string(1, text_[pos_++]));
  }

  void rpterror(int st, int sym, const uint16_t* expected, int count, int last) override {
    error_state = st;
    error_symbol = symbol_name(sym);
    expected_terminals.clear();
    for (int i = 0; i < count; ++i)
      if (expected[i] <= last) expected_terminals.push_back(symbol_name(expected[i]));
  }

  void grow_stack(int cap) override {
    grows.push_back(cap);
    values.resize(cap);
  }
  void copy_stack(int to, int from) override {
    copies.emplace_back(to, from);
    values[to] = values[from];
  }

  void reduce(int action, int base, int) override {
    long* v = &values[base];
    switch (action) {
      case 1: collected.push_back(v[0]); break;   // seq : item
      case 2: collected.push_back(v[1]); break;   // seq : seq item
      case 3: v[0] = v[0] * 10 + v[2]; break;     // item : num ":" num
      case 4: v[0] = v[0] * 100 + v[2] * 10 + v[4]; break;
      case 11: v[0] += v[2]; break;               // calc actions, offset by 10
      case 12: v[0] -= v[2]; break;
      case 13: v[0] *= v[2]; break;
      case 14: v[0] = v[1]; break;
      case 15: v[0] = -v[1]; break;
      default: break;
    }
  }

  int64_t load_tables() override { return bind_tables(tables_); }

  long result() const { return values.size() > 1 ? values[1] : 0; }

  std::vector<long> values;
  std::vector<int> grows;
  std::vector<std::pair<int, int>> copies;
  std::vector<long> collected;
  std::vector<std::string> expected_terminals;
  std::string error_symbol;
  int error_state = 0;
  int reads = 0;

 private:
  int terminal(const std::string& name) const {
    for (int s = 1; s <= last_terminal; ++s)
      if (name == symbol_name(s)) return s;
    return last_symbol + 1;  // no symbol of the grammar
  }

  const lrtables& tables_;
  std::string text_;
  size_t pos_ = 0;
};

// The calculator's actions are numbered 1..5 in its grammar; shift them past the pairs' ones.
class calc_parser : public test_parser {
 public:
  calc_parser() : test_parser(calc_grammar_tables()) {}
  void reduce(int action, int base, int last) override { test_parser::reduce(action ? action + 10 : 0, base, last); }
};

TEST(LRParser, SmallGrammarParsesWithItsActions) {
  calc_parser p;
  const std::pair<const char*, long> rows[] = {{"2*(3+4)-5", 9}, {"1-2-3", -4}, {"2+3*4", 14}, {"-(7)*-2", 14}, {"42", 42}};
  for (auto [text, value] : rows) {
    p.run(text);
    EXPECT_EQ(p.error, 0) << text;
    EXPECT_EQ(p.result(), value) << text;
  }
  EXPECT_STREQ(p.name, "calc");
  // Shift-reduce chains (num -> factor -> term) reduce again without reading:
  // one read per token and one for the end.
  p.run("42");
  EXPECT_EQ(p.reads, 2);
}

TEST(LRParser, SyntaxErrorAtTheFirstFaultySymbolWithItsExpectedSymbols) {
  calc_parser p;
  p.run("2*+3");
  EXPECT_EQ(p.error, 1);
  EXPECT_EQ(p.error_symbol, "+");
  EXPECT_EQ(p.expected_terminals, (std::vector<std::string>{"<num>", "-", "("}));
  EXPECT_EQ(p.capacity, 0);  // stacks freed

  // A symbol neither among the entries nor in the state's lookahead set.
  p.run("2 (3)");
  EXPECT_EQ(p.error_symbol, "(");
  EXPECT_EQ(p.expected_terminals, (std::vector<std::string>{"*"}));

  // Only the end of input, where the start production does not allow it.
  p.run("");
  EXPECT_EQ(p.error_state, 1);
  EXPECT_EQ(p.error_symbol, "<eof>");

  // The same object parses cleanly again.
  p.run("1+1");
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.result(), 2);
}

TEST(LRParser, DefaultReductionKeepsTheLookaheadAndItsValue) {
  test_parser p(pairs_grammar_tables());
  p.run("1:2 3:4:5 6 7:8");
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.collected, (std::vector<long>{12, 345, 6, 78}));

  // Reducing "1:2" before the lookahead 3 (position 4) moves it to position 2;
  // at the end, "seq item" shrinks to one symbol and the end moves from 3 to 2.
  p.run("1:2 3");
  EXPECT_EQ(p.copies, (std::vector<std::pair<int, int>>{{2, 4}, {2, 3}}));
  // Reducing "1" before the lookahead 2 leaves it where it is: nothing to copy.
  p.run("1 2");
  EXPECT_EQ(p.copies, (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(p.collected, (std::vector<long>{1, 2}));

  p.run("");  // the start production allows an empty input
  EXPECT_EQ(p.error, 0);
  p.run("1 : :");
  EXPECT_EQ(p.error, 1);
  EXPECT_EQ(p.expected_terminals, (std::vector<std::string>{"<num>"}));
}

TEST(LRParser, StacksGrowInStepsAndAreFreedAfterTheParse) {
  calc_parser p;
  std::string deep = std::string(150, '(') + "1" + std::string(150, ')');
  p.run(deep);
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.result(), 1);
  EXPECT_EQ(p.grows, (std::vector<int>{100, 200}));
  EXPECT_EQ(p.capacity, 0);
  EXPECT_TRUE(p.symbols.empty());
}

TEST(LRParser, ErrorResynchronisationSkipsToASymbolTheStackTakes) {
  // At the error, parserror skips the two ")" and stops where "+" is taken.
  struct resync : calc_parser {
    void rpterror(int st, int sym, const uint16_t* e, int n, int last) override {
      calc_parser::rpterror(st, sym, e, n, last);
      parserror();
      resumed_symbol = symbol_name(symbols[top]);
      resumed_state = state;
    }
    std::string resumed_symbol;
    int resumed_state = 0;
  } r;
  r.run("1 ) ) + 2");
  EXPECT_EQ(r.resumed_symbol, "+");
  EXPECT_GT(r.resumed_state, 0);
}

}  // namespace
