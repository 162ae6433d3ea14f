// Test helper: the life-cycle cases every dense matrix family shares, as a typed
// suite; a test file instantiates it for its families with
//   using Families = ::testing::Types<...>;
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, MatrixModel, Families);
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "support/raised.h"

// A distinct element value for k, and back, for any element type (points included).
template <class T>
T matrix_value(int k) {
  if constexpr (std::is_arithmetic_v<T>) {
    return static_cast<T>(k);
  } else {
    // p{} zeroes whatever members x and y do not cover. For k = 23 the point is x = 23, y = -23,
    // and matrix_key gets 23 back from x alone.
    T p{};
    p.x = k;
    p.y = -k;
    return p;
  }
}
template <class T>
double matrix_key(const T& v) {
  if constexpr (std::is_arithmetic_v<T>) return static_cast<double>(v);
  else return v.x;
}

template <class M>
class MatrixModel : public ::testing::Test {
 protected:
  using T = typename M::value_type;
  // A running figure for the calling thread, so the cases compare differences from a start value
  // taken on the same thread.
  static int64_t counter() { return thread_record()->allocated_bytes; }
  static int64_t bytes(int64_t elements) { return elements * static_cast<int64_t>(sizeof(T)); }
  // Element (i,j) = 10 i + j.
  static void number(M& m) {
    // Indices are 1-based. Element (2,3) holds 23, so a failed check shows which row and column
    // the value came from; this stays unique up to 9 columns.
    for (int i = 1; i <= m.rows; ++i)
      for (int j = 1; j <= m.cols; ++j) m(i, j) = matrix_value<T>(10 * i + j);
  }
};
TYPED_TEST_SUITE_P(MatrixModel);

TYPED_TEST_P(MatrixModel, CreateCountsTheReserveAndNothingForNoColumns) {
  int64_t start = this->counter();
  {
    TypeParam m;
    // No rows, 5 columns and a reserve of 4 rows: 4 * 5 = 20 elements are allocated, counted and
    // zeroed, while rows stays 0. The slot count expected is one above the rows that fit, 4 + 1 =
    // 5.
    m.Create(0, 5, 4);
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.size, 20);
    EXPECT_EQ(m.row_slots(), 5);
    EXPECT_NE(m.data, nullptr);
    EXPECT_EQ(this->counter() - start, this->bytes(20));
    for (int k = 0; k < m.size; ++k) EXPECT_EQ(matrix_key(m.data[k]), 0);
    m.Release();
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.cols, 0);
    EXPECT_EQ(m.row_slots(), 0);
  }
  EXPECT_EQ(this->counter(), start);

  TypeParam empty;
  // Without columns there is nothing to store, yet the row count of 3 is kept.
  empty.Create(3, 0, 0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(empty.rows, 3);
  EXPECT_EQ(this->counter(), start);
}

TYPED_TEST_P(MatrixModel, ShrunkRowsComeBackAndNewColumnsReshape) {
  int64_t start = this->counter();
  TypeParam m;
  m.Create(5, 4, 0);
  this->number(m);
  using T = typename TypeParam::value_type;
  T* before = m.data;
  // Shrinking must neither free nor clear the dropped rows: 42 and 54 are read back from rows 4
  // and 5 afterwards.
  m.Resize(3, 4, 0);
  m.Resize(5, 4, 0);
  EXPECT_EQ(m.data, before);  // same columns, fits: nothing moves
  EXPECT_EQ(matrix_key(m(4, 2)), 42);
  EXPECT_EQ(matrix_key(m(5, 4)), 54);

  m.Resize(7, 4, 0);  // grows: old rows kept, new ones 0
  EXPECT_EQ(m.size, 28);
  EXPECT_EQ(matrix_key(m(5, 4)), 54);
  EXPECT_EQ(matrix_key(m(7, 1)), 0);
  EXPECT_EQ(m.row_slots(), 8);

  m.Resize(5, 3, 0);  // another column count: the overlapping block
  EXPECT_EQ(m.cols, 3);
  EXPECT_EQ(m.size, 15);
  EXPECT_EQ(matrix_key(m(2, 3)), 23);
  EXPECT_EQ(matrix_key(m(5, 1)), 51);
  // Just the 15 elements of the new shape remain counted, so the block of 28 must have been given
  // back.
  EXPECT_EQ(this->counter() - start, this->bytes(15));
  m.Release();
  EXPECT_EQ(this->counter(), start);

  m.Resize(2, 3, 0);  // an empty matrix is created
  this->number(m);
  // Both shapes have 6 elements, but values must keep their row and column: the shared 2 x 2 block
  // survives, column 3 is dropped and row 3 starts at 0.
  m.Resize(3, 2, 0);
  EXPECT_EQ(matrix_key(m(1, 1)), 11);
  EXPECT_EQ(matrix_key(m(2, 2)), 22);
  EXPECT_EQ(matrix_key(m(3, 1)), 0);
  EXPECT_EQ(matrix_key(m(3, 2)), 0);
}

