// bfilio: byte order, counted strings, lines, positions, end of file and failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/temp_folder.h"

namespace {

class BFilio : public ::testing::Test {
 protected:
  TempFolder dir;

  // Writes through a stream of the given buffer size and returns the bytes on disk.
  template <class Fn>
  std::string written(int buffer_size, Fn fn) {
    std::string path = dir.file("out.bin");
    {
      bfilio s;
      EXPECT_TRUE(s.openput(buffer_size, path.c_str()));
      fn(s);
      s.closeput();
    }
    return dir.read("out.bin");
  }

  std::vector<std::string> lines_of(const std::string& bytes, int buffer_size) {
    std::string path = dir.write("in.txt", bytes);
    bfilio s;
    EXPECT_TRUE(s.openget(buffer_size, path.c_str()));
    std::vector<std::string> out;
    bstring line;
    while (!s.at_end()) {
      s.getline(line);
      out.emplace_back(line.c_str());
    }
    s.closeget();
    return out;
  }
};

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

TEST_F(BFilio, EitherByteOrderOnDiskAndBack) {
  EXPECT_EQ(written(64, [](bfilio& s) { s.set_byteorder(1); s.putint(1); }), bytes({0, 0, 0, 1}));
  EXPECT_EQ(written(64, [](bfilio& s) { s.set_byteorder(0); s.putint(1); }), bytes({1, 0, 0, 0}));
  EXPECT_EQ(written(64, [](bfilio& s) { s.set_byteorder(1); s.putshort(0x0102); }), bytes({1, 2}));
  for (int order : {0, 1}) {
    written(3, [&](bfilio& s) {
      s.set_byteorder(order);
      s.putdouble(-2.5e300);
      s.putfloat(1.25f);
      s.putint(-7);
      s.putshort(-2);
      s.putushort(65535);
    });
    bfilio r;
    ASSERT_TRUE(r.openget(5, dir.file("out.bin").c_str()));
    r.set_byteorder(order);
    EXPECT_EQ(r.getdouble(), -2.5e300);
    EXPECT_EQ(r.getfloat(), 1.25f);
    EXPECT_EQ(r.getint(), -7);
    EXPECT_EQ(r.getshort(), -2);
    EXPECT_EQ(r.getushort(), 65535);
    EXPECT_EQ(r.getint(), 0);  // past the end: the end value
    EXPECT_TRUE(r.at_end());
    r.closeget();
  }
}

TEST_F(BFilio, CountedStrings) {
  std::string disk = written(4, [](bfilio& s) {
    s.putstring(bstring("abcdef"));
    s.putbyte('Z');
    s.putstring("hi");
    s.putstring(static_cast<const char*>(nullptr));
  });
  EXPECT_EQ(disk, bytes({6, 0}) + "abcdefZ" + bytes({2, 0}) + "hi" + bytes({0, 0}));
  bfilio r;
  ASSERT_TRUE(r.openget(3, dir.file("out.bin").c_str()));
  char area[8] = {};
  EXPECT_EQ(r.getstring(area, 4), 6);
  EXPECT_EQ(std::string(area, 5), std::string("abcd") + '\0');  // no terminator added
  EXPECT_EQ(r.getc(), 'Z');  // the rest of the string was skipped
  bstring text;
  r.getstring(text);
  EXPECT_STREQ(text.c_str(), "hi");
  r.getstring(text);
  EXPECT_EQ(text.length(), 0);
  r.closeget();
}

// Mended fault: a C text longer than its 16-bit prefix can count was written
// in full behind a truncated length.
TEST_F(BFilio, TextsBeyondTheSixteenBitLengthAreRefused) {
  std::string big(70000, 'q');
  std::string disk = written(64, [&](bfilio& s) {
    EXPECT_THROW(s.putstring(big.c_str()), rt_exception);
    EXPECT_THROW(s.putline(big.c_str()), rt_exception);
    s.putstring(std::string(65535, 'm').c_str());  // the largest length still fits
  });
  EXPECT_EQ(disk.size(), 2u + 65535u);
  EXPECT_EQ(disk.substr(0, 2), bytes({0xff, 0xff}));
}

// Mended fault: a line longer than a counted string can hold must not wrap its length.
TEST_F(BFilio, OverlongLineIsAnError) {
  std::string path = dir.write("long.txt", "ok\n" + std::string(bstring::kMaxText + 1, 'x') + "\n");
  bfilio s;
  ASSERT_TRUE(s.openget(4096, path.c_str()));
  bstring line;
  s.getline(line);
  EXPECT_STREQ(line.c_str(), "ok");
  EXPECT_EQ(raised_text([&] { s.getline(line); }), "Line longer than 65519 characters in " + path);
  s.closeget();
  path = dir.write("long.txt", std::string(bstring::kMaxText, 'y'));
  ASSERT_TRUE(s.openget(4096, path.c_str()));
  s.getline(line);
  EXPECT_EQ(line.length(), bstring::kMaxText);
  s.closeget();
}

TEST_F(BFilio, LineEndsGiveEqualLinesAcrossBufferBoundaries) {
  const std::vector<std::string> expect = {"alpha", "", "be ta", "g"};
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (const auto& l : expect) text += l + eol;
    for (int size : {1, 2, 3, 7, 4096}) {
      std::vector<std::string> got = lines_of(text, size);
      got.pop_back();  // the empty text read at the end
      EXPECT_EQ(got, expect) << "buffer " << size << " eol " << static_cast<int>(eol[0]);
    }
  }
  EXPECT_EQ(lines_of(std::string("a\x1a") + "b\nc", 2), (std::vector<std::string>{"a"}));
  EXPECT_EQ(lines_of(std::string("a\0b", 3), 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(lines_of("last", 3), (std::vector<std::string>{"last"}));
}

TEST_F(BFilio, CharacterAreaLineKeepsToItsCapacity) {
  std::string path = dir.write("in.txt", "abcdefgh\nxy\n");
  bfilio s;
  ASSERT_TRUE(s.openget(3, path.c_str()));
  char area[5] = {'-', '-', '-', '-', '#'};
  EXPECT_EQ(s.getline(area, 4), 4);
  EXPECT_EQ(std::string(area, 5), "abcd#");
  EXPECT_EQ(s.getline(area, 4), 2);  // the rest of the first line was consumed
  EXPECT_EQ(std::string(area, 2), "xy");
  s.closeget();
}

TEST_F(BFilio, EmptyFileEndsAtOnce) {
  std::string path = dir.write("empty", "");
  bfilio s;
  ASSERT_TRUE(s.openget(16, path.c_str()));
  EXPECT_EQ(s.getc(), 0);
  EXPECT_EQ(s.getc(), 26);
  EXPECT_EQ(s.getc(), 26);
  bstring line("junk");
  s.getline(line);
  EXPECT_EQ(line.length(), 0);
  char area[4];
  EXPECT_EQ(s.getbytes(area, 4), 0);
  EXPECT_EQ(area[3], 0);
  s.closeget();
}

TEST_F(BFilio, PositionsSeekTellAndUnread) {
  std::string disk = written(4, [](bfilio& s) {
    s.putbytes("0123456789", 10);
    EXPECT_EQ(s.tell(), 10);
  });
  EXPECT_EQ(disk, "0123456789");
  bfilio r;
  ASSERT_TRUE(r.openget(4, dir.file("out.bin").c_str()));
  EXPECT_EQ(r.size(), 10);
  r.seek(3);
  EXPECT_EQ(r.getc(), '3');
  EXPECT_EQ(r.tell(), 4);
  EXPECT_EQ(r.getc(), '4');
  EXPECT_EQ(r.unread(), -2);  // bytes 6 and 7 were in the buffer
  EXPECT_EQ(r.tell(), 5);
  EXPECT_EQ(r.getc(), '5');  // reading goes on where it stood
  char rest[8];
  EXPECT_EQ(r.getbytes(rest, 8), 4);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(r.tell(), 10);
  r.seek(10);  // not before the end: still at the end
  EXPECT_EQ(r.getc(), 26);
  r.seek(8);  // backwards from the end: readable again
  EXPECT_FALSE(r.at_end());
  EXPECT_EQ(r.getc(), '8');
  r.closeget();
}

TEST_F(BFilio, SixtyFourBitPositions) {
  const int64_t far = 5'000'000'000LL;  // a sparse file: nothing but the last bytes is stored
  std::string path = dir.file("far.bin");
  {
    bfilio w;
    ASSERT_TRUE(w.openput(16, path.c_str()));
    w.putbyte('A');
    w.seek(far);
    w.putbytes("BC", 2);
    EXPECT_EQ(w.tell(), far + 2);
    w.flush();
    EXPECT_EQ(w.file_size, far + 2);
    w.closeput();
  }
  bfilio r;
  ASSERT_TRUE(r.openget(16, path.c_str()));
  EXPECT_EQ(r.file_size, far + 2);
  EXPECT_EQ(r.getc(), 'A');
  r.seek(far + 1);
  EXPECT_EQ(r.getc(), 'C');
  EXPECT_EQ(r.tell(), far + 2);
  r.closeget();
}

TEST_F(BFilio, PatchLandsAndLaterDataFollows) {
  std::string disk = written(8, [](bfilio& s) {
    s.putbytes("aaaaaaaaaabbb", 13);  // 8 bytes out, 5 in the buffer
    s.patch(1, "XY", 2);              // in the written part
    s.patch(10, "Z", 1);              // in the buffered part
    s.putbytes("cc", 2);
  });
  EXPECT_EQ(disk, "aXYaaaaaaaZbbcc");
}

TEST_F(BFilio, StatesAndMisuse) {
  bfilio s;
  std::string missing = dir.file("missing.txt");
  EXPECT_FALSE(s.openget(16, missing.c_str()));
  EXPECT_EQ(s.state, 0);
  EXPECT_STREQ(s.name.c_str(), missing.c_str());
  s.closeget();  // closing a closed stream does nothing
  s.closeput();
  std::string path = dir.write("a.txt", "abc");
  int64_t before = thread_record()->allocated_bytes;
  ASSERT_TRUE(s.openget(100, path.c_str()));
  EXPECT_EQ(thread_record()->allocated_bytes - before, 100);
  EXPECT_EQ(raised_text([&] { s.closeput(); }), "Illegal file state (1)");
  EXPECT_THROW(s.putbyte('x'), rt_exception);
  EXPECT_THROW(s.openget(16, path.c_str()), rt_exception);
  s.kind = 1;
  EXPECT_THROW(s.tell(), rt_exception);
  s.kind = 0;
  s.closeget();
  EXPECT_EQ(thread_record()->allocated_bytes, before);
  EXPECT_THROW(s.getc(), rt_exception);
}

TEST_F(BFilio, SystemErrorsCarryTheOperationNameAndErrnoText) {
  bfilio s;
  std::string path = dir.file("no/such/dir/x.bin");
  rt_exception e = raised([&] { s.openput(16, path.c_str()); });
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(e.error_number, ENOENT);
  EXPECT_EQ(std::string(e.what()), "Create: " + path + "\n" + std::strerror(ENOENT));
  EXPECT_EQ(s.state, 0);
}

// Mended fault: a stream that failed or stopped threw from its destructor, or
// kept failing (and being reported) on every later close.
TEST_F(BFilio, FailedOrStoppedStreamsCloseQuietlyAndReportOnce) {
  int64_t before = thread_record()->allocated_bytes;
  CaptureLog log;
  EXPECT_NO_THROW({
    bfilio s;
    ASSERT_TRUE(s.openput(64, "/dev/full"));
    s.putbytes("data", 4);  // still buffered: the failure comes at closing
  });
  std::string text = log.text();
  size_t first = text.find("Close: /dev/full");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("Close: /dev/full", first + 1), std::string::npos) << text;

  bfilio full;
  ASSERT_TRUE(full.openput(4, "/dev/full"));
  rt_exception e = raised([&] { full.putbytes("12345", 5); });
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(e.error_number, ENOSPC);
  EXPECT_EQ(full.state, 0);  // the failed stream is already closed
  EXPECT_NO_THROW(full.closeput());

  bfilio stopped;
  ASSERT_TRUE(stopped.openput(4, dir.file("stop.bin").c_str()));
  stopped.kind = 1;  // no descriptor behind the buffer: a full buffer stops the stream
  EXPECT_EQ(stopped.putbytes("123456", 6), 4);
  EXPECT_EQ(stopped.state, 4);
  EXPECT_THROW(stopped.putbyte('x'), rt_exception);
  stopped.kind = 0;
  EXPECT_THROW(stopped.closeput(), rt_exception);
  EXPECT_NO_THROW(stopped.closeput());
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

TEST_F(BFilio, MoveHandsOverTheOpenStream) {
  std::string path = dir.write("m.txt", "xyz");
  bfilio a, b;
  ASSERT_TRUE(a.openget(2, path.c_str()));
  EXPECT_EQ(a.getc(), 'x');
  b.move(a);
  EXPECT_EQ(a.state, 0);
  EXPECT_EQ(a.buffer, nullptr);
  EXPECT_EQ(b.getc(), 'y');
  EXPECT_EQ(b.getc(), 'z');
  b.closeget();
}
