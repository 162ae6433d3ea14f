// dmatrix and bmatrix: life cycle, reference views, element-wise shape rule, products and printing.
#include "baselib/numerics/dmatrix.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "baselib/numerics/bmatrix.h"
#include "baselib/numerics/dplainmx.h"
#include "support/capture_file.h"
#include "support/matrix_model_cases.h"
#include "support/matrix_values.h"
#include "support/vector_values.h"

using DenseMatrices = ::testing::Types<dmatrix, bmatrix>;
// Instantiates a shared typed suite for dmatrix and bmatrix, then pins dense-matrix behaviour with
// small literal inputs. Typically set_rows loads a matrix, the method under test runs, and
// elements_of reads the result back row by row for exact comparison. Refused calls go through
// raised_text, which yields the error text, and printed output goes through capture_file. Two
// tests also read the thread's allocated_bytes to see which storage is charged to the thread.
INSTANTIATE_TYPED_TEST_SUITE_P(Dense, MatrixModel, DenseMatrices);

namespace {

using doubles = std::vector<double>;

}  // namespace

TEST(Dmatrixref, ViewsOutsideStorageAndRefusesToOwnIt) {
  double p[6] = {1, 2, 3, 4, 5, 6};
  // Read before any matrix exists; the inner block destroys them all before the last comparison,
  // so equality means the owners gave back what they took and the view of p changed nothing.
  int64_t start = thread_record()->allocated_bytes;
  {
    dmatrixref r(p, 2, 3);
    // Indices start at 1 and rows lie one after another: (2, 1) is offset (2 - 1) * 3 + 0 = 3,
    // where p holds 4.
    EXPECT_EQ(r(2, 1), 4);
    EXPECT_EQ(r.row_slots(), 2);
    EXPECT_EQ(r.size, 6);
    r(1, 3) = 30;
    EXPECT_EQ(raised_text([&] { r.Release(); }), "Illegal dmatrix Reference Release");
    EXPECT_EQ(raised_text([&] { r.Resize(3, 3, 0); }), "Illegal dmatrix Reference Resize");
    dmatrix owned;
    EXPECT_EQ(raised_text([&] { owned.Move(r); }), "Move(reference) is illegal.");
    dmatrix square;
    square.Create(4, 4, 0);
    dmatrixref big(square.data, 4, 4);
    // Sixteen elements would hold six, but a reference takes only a source of its own shape.
    EXPECT_EQ(raised_text([&] { big.copy(r); }), "MATRIX DIMENSION ERROR");
    dmatrix same;
    same.Create(2, 3, 0);
    same.fill(9);
    r.copy(same);  // a reference of equal shape is written through
  }
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(p[5], 9);
  EXPECT_EQ(thread_record()->allocated_bytes, start);
}