TYPED_TEST_P(MatrixModel, CopyTakesTheSourceShapeKeepingRoomyStorage) {
  TypeParam src, dst, big;
  src.Create(2, 3, 0);
  this->number(src);
  dst.copy(src);
  EXPECT_EQ(dst.rows, 2);
  EXPECT_EQ(dst.cols, 3);
  EXPECT_EQ(matrix_key(dst(2, 3)), 23);

  // Room for 30 elements and an equal column count: the copy needs 6, so the block and its size
  // stay and rows alone drops to 2.
  big.Create(10, 3, 0);
  auto* storage = big.data;
  EXPECT_EQ(&big.copy(src), &big);
  EXPECT_EQ(big.rows, 2);
  EXPECT_EQ(big.size, 30);
  EXPECT_EQ(big.data, storage);
  EXPECT_EQ(matrix_key(big(1, 2)), 12);

  TypeParam square;
  square.Create(4, 4, 0);
  square.copy(src);  // another column count: reshaped to 2 x 3
  EXPECT_EQ(square.cols, 3);
  EXPECT_EQ(matrix_key(square(2, 1)), 21);
  // Copying a matrix onto itself must leave its elements intact.
  src.copy(src);
  EXPECT_EQ(matrix_key(src(2, 1)), 21);
}

TYPED_TEST_P(MatrixModel, MoveAndDiagonal) {
  int64_t start = this->counter();
  TypeParam a, b;
  a.Create(3, 3, 0);
  this->number(a);
  // A move onto itself must not release the storage.
  a.Move(a);
  EXPECT_EQ(matrix_key(a(3, 3)), 33);
  b.Create(2, 2, 0);
  // The target's own 2 x 2 block has to be freed here, since the count below allows for the 9
  // moved elements and no more.
  b.Move(a);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.rows, 0);
  EXPECT_EQ(b.rows, 3);
  EXPECT_EQ(matrix_key(b(3, 1)), 31);
  a.Release();  // the emptied source releases without effect
  EXPECT_EQ(this->counter() - start, this->bytes(9));

  using T = typename TypeParam::value_type;
  // The first argument fills the places off the diagonal, the second the diagonal itself.
  b.set_diagonal(matrix_value<T>(0), matrix_value<T>(1));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(matrix_key(b(i, j)), i == j ? 1 : 0);
  b.fill(matrix_value<T>(7));
  EXPECT_EQ(matrix_key(b(2, 3)), 7);

  TypeParam wide;
  wide.Create(2, 3, 0);
  EXPECT_EQ(raised_text([&] { wide.set_diagonal(matrix_value<T>(0), matrix_value<T>(1)); }),
            "MATRIX DIMENSION ERROR");
}

TYPED_TEST_P(MatrixModel, ReferenceFlagRefusesEveryStorageChange) {
  const std::string family = TypeParam::kName;
  TypeParam m, other;
  m.Create(2, 2, 0);
  // The lowest bit of capflag marks a reference. It is set by hand on a matrix that owns its
  // block, so the refusals can be tried without a second owner.
  m.capflag |= 1;
  EXPECT_EQ(raised_text([&] { m.Release(); }), "Illegal " + family + " Reference Release");
  EXPECT_EQ(raised_text([&] { m.Resize(3, 2, 0); }), "Illegal " + family + " Reference Resize");
  EXPECT_EQ(raised_text([&] { m.reshape(3, 3, 0); }), "Illegal " + family + " Reference Reshape");
  EXPECT_EQ(raised_text([&] { other.Move(m); }), "Move(reference) is illegal.");
  EXPECT_EQ(raised_text([&] { m.Move(other); }), "Move(reference) is illegal.");
  other.Create(3, 3, 0);
  // The shapes differ, so this copy would need a reshape; it is refused with the dimension message
  // instead of a reference one.
  EXPECT_EQ(raised_text([&] { m.copy(other); }), "MATRIX DIMENSION ERROR");
  // The refused calls must leave the shape and size as they were.
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.size, 4);
  // Clears the low four bits, the reference mark among them, so that m is an ordinary owner again
  // before it goes out of scope.
  m.capflag &= ~15;
}

// A new case must be added to this list as well, or gtest rejects the suite.
REGISTER_TYPED_TEST_SUITE_P(MatrixModel, CreateCountsTheReserveAndNothingForNoColumns,
                            ShrunkRowsComeBackAndNewColumnsReshape, CopyTakesTheSourceShapeKeepingRoomyStorage,
                            MoveAndDiagonal, ReferenceFlagRefusesEveryStorageChange);
