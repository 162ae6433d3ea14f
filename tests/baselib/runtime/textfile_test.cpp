// textfile: characters with their positions, line ends, the window, extracts and writing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/textfile.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/temp_folder.h"

namespace {

// Everything getc delivers up to the end of the text.
std::string drain(textfile& f) {
  std::string out;
  for (int c = f.getc(); c != 0; c = f.getc()) out.push_back(static_cast<char>(c));
  return out;
}

std::vector<std::string> window(const textfile& f) {
  std::vector<std::string> out;
  for (int i = 1; i <= f.lines.length(); ++i) out.emplace_back(f.lines[i].c_str());
  return out;
}

std::string numbered(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line" + std::to_string(i) + "\n";
  return s;
}

class TextFile : public ::testing::Test {
 protected:
  TempFolder dir;
  textfile f;
};

}  // namespace

TEST_F(TextFile, EveryCharacterHasItsLineAndColumn) {
  f.load_text("ab\n\ncd");
  // (character, line, column of the next character) after each getc
  const std::vector<std::tuple<char, int, int>> expect = {
      {'a', 1, 2}, {'b', 1, 3}, {'\n', 1, 4}, {'c', 3, 2}, {'d', 3, 3}, {'\n', 3, 4}};
  textlocator at;
  for (const auto& [c, line, column] : expect) {
    EXPECT_EQ(f.getc(), c);
    f.locate(at);
    EXPECT_EQ(at.file, &f);
    EXPECT_EQ(at.line, line) << c;
    EXPECT_EQ(at.column, column) << c;
  }
  EXPECT_EQ(f.getc(), 0);
  EXPECT_EQ(f.getc(), 0);  // the end stays the end
  f.ungetc('d');
  f.locate(at);
  EXPECT_EQ(at.column, 3);  // the column of the character given back
  EXPECT_EQ(f.getc(), 'd');
}

TEST_F(TextFile, AFileWithoutTextIsPlacedAtItsFirstLine) {
  // A message about an empty script or table file points at line 1, where a user looks.
  for (const char* text : {"", "\n\n", "\r\n"}) {
    textfile g;
    ASSERT_TRUE(g.open(dir.write("empty.tbl", text).c_str(), 100));
    EXPECT_EQ(g.getc(), 0);
    textlocator at;
    g.locate(at);
    EXPECT_EQ(at.line, 1) << '"' << text << '"';
    EXPECT_EQ(at.column, 1);
  }
}

TEST_F(TextFile, EmptyLinesGiveNoLineEnd) {
  f.load_text("a\n\nb");
  EXPECT_EQ(drain(f), "a\nb\n");
  f.rewind();
  EXPECT_EQ(drain(f), "a\nb\n");
}

TEST_F(TextFile, LineEndsOfEveryKindGiveEqualLines) {
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    std::string text = std::string("one") + eol + eol + "two  x" + eol + "3" + eol + eol + eol;
    ASSERT_TRUE(f.open(dir.write("t.pde", text).c_str(), 65536));
    EXPECT_EQ(window(f), (std::vector<std::string>{"one", "", "two  x", "3"})) << int(eol[0]);
    EXPECT_EQ(f.last, 4);
    EXPECT_EQ(drain(f), "one\ntwo  x\n3\n");
    f.close();
  }
  EXPECT_FALSE(f.open(dir.file("missing.pde").c_str(), 100));
  ASSERT_TRUE(f.open(dir.write("e.pde", "").c_str(), 100));
  EXPECT_EQ(f.lines.length(), 0);
  EXPECT_EQ(f.getc(), 0);
}

TEST_F(TextFile, LongFilesAreReadInWindowsThatKeepFiveLines) {
  std::string text = numbered(1, 8) + "\n\n" + numbered(11, 30);  // lines 9 and 10 empty
  ASSERT_TRUE(f.open(dir.write("big.pde", text).c_str(), 10));
  EXPECT_TRUE(f.more);
  EXPECT_EQ(f.lines.length(), 10);  // empty lines at a window's end are not the file's end
  std::string got;
  textlocator at;
  int c;
  while ((c = f.getc()) != 0 && f.line < 12) got.push_back(static_cast<char>(c));
  EXPECT_EQ(got, numbered(1, 8) + "line11\n");
  f.locate(at);
  EXPECT_EQ(at.line, 12);
  EXPECT_EQ(f.first, 5);  // lines 6..10 kept
  EXPECT_STREQ(f.lines[1].c_str(), "line6");
  bstring out;
  f.extract(out, 8, 5, 11, 5);
  EXPECT_STREQ(out.c_str(), "8   line");
  f.seek(6, 1);
  EXPECT_EQ(f.getc(), 'l');
  EXPECT_EQ(raised_text([&] { f.seek(5, 1); }), "SEEK outside buffer.");
  EXPECT_EQ(raised_text([&] { f.seek(f.last + 1, 1); }), "SEEK outside buffer.");
  f.seek(12, 1);
  EXPECT_EQ(drain(f), numbered(12, 30));
  EXPECT_FALSE(f.more);
  EXPECT_EQ(f.line, 30);
}

