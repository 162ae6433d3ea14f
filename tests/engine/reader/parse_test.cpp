// The parse object and the top of the grammar: syntax errors with their allowable
// symbols, END, the value stack, reuse after an error and the presets.
#include "baselib/runtime/config.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "reader_fixture.h"
#include "support/recording_frontend.h"

namespace {

std::string text_of(const rt_exception& e) { return e.text() ? e.text() : ""; }

TEST_F(ReaderTest, SyntaxErrorsNameTheSymbolAndWhatWouldBeAllowed) {
  rt_exception bracket = parse("DEFINITIONS a = [1]\nEND");
  EXPECT_EQ(text_of(bracket), "Illegal symbol encountered in input:  <[>\nVersion 6 no longer allows brackets in place of parens.");
  EXPECT_EQ(text_of(parse("VARIABLES sin\nEND")), "The built-in function SIN cannot be used here.");

  rt_exception e = parse("TITLE 'plate'\nVARIABLES u\nEQUATIONS\n  u = ) 1\nEND");
  EXPECT_EQ(e.kind, 100);
  std::string text = text_of(e);
  const std::string head = "Morvane grammar does not allow '<)>' in this location.\nAllowable symbols include:\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // Line and column just after the offending token.
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 4);
  EXPECT_EQ(e.location()->column, 8);
  // Every allowable symbol is a terminal, none a hidden keyword.
  std::string list = text.substr(head.size());
  for (const char* s : {"<identifier>\n", "<integer>\n", "<(>\n", "VECTOR\n", "STAGE\n"})
    EXPECT_NE(list.find(s), std::string::npos) << s;
  EXPECT_EQ(list.find("@"), std::string::npos);
  EXPECT_EQ(list.find("LAMBDA"), std::string::npos);
  EXPECT_EQ(list.find("<expression>"), std::string::npos);
  EXPECT_NE(log.text().find("***** Line 4 Col 8:\nMorvane grammar does not allow '<)>' in this location.\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("ERROR in state "), std::string::npos);
}

// A long list is not cut at the size of the thread's message buffer: every terminal
// offered, hidden keywords and nonterminals left out.
TEST_F(ReaderTest, TheAllowableListIsCompleteBeyondTheMessageBuffer) {
  std::vector<uint16_t> offered;
  for (int s = 1; s <= 230; ++s) offered.push_back(static_cast<uint16_t>(s));
  ASSERT_TRUE(reader().initialize(dir.write("any.pde", "x").c_str()));
  rt_exception e = raised([&] { reader().rpterror(1, pdesym::percent, offered.data(), 230, pdesym::last_terminal); });
  std::string text = text_of(e);
  EXPECT_GT(text.size(), 1024u);
  std::string all = "Morvane grammar does not allow '<percent>' in this location.\nAllowable symbols include:\n";
  for (int s = 1; s <= pdesym::last_terminal; ++s)
    if (reader().symbol_name(s)[0] != '@') all += std::string(reader().symbol_name(s)) + "\n";
  EXPECT_EQ(text, all);
}

TEST_F(ReaderTest, EndIsRequiredAndNothingAfterItIsRead) {
  rt_exception missing = parse("TITLE 'no end'\n");
  EXPECT_EQ(text_of(missing), "Unexpected End of File");
  ASSERT_NE(missing.location(), nullptr);
  EXPECT_EQ(missing.location()->line, 1);
  const char* accepted[] = {"TITLE 'x'\nEND", "TITLE 'x'\nEND END", "TITLE 'x' END END\nEND",
                            "TITLE 'x'\nEND of the problem ] (", "TITLE 'x'\nEND 3.5 ]", "TITLE 'x'\nEND. ]",
                            "TITLE 'x'\nEND VARIABLES ]", "TITLE 'x'\nEND\nTITLE ] 'y' ["};
  for (const char* s : accepted) EXPECT_EQ(parse(s).kind, 0) << s << "\n" << text_of(parse(s));
  for (const char* s : {"TITLE 'x'\nEND (", "TITLE 'x'\nEND + 1", "TITLE 'x'\nEND 7"}) {
    rt_exception e = parse(s);
    EXPECT_EQ(e.kind, 100) << s;
    EXPECT_EQ(text_of(e).find("Morvane grammar does not allow"), 0u) << s;
  }
  // END's place is kept for errors that have none.
  parse("TITLE 'x'\n\n  END");
  EXPECT_EQ(rec->problem_loc.line, 3);
  EXPECT_EQ(rec->problem_loc.column, 6);
}

TEST_F(ReaderTest, SectionsRepeatAndTheTitleIsTaken) {
  EXPECT_EQ(parse("DEFINITIONS a = 1\nDEFINITIONS b = 2\nTITLE 'Plate' + ' A'\nEND").kind, 0);
  EXPECT_STREQ(rec->title.c_str(), "Plate A");
}

// The value stack: a reduction leaves the positions above its base empty, and the
// stacks grow past 200 symbols.
TEST_F(ReaderTest, AReductionEmptiesThePositionsAboveItsBase) {
  parse_pde& p = reader();
  p.grow_stack(10);
  p.values[3].number = 2;
  p.values[3].tree = new tree(2.0);
  p.values[4].symbol = pdesym::plus;
  p.values[4].text.assign("+");
  p.values[5].number = 3;
  p.values[5].tree = new tree(3.0);
  p.values[5].text.assign("right");
  p.values[5].trees.push(new tree(9.0));
  p.reduce(pde_actions::number("rdexpr::plus"), 3, 2);
  EXPECT_EQ(tree_text(p.values[3].tree), "addop(2, 3)");
  EXPECT_EQ(p.values[3].number, 5);
  for (int i : {4, 5}) {
    EXPECT_EQ(p.values[i].symbol, 0);
    EXPECT_EQ(p.values[i].tree, nullptr);
    EXPECT_TRUE(p.values[i].text.empty());
    EXPECT_EQ(p.values[i].trees.length(), 0);
  }
  // An action without a handler (one unbound here for the test) passes its first value on untouched.
  p.bind("transfer::transfer1", nullptr);
  p.values[6].text.assign("kept");
  p.values[6].tree = p.values[3].tree;
  p.values[7].text.assign("dropped");
  p.reduce(pde_actions::number("transfer::transfer1"), 6, 1);
  EXPECT_STREQ(p.values[6].text.c_str(), "kept");
  EXPECT_EQ(p.values[6].tree, p.values[3].tree);
  EXPECT_TRUE(p.values[7].text.empty());
  trees::destruct(p.values[3].tree);
}

TEST_F(ReaderTest, DeepNestingGrowsTheStacks) {
  keep_definitions();
  std::string deep(300, '(');
  deep += "1" + std::string(300, ')');
  EXPECT_EQ(parse("DEFINITIONS a = " + deep + "\nEND").kind, 0);
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(tree_text(kept()[0].value), "1");
  // Released when the parse accepted.
  EXPECT_EQ(reader().values.capacity(), 0);
}

TEST_F(ReaderTest, TheValueStackOfADeepNestingMovesItsValuesAFewTimesOnly) {
  // The engine asks for 200 more places at a time: a nesting 100000 deep took a
  // thousand moves of the whole stack before.
  int moves = 0;
  for (int capacity = 200; capacity <= 200000; capacity += 200) {
    const parsevalue* before = reader().values.items;
    reader().grow_stack(capacity);
    ASSERT_GE(reader().values.capacity(), capacity);
    EXPECT_EQ(reader().values.length(), capacity);
    moves += reader().values.items != before;
  }
  EXPECT_LT(moves, 25);
}

TEST_F(ReaderTest, AParseAfterAnErrorReusesTheObject) {
  parse_pde* first = rec->parser;
  EXPECT_EQ(parse("DEFINITIONS a = (1\nEND").kind, 100);
  EXPECT_GT(reader().values.capacity(), 0);
  keep_definitions();
  EXPECT_EQ(parse("DEFINITIONS a = 2\nEND").kind, 0);
  EXPECT_EQ(rec->parser, first);
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(tree_text(kept()[0].value), "2");
}

TEST_F(ReaderTest, PresetsAreReadFirstAndTheirErrorsStandAtLineOne) {
  bstring old(program_settings.prelude);
  program_settings.prelude.assign("SELECT errlim 1 )");
  rt_exception e = parse("TITLE 'x'\nEND");
  program_settings.prelude.assign(old);
  EXPECT_EQ(e.kind, 100);
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 1);
  EXPECT_GE(e.location()->column, 1);
  EXPECT_EQ(text_of(e).find("Morvane grammar does not allow '<)>'"), 0u);

  program_settings.prelude.assign("TITLE 'preset'");
  EXPECT_EQ(parse("DEFINITIONS a = 1\nEND").kind, 0);
  program_settings.prelude.assign(old);
  EXPECT_STREQ(rec->title.c_str(), "preset");
}

TEST_F(ReaderTest, AScriptThatCannotBeOpenedIsReportedAndNotParsed) {
  RecordingFrontend front;
  std::string path = dir.file("absent.pde");
  EXPECT_EQ(control::parse_file(rec.get(), path.c_str()), control::kStateCantOpen);
  ASSERT_EQ(front.messages.size(), 1u);
  EXPECT_EQ(front.messages[0].kind, "warning");
  EXPECT_EQ(front.messages[0].title, "ERROR");
  EXPECT_EQ(front.messages[0].text, "Can't Open File: " + path);
  // Mended: a batch child, or a silent run, that could not open its script ended
  // without a word; it is said on the console (and in the log), with the reason.
  for (int batch : {1, 0}) {
    rec->batch = batch;
    const bool silent = option_silent;
    option_silent = batch == 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(control::parse_file(rec.get(), path.c_str()), control::kStateCantOpen);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "***** Can't Open File: " + path + "\nNo such file or directory\n");
    option_silent = silent;
    EXPECT_EQ(front.messages.size(), 1u);
  }
}

}  // namespace

