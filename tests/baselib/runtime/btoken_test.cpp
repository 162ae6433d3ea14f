// Tokenizer base: identifiers, numbers, strings, nested comments and the packed comment state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/runtime/btoken.h"
#include "baselib/runtime/rftoken.h"

namespace {

// Tokenizer over a text, with the declarations of a test.
class text_token : public btoken {
 public:
  explicit text_token(std::string text) : text_(std::move(text)) { set_defaults(); }
  int get_char() override { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : (++pos_, 0); }
  void unget_char(int) override { --pos_; }
  void reset(std::string text) {
    text_ = std::move(text);
    pos_ = 0;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// "kind:value" per token, up to the end of input.
std::vector<std::string> tokens(btoken& t) {
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    int k = t.gettoken();
    std::string v;
    switch (k) {
      case btoken::kIdent: v = t.token.c_str(); break;
      case btoken::kInt: v = std::to_string(t.int_value); break;
      case btoken::kChar: v = std::string(1, t.ch); break;
      case btoken::kString: v = t.string.c_str(); break;
      case btoken::kReal: v = std::to_string(t.real_value); break;
      default: break;
    }
    out.push_back(std::string(btoken::kind_names[k]) + (v.empty() ? "" : ":" + v));
    if (k == btoken::kEof) break;
  }
  return out;
}

using list = std::vector<std::string>;

TEST(Tokenizer, IdentifiersNumbersAndCharacters) {
  struct row {
    const char* text;
    list expected;
  };
  const row rows[] = {
      {"a_1 _a 1a", {"<ident>:a_1", "<char>:_", "<ident>:a", "<int>:1", "<ident>:a", "<eof>"}},
      {"0x1F 12x 0x1E5", {"<int>:31", "<int>:12", "<ident>:x", "<int>:485", "<eof>"}},
      {"1..5", {"<int>:1", "<char>:.", "<char>:.", "<int>:5", "<eof>"}},
      {"2.5e3 1e400 1e-400", {"<real>:2500.000000", "<real>:" + std::to_string(1e299), "<real>:0.000000", "<eof>"}},
  };
  for (const row& r : rows) {
    text_token t(r.text);
    EXPECT_EQ(tokens(t), r.expected) << r.text;
    EXPECT_EQ(t.error, 0) << r.text;
  }
}

TEST(Tokenizer, HexadecimalMarksItsCharacter) {
  text_token t("0x1F 7");
  ASSERT_EQ(t.gettoken(), btoken::kInt);
  EXPECT_EQ(t.ch, 'x');
  ASSERT_EQ(t.gettoken(), btoken::kInt);
  EXPECT_EQ(t.ch, ' ');
}

TEST(Tokenizer, PeriodDeclaredMakesTheSecondDotStartAReal) {
  text_token t("1..5");
  t.set_period();
  list got = tokens(t);
  EXPECT_EQ(got, (list{"<int>:1", "<char>:.", "<real>:" + std::to_string(0.5), "<eof>"}));
}

TEST(Tokenizer, ExponentWithoutDigitsAndLongNumbers) {
  text_token t("1e");
  EXPECT_EQ(t.gettoken(), btoken::kReal);
  EXPECT_EQ(t.real_value, 1.0);
  EXPECT_EQ(t.error, 5);

  t.reset("12345678901234567890");  // twenty significant digits
  t.error = 0;
  EXPECT_EQ(t.gettoken(), btoken::kInt);
  EXPECT_EQ(t.error, 3);

  t.reset("0001234567890123456789");  // leading zeros do not count
  t.error = 0;
  EXPECT_EQ(t.gettoken(), btoken::kInt);
  EXPECT_EQ(t.error, 0);
  EXPECT_EQ(t.int_value, 1234567890123456789);
}

// Mended: values of up to 19 digits beyond the 64-bit range wrapped without an error.
TEST(Tokenizer, IntegersBeyondTheSignedRangeSetError3) {
  struct row {
    const char* text;
    int error;
  };
  const row rows[] = {
      {"9223372036854775807", 0}, {"9223372036854775808", 3}, {"9999999999999999999", 3},
      {"0x7fffffffffffffff", 0},  {"0x8000000000000000", 3},  {"0x10000000000000001", 3},
  };
  for (const row& r : rows) {
    text_token t(r.text);
    EXPECT_EQ(t.gettoken(), btoken::kInt) << r.text;
    EXPECT_EQ(t.error, r.error) << r.text;
    if (r.error == 0) {
      EXPECT_EQ(t.int_value, INT64_MAX) << r.text;
    }
  }
}

// A fraction longer than a double can hold once gave inf or NaN.
TEST(Tokenizer, VeryLongFractionsStayFinite) {
  std::string zeros(400, '0');
  text_token t("0." + zeros + "1e299 1." + std::string(400, '5'));
  ASSERT_EQ(t.gettoken(), btoken::kReal);
  EXPECT_NEAR(t.real_value / 1e-102, 1.0, 1e-12);
  ASSERT_EQ(t.gettoken(), btoken::kReal);
  EXPECT_NEAR(t.real_value, 1.5555555555555556, 1e-15);
}

// Many digits before the largest exponent overflowed the double: the number was read as
// infinite, where a larger exponent is held at 1e299.
TEST(Tokenizer, ManyDigitsBeforeALargeExponentAreHeldAtTheBound) {
  struct row {
    const char* text;
    double value;
  };
  const row rows[] = {
      {"9223372036854775807e299", 1e299},
      {"99999999999e299", 1e299},
      {"1234567890123456789.5e299", 1e299},
      {"17976931348623157e292", 1.7976931348623157e308},  // the largest double stays itself
      {"5e299", 5e299},
  };
  for (const row& r : rows) {
    text_token t(r.text);
    ASSERT_EQ(t.gettoken(), btoken::kReal) << r.text;
    EXPECT_NEAR(t.real_value / r.value, 1.0, 1e-12) << r.text;
    EXPECT_EQ(t.error, 0) << r.text;
  }
}

TEST(Tokenizer, StringsEndAtTheirQuoteOrTheLineEnd) {
  text_token t("'say \"hi\"' \"open\nnext");
  t.set_quote('\'');
  t.set_quote('"');
  list got = tokens(t);
  EXPECT_EQ(got, (list{"<string>:say \"hi\"", "<string>:open", "<ident>:next", "<eof>"}));
  EXPECT_EQ(t.error, 1);
}

TEST(Tokenizer, UntokenGivesTheSameTokenAgain) {
  text_token t("abc");
  EXPECT_EQ(t.gettoken(), btoken::kIdent);
  t.untoken();
  t.token = "changed?";
  EXPECT_EQ(t.gettoken(), btoken::kIdent);
  EXPECT_EQ(t.gettoken(), btoken::kEof);
  t.untoken();
  EXPECT_EQ(t.gettoken(), btoken::kEof);
}

TEST(Tokenizer, DeclarationConflictsSetError4AndChangeNothing) {
  text_token t("");
  t.set_quote('\'');
  t.set_quote('"');
  t.set_quote('`');
  EXPECT_EQ(t.error, 4);
  EXPECT_EQ(t.class_of('`'), btoken::kSpecial);

  t.error = 0;
  t.set_block_comment("/**/");
  t.set_block_comment("(**)");
  EXPECT_EQ(t.error, 4);
  EXPECT_EQ(t.class_of('('), btoken::kSpecial);

  t.error = 0;
  t.set_id1('a');
  EXPECT_EQ(t.error, 4);
  EXPECT_EQ(t.class_of('a'), btoken::kId0);

  t.error = 0;
  t.set_id1('$');
  t.set_id1('%', '#');  // a range that runs backwards classes its first character only
  EXPECT_EQ(t.error, 0);
  EXPECT_EQ(t.class_of('$'), btoken::kId1);
  EXPECT_EQ(t.class_of('%'), btoken::kId1);
  EXPECT_EQ(t.class_of('#'), btoken::kSpecial);
}

class Comments : public ::testing::Test {
 protected:
  Comments() : t("") {
    t.set_block_comment("{}");
    t.set_block_comment("/**/");
    t.set_line_comment("!");
  }
  text_token t;
};

TEST_F(Comments, NestedCommentsOfBothKinds) {
  t.reset("{ a { b } c } x");
  EXPECT_EQ(tokens(t), (list{"<comment>", "<ident>:x", "<eof>"}));
  t.reset("/* { */ still } */ y");
  EXPECT_EQ(tokens(t), (list{"<comment>", "<ident>:y", "<eof>"}));
  t.reset("! line\nz");
  EXPECT_EQ(tokens(t), (list{"<comment>", "<ident>:z", "<eof>"}));
  EXPECT_EQ(t.error, 0);
}

TEST_F(Comments, BlockCommentYieldsOneTokenPerLine) {
  t.reset("{ one\ntwo\nthree } w");
  EXPECT_EQ(tokens(t), (list{"<comment>", "<comment>", "<comment>", "<ident>:w", "<eof>"}));
}

TEST_F(Comments, StrayCloserAndEndInsideAComment) {
  t.reset("} {open");
  EXPECT_EQ(t.gettoken(), btoken::kChar);
  EXPECT_EQ(t.error, 5);
  t.error = 0;
  EXPECT_EQ(t.gettoken(), btoken::kEof);
  EXPECT_EQ(t.error, 2);
}

TEST_F(Comments, StatePacksTheOpenLevels) {
  t.reset("{ /* \n");
  EXPECT_EQ(t.gettoken(), btoken::kComment);
  EXPECT_EQ(t.getstate(), 2 + 1 * 16 + 2 * 256);

  text_token other("still */ } after");
  other.set_block_comment("{}");
  other.set_block_comment("/**/");
  other.setstate(530);
  EXPECT_EQ(other.depth, 2);
  EXPECT_EQ(tokens(other), (list{"<comment>", "<ident>:after", "<eof>"}));
}

// Nesting deeper than the packed levels once wrote past the nesting record.
// Mended since: openers past the record's levels were ignored, so the comment
// closed early and its text came out as tokens; every opener now needs its closer.
TEST_F(Comments, DeepNestingStaysInsideTheRecordAndStillCloses) {
  t.reset(std::string(16, '{') + " a " + std::string(15, '}') + " leaked } y");
  EXPECT_EQ(tokens(t), (list{"<comment>", "<ident>:y", "<eof>"}));

  t.reset(std::string(40, '{') + " x\n" + std::string(40, '}') + " y");
  EXPECT_EQ(t.gettoken(), btoken::kComment);
  EXPECT_EQ(t.depth, 40);
  EXPECT_EQ(t.getstate() & 0xF, btoken::kMaxDepth);  // as deep as the packed form goes
  EXPECT_EQ(tokens(t), (list{"<comment>", "<ident>:y", "<eof>"}));

  t.reset(std::string(12, '{') + "\n" + std::string(12, '}') + " z");
  EXPECT_EQ(t.gettoken(), btoken::kComment);
  EXPECT_EQ(t.depth, 12);
  EXPECT_EQ(t.getstate() & 0xF, 12);
  EXPECT_EQ(tokens(t), (list{"<comment>", "<ident>:z", "<eof>"}));
}

// An editor colours line by line, carrying the packed state from one line to
// the next: up to the packed depth that must read as the whole text does.
TEST_F(Comments, LineByLineStateAgreesWithAWholeRead) {
  const std::string texts[] = {
      "a { b /* c\n d { e\n } */ f\n } g",
      "{ /* { /* { /* {\n x } */ } */ } */ }\n y",
      "/* /* /* /* /* /* /*\n } */ */ */\n */ */ */ */ z",
  };
  for (const std::string& text : texts) {
    t.reset(text);
    list whole = tokens(t);
    list pieces;
    int state = 0;
    size_t from = 0;
    while (from <= text.size()) {
      size_t end = text.find('\n', from);
      std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
      text_token one(line);
      one.set_block_comment("{}");
      one.set_block_comment("/**/");
      one.set_line_comment("!");
      one.setstate(state);
      for (const std::string& tok : tokens(one))
        if (tok != "<eof>") pieces.push_back(tok);
      state = one.getstate();
      one.error = 0;
      if (end == std::string::npos) break;
      from = end + 1;
    }
    pieces.push_back("<eof>");
    EXPECT_EQ(pieces, whole) << text;
  }
}

// One character serving a line comment and a block comment ("//" and "/**/").
TEST(RfTokenStyles, CStyleKeepsBothCommentKinds) {
  rftoken c('c');
  EXPECT_EQ(c.error, 0);
  text_token t("a /* b */ c // d\ne");
  t.set_block_comment("/**/");
  t.set_line_comment("//");
  EXPECT_EQ(tokens(t), (list{"<ident>:a", "<comment>", "<ident>:c", "<comment>", "<ident>:e", "<eof>"}));
}

TEST(RfTokenStyles, ReadsAFileWithTheLetterStyle) {
  const char* path = "rftoken_test.txt";
  FILE* f = std::fopen(path, "w");
  ASSERT_NE(f, nullptr);
  std::fputs("(* note *) [Dir] 'x y' -3 1..2", f);
  std::fclose(f);
  rftoken t('P');
  ASSERT_TRUE(t.open(path));
  EXPECT_EQ(tokens(t), (list{"<comment>", "<char>:[", "<ident>:Dir", "<char>:]", "<string>:x y", "<char>:-",
                             "<int>:3", "<int>:1", "<char>:.", "<char>:.", "<int>:2", "<eof>"}));
  EXPECT_TRUE(t.close());
  EXPECT_FALSE(t.close());
  std::remove(path);
}

}  // namespace
