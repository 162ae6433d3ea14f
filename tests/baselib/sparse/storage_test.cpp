// SparseMx storage: element access with hints, bad references, resizing, accounting, printing.
#include <gtest/gtest.h>

#include "baselib/sparse/sparsemx.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"

namespace {
int64_t counter() { return thread_record()->allocated_bytes; }
}  // namespace

TEST(SparseStorage, StoreAndAddKeepRowsOrdered) {
  SparseMx m(3, 0);
  EXPECT_EQ(m.store_element(2, 5, 1.0, 0), 1);  // empty row: position 1
  EXPECT_EQ(m.store_element(2, 9, 2.0, 0), 2);  // beyond the last column: appended
  EXPECT_EQ(m.store_element(2, 7, 3.0, 0), 2);  // in between: inserted in order
  EXPECT_EQ(m.add_element(2, 7, 0.5, 0), 2);
  EXPECT_EQ(m.add_element(2, 1, 4.0, 0), 1);
  const ldvector& r = m.row[2];
  ASSERT_EQ(r.len, 4);
  int keys[] = {1, 5, 7, 9};
  double values[] = {4.0, 1.0, 3.5, 2.0};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(r.keys[k], keys[k - 1]);
    EXPECT_EQ(r.values[k], values[k - 1]);
  }
  // A hint past the wanted column still finds it; scale_element does not look back.
  EXPECT_EQ(m.store_element(2, 5, 6.0, 3), 2);
  EXPECT_EQ(m.get_element(2, 5), 6.0);
  EXPECT_EQ(m.scale_element(2, 5, 2.0, 3), 0);
  EXPECT_EQ(m.scale_element(2, 9, 2.0, 3), 4);
  EXPECT_EQ(m.get_element(2, 9), 4.0);
  // Outside the rows, an empty row, outside the row's column range: 0.
  EXPECT_EQ(m.get_element(4, 5), 0.0);
  EXPECT_EQ(m.get_element(1, 1), 0.0);
  EXPECT_EQ(m.get_element(2, 10), 0.0);
  EXPECT_EQ(m.get_element(2, 6), 0.0);
}

TEST(SparseStorage, BadReferenceIsReportedNotThrown) {
  RecordingFrontend front;
  CaptureLog log;
  SparseMx m(3, 0);
  EXPECT_EQ(m.add_element(0, 3, 1.0, 0), 0);
  EXPECT_EQ(m.store_element(2, 0, 1.0, 0), 0);
  std::string text = log.text();
  size_t add = text.find("BAD ELEMENT (0,3) IN SparseMx::ADD\n");
  ASSERT_NE(add, std::string::npos);
  EXPECT_NE(text.find("BAD ELEMENT (2,0) IN SparseMx::STORE\n"), std::string::npos);
  // The traceback follows the log line.
  EXPECT_GT(text.find("BAD ELEMENT (2,0)"), add + 40);
  ASSERT_EQ(front.messages.size(), 2u);
  EXPECT_EQ(front.messages[0].title, "Error");
  EXPECT_EQ(front.messages[0].text, "BAD Matrix Reference (0,3)");
  EXPECT_EQ(front.messages[1].text, "BAD Matrix Reference (2,0)");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(m.row[i].len, 0);
  // A row above the row count is an error.
  EXPECT_EQ(raised_text([&] { m.store_element(4, 1, 1.0, 0); }), "BAD MATRIX MAP ROW");
  EXPECT_EQ(raised_text([&] { m.add_element(4, 1, 1.0, 0); }), "BAD MATRIX MAP ROW");
  EXPECT_EQ(raised_text([&] { m.scale_element(4, 1, 1.0, 0); }), "BAD MATRIX MAP ROW");
}

TEST(SparseStorage, ShrinkingKeepsRowsForALaterGrowth) {
  int64_t start = counter();
  {
    SparseMx m(10, -1);
    for (int i = 1; i <= 10; ++i) m.store_element(i, i, i, 0);
    m.resize(5, -1);
    EXPECT_EQ(m.nrows, 5);
    EXPECT_EQ(m.maxrows, 10);
    m.resize(10, -1);
    for (int i = 6; i <= 10; ++i) EXPECT_EQ(m.get_element(i, i), i);
    m.resize(20, 0);  // growing moves the rows into the larger array
    EXPECT_EQ(m.maxrows, 20);
    EXPECT_EQ(m.get_element(7, 7), 7.0);
    m.clear();
    EXPECT_EQ(m.row[7].len, 1);
    EXPECT_EQ(m.get_element(7, 7), 0.0);
    m.clear_row(25);  // beyond the rows: nothing
    m.release();
    EXPECT_EQ(m.nrows, 0);
  }
  EXPECT_EQ(counter(), start);
}

// Mended: a matrix of no rows still holds its record 0, which release left
// allocated and counted.
TEST(SparseStorage, ReleaseOfNoRowsFreesRecordZero) {
  int64_t start = counter();
  SparseMx m(0, 0);
  EXPECT_NE(m.row, nullptr);
  m.release();
  EXPECT_EQ(m.row, nullptr);
  EXPECT_EQ(counter(), start);
}

TEST(SparseStorage, PrintShowsEntriesFiveToALine) {
  SparseMx m(2, 0);
  for (int j = 1; j <= 6; ++j) m.store_element(1, j, j, 0);
  std::string text = capture_file([&](FILE* f) { m.print(f, "TITLE"); });
  EXPECT_EQ(text.find("\nTITLE\nROW 1 @"), 0u);
  EXPECT_NE(text.find("(    1)"), std::string::npos);
  size_t row1 = text.find('\n', text.find("ROW 1"));
  size_t row2 = text.find("ROW 2");
  ASSERT_NE(row2, std::string::npos);
  int lines = 0;
  for (size_t p = row1 + 1; p < row2; ++p) lines += text[p] == '\n';
  EXPECT_EQ(lines, 2);  // five entries, then one
}
