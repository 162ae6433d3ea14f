// The grammar's tables as the lexer and the actions rely on them: symbol numbers,
// the fixed action numbers, the handler bindings and the actions still unbound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/reader/pde_actions.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/pde_tables.h"

namespace {

const lrtables& tables() { return pde_grammar_tables(); }
const char* row(int s) { return tables().symbol_names[s]; }

TEST(PdeGrammar, SymbolNumbersAreTheLexers) {
  EXPECT_STREQ(tables().name, "pde");
  EXPECT_EQ(tables().last_terminal, 210);
  EXPECT_EQ(tables().last_symbol, 398);
  EXPECT_EQ(tables().nonterminals, 188);
  // The grammar's 732 productions, the 23 section keywords that may follow END and the two
  // DEBUG names that are also keywords (LAYERS, MAP).
  EXPECT_EQ(tables().productions, 757);
  const char* classes[] = {"<empty>", "<eof>", "<identifier>", "<integer>", "<character>", "<string>", "<float>",
                           "<bang>", "<sharp>", "<dollar>", "<percent>", "<and>", "<(>", "<)>", "<times>", "<plus>",
                           "<comma>", "<minus>", "<.>", "<divide>", "<:>", "<semicolon>", "<ltn>", "<equal>", "<gtr>",
                           "<question>", "<at>", "<[>", "<back>", "<]>", "<^>", "<or>", "<tilde>", "<power>", "<neq>",
                           "<leq>", "<geq>", "<timesplus>", "<timestimes>", "<divdiv>", "<func.ident>",
                           "<ufunc.ident>", "<point.ident>", "<string.ident>"};
  for (int s = 0; s <= pdesym::string_ident; ++s) EXPECT_STREQ(row(s), classes[s]) << s;
  const std::pair<int, const char*> keywords[] = {
      {44, "ALIAS"},       {59, "@CELL_SIZE"},      {70, "DELETE"},   {71, "DEBUG"},
      {pdesym::kw_end, "END"}, {105, "@GRIDSIZE"}, {115, "@LAMBDA"}, {130, "@MODE"},
      {184, "TITLE"},      {pdesym::kw_tensor, "TENSOR"}, {pdesym::kw_vector, "VECTOR"}, {200, "@VOLJ"},
      {pdesym::kw_splinetabledef, "SPLINETABLEDEF"}, {207, "ACUMESH"},    {209, "<conic.seg>"},    {210, "MODE_SUMMARY"}, {211, "<descriptor>"}};
  for (auto [s, name] : keywords) EXPECT_STREQ(row(s), name) << s;
}

TEST(PdeGrammar, FixedActionsKeepTheirNumbers) {
  const std::pair<int, const char*> fixed[] = {
      {1, "rdomain::end_key"},     {2, "rdomain::end_key1"},      {3, "rdomain::eof_end"},
      {4, "rdbatch::batch"},       {5, "rdpde::end_location"},    {8, "rdbatch::batchlist1"},
      {12, "rdbatch::batchname"},  {13, "rdexpr::endvar"},        {14, "rdexpr::eqnum"},
      {15, "rdexpr::eqnum1"},      {16, "rdomain3::endextrud"},   {17, "rdomain::endbdry"},
      {18, "rdexpr::titlestring"}, {287, "rdpde::range_location"}, {411, "transfer::needfilename"},
      {425, "transfer::transfer1"}, {426, "transfer::transfermesh1"}, {427, "transfer::transfermesht"},
      {428, "transfer::transfer2"}};
  for (auto [a, name] : fixed) {
    EXPECT_STREQ(pde_actions::name(a), name);
    EXPECT_EQ(pde_actions::number(name), a);
  }
  EXPECT_EQ(pde_actions::number("rdexpr::no_such_action"), 0);
  // Production 1 runs action 1; <end_key> : END runs action 5.
  EXPECT_EQ(tables().production_rows[0], 1);
  EXPECT_STREQ(row(tables().production_rows[2]), "<descriptor>");
}

TEST(PdeGrammar, EveryBindingIsAnActionOfTheGrammarBoundOnce) {
  std::set<std::string> seen;
  for (int i = 0; i < pde_binding_count; ++i) {
    EXPECT_NE(pde_actions::number(pde_bindings[i].name), 0) << pde_bindings[i].name;
    EXPECT_TRUE(seen.insert(pde_bindings[i].name).second) << pde_bindings[i].name;
    EXPECT_NE(pde_bindings[i].handler, nullptr);
  }
  EXPECT_EQ(pde_actions::bound().size(), static_cast<size_t>(pde_actions::last() + 1));
}

// The actions whose sections are still to be read pass their first value on. Each
// section that binds its handlers takes them off this list; the reader is complete, so
// none remains.
TEST(PdeGrammar, TheUnboundActionsAreListed) {
  std::vector<std::string> expected = {};
  std::vector<std::string> unbound;
  for (const char* n : pde_actions::unbound()) unbound.push_back(n);
  std::string listing;
  for (const std::string& n : unbound) listing += "  " + n + "\n";
  std::sort(unbound.begin(), unbound.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(unbound, expected) << "unbound actions now:\n" << listing;
}

}  // namespace
