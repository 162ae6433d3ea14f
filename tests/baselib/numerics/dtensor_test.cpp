// Tensors: sizing, identity slices, slice copies and the slice printout.
#include "baselib/numerics/dtensor.h"

#include <gtest/gtest.h>

#include "support/capture_file.h"
#include "support/raised.h"

// Checks a tensor that keeps its slices stacked in one matrix m, with rows and columns counted
// from 1. Three slices of 2 by 2 fill rows 1 to 6, and stride is the 4 elements of one slice. set
// and get copy a whole slice and raise an error when the other matrix has a different shape.
TEST(Dtensor, SlicesOfOneMatrix) {
  dtensor t;
  EXPECT_EQ(t.slices, 0);
  t.resize(3, 2, 2, 0);
  t.identity();
  EXPECT_EQ(t.m.rows, 6);
  EXPECT_EQ(t.m.cols, 2);
  EXPECT_EQ(t.stride, 4);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(t.m(i, j), (i - 1) % 2 + 1 == j ? 1 : 0);

  dmatrix s;
  s.Create(2, 2, 0);
  s.fill(5);
  // Slice 2 covers rows 3 and 4; the checks on rows 2 and 5 show that its neighbours keep their
  // identity entries.
  t.set(2, s);
  EXPECT_EQ(t.m(2, 2), 1);
  EXPECT_EQ(t.m(3, 1), 5);
  EXPECT_EQ(t.m(4, 2), 5);
  EXPECT_EQ(t.m(5, 1), 1);
  dmatrix wide;
  wide.Create(2, 3, 0);
  EXPECT_EQ(raised_text([&] { t.set(2, wide); }), "Size Mismatch in dtensor::set");
  EXPECT_EQ(raised_text([&] { t.get(wide, 1); }), "Size Mismatch in dtensor::get");
  dmatrix out;
  out.Create(2, 2, 0);
  t.get(out, 3);
  EXPECT_EQ(out(2, 2), 1);

  double* storage = t.m.data;
  t.resize(3, 2, 2, 0);  // the same shape keeps everything
  EXPECT_EQ(t.m.data, storage);
  EXPECT_EQ(t.m(3, 1), 5);
  // Five reserved slices of two rows make ten allocated rows, and the old contents are kept.
  t.resize(2, 2, 2, 5);  // a reserve of five slices
  EXPECT_EQ(t.m.allocated_rows(), 10);
  EXPECT_EQ(t.m(3, 1), 5);
  // Unlike resize, create clears the entries. Its 2 by 3 slices are not square, so identity()
  // refuses them.
  t.create(1, 2, 3, 0);
  EXPECT_EQ(t.m(1, 1), 0);
  EXPECT_EQ(raised_text([&] { t.identity(); }), "MATRIX DIMENSION ERROR");
}

TEST(Dtensor, PrintsSliceBySlice) {
  dtensor t;
  t.resize(2, 1, 2, 0);
  t.m(1, 1) = 1;
  t.m(2, 2) = -2;
  EXPECT_EQ(capture_file([&](FILE* f) { t.print(f, "T", 4, 10); }),
            "T\n"
            "         1     2\n"
            "--- 1 ------------------------------\n"
            "     1  1.00  0.00\n"
            "--- 2 ------------------------------\n"
            "     1  0.00 -2.00\n");
}
