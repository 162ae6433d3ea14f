// The script lexer: names, numbers, operators, comments, "#", lexical errors, and
// #INCLUDE with its file names, folders, recursion and listing.
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>

#include "baselib/runtime/displaytable.h"
#include "engine/expr/formulas.h"
#include "engine/expr/paramtable.h"
#include "engine/reader/idtable.h"
#include "engine/reader/truncate.h"
#include "reader_fixture.h"
#include "support/recording_frontend.h"

namespace {

using namespace pdesym;

// Feeds short texts to the lexer and checks the symbols, values and places it reports. tokens and
// symbols read a text through to its end, and raised hands back the exception a reading throws.
// The include tests write their files into the test's folder before reading. The record supplies
// the declared names, the parameters and the current stage, so tests that depend on these set them
// up first; hidden keywords belong to each parse object.
TEST_F(ReaderTest, TokensOfOneTable) {
  struct row {
    const char* text;
    std::vector<int> symbols;
    double number;  // of the first token
  };
  const row rows[] = {
      {"2147483647", {integer, eof}, 2147483647.0},
      {"2147483648", {real, eof}, 2147483648.0},
      {"999999999999999999", {real, eof}, 999999999999999999.0},
      {"0x1F", {integer, eof}, 31},
      {"1.5e3 .5 1.e2", {real, real, real, eof}, 1500},
      {".5", {real, eof}, 0.5},
      {"1.e2", {real, eof}, 100},
      {"1e400", {real, eof}, 1e299},
      {"1e-400", {real, eof}, 0},
      {"x { a /* b } c */ d } y", {identifier, identifier, eof}, 0},
      {"** *+ // /= <> <= >= < > * / =", {timestimes, timesplus, divdiv, neq, neq, leq, geq, ltn, gtr, times, divide, equal, eof}, 0},
      {"$ % & ( ) + , - . : ; ? @ [ ] ^ | ~ \\", {dollar, percent, and_sign, open_paren, close_paren, plus, comma, minus, period, colon, semicolon, question, at_sign, open_bracket, close_bracket, caret, or_sign, tilde, character, eof}, 0},
      {"#ELSE", {character, 79, eof}, 0},
      {"# 5", {sharp, integer, eof}, 0},
      {"a ! all of this is a comment\nb", {identifier, identifier, eof}, 0},
      {"ALPHA_2 'it''s' \"say 'x'\"", {identifier, string, string, string, eof}, 0},
      {"sin Sin PI", {func_ident, func_ident, identifier, eof}, 0},
      {"END end LAMBDA mode CELL_SIZE gridsize VOLJ", {kw_end, kw_end, identifier, identifier, identifier, identifier, identifier, eof}, 0},
  };
  for (const row& r : rows) {
    std::vector<lexed> got = tokens(r.text);
    std::vector<int> syms;
    for (const lexed& t : got) syms.push_back(t.symbol);
    EXPECT_EQ(syms, r.symbols) << r.text;
    // A 0 in the row skips this check, as many first tokens are not numbers.
    if (!got.empty() && r.number != 0) {
      EXPECT_DOUBLE_EQ(got[0].number, r.number) << r.text;
    }
  }
  EXPECT_EQ(tokens("2147483647")[0].integer, 2147483647);
  EXPECT_EQ(tokens("#ELSE")[0].ch, '#');
  EXPECT_EQ(tokens("'it''s'")[1].text, "s");
  EXPECT_EQ(tokens("\"say 'x'\"")[0].text, "say 'x'");
  // Words are turned to upper case, while the text of strings stays as written.
  EXPECT_EQ(tokens("select")[0].text, "SELECT");
}

TEST_F(ReaderTest, LexicalErrorsStopAtTheirPlace) {
  struct row {
    const char* text;
    const char* message;
    int line, column;
  };
  // The column is the one just past the character that stopped the lexer: the twenty digits fill
  // columns 3 to 22, so the error is at 23. Eighteen digits still make a real in the test above;
  // nineteen are refused. An unclosed string or comment is reported where the reading ended, not
  // where it opened, and a string may not run past its line.
  const row rows[] = {
      {"a\n  12345678901234567890 b", "Integer Overflow (>9 digits)", 2, 23},
      {"9999999999999999999", "Integer Overflow (>9 digits)", 1, 20},
      {"x = 1e + 2", "Illegal Character", 1, 7},
      {"a }", "Illegal Character", 1, 4},
      {"'open\nnext", "Un-terminated String", 1, 7},
      {"a { not closed\n", "Un-terminated Comment", 1, 15},
  };
  for (const row& r : rows) {
    rt_exception e = raised([&] { tokens(r.text); });
    EXPECT_EQ(e.kind, 100) << r.text;
    EXPECT_STREQ(e.text(), r.message) << r.text;
    ASSERT_NE(e.location(), nullptr) << r.text;
    EXPECT_EQ(e.location()->line, r.line) << r.text;
    EXPECT_EQ(e.location()->column, r.column) << r.text;
  }
}

// One name whatever its letter case: all three find the entry declared as ALPHA.
TEST_F(ReaderTest, NamesAreOneWhateverTheirCase) {
  // The scope has to exist before the entry can be put in it; the lexer then finds the entry
  // through the record.
  SYMtable* global = rec->scopes.nest();
  idrec* alpha = idtable::insert_new(*global, bstring("ALPHA"), &rec->names);
  alpha->kind = Parameter;
  std::string path = dir.write("names.pde", "alpha Alpha ALPHA beta");
  ASSERT_TRUE(reader().initialize(path.c_str()));
  // readsymbol(1) leaves its result in values[1], so the stack needs room for that slot first.
  reader().grow_stack(4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader().readsymbol(1), identifier);
    // The same pointer is expected each time, not merely an entry of equal name.
    EXPECT_EQ(reader().values[1].entry, alpha);
  }
  // A name no table holds: a fresh entry of no kind, with a placeholder value.
  EXPECT_EQ(reader().readsymbol(1), identifier);
  idrec* beta = reader().values[1].entry;
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(beta->name.c_str(), "BETA");
  EXPECT_EQ(beta->kind, Nullid);
  ASSERT_NE(beta->value, nullptr);
  EXPECT_EQ(beta->value->op, realzero);
  // Reading an unknown name declares nothing: the scope still has no BETA.
  EXPECT_EQ(global->find(bstring("BETA"), bstring("BETA").hash()), nullptr);
}

