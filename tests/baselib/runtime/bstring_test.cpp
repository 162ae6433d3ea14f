// Counted strings: storage, editing, ordering, hashing, number texts and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "support/capture_file.h"

// A limit is the longest text the buffer takes. Lengths 0 and 15 both fit limit 15, while 16 needs
// the next size, 31.
TEST(Bstring, BufferSizesAndGrowth) {
  bstring s(0, 0);
  EXPECT_EQ(s.limit, 15);
  s.resize(15);
  EXPECT_EQ(s.limit, 15);
  s.assign("abc");
  s.resize(16);
  EXPECT_EQ(s.limit, 31);
  EXPECT_STREQ(s.c_str(), "abc");  // old text copied, zeros after it
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(s[16], 0);
  bstring copy(s);
  EXPECT_EQ(copy.limit, 31);
}

// Guards the 16-bit length: growth past it is an error, never a wrapped length.
TEST(Bstring, TooLongIsAnError) {
  bstring s;
  s.resize(bstring::kMaxText);
  EXPECT_EQ(s.len, bstring::kMaxText);
  // The push that would pass kMaxText throws, and the length afterwards is still kMaxText, so a
  // refused push leaves it as it was.
  EXPECT_THROW(s.push('x'), rt_exception);
  EXPECT_EQ(s.len, bstring::kMaxText);
}

TEST(Bstring, ReleaseAndMove) {
  bstring a("text");
  a.release();
  a.release();  // twice is harmless
  EXPECT_EQ(a.buf, nullptr);
  // A released string has no buffer, yet c_str() must still give a readable empty text.
  EXPECT_STREQ(a.c_str(), "");
  bstring b("moved");
  // The target was released above, so move also has to work on a string without a buffer. It takes
  // over b's text and leaves b empty.
  a.move(b);
  EXPECT_STREQ(a.c_str(), "moved");
  EXPECT_EQ(b.buf, nullptr);
  EXPECT_EQ(b.len, 0);
  // A limit without a buffer is reported once and cleared.
  testing::internal::CaptureStdout();
  bstring bad;
  // The first release drops the buffer, and the limit is then set by hand to get the inconsistent
  // state.
  bad.release();
  bad.limit = 31;
  bad.release();
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("BAD RELEASE bstring(", 0), 0u);
  EXPECT_NE(out.find("LIMIT=31"), std::string::npos);
  EXPECT_EQ(bad.limit, 0);
}

TEST(Bstring, Editing) {
  bstring s;
  // The second argument cuts the source to its first five characters.
  s.assign("hello world", 5);
  EXPECT_STREQ(s.c_str(), "hello");
  // append and push return the string itself, which is what lets the calls be chained.
  s.append(" there").push('!');
  EXPECT_STREQ(s.c_str(), "hello there!");
  EXPECT_EQ(s.pop(), '!');
  bstring empty;
  // An empty string pops 0 and keeps length 0; the length must not go to -1.
  EXPECT_EQ(empty.pop(), 0);
  EXPECT_EQ(empty.len, 0);
  // concat replaces the old text and skips the null argument instead of ending there.
  s.concat("a", nullptr, "b", "c");
  EXPECT_STREQ(s.c_str(), "abc");
  // Positions count from 1, so inserting at 2 puts XY before the b of "abc". Position len + 1 is
  // the end and appends.
  s.insert(bstring("XY"), 2);
  EXPECT_STREQ(s.c_str(), "aXYbc");
  s.insert(bstring("!"), s.len + 1);
  EXPECT_STREQ(s.c_str(), "aXYbc!");
  // A count past the end is cut to what is there, and a start past the end, as in remove(5, 1)
  // below, changes nothing.
  s.remove(2, 100);
  EXPECT_STREQ(s.c_str(), "a");
  s.remove(5, 1);
  EXPECT_STREQ(s.c_str(), "a");
  bstring src("abcdef"), piece;
  // Starting at the third character, only four of the ten requested exist, giving "cdef". Start 9
  // lies beyond the six characters and gives an empty text.
  piece.substr(src, 3, 10);
  EXPECT_STREQ(piece.c_str(), "cdef");
  piece.substr(src, 9, 2);
  EXPECT_STREQ(piece.c_str(), "");
  bstring tok;
  EXPECT_EQ(tok.span(bstring("ab,cd"), 1, ","), 2);
  EXPECT_STREQ(tok.c_str(), "ab");
  s.assign("AbC").upper();
  EXPECT_STREQ(s.c_str(), "ABC");
  // fill overwrites the existing characters and keeps the length, here three.
  s.fill('z');
  EXPECT_STREQ(s.c_str(), "zzz");
}

