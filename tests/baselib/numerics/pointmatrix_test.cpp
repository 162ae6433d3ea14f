// Point matrices: the shared matrix life cycle over points and their two printouts.
#include "baselib/numerics/pointmatrix.h"

#include <gtest/gtest.h>

#include "support/capture_file.h"
#include "support/matrix_model_cases.h"

using PointMatrices = ::testing::Types<dpointmatrix, dpoint3matrix, dpoint4matrix>;
// Runs the shared matrix tests once for each of the three point types.
INSTANTIATE_TYPED_TEST_SUITE_P(Points, MatrixModel, PointMatrices);

TEST(Dpointmatrix, KeepsStorageWhileItFits) {
  dpoint3matrix m;
  m.Create(0, 3, 0);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.cols, 3);
  m.Release();
  // The reserve of 5 rows by 3 columns gives size 15, so growing to 4 rows later fits without a
  // new allocation.
  m.Create(2, 3, 5);
  EXPECT_EQ(m.size, 15);
  dpoint3* storage = m.data;
  m.Resize(4, 3, 0);
  EXPECT_EQ(m.data, storage);
  EXPECT_EQ(m.rows, 4);
}

TEST(Dpointmatrix, PrintsEachPoint) {
  dpointmatrix m;
  m.Create(1, 2, 0);
  m(1, 1) = {1, 2};
  m(1, 2) = {-3, 0.5};
  std::string one = capture_file([&](FILE* f) { m(1, 1).print(f, "", "\n", 12); });
  std::string two = capture_file([&](FILE* f) { m(1, 2).print(f, "", "\n", 12); });
  EXPECT_EQ(capture_file([&](FILE* f) { m.print(f, "P"); }), "P\n" + one + two + "\n");
  // Each block holds one column here, so the row label is printed again under the heading of
  // column 2.
  EXPECT_EQ(capture_file([&](FILE* f) { m.print_block(f, "P", 3, 1); }),
            "P\n    " + std::string("   1\n     1|") + one + "\n    " + "   2\n     1|" + two + "\n");
}
