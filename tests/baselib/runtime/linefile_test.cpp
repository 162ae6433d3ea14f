// linefile: reading line by line, long lines in pieces, writing back in place.
#include <gtest/gtest.h>

#include <string>

#include "baselib/runtime/linefile.h"
#include "support/temp_folder.h"

namespace {

class LineFile : public ::testing::Test {
 protected:
  TempFolder dir;
  // Declared after dir, so it is destroyed first and the reader is gone before the folder object.
  linefile f;
};

}  // namespace

TEST_F(LineFile, ReadAllKeepsLineEndsAndALastLineWithoutOne) {
  std::string path = dir.write("a.txt", "one\r\ntwo\nlast");
  ASSERT_TRUE(f.read_all(path.c_str()));
  EXPECT_TRUE(f.at_end);
  EXPECT_EQ(f.index, 0);
  // Lines count from 1: with a length of 3, lines[1] is the first and lines[3] the last.
  ASSERT_EQ(f.lines.length(), 3);
  EXPECT_STREQ(f.lines[1].c_str(), "one\r\n");
  EXPECT_STREQ(f.lines[3].c_str(), "last");
  EXPECT_EQ(f.next_line(), 1);  // walks the lines already read
  EXPECT_TRUE(f.rewind());
  EXPECT_EQ(f.index, 0);
  EXPECT_FALSE(f.open(dir.file("missing").c_str()));
  EXPECT_EQ(f.file, nullptr);
}

TEST_F(LineFile, LongLinesArriveInPiecesOf255) {
  std::string path = dir.write("long.txt", std::string(600, 'x') + "\n");
  ASSERT_TRUE(f.read_all(path.c_str()));
  ASSERT_EQ(f.lines.length(), 3);
  EXPECT_EQ(f.lines[1].length(), 255);
  EXPECT_EQ(f.lines[2].length(), 255);
  // 600 x and the line end make 601 characters: 255 + 255 + 91, the last piece holding the line
  // end.
  EXPECT_EQ(f.lines[3].length(), 91);
}

TEST_F(LineFile, OpenAfterTheEndReadsTheNewFileFromItsStart) {
  ASSERT_TRUE(f.read_all(dir.write("a.txt", "a\n").c_str()));
  ASSERT_TRUE(f.open(dir.write("b.txt", "b1\nb2\n").c_str()));
  EXPECT_EQ(f.next_line(), 1);
  EXPECT_STREQ(f.lines[1].c_str(), "b1\n");
  EXPECT_EQ(f.next_line(), 2);
  // 0 means no further line, which numbering from 1 leaves free.
  EXPECT_EQ(f.next_line(), 0);
}

// Mended fault: writing a shorter text back left the tail of the old content in the file.
TEST_F(LineFile, WriteBackAndRewriteLeaveExactlyTheLines) {
  std::string path = dir.write("w.txt", "a long first line\nsecond\n");
  ASSERT_TRUE(f.read_all(path.c_str()));
  // The old text has 18 + 7 = 25 bytes and the new one 4, so write_back must also shorten the
  // file.
  f.clear();
  f.append("new\n");
  ASSERT_TRUE(f.write_back());
  EXPECT_EQ(dir.read("w.txt"), "new\n");
  f.append("more\n");
  ASSERT_TRUE(f.rewrite(path.c_str()));
  EXPECT_EQ(dir.read("w.txt"), "new\nmore\n");
  ASSERT_TRUE(f.close());
  // close ends writing for both calls, even for rewrite, which is handed a path of its own.
  EXPECT_FALSE(f.write_back());
  EXPECT_FALSE(f.rewrite(path.c_str()));
}