TEST_F(TextFile, ExtractsReplacesAndBounds) {
  f.load_text("zero\nabcd\nxy\nlast");
  bstring out("stale");
  f.extract(out, 2, 3, 3, 1);
  EXPECT_STREQ(out.c_str(), "cd ");
  f.extract(out, 2, 1, 4, 3);
  EXPECT_STREQ(out.c_str(), "abcd xy la");
  f.extract(out, 3, 2, 3, 9);  // past the line's end: up to its end
  EXPECT_STREQ(out.c_str(), "y");
  f.extract_line(out, 4);
  EXPECT_STREQ(out.c_str(), "last");
  f.replace(3, bstring("XY"));
  f.extract_line(out, 3);
  EXPECT_STREQ(out.c_str(), "XY");
  EXPECT_EQ(raised_text([&] { f.extract(out, 2, 1, 5, 1); }), "EXTRACT outside buffer.");
  EXPECT_EQ(out.length(), 0);
  EXPECT_EQ(raised_text([&] { f.extract_line(out, 0); }), "EXTRACT outside buffer.");
  EXPECT_EQ(raised_text([&] { f.replace(5, out); }), "REPLACE outside buffer.");
}

TEST_F(TextFile, SeekDropsPushedBackCharacters) {
  f.load_text("abc\ndef");
  f.getc();
  f.ungetc('q');
  f.seek(2, 2);
  EXPECT_EQ(f.getc(), 'e');
}

TEST_F(TextFile, EchoNumbersEveryLineEntered) {
  std::string listing = capture_file([&](FILE* echo) {
    f.set_echo(echo);
    f.load_text("x = 1\n\ny");
    drain(f);
  });
  EXPECT_EQ(listing, "    1| x = 1\n    2| \n    3| y\n");
}

// Mended fault: a REPEAT body read again after each seek back was listed at every pass,
// hundreds of megabytes of log for a long loop. A rewind (a new reading) lists it again.
TEST_F(TextFile, EchoListsALineReadAgainAfterASeekOnce) {
  std::string listing = capture_file([&](FILE* echo) {
    f.set_echo(echo);
    f.load_text("a\nb\nc");
    for (int pass = 0; pass < 3; ++pass) {
      drain(f);
      f.seek(1, 2);
    }
    f.rewind();
    drain(f);
  });
  EXPECT_EQ(listing, "    1| a\n    2| b\n    3| c\n    1| a\n    2| b\n    3| c\n");
}

TEST_F(TextFile, LoadFromLinesAndWriteBack) {
  bstringvector text;
  text.append("first");
  text.append("");
  text.append("third");
  ASSERT_TRUE(f.load(dir.file("mem.pde").c_str(), text));
  EXPECT_EQ(f.getc(), 0);  // entered by a later rewind
  f.rewind();
  EXPECT_EQ(drain(f), "first\nthird\n");
  ASSERT_TRUE(f.write());
  EXPECT_EQ(dir.read("mem.pde"), "first\n\nthird\n");
  textfile empty;
  empty.load_text("");
  empty.lines.resize(0);
  ASSERT_TRUE(empty.save_as(dir.file("empty.pde").c_str()));
  EXPECT_EQ(dir.read("empty.pde"), "");
  f.set_name(dir.file("no/such/folder.pde").c_str());
  EXPECT_THROW(f.write(), rt_exception);
}

// Mended fault: a phrase of lines longer together than a text holds (a plot of a long
// expression, for its caption) ended the reading in "String Length Overflow".
TEST_F(TextFile, APhraseLongerThanATextHoldsIsCutShort) {
  const std::string wide(40000, 'w');
  f.load_text((wide + "\n" + wide + "\nlast").c_str());
  bstring out;
  f.extract(out, 1, 1, 2, 40001);
  EXPECT_EQ(out.length(), bstring::kMaxText);
  EXPECT_EQ(std::string(out.c_str(), 40001), wide + " ");
}