// Keywords are hidden and restored per parse object.
TEST_F(ReaderTest, DisablingAKeywordInOneParseObjectLeavesAnotherAlone) {
  // Both objects share one record, so a difference between them can only come from their own
  // keyword rows.
  parse_pde other(rec.get());
  reader().enable_name("lambda");
  EXPECT_EQ(symbols("LAMBDA"), (std::vector<int>{115, eof}));
  EXPECT_STREQ(reader().symbol_name(115), "LAMBDA");
  EXPECT_STREQ(other.symbol_name(115), "@LAMBDA");
  reader().disable_name("LAMBDA");
  // Hiding a hidden keyword changes nothing; the row keeps a single "@" and can still be enabled
  // by its plain name.
  reader().disable_name("LAMBDA");
  EXPECT_EQ(symbols("LAMBDA"), (std::vector<int>{identifier, eof}));
  EXPECT_STREQ(reader().symbol_name(115), "@LAMBDA");
  reader().disable_name("TITLE");
  EXPECT_EQ(symbols("TITLE"), (std::vector<int>{identifier, eof}));
  EXPECT_STREQ(other.symbol_name(184), "TITLE");
  // A new object starts with the five rows hidden; the rows' hashes follow their names.
  for (int row : {59, 105, 115, 130, 200}) EXPECT_EQ(other.symbol_name(row)[0], '@') << row;
  EXPECT_EQ(other.keyword_base(), 43);
  // Row 44 is the first keyword, just above the base of 43. A hidden row is hashed with its "@",
  // so the plain word no longer finds it.
  EXPECT_EQ(other.keyword_hash(44), string_hash("ALIAS"));
  EXPECT_EQ(other.keyword_hash(115), string_hash("@LAMBDA"));
  EXPECT_EQ(reader().keyword_hash(184), string_hash("@TITLE"));
  // Names whose hashes coincide stay apart: SMOOTH and VECTOR, BATCH and "@LIST".
  ASSERT_EQ(string_hash("SMOOTH"), string_hash("VECTOR"));
  ASSERT_EQ(string_hash("BATCH"), string_hash("@LIST"));
  // An equal hash is not enough for a match, so the names must be compared too. Hiding VECTOR
  // leaves SMOOTH a keyword, and bringing back LIST does not disturb BATCH.
  reader().disable_name("VECTOR");
  reader().enable_name("LIST");
  EXPECT_EQ(symbols("VECTOR SMOOTH BATCH"), (std::vector<int>{identifier, 165, 53, eof}));
}