// Only blanks at the ends go: a tab stays and so do inner blanks. A text of nothing but blanks
// keeps one of them, while an empty text stays empty.
TEST(Bstring, Trim) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"   ", " "}, {"", ""}, {" a ", "a"}, {"  ab  c ", "ab  c"}, {"\tx ", "\tx"}};
  for (auto& c : cases) {
    bstring s(c.in);
    EXPECT_STREQ(s.trim().c_str(), c.out) << '"' << c.in << '"';
  }
}

TEST(Bstring, GetlineOverLineEnds) {
  const char* text = "ab\r\ncd";
  bstring line;
  // The result is the position, from 1, where the next line starts. CR and LF at 3 and 4 count as
  // one line end, so the next call starts at 5.
  EXPECT_EQ(line.getline(text, 1), 5);
  EXPECT_STREQ(line.c_str(), "ab");
  EXPECT_EQ(line.getline(text, 5), 7);
  EXPECT_STREQ(line.c_str(), "cd");
  EXPECT_EQ(text[7 - 1], 0);  // the caller stops here
  // A lone CR ends a line too: it is at position 2, so the next line starts at 3. A null text
  // gives 0, which is no valid position.
  EXPECT_EQ(line.getline("x\ry", 1), 3);
  EXPECT_EQ(line.getline(nullptr, 1), 0);
}

TEST(Bstring, OrderingLengthFirst) {
  EXPECT_EQ(bstring("b").compare(bstring("aa")), -1);
  // With equal lengths the characters decide, and only the sign of the result is pinned here.
  EXPECT_GT(bstring("ab").compare(bstring("aa")), 0);
  EXPECT_EQ(bstring("ab").compare(bstring("ab")), 0);
  EXPECT_EQ(bstring("ABC").casecompare(bstring("abc")), 0);
  EXPECT_EQ(bstring("ABC").casecompare(bstring("ab")), 1);
  // An empty text is found at position 1. Since positions count from 1, 0 is free to mean not
  // found.
  EXPECT_EQ(bstring("x").find(""), 1);
  EXPECT_EQ(bstring("x").find("y"), 0);
  EXPECT_EQ(bstring("xabc").casefind(bstring("ABC")), 2);
}

TEST(Bstring, Hashes) {
  // Each step rotates left by one and xors the next character: 0x61, then 0xc2 ^ 0x62 = 0xa0, then
  // 0x140 ^ 0x63 = 0x123.
  EXPECT_EQ(bstring("abc").hash(), 0x123u);
  EXPECT_EQ(string_hash("abc"), 0x123u);
  EXPECT_EQ(bstring("").hash(), 0u);
  // Rotation, not shift: the top bit comes back at the bottom.
  std::string many(40, 'a');
  uint32_t h = 0;
  for (char c : many) h = ((h << 1) | (h >> 31)) ^ static_cast<unsigned char>(c);
  EXPECT_EQ(string_hash(many.c_str()), h);
  EXPECT_EQ(string_hash("abc", 1), bstring("abc").hash(1));
  // The 16-bit form xors the upper half into the lower. For three letters the upper half is 0, so
  // the result is 0x123 again.
  uint32_t h16 = ((('a' << 1) ^ 'b') << 1) ^ 'c';
  EXPECT_EQ(string_hash16("abc"), (h16 ^ (h16 >> 16)) & 0xffff);
}

// Reading stops at the first character that is no digit of the base, so "-42x" gives -42. A
// leading minus is taken but a plus is not, so "+5" gives 0. In base 8, "777" is 448 + 56 + 7 =
// 511.
TEST(Bstring, Parsing) {
  struct {
    const char* text;
    int base;
    int value;
  } cases[] = {{"-42x", 10, -42}, {"+5", 10, 0}, {"1F", 16, 31}, {"-ff", 16, -255}, {"", 10, 0}, {"777", 8, 511}};
  for (auto& c : cases) EXPECT_EQ(bstring(c.text).to_int(c.base), c.value) << c.text;
  EXPECT_EQ(bstring("12").to_int(), 12);
  EXPECT_EQ(bstring("a0").to_hex_int(), 160);
}

TEST(Bstring, IntegerTexts) {
  bstring s;
  EXPECT_STREQ(s.from_int(-7).c_str(), "-7");
  EXPECT_STREQ(s.from_int(7, 4).c_str(), "   7");
  EXPECT_STREQ(s.from_hex(255).c_str(), "ff");
  // These are the IEEE single bits of 1.0: sign 0 and exponent 127, shifted up by 23 bits, give
  // 3f800000.
  EXPECT_STREQ(s.from_float_bits(1.0f, 8).c_str(), "3f800000");
}

struct RealCase {
  double x;
  // Characters to fill after the sign column, with the point and normally the exponent counted:
  // 1.5e12 at 8 gives "1.50e+12". A very small budget can be exceeded, as 1e-20 at 3 shows.
  int digits;
  // Drops trailing zeros of the mantissa but keeps the point, so "100.0000" becomes "100.".
  bool strip;
  // Leaves the exponent out of the budget: 1.5e12 at 8 then has a full eight-character mantissa,
  // "1.500000e+12".
  bool outside;
  // The first column is a minus or a blank, even for NaN.
  const char* text;
};

