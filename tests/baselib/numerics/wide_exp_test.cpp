// The exponential in 256-bit lanes against std::exp, bit for bit, where it is used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "baselib/numerics/wide_exp.h"

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Every lane of a batch gives std::exp's bits: the edges of the table's range and of the
// finite results, the special values, and a dense sweep of the arguments a smoother meets.
TEST(WideExp, GivesTheLibrarysBits) {
  if (!lanes::wide_exp_exact()) GTEST_SKIP() << "no lanes with fused multiply-adds that match here";
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x = {0.0,     -0.0,    0x1p-54, -0x1p-54, std::nextafter(0x1p-54, 0.0), 0x1p-1074,
                           511.75,  512.0,   -512.0,  std::nextafter(512.0, 0.0), 709.78, 709.79,
                           -745.13, -745.2,  -708.5,  inf,      -inf,
                           std::numeric_limits<double>::quiet_NaN(), 1.0, -1.0, 0.5 * std::log(2.0) / 128};
  for (int i = -200000; i < 200000; ++i) x.push_back(i * 1.37e-4);
  while (x.size() % 4 != 0) x.push_back(2.0);
  std::vector<double> y = x;
  lanes::wide_exp(y.data(), static_cast<int>(y.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    const double want = std::exp(x[i]);
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(y[i])) << x[i];
    else EXPECT_EQ(bits(y[i]), bits(want)) << std::hexfloat << x[i];
  }
}

}  // namespace
