// The box tree's least graded size is the least over every point, to the last bit:
// along a line, over scattered points, with sizes that are not numbers.
#include "engine/domain/size_cones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

double every_point(const dpoint3vector& q, const dvector& s, const dpoint3& p, double g, double cap) {
  double best = cap;
  for (int k = 1; k <= s.length(); ++k) best = std::min(best, distance(p, q[k]) * g + s[k]);
  return best;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(SizeCones, TheLeastSizeIsTheOneEveryPointGives) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  struct row {
    const char* what;
    int n;
    bool on_a_line;
    bool with_nan;
  };
  const row rows[] = {{"a tall line", 5000, true, false}, {"scattered", 700, false, false},
                      {"a size not a number", 300, true, true}, {"one point", 1, false, false}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    dpoint3vector q(c.n, c.n);
    dvector s(c.n, c.n);
    for (int k = 1; k <= c.n; ++k) {
      const double t = static_cast<double>(k) / c.n;
      q[k] = c.on_a_line ? dpoint3{1, 0, 65536 * t} : dpoint3{unit(random), unit(random), unit(random)};
      // Small at the ends, large between: the shape a graded edge has.
      s[k] = 2 + 0.25 * 65536 * std::min(t, 1 - t) * unit(random);
    }
    if (c.with_nan) s[c.n / 2] = std::nan("");
    size_cones cones;
    cones.build(q, s, c.n);
    for (int i = 0; i < 400; ++i) {
      const dpoint3 p = c.on_a_line ? dpoint3{0, 0, 65536 * unit(random)} : dpoint3{unit(random), unit(random), 0};
      for (const double g : {0.0, 0.25, 3.0}) {
        const double cap = 1e4 * unit(random);
        const double want = every_point(q, s, p, g, cap);
        const double got = cones.smallest(p, g, cap, [&](int k) { return distance(p, q[k]) * g + s[k]; });
        EXPECT_TRUE(same_bits(got, want)) << got << " " << want;
      }
    }
  }
}