// The result takes the larger row count and the larger column count, so 2 x 2 with 3 x 1 gives 3 x
// 2. In sums a missing element counts as 0: row 1 is 1 + 5 and 2 + 0, row 3 is 0 + 7 and 0.
TEST(Dmatrix, ElementwiseShapesTakeTheLargerShape) {
  dmatrix a, b;
  set_rows(b, {{5}, {6}, {7}});
  set_rows(a, {{1, 2}, {3, 4}});
  a.add(b);
  EXPECT_EQ(elements_of(a), (doubles{6, 2, 9, 4, 7, 0}));
  // Reloaded before each operation, because the previous one left a as a 3 x 2 result.
  set_rows(a, {{1, 2}, {3, 4}});
  a.sub(b);
  EXPECT_EQ(elements_of(a), (doubles{-4, 2, -3, 4, -7, 0}));
  set_rows(a, {{1, 2}, {3, 4}});
  a.addw(2, b);
  EXPECT_EQ(elements_of(a), (doubles{11, 2, 15, 4, 14, 0}));
  set_rows(a, {{1, 2}, {3, 4}});
  a.mul(b);
  EXPECT_EQ(elements_of(a), (doubles{5, 0, 18, 0, 0, 0}));
  set_rows(a, {{1, 2}, {3, 4}});
  // Where b has no element the quotient is 0, not a division by zero: row 1 gives 1 / 5 = 0.2 and
  // then 0 for the missing divisor of 2.
  a.div(b);
  EXPECT_EQ(elements_of(a), (doubles{0.2, 0, 0.5, 0, 0, 0}));

  // Equal shapes in place; an operand may be the target.
  set_rows(a, {{1, 2}, {3, 4}});
  a.add(a);
  EXPECT_EQ(elements_of(a), (doubles{2, 4, 6, 8}));

  // A reference of the wrong shape cannot take the result and stays as it was.
  double p[4] = {1, 2, 3, 4};
  dmatrixref r(p, 2, 2);
  // The sum would need 3 x 2 elements, and r views only four.
  EXPECT_EQ(raised_text([&] { r.add(b); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(p[3], 4);
}

// The result of add3 with unequal shapes used to be cleared before it was read
// when it was also an operand.
TEST(Dmatrix, ThreeOperandSumsMayWriteAnOperand) {
  dmatrix a, b, c;
  set_rows(a, {{1, 2}, {3, 4}});
  set_rows(b, {{5}, {6}, {7}});
  c.add3(a, b);
  EXPECT_EQ(elements_of(c), (doubles{6, 2, 9, 4, 7, 0}));
  a.add3(a, b);
  EXPECT_EQ(elements_of(a), (doubles{6, 2, 9, 4, 7, 0}));
  set_rows(a, {{1, 2}, {3, 4}});
  // Here the target is the second operand, a 3 x 1 matrix that must widen to 3 x 2: row 1 is 1 - 5
  // = -4 and 2 - 0 = 2.
  b.addw3(a, -1, b);
  EXPECT_EQ(elements_of(b), (doubles{-4, 2, -3, 4, -7, 0}));
  set_rows(c, {{1, 1}, {1, 1}});
  set_rows(b, {{1, 1}, {1, 1}});
  c.addw3(a, 0.5, b);
  EXPECT_EQ(elements_of(c), (doubles{1.5, 2.5, 3.5, 4.5}));
}

TEST(Dmatrix, MatrixProducts) {
  dmatrix a, b, c;
  set_rows(a, {{1, 2, 3}, {4, 5, 6}});
  set_rows(b, {{1, 0}, {0, 1}, {1, 1}});
  // Row 1 of a against the columns of b: 1 + 3 = 4 and 2 + 3 = 5.
  c.matmul(a, b);
  EXPECT_EQ(elements_of(c), (doubles{4, 5, 10, 11}));
  c.tmatmul(a, a);  // 3 x 3: A^T A
  EXPECT_EQ(elements_of(c), (doubles{17, 22, 27, 22, 29, 36, 27, 36, 45}));
  c.matmul_t(a, a);  // 2 x 2: A A^T
  EXPECT_EQ(elements_of(c), (doubles{14, 32, 32, 77}));
  dmatrix s, t;
  set_rows(s, {{1, 2}, {3, 4}});
  set_rows(t, {{2, 2}, {0, -1}});
  c.hadamard(s, t);
  EXPECT_EQ(elements_of(c), (doubles{2, 4, 0, -4}));

  // The shapes fit in this call and the next, so the shared target is the only reason to refuse.
  EXPECT_EQ(raised_text([&] { a.matmul(a, b); }), "MATRIX OVERWRITE");
  EXPECT_EQ(raised_text([&] { b.matmul(a, b); }), "MATRIX OVERWRITE");
  // Each product needs its own match: matmul compares 3 columns with 2 rows, tmatmul 2 rows with 3
  // rows, matmul_t 3 columns with 2 columns.
  EXPECT_EQ(raised_text([&] { c.matmul(a, a); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { c.tmatmul(a, b); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { c.matmul_t(a, b); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { c.hadamard(a, a); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { s.hadamard(s, t); }), "MATRIX OVERWRITE");
  // a was the target of a refused product above and must still hold its input.
  EXPECT_EQ(elements_of(a), (doubles{1, 2, 3, 4, 5, 6}));
}

TEST(Dmatrix, VectorProductsSumInExtendedPrecision) {
  dmatrix a;
  set_rows(a, {{1, 1, 1}, {2, 0, 0}, {0, 0, 3}});
  dvector x, y;
  set_values(x, {1e16, 1, -1e16});
  // Doubles near 1e16 are 2 apart, so 1e16 + 1 rounds back to 1e16 and the row would sum to 0
  // instead of 1.
  a.mv(y, x);  // a double sum would lose the 1
  EXPECT_EQ(values_of(y), (doubles{1, 2e16, -3e16}));
  EXPECT_EQ(y.capacity(), 3);
  set_values(x, {1, 2, 3});
  a.mv_add(y, x);
  EXPECT_EQ(values_of(y), (doubles{7, 2e16 + 2, -3e16 + 9}));
  set_values(y, {0, 0, 0});
  a.mv_sub(y, x);
  EXPECT_EQ(values_of(y), (doubles{-6, -2, -9}));
  // Uses the columns of a: 1 * 1 + 2 * 2 = 5, then 1, then 1 * 1 + 3 * 3 = 10. The old y is
  // replaced, not added to.
  a.mtv(y, x);
  EXPECT_EQ(values_of(y), (doubles{5, 1, 10}));
  a.mtv_add(y, x);
  EXPECT_EQ(values_of(y), (doubles{10, 2, 20}));
  a.mtv_sub(y, x);
  EXPECT_EQ(values_of(y), (doubles{5, 1, 10}));

  dvector shortx;
  set_values(shortx, {1, 2});
  EXPECT_EQ(raised_text([&] { a.mv(y, shortx); }), "MATRIX DIMENSION ERROR");
  dmatrix wide;
  set_rows(wide, {{1, 2, 3}, {4, 5, 6}});
  // The transposed product needs one entry per row, so three entries do not fit two rows; the same
  // x fits mv below, which shortens y to two values.
  EXPECT_EQ(raised_text([&] { wide.mtv(y, x); }), "MATRIX DIMENSION ERROR");
  wide.mv(y, x);
  EXPECT_EQ(values_of(y), (doubles{14, 32}));
}

TEST(Dmatrix, ColumnProductsOfNestedVectors) {
  dmatrix a;
  set_rows(a, {{1, 2}, {3, 4}});
  dvector2 in, out;
  in.resize_all(2, 3);
  out.resize_all(2, 3);
  for (int k = 1; k <= 3; ++k) {
    in[1][k] = k;
    in[2][k] = 10 * k;
  }
  // Column k of in is (k, 10k) and is multiplied as a vector of its own: column 1 gives 1 + 20 =
  // 21 and 3 + 40 = 43.
  a.mv_columns(out, in);
  EXPECT_EQ(values_of(out[1]), (doubles{21, 42, 63}));
  EXPECT_EQ(values_of(out[2]), (doubles{43, 86, 129}));
  a.mtv_columns(out, in);
  EXPECT_EQ(values_of(out[1]), (doubles{31, 62, 93}));
  EXPECT_EQ(values_of(out[2]), (doubles{42, 84, 126}));
  out.resize(1, -1);
  EXPECT_EQ(raised_text([&] { a.mv_columns(out, in); }), "MATRIX DIMENSION ERROR");
}

TEST(Dmatrix, ValuesOfOneMatrix) {
  dmatrix a, t;
  set_rows(a, {{1, 2}, {3, 4}});
  t.transpose_from(a);
  EXPECT_EQ(elements_of(t), (doubles{1, 3, 2, 4}));
  t.transpose_from(t);  // from itself: an in-place transpose
  EXPECT_EQ(elements_of(t), (doubles{1, 2, 3, 4}));
  // Each off-diagonal pair becomes its mean, (2 + 3) / 2 = 2.5.
  a.symmetrize();
  EXPECT_EQ(elements_of(a), (doubles{1, 2.5, 2.5, 4}));
  dvector v;
  set_values(v, {2, 10});
  a.scale_rows(v);
  EXPECT_EQ(elements_of(a), (doubles{2, 5, 25, 40}));
  // Acts on the rows already scaled: 5 * 10 and 25 * 2 both give 50, and 40 * 10 gives 400.
  a.scale_columns(v);
  EXPECT_EQ(elements_of(a), (doubles{4, 50, 50, 400}));
  a.Resize(1, 2, 0);  // the spare row is still scaled and negated
  a.scale(0.5).negate();
  // Offset 3 was element (2, 2) before the shrink: 400 * 0.5, negated.
  EXPECT_EQ(a.data[3], -200);

  dmatrix wide;
  set_rows(wide, {{1, 2, 3}});
  EXPECT_EQ(raised_text([&] { wide.transpose(); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { wide.symmetrize(); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { t.transpose_from(wide); }), "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_text([&] { wide.identity(0, 1); }), "MATRIX DIMENSION ERROR");
}

TEST(Dmatrix, PrintsBlocksAndRows) {
  dmatrix a;
  set_rows(a, {{1, -2, 3}, {0.5, 0, 10}});
  // Numbers carry a sign column before their four characters.
  std::string text = capture_file([&](FILE* f) { a.print(f, "A", 4, 2); });
  // Two columns per block split three columns into 1-2 and 3, each block repeating the row
  // numbers. To stay within four characters, 10 is printed with one decimal.
  EXPECT_EQ(text,
            "A\n"
            "        1    2\n"
            "     1|  1.00 -2.00\n"
            "     2|  0.50  0.00\n"
            "        3\n"
            "     1|  3.00\n"
            "     2|  10.0\n");
  EXPECT_EQ(capture_file([&](FILE* f) { a.print_rows(f, "R", 4); }), "R\n  1.00 -2.00  3.00\n  0.50  0.00  10.0\n");
}

TEST(Bmatrix, PrintsEveryByte) {
  bmatrix m;
  m.Create(2, 2, 0);
  m.fill(255);
  EXPECT_EQ(capture_file([&](FILE* f) { m.print_rows(f, "B", 3); }), "B\n 255 255\n 255 255\n");
  // The zeros off the diagonal show that the earlier 255s are overwritten.
  m.identity(0, 1);
  EXPECT_EQ(capture_file([&](FILE* f) { m.print(f, "B", 1, 5); }), "B\n     1 2\n     1| 1 0\n     2| 0 1\n");
}

TEST(Dplainmx, UncountedPlainMatrix) {
  int64_t start = thread_record()->allocated_bytes;
  dplainmx m;
  m.create(2, 2, 3);
  EXPECT_EQ(m.size, 6);
  EXPECT_EQ(m(3, 2), 0);  // cleared although nothing requires it
  // Read while m still holds its elements, so equality means the storage is not counted, not that
  // it was given back.
  EXPECT_EQ(thread_record()->allocated_bytes, start);
  m(1, 1) = 1;
  m(2, 2) = -2;
  m.resize(3, 2, 0);
  EXPECT_EQ(m(2, 2), -2);
  // Elements keep their row and column, not their offset: laid out by rows, (2, 2) is at offset 3
  // with two columns and at offset 4 with three, so it has to move.
  m.reshape(2, 3, 0);
  EXPECT_EQ(m(2, 2), -2);
  EXPECT_EQ(m(2, 3), 0);
  m.Resize(2, 1, 0);
  EXPECT_EQ(capture_file([&](FILE* f) { m.print(f, "P", 4, 5); }), "P\n        1\n     1  1.00\n     2  0.00\n");
  dplainmx c;
  c.copy(m);
  EXPECT_EQ(c(1, 1), 1);
  m.release();
  EXPECT_EQ(m.data, nullptr);
}