// googletest finds this by argument lookup and uses it to show the parameter; without it a failure
// would show raw bytes.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.x << " -> '" << c.text << "'"; }

class FromReal : public testing::TestWithParam<RealCase> {};

TEST_P(FromReal, Formats) {
  const RealCase& c = GetParam();
  bstring s;
  EXPECT_STREQ(s.from_real(c.x, c.digits, c.strip, c.outside).c_str(), c.text)
      << c.x << " digits " << c.digits << " strip " << c.strip << " outside " << c.outside;
}

// Test names may hold only letters, digits and underscores and must be unique, so the cases are
// named by index. A case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Examples, FromReal,
    testing::Values(RealCase{3.14159, 8, false, false, " 3.141590"}, RealCase{3.14159, 8, true, false, " 3.14159"},
                    RealCase{0, 8, false, false, " 0.000000"}, RealCase{0, 8, true, false, " 0."},
                    RealCase{100, 8, false, false, " 100.0000"}, RealCase{100, 8, true, false, " 100."},
                    RealCase{1.5e12, 8, false, false, " 1.50e+12"}, RealCase{1.5e12, 8, true, false, " 1.5e+12"},
                    RealCase{1.5e12, 8, false, true, " 1.500000e+12"},
                    RealCase{-0.00025, 8, false, false, "-2.500e-4"},
                    RealCase{9.99999999, 8, false, false, " 10.00000"},
                    RealCase{9.9999999e9, 8, false, false, " 1.00e+10"}, RealCase{12345, 6, false, false, " 12345."},
                    RealCase{123456, 6, false, false, " 1.2e+5"}, RealCase{0.001, 8, false, false, " 0.001000"},
                    RealCase{0.01, 8, false, true, " 0.010000"}, RealCase{0.001, 8, false, true, " 1.000000e-3"},
                    RealCase{-1e300, 8, false, false, "-1.0e+300"},
                    // A mantissa rounded up to ten is exactly one: no rounding residue shows.
                    RealCase{0.00999999999, 8, false, false, " 0.010000"},
                    // A budget smaller than the exponent keeps one mantissa digit and the true exponent.
                    RealCase{1e-20, 3, false, false, " 1e-20"}, RealCase{2.5e-20, 4, false, false, " 3e-20"},
                    // Mended: stripping at a count of one removed the only digit.
                    RealCase{0, 1, false, false, " 0e+0"}, RealCase{0, 1, true, false, " 0e+0"},
                    RealCase{0.5, 1, false, false, " 0"}, RealCase{0.5, 1, true, false, " 0"},
                    RealCase{7, 2, true, false, " 7."},
                    RealCase{std::numeric_limits<double>::quiet_NaN(), 8, false, false, " NaN"},
                    RealCase{-std::numeric_limits<double>::infinity(), 8, false, false, "-Inf"}),
    [](const testing::TestParamInfo<RealCase>& info) { return std::to_string(info.index); });

TEST(Bstring, DefaultDigits) {
  bstring s;
  EXPECT_STREQ(s.from_double(3.14159).c_str(), " 3.141590");
  // The digit count is kept outside the string and outlives this test. The old value is put back
  // at the end, or later conversions would use 6.
  int old = set_real_digits(6);
  EXPECT_EQ(old, 8);
  EXPECT_STREQ(s.from_double_trim(3.5).c_str(), " 3.5");
  set_real_digits(old);
}

// The folder part runs through the last '/' or ':' and keeps it. The extension starts at a dot
// after that, so the dot in "dir.x/file" does not count. Trailing blanks are dropped.
TEST(Bstring, SplitPath) {
  struct {
    const char* path;
    const char *dir, *name, *ext;
  } cases[] = {
      {"dir/sub.d/file.pde  ", "dir/sub.d/", "file", ".pde"},
      {"dir.x/file", "dir.x/", "file", ""},
      {"file", "", "file", ""},
      {"vol:file.txt", "vol:", "file", ".txt"},
      {"", "", "", ""},
  };
  for (auto& c : cases) {
    bstring d, n, e;
    split_path(c.path, d, n, e, '/');
    EXPECT_STREQ(d.c_str(), c.dir) << c.path;
    EXPECT_STREQ(n.c_str(), c.name) << c.path;
    EXPECT_STREQ(e.c_str(), c.ext) << c.path;
  }
}

// print ends the text with a newline, even an empty one, while fput writes only the given text
// before and after.
TEST(Bstring, Printing) {
  std::string text = capture_file([](FILE* f) {
    bstring("ab").print(f);
    bstring().print(f);
    bstring("x").fput(f, "<", ">");
  });
  EXPECT_EQ(text, "ab\n\n<x>");
}
