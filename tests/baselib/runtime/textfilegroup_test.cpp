// textfilegroup and textlocvector: the include stack, re-reading, recursive includes, limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/textfilegroup.h"
#include "baselib/runtime/textlocvector.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/temp_folder.h"

namespace {

std::string read_chars(textfile* f, int n) {
  std::string out;
  // The count is tested before getc, so exactly n characters are taken and the next read goes on
  // right behind them. A 0 from getc, the end of the text, stops it earlier.
  for (int c; n != 0 && (c = f->getc()) != 0; --n) out.push_back(static_cast<char>(c));
  return out;
}

// Counting down from -1 moves away from 0, so only the end of the text stops the reading.
std::string drain(textfile* f) { return read_chars(f, -1); }

class TextFileGroup : public ::testing::Test {
 protected:
  TempFolder dir;
  textfilegroup g;
  // Writes a two-line file, "main1\nmain2\n" for main, and gives its path. Asking for the same
  // name again rewrites it with the same text.
  std::string path(const std::string& name) { return dir.write(name, name + "1\n" + name + "2\n"); }
};

}  // namespace

// Follows one group through its whole life. depth counts the files open on the include stack,
// count the different files held, so a pop lowers depth but leaves count alone.
TEST_F(TextFileGroup, IncludedFileReturnsToWhereTheIncluderStood) {
  int64_t before = thread_record()->allocated_bytes;
  std::string main = path("main"), inc = path("inc");
  ASSERT_TRUE(g.nest_file(main.c_str()));
  // Puts file 1 at its start and makes it current before the first read.
  g.reset(nullptr);
  // Six characters are the whole first line, so the first include falls between two lines. The
  // second one, after "mai", falls inside a line, and the rest must then come out as "n2\n".
  EXPECT_EQ(read_chars(g.file, 6), "main1\n");
  ASSERT_TRUE(g.nest_file(inc.c_str()));
  EXPECT_EQ(g.depth, 2);
  EXPECT_EQ(g.count, 2);
  EXPECT_EQ(drain(g.file), "inc1\ninc2\n");
  ASSERT_TRUE(g.pop_file());
  EXPECT_EQ(g.file, g.files[1]);
  EXPECT_EQ(read_chars(g.file, 3), "mai");
  ASSERT_TRUE(g.nest_file(inc.c_str()));  // a second include reads the same file again
  EXPECT_EQ(g.count, 2);
  EXPECT_EQ(drain(g.file), "inc1\ninc2\n");
  ASSERT_TRUE(g.pop_file());
  EXPECT_EQ(drain(g.file), "n2\n");
  // Popping the outermost file gives false since no includer is left to return to. On the empty
  // stack a further pop gives false again and must not take depth below 0.
  EXPECT_FALSE(g.pop_file());
  EXPECT_EQ(g.depth, 0);
  EXPECT_FALSE(g.pop_file());
  EXPECT_EQ(g.depth, 0);
  g.reset(nullptr);  // every file from its start, file 1 current
  EXPECT_EQ(g.depth, 1);
  EXPECT_EQ(drain(g.file), "main1\nmain2\n");
  g.destruct();
  EXPECT_EQ(g.count, 0);
  EXPECT_EQ(g.file, nullptr);
  // destruct has to give back every byte the group took on this thread; before was read when
  // nothing had been nested.
  EXPECT_EQ(thread_record()->allocated_bytes, before);
  ASSERT_TRUE(g.nest_file(inc.c_str()));  // an emptied group is filled again
  EXPECT_EQ(g.count, 1);
}

// A file that can't be found is answered with false, not with an exception, and the includer stays
// current.
TEST_F(TextFileGroup, MissingFileChangesNothing) {
  ASSERT_TRUE(g.nest_file(path("main").c_str()));
  g.reset(nullptr);
  textfile* f = g.file;
  EXPECT_FALSE(g.nest_file(dir.file("absent.pde").c_str()));
  EXPECT_EQ(g.depth, 1);
  EXPECT_EQ(g.count, 1);
  EXPECT_EQ(g.current, 1);
  EXPECT_EQ(g.file, f);
}

TEST_F(TextFileGroup, FirstFileFromLinesHeldInMemory) {
  bstringvector lines;
  lines.append("held");
  // No such file is written to the test folder: the text comes from the lines passed along with
  // the name.
  ASSERT_TRUE(g.nest_file("edited.pde", &lines));
  g.reset(nullptr);
  EXPECT_EQ(drain(g.file), "held\n");
}