TEST_F(ReaderTest, IncludeNamesJoinStringsAndStageNumbers) {
  // The record is at stage 2, so 'part'+$STAGE+'.inc' becomes part2.inc.
  make_record(2);
  dir.write("part2.inc", "TITLE 'second'\n");
  dir.write("part", "p");
  std::vector<lexed> got = tokens("#INCLUDE 'part'+$STAGE+'.inc'\nx");
  // The two tokens of the included file come first, then x from the including text, then the end.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].symbol, 184);
  EXPECT_EQ(got[1].text, "second");
  EXPECT_EQ(got[2].symbol, identifier);
  // A blank before "+" ends the name: "part" is included, "+" read after it.
  EXPECT_EQ(symbols("#include 'part' +'.inc'"), (std::vector<int>{identifier, plus, string, eof}));
  // No usable name gives an empty symbol.
  EXPECT_EQ(symbols("#INCLUDE x")[0], empty);
}

TEST_F(ReaderTest, IncludeTriesTheProblemFolderFirstThenTheNameAsWritten) {
  // Set up before any reading so that it records every file name the lexer announces.
  RecordingFrontend front;
  std::string name = "reader_include_first.inc";
  {
    // The inner block closes the stream, so the text is on disk before the lexer opens the file.
    std::ofstream here(name);
    here << "b";
  }
  dir.write(name, "a");
  // Both files exist here and the problem folder's "a" wins. Once that one is removed, the same
  // directive falls back to the name as written and reads "b".
  EXPECT_EQ(tokens("#INCLUDE '" + name + "'")[0].entry, "A");
  std::filesystem::remove(dir.file(name));
  EXPECT_EQ(tokens("#INCLUDE '" + name + "'")[0].entry, "B");
  std::filesystem::remove(name);
  ASSERT_GE(front.flushed.size(), 3u);
  // The first entry is the folder's path from the first reading. The third is the plain name,
  // tried in the second reading after the folder had no such file.
  EXPECT_EQ(front.flushed[0], dir.file(name));
  EXPECT_EQ(front.flushed[2], name);

  rt_exception e = raised([&] { tokens("x\n#INCLUDE 'nowhere.inc' y"); });
  EXPECT_STREQ(e.text(), "Missing Include File\nnowhere.inc");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 2);
  // The closing quote is in column 22, so the error stands just past the whole file name.
  EXPECT_EQ(e.location()->column, 23);
}

TEST_F(ReaderTest, IncludedFilesNestReadAgainAndStopOnlyOnRecursion) {
  dir.write("twice.inc", "t\n");
  // The first inclusion has ended when the second begins, so reading a file twice is no recursion.
  std::vector<int> two = symbols("#INCLUDE 'twice.inc'\n#INCLUDE 'twice.inc'\nEND");
  EXPECT_EQ(two, (std::vector<int>{identifier, identifier, kw_end, eof}));

  struct row {
    const char* name;
    const char* text;
    const char* in_file;
    int line, column;
  };
  dir.write("self.inc", "a\n  #INCLUDE 'self.inc'\n");
  dir.write("ping.inc", "#INCLUDE 'pong.inc'\n");
  dir.write("pong.inc", "b\nb #INCLUDE 'ping.inc'\n");
  // The error is raised at the directive that would reopen a file still being read. Starting from
  // ping.inc that directive is in pong.inc, so the place names pong.inc while the message names
  // ping.inc.
  const row rows[] = {{"self.inc", "#INCLUDE 'self.inc'", "self.inc", 2, 22},
                      {"ping.inc", "#INCLUDE 'ping.inc'", "pong.inc", 2, 22}};
  for (const row& r : rows) {
    rt_exception e = raised([&] { tokens(r.text); });
    EXPECT_EQ(e.kind, 100);
    EXPECT_EQ(std::string(e.text()), "Recursive Include File\n" + dir.file(r.name)) << r.name;
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(std::string(e.location()->file->name.c_str()), dir.file(r.in_file));
    EXPECT_EQ(e.location()->line, r.line) << r.name;
    EXPECT_EQ(e.location()->column, r.column) << r.name;
  }
}