namespace {

// The parse object, its stacks, the included files and the names the lexer made are
// all given back with the problem record.
TEST(ReaderMemory, EverythingGoesWithTheProblemRecord) {
  CaptureLog log;
  TempFolder dir;
  dir.write("part.inc", "VARIABLES u, v\n");
  std::string path = dir.write("m.pde", "TITLE 'memory'\n#INCLUDE 'part.inc'\nSELECT painted\n"
                                       "BOUNDARIES REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n");
  // The first record of a thread also makes the thread's own engine record.
  { pderec first(nullptr, bstring("first"), bstring("/tmp/"), 1, false); }
  int64_t before = thread_record()->allocated_bytes;
  {
    pderec rec(nullptr, bstring("m"), bstring((dir.path() + "/").c_str()), 1, false);
    EXPECT_EQ(control::parse_file(&rec, path.c_str()), control::kStateGridGen);
    EXPECT_EQ(control::parse_file(&rec, path.c_str()), control::kStateGridGen);
    EXPECT_GT(rec.names.count(), 0);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

}  // namespace

namespace {

// A script stopped by an error leaves trees on the value stack and in the action it
// stopped: the error frees them once each, and leaves the trees already filed to the
// record, so the record's accounting comes back to zero.
TEST(ReaderMemory, AnErrorFreesTheTreesOfTheUnfinishedStatementOnce) {
  std::string deep = "DEFINITIONS\n  a = ";
  for (int k = 1; k <= 50; ++k) deep += std::to_string(k) + " + SIN(" + std::to_string(k) + ") * (";
  deep += "1 * )\nEND\n";
  const char* const cases[] = {
      // A filed definition's value stands on the stack when the next symbol is refused.
      "DEFINITIONS\n  a = 1 + x )\nEND\n",
      "DEFINITIONS\n  a = b = 2 * x )\nEND\n",
      "DEFINITIONS\n  p = POINT(1, 2) )\nEND\n",
      "DEFINITIONS\n  e = STAGED(1, 2 BY 1 TO 4 )\nEND\n",
      // Refused in the action itself, after the first of two parts was filed.
      "VARIABLES c = COMPLEX(cr, ci)\nEQUATIONS\n  ci: del2(ci) = 0\n  c: del2(c) = x + y\nEND\n",
      "VARIABLES u\nDEFINITIONS\n  a = 1 / 0\nEND\n",
  };
  CaptureLog log;
  TempFolder dir;
  { pderec first(nullptr, bstring("first"), bstring("/tmp/"), 1, false); }
  std::vector<std::string> scripts(std::begin(cases), std::end(cases));
  scripts.push_back(deep);
  for (const std::string& text : scripts) {
    std::string path = dir.write("e.pde", text);
    int64_t before = thread_record()->allocated_bytes;
    {
      pderec rec(nullptr, bstring("e"), bstring((dir.path() + "/").c_str()), 1, false);
      EXPECT_NE(raised([&] { control::parse_file(&rec, path.c_str()); }).kind, 0) << text;
    }
    EXPECT_EQ(thread_record()->allocated_bytes, before) << text;
  }
}

}  // namespace