// Mended fault: a file that includes itself, directly or through others, was
// read again and again until the include stack overran.
TEST_F(TextFileGroup, RecursiveIncludeIsAnErrorAtTheInclude) {
  // All names but the last are nested in turn; the last repeats one still open on the stack. In
  // main, a, b, a the second a fails while b is being read. A file already popped may be included
  // again, as the first test shows.
  const std::vector<std::vector<std::string>> chains = {
      {"main", "main"}, {"main", "a", "a"}, {"main", "a", "b", "main"}, {"main", "a", "b", "a"}};
  for (const auto& chain : chains) {
    g.destruct();
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      ASSERT_TRUE(g.nest_file(path(chain[k]).c_str()));
      // Only after the first file: a later reset would make file 1 current again and lose the
      // nesting built so far.
      if (k == 0) g.reset(nullptr);
      read_chars(g.file, 3);
    }
    int depth = g.depth, count = g.count, current = g.current;
    CaptureLog log;
    rt_exception e = raised([&] { g.nest_file(path(chain.back()).c_str()); });
    EXPECT_EQ(e.kind, 100) << chain.back();
    EXPECT_EQ(std::string(e.what()), "Recursive Include File\n" + dir.file(chain.back()));
    ASSERT_NE(e.location(), nullptr);
    // The error points into the file holding the include, which is still the current one.
    EXPECT_EQ(e.location()->file, g.file);
    EXPECT_EQ(e.location()->line, 1);
    EXPECT_EQ(e.location()->column, 4);
    EXPECT_EQ(g.depth, depth);
    EXPECT_EQ(g.count, count);
    EXPECT_EQ(g.current, current);
  }
}

TEST_F(TextFileGroup, MoreThanAHundredFilesIsAnError) {
  bstringvector lines;
  lines.append("x");
  ASSERT_TRUE(g.nest_file("main", &lines));
  g.reset(nullptr);
  for (int i = 2; i <= textfilegroup::kMaxFiles; ++i) {
    ASSERT_TRUE(g.nest_file(("inc" + std::to_string(i)).c_str(), &lines));
    // Each file is popped at once, so depth never passes 2 and the limit reached is that of the
    // files held, not of the nesting.
    ASSERT_TRUE(g.pop_file());
  }
  EXPECT_EQ(g.count, 100);
  ASSERT_TRUE(g.nest_file("inc7", &lines));  // one already in the group is still fine
  ASSERT_TRUE(g.pop_file());
  CaptureLog log;
  rt_exception e = raised([&] { g.nest_file("one_more", &lines); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.what(), "Too Many Include Files\none_more");
  EXPECT_EQ(g.count, 100);
  EXPECT_EQ(g.depth, 1);
}

TEST(TextLocVector, GrowsByEightAndCounts) {
  int64_t before = thread_record()->allocated_bytes;
  {
    textlocvector v;
    for (int i = 1; i <= 9; ++i) {
      EXPECT_EQ(v.push(textlocator{nullptr, i, 10 * i}), i);
      EXPECT_EQ(v.cap, i <= 8 ? 8 : 16);
    }
    EXPECT_EQ(v[9].line, 90);
    EXPECT_EQ(v[1].column, 1);
    // A capacity of 16 takes 17 elements of memory, one more than the entries it can hold.
    EXPECT_EQ(thread_record()->allocated_bytes - before, 17 * static_cast<int64_t>(sizeof(textlocator)));
    // create is refused on a vector that already has its storage.
    EXPECT_THROW(v.create(1, 1), rt_exception);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

// Mended faults: /dev/zero was read until the trace log filled the disk, a folder gave
// only a system error number, and a line past the text limit (or any failure while a
// file was read in) lost the file's record.
TEST_F(TextFileGroup, WhatIsNoScriptTextIsAnErrorAtTheIncludeAndLeavesTheGroupAsItWas) {
  ASSERT_TRUE(g.nest_file(path("main").c_str()));
  g.reset(nullptr);
  read_chars(g.file, 2);
  const std::string long_line = dir.write("long.inc", "short\n" + std::string(70000, 'x') + "\nafter\n");
  struct row {
    std::string name;
    std::string what;
    int line, column;  // of the error; 1, 3 is the include in main
  };
  const row rows[] = {
      {"/dev/zero", "Include File is not a regular file\n/dev/zero", 1, 3},
      {dir.path(), "Include File is a folder\n" + dir.path(), 1, 3},
      {long_line, "Line longer than 65519 characters in " + long_line, 2, 65520},
  };
  // Taken with main already open, so whatever a failed include left behind would show up as a
  // difference after the loop.
  const int64_t before = thread_record()->allocated_bytes;
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    CaptureLog log;
    rt_exception e = raised([&] { g.nest_file(c.name.c_str()); });
    EXPECT_EQ(e.kind, 100);
    EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, c.line);
    EXPECT_EQ(e.location()->column, c.column);
    EXPECT_EQ(g.depth, 1);
    EXPECT_EQ(g.count, 1);
    EXPECT_EQ(g.file, g.files[1]);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}