TEST_F(ReaderTest, ErrorsInAnIncludedFileCarryItsLineAndColumnAndEveryLineIsListed) {
  dir.write("bad.inc", "TITLE 'ok'\n   }\n");
  rt_exception e = parse("SELECT\n#INCLUDE 'bad.inc'\nEND");
  EXPECT_STREQ(e.text(), "Illegal Character");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(std::string(e.location()->file->name.c_str()), dir.file("bad.inc"));
  EXPECT_EQ(e.location()->line, 2);
  EXPECT_EQ(e.location()->column, 5);
  std::string listed = log.text();
  EXPECT_NE(listed.find("    1| SELECT\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("    2| #INCLUDE 'bad.inc'\n"), std::string::npos);
  EXPECT_NE(listed.find("    1| TITLE 'ok'\n"), std::string::npos);
  EXPECT_NE(listed.find("    2|    }\n"), std::string::npos);
  EXPECT_NE(listed.find("***** Line 2 Col 5:\nIllegal Character\n"), std::string::npos);
}

}  // namespace

namespace {

// "$name" in an include name: a parameter's value truncated towards zero through the
// reader's one conversion (saturating, NaN 0), a staged value of the current stage,
// a string definition's text.
TEST_F(ReaderTest, IncludeNamesTakeParameterValuesSafely) {
  // Stage 2 makes the staged parameter below give its second value.
  make_record(2);
  SYMtable* global = rec->scopes.nest();
  paramtable& params = rec->formulas->param_table;
  auto parameter = [&](const char* name, idkind kind, std::vector<double> values) {
    idrec* e = idtable::insert_new(*global, bstring(name), &rec->names);
    int first = 0;
    for (double x : values) {
      int k = params.new_param(e);
      params::define_param(params, k, 0, 0, new tree(x));
      // Only the number of the first value is kept, with 0 meaning none yet; a staged parameter
      // finds its later values from there.
      if (!first) first = k;
    }
    e->set(kind, first, 0, 0, nullptr);
    return e;
  };
  parameter("BIG", Parameter, {1e12});
  parameter("LOW", Parameter, {-1e12});
  parameter("NOTANUMBER", Parameter, {std::nan("")});
  parameter("HALF", Parameter, {-7.9});
  parameter("STEP", StagedParameter, {10, 20, 30});
  idrec* s = idtable::insert_new(*global, bstring("CASE"), &rec->names);
  bstring text("bar");
  tree* leaf = new tree(treestring, 0);
  // The leaf merely points at the local string, which must therefore outlive it. The test destroys
  // the leaf itself at the end.
  leaf->text = &text;
  s->set(StringParameter, 0, 0, 0, leaf);
  // 1e12 stops at the largest 32-bit integer, and -7.9 drops its fraction to give -7. STEP gives
  // 20 at stage 2. In the last row $undefined and $7 add nothing, so "f", "bar" and "x" join to
  // "fbarx".
  const std::pair<const char*, const char*> rows[] = {
      {"'f'+$big", "f2147483647"}, {"'f'+$low", "f-2147483648"}, {"'f'+$notanumber", "f0"},
      {"'f'+$half", "f-7"},        {"'f'+$step", "f20"},          {"'f'+$case+$undefined+$7+'x'", "fbarx"},
  };
  for (auto [directive, file] : rows) {
    // Cleared for each row, because using a staged value in a file name sets it to 1 and the other
    // kinds must leave it alone.
    rec->STAGEGRID = 0;
    dir.write(file, "included");
    std::vector<lexed> got = tokens(std::string("#INCLUDE ") + directive);
    EXPECT_EQ(got[0].entry, "INCLUDED") << directive;
    EXPECT_EQ(rec->STAGEGRID, std::string(directive) == "'f'+$step" ? 1 : 0) << directive;
  }
  trees::destruct(leaf);
}

TEST(ReaderNumbers, TruncationSaturatesAndTakesNaNAsZero) {
  // Converting a double that is out of the integer's range is undefined in C++, so each limit is
  // tried from both sides: 2147483647.5 truncates into range, while 2147483648.0 has to be held at
  // the maximum.
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(2.9), 2);
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(-2.9), -2);
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(2147483647.5), 2147483647);
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(2147483648.0), 2147483647);
  // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit a
  // 32-bit int.
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(-2147483648.9), -2147483647 - 1);
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(-1e300), -2147483647 - 1);
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(std::numeric_limits<double>::infinity()), 2147483647);
  EXPECT_EQ(rdexpr::truncate_to<int32_t>(std::nan("")), 0);
  EXPECT_EQ(rdexpr::truncate_to<int16_t>(40000.0), 32767);
  // -0.5 truncates to 0 by itself, while -3 is out of an unsigned type's range and is raised to 0.
  EXPECT_EQ(rdexpr::truncate_to<uint16_t>(-0.5), 0);
  EXPECT_EQ(rdexpr::truncate_to<uint16_t>(-3.0), 0);
  EXPECT_EQ(rdexpr::truncate_to<uint16_t>(70000.0), 65535);
  EXPECT_EQ(rdexpr::truncate_to<int64_t>(1e19), std::numeric_limits<int64_t>::max());
}

}  // namespace
