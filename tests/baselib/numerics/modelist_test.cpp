// Mode listing of a sparse matrix: the printed spectrum, its order, and the progress reports.
#include "baselib/numerics/modelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/sparse/sparsemx.h"
#include "support/capture_log.h"

namespace {

// Records the progress hooks the listing calls.
class recording_matrix : public SparseMx {
 public:
  using SparseMx::SparseMx;
  // The odd handle 7 shows up in the recorded calls, which proves that the listing passes the
  // returned handle on to each step and to the end.
  int progress_start(const char* title, int total) override {
    calls.push_back(std::string("start ") + title + " " + std::to_string(total));
    return 7;
  }
  void progress_step(int handle, int done) override {
    calls.push_back("step " + std::to_string(handle) + " " + std::to_string(done));
  }
  void progress_end(int handle) override { calls.push_back("end " + std::to_string(handle)); }
  std::vector<std::string> calls;
};

// The matrix is upper triangular, so its eigenvalues can be read off the diagonal: 2, 3 and -5.
// The entry at (1, 2) makes it differ from its transpose.
void fill(SparseMx& m) {
  m.resize(3, 3);
  m.store_element(1, 1, 2, 0);
  m.store_element(1, 2, 1, 0);
  m.store_element(2, 2, 3, 0);
  m.store_element(3, 3, -5, 0);
}

}  // namespace

TEST(Modelist, ListsTheSpectrumByModulus) {
  recording_matrix m;
  fill(m);
  modelist list;
  CaptureLog log;
  list.show_modes(m, "three", 1, true);
  std::string text = log.text();
  for (const char* part : {"SHOW_MODES three\n", "EXPLODED\n", "TRANSPOSED\n", "LambdaR", "LambdaI", "EigeNVectors\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  ASSERT_EQ(list.alfr.len, 3);
  // The order goes by absolute value, 2, 3, 5; sorting by signed value would put -5 first.
  EXPECT_NEAR(list.alfr[1], 2, 1e-14);
  EXPECT_NEAR(list.alfr[2], 3, 1e-14);
  EXPECT_NEAR(list.alfr[3], -5, 1e-14);
  // The third row and column hold only the -5, so its eigenvector is (0, 0, 1).
  EXPECT_NEAR(list.Z(3, 3), 1, 1e-14);  // the eigenvector of -5 moved along

  double big = 0, big_t = 0, inv = 0, inv_t = 0;
  // Each printed pair holds the value for the matrix and for its transpose, which share their
  // eigenvalues. The biggest keeps its sign, -5, and the inverse of the smallest is 1 / 2.
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("BIGGEST"), "BIGGEST = (%lg,%lg)", &big, &big_t), 2);
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("1/SMALLEST"), "1/SMALLEST = (%lg,%lg)", &inv, &inv_t), 2);
  EXPECT_NEAR(big, -5, 0.01);
  EXPECT_NEAR(big_t, -5, 0.01);
  EXPECT_NEAR(inv, 0.5, 0.001);
  EXPECT_NEAR(inv_t, 0.5, 0.001);

  // The announced total is 9, but the steps run from 1 to 8 before the end call.
  std::vector<std::string> want = {"start Analyzing Matrix 9"};
  for (int k = 1; k <= 8; ++k) want.push_back("step 7 " + std::to_string(k));
  want.push_back("end 7");
  EXPECT_EQ(m.calls, want);
}

TEST(Modelist, WithoutVectorsOnlyTheValues) {
  recording_matrix m;
  fill(m);
  modelist list;
  CaptureLog log;
  list.show_modes(m, "values", 0, false);
  std::string text = log.text();
  EXPECT_EQ(text.find("EXPLODED"), std::string::npos);
  EXPECT_EQ(text.find("EigeNVectors"), std::string::npos);
  EXPECT_NE(text.find("LambdaI"), std::string::npos);
  EXPECT_NEAR(list.alfr[3], -5, 1e-14);
  EXPECT_EQ(m.calls.size(), 9u);  // no step 4
}
