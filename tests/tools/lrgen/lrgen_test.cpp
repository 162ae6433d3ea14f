// Table generator: LALR(1) lookaheads, the engine's limits as conflicts, grammar errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/lrgen/automaton.h"
#include "tools/lrgen/engine_tables.h"
#include "tools/lrgen/grammar.h"
#include "tools/lrgen/source_writer.h"

namespace {

lrgen::build_result build(const std::string& text) {
  std::istringstream in(text);
  lrgen::grammar g = lrgen::read_grammar(in, "test.grammar");
  return lrgen::build_tables(g, lrgen::build_automaton(g));
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s;
}

// Assignment grammar: LALR(1) but not SLR(1); "=" follows R only through L.
const char* kAssign = R"(
%name assign
%terminals <eof> "=" "*" <id>
%nonterminals <start> <s> <l> <r>
<start> : <s> <eof> ;
<s> : <l> "=" <r> | <r> ;
<l> : "*" <r> | <id> ;
<r> : <l> ;
)";

TEST(LrGen, LalrGrammarThatIsNotSlrHasNoConflict) {
  lrgen::build_result r = build(kAssign);
  EXPECT_TRUE(r.ok()) << joined(r.errors);
  EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
  // The state after <l> shifts "=" and reduces r : l only before the end.
  const auto& t = r.tables;
  bool found = false;
  for (int s = 0; s < t.state_count(); ++s) {
    const uint16_t* row = &t.state_rows[s * 5];
    if (row[3] != 6) continue;  // production 6 is <r> : <l>
    found = true;
    const uint32_t* set = &t.sets[(row[2] - 1) * 8];
    EXPECT_TRUE(set[0] & (0x80000000u >> 1));   // <eof>
    EXPECT_FALSE(set[0] & (0x80000000u >> 2));  // "="
  }
  EXPECT_TRUE(found);
}

TEST(LrGen, ConflictsTheEngineCannotResolveFailLoudly) {
  struct row {
    const char* what;
    const char* text;
    const char* message;
  };
  const row rows[] = {
      {"reduce/reduce", R"(%name rr
%terminals <eof> <x>
%nonterminals <start> <a> <b>
<start> : <a> <eof> | <b> <eof> ;
<a> : <x> <x> ; <b> : <x> <x> ;)",
       "more than one reduction in one state"},
      // LALR(1) would tell them apart by p and q; one default reduction per state cannot.
      {"two reductions", R"(%name two
%terminals <eof> <x> <p> <q>
%nonterminals <start> <a> <b>
<start> : <a> <p> <eof> | <b> <q> <eof> ;
<a> : <x> <x> ; <b> : <x> <x> ;)",
       "more than one reduction in one state"},
      {"undeclared shift/reduce", R"(%name dangling
%terminals <eof> if then else c x
%nonterminals <start> <stmt>
<start> : <stmt> <eof> ;
<stmt> : if c then <stmt> | if c then <stmt> else <stmt> | x ;)",
       "1 shift/reduce conflict(s) resolved by shifting, but %expect says 0"},
  };
  for (const row& r : rows) {
    lrgen::build_result b = build(r.text);
    EXPECT_FALSE(b.ok()) << r.what;
    EXPECT_NE(joined(b.errors).find(r.message), std::string::npos) << r.what << "\n" << joined(b.errors);
  }
}

TEST(LrGen, DeclaredShiftReduceConflictShifts) {
  lrgen::build_result b = build(R"(%name dangling
%expect 1
%terminals <eof> if then else c x
%nonterminals <start> <stmt>
<start> : <stmt> <eof> ;
<stmt> : if c then <stmt> {1} | if c then <stmt> else <stmt> {2} | x ;)");
  ASSERT_TRUE(b.ok()) << joined(b.errors);
  EXPECT_EQ(b.tables.resolved, 1);
  // The state that may reduce production 2 ("if c then stmt") has "else" as an
  // entry and not in its lookahead set.
  const auto& t = b.tables;
  for (int s = 0; s < t.state_count(); ++s) {
    const uint16_t* row = &t.state_rows[s * 5];
    if (row[3] != 2) continue;
    bool has_else = false;
    for (int i = 0; i < row[0]; ++i) has_else |= t.entry_symbols[row[4] + i] == 4;
    EXPECT_TRUE(has_else);
    EXPECT_FALSE(t.sets[(row[2] - 1) * 8] & (0x80000000u >> 4));
  }
}

