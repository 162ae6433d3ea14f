// lmatrix and nmatrix: the shared matrix life cycle, 16-bit storage and the two printouts.
#include <gtest/gtest.h>

#include "baselib/containers/lmatrix.h"
#include "support/capture_file.h"
#include "support/matrix_model_cases.h"

using IntegerMatrices = ::testing::Types<lmatrix, nmatrix>;
// Runs the type-parameterised MatrixModel cases from the support header once for each of the two
// element widths.
INSTANTIATE_TYPED_TEST_SUITE_P(Integer, MatrixModel, IntegerMatrices);

TEST(Nmatrix, FillKeepsTheLowSixteenBitsAndPrintsUnsigned) {
  nmatrix m;
  m.Create(2, 2, 1);
  // 70000 is 65536 + 4464, so storing it in 16 bits leaves 4464 in every element.
  int32_t wide = 70000;
  m.fill(wide);
  for (int k = 0; k < m.size; ++k) EXPECT_EQ(m.data[k], 4464);
  // Held as a signed 16-bit value, 65535 would print as -1.
  m(1, 1) = 65535;
  EXPECT_EQ(capture_file([&](FILE* f) { m.print_plain(f, "N", 6); }), "N\n  65535   4464\n   4464   4464\n");
}

TEST(Lmatrix, PrintsInColumnBlocks) {
  lmatrix m;
  m.Create(2, 3, 0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = i == 2 ? -(10 * i + j) : 10 * i + j;
  // Width 3 and two columns per block: column 3 starts a second block with its own header line and
  // repeated row numbers.
  EXPECT_EQ(capture_file([&](FILE* f) { m.print(f, "L", 3, 2); }),
            "L\n"
            "       1   2\n"
            "     1|  11  12\n"
            "     2| -21 -22\n"
            "       3\n"
            "     1|  13\n"
            "     2| -23\n");
  EXPECT_EQ(capture_file([&](FILE* f) { m.print_plain(f, "L", 3); }), "L\n  11  12  13\n -21 -22 -23\n");
}
