// The runtime's output files: a log two programs open at once keeps both programs'
// lines whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "baselib/runtime/rtutil.h"
#include "support/temp_folder.h"

// Mended fault: the start-up log was opened to be written from its start. A second
// program that opened it emptied it under the first, whose next lines went in at its
// old place: over the second's lines, or past the end after a gap of zero bytes.
TEST(OutputFile, TwoProgramsOpeningOneLogWriteAfterEachOtherAndNotOverEachOther) {
  TempFolder folder;
  const std::string path = folder.file("morvane6.dbg");
  for (const std::string first : {"START THREAD 1 a\n", "x\n"}) {
    SCOPED_TRACE(first);
    FILE* a = open_output_file(path.c_str());
    ASSERT_NE(a, stdout);
    std::fputs(first.c_str(), a);
    std::fflush(a);
    FILE* b = open_output_file(path.c_str());
    ASSERT_NE(b, stdout);
    std::fputs("START THREAD 1 b\n", b);
    std::fputs("FP precision\n", a);
    close_output_file(a);
    close_output_file(b);
    EXPECT_EQ(folder.read("morvane6.dbg"), "START THREAD 1 b\nFP precision\n");
  }
}

TEST(OutputFile, AFileThatCannotBeMadeLeavesTheOutputOnTheConsole) {
  TempFolder folder;
  EXPECT_EQ(open_output_file(folder.file("no/such/folder/log.dbg").c_str()), stdout);
  EXPECT_EQ(open_output_file(nullptr), stdout);
}