TEST(LrGen, GrammarFaultsNameTheirLine) {
  const char* head = "%name g\n%terminals <eof> a\n%nonterminals <s> <t>\n";
  struct row {
    const char* body;
    const char* message;
  };
  const row rows[] = {
      {"<s> : <t> <eof> ;\n<t> : b ;", "test.grammar:5: symbol \"b\" is not declared"},
      {"<s> : <t> <eof> ;\n<t> : ;", "test.grammar:5: empty production"},
      {"<s> : <t> <eof> ;\n<t> : a a a a a a a a a a a ;", "longer than 10 symbols"},
      {"<s> : <t> <eof> ;\n<t> : <s> a ;", "start symbol may not be used"},
      {"<s> : <t> <eof> {3 x::one} ;\n<t> : a {3 x::two} ;", "test.grammar:5: action 3 is named x::one already"},
      {"<s> : <t> <eof> {3 x::one} ;\n<t> : a {4 x::one} ;", "handler x::one is action 3 already"},
      {"<s> : <t> <eof> ;\n<t> : a {0 x::none} ;", "action 0 runs no handler to name"},
      {"<s> : <t> <eof> ;\n<t> : a {5 x y} ;", "names more than one handler"},
      {"<s> : <t> <eof> ;", "nonterminal <t> has no production"},
      {"<s> : <t> <eof> ;\n<t> : a {70000} ;", "not a number 0..65535"},
  };
  for (const row& r : rows) {
    std::istringstream in(std::string(head) + r.body);
    try {
      lrgen::read_grammar(in, "test.grammar");
      ADD_FAILURE() << "accepted: " << r.body;
    } catch (const lrgen::grammar_error& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
  }
  std::istringstream long_name("%name g\n%terminals " + std::string(41, 'n') + "\n");
  EXPECT_THROW(lrgen::read_grammar(long_name, "x"), lrgen::grammar_error);
}

// Start productions reduce with their actions; the first state accepts on the start
// symbol, and <eof> may stand anywhere, as in "<other> : <eof>".
TEST(LrGen, StartProductionsReduceAndTheFirstStateAccepts) {
  std::istringstream in(R"(%name top
%terminals <eof> a b
%nonterminals <s> <t> <other>
<s> : <t> {1 top::whole} | <t> <other> {2 top::tail} ;
<t> : a | <t> a ;
<other> : <eof> | b ;)");
  lrgen::grammar g = lrgen::read_grammar(in, "top");
  lrgen::build_result b = lrgen::build_tables(g, lrgen::build_automaton(g));
  ASSERT_TRUE(b.ok()) << joined(b.errors);
  const auto& t = b.tables;
  // State 1: the accept entry comes first among its shift-reduce entries.
  ASSERT_GE(t.state_rows[1], 1);
  EXPECT_EQ(t.entry_symbols[t.state_rows[4]], g.start());
  EXPECT_EQ(t.entry_targets[t.state_rows[4]], 0);
  // Shifting <other> after <t> reduces production 2, which runs its action.
  bool reduces_tail = false;
  for (int s = 0; s < t.state_count(); ++s) {
    const uint16_t* row = &t.state_rows[s * 5];
    for (int i = 0; i < row[1]; ++i)
      reduces_tail |= t.entry_symbols[row[4] + i] == g.last_terminal + 3 && t.entry_targets[row[4] + i] == 2;
  }
  EXPECT_TRUE(reduces_tail);
  EXPECT_EQ(t.production_rows[3], 2);  // production 2's action
  std::string src = lrgen::write_source(g, t);
  EXPECT_NE(src.find("const char* const* top_grammar_handlers()"), std::string::npos);
  EXPECT_NE(src.find("nullptr, \"top::whole\", \"top::tail\""), std::string::npos) << src;
}

TEST(LrGen, SourceQuotesNamesAndDefinesTheAccessor) {
  std::istringstream in(R"(%name q
%terminals <eof> "\" '"'
%nonterminals <s>
<s> : "\" '"' <eof> ;)");
  lrgen::grammar g = lrgen::read_grammar(in, "q");
  lrgen::build_result b = lrgen::build_tables(g, lrgen::build_automaton(g));
  ASSERT_TRUE(b.ok());
  std::string src = lrgen::write_source(g, b.tables);
  EXPECT_NE(src.find("\"\\\\\""), std::string::npos);  // the name \ written as "\\"
  EXPECT_NE(src.find("\"\\\"\""), std::string::npos);  // the name " written as "\""
  EXPECT_NE(src.find("const lrtables& q_grammar_tables()"), std::string::npos);
  EXPECT_EQ(src.find("lookahead_sets[]"), std::string::npos);  // no default reductions, no sets
  EXPECT_EQ(src.find("_grammar_handlers"), std::string::npos);  // no handler names given
}

// The program fails on a conflict, says why on its error stream, and leaves no output.
TEST(LrGen, ProgramFailsWithoutWritingOnAConflict) {
  const char* grammar = "lrgen_cli_test.grammar";
  const char* out = "lrgen_cli_test.cpp";
  std::remove(out);
  std::ofstream(grammar) << "%name rr\n%terminals <eof> x\n%nonterminals <s> <a> <b>\n"
                            "<s> : <a> <eof> | <b> <eof> ;\n<a> : x x ;\n<b> : x x ;\n";
  std::string cmd = std::string(LRGEN_PROGRAM) + " " + grammar + " " + out + " 2> lrgen_cli_test.err";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_FALSE(std::ifstream(out).good());
  std::stringstream err;
  err << std::ifstream("lrgen_cli_test.err").rdbuf();
  EXPECT_NE(err.str().find("error: conflict in state"), std::string::npos) << err.str();

  std::ofstream(grammar) << "%name ok\n%terminals <eof> x\n%nonterminals <s>\n<s> : x <eof> ;\n";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(std::ifstream(out).good());
  for (const char* f : {grammar, out, "lrgen_cli_test.err"}) std::remove(f);
}

}  // namespace
