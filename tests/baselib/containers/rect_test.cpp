// Float and integer rectangles: segment clipping codes, containment, growth and printing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "baselib/containers/lpoint.h"
#include "baselib/containers/spoint.h"
#include "baselib/runtime/bstring.h"
#include "support/capture_file.h"

namespace {

// One clipping case: the segment p-q, the code, and the clipped ends a, b
// (checked unless the code is 4).
template <class P>
struct clip_case {
  P p, q;
  // Bit 0 says the first end was moved to the border, bit 1 the second, so 3 means both; 0 leaves
  // the segment as it was and 4 means nothing of it lies inside.
  int code;
  P a, b;
};

template <class R, class P, size_t N>
void check_clips(const R& r, const clip_case<P> (&cases)[N]) {
  for (const clip_case<P>& c : cases) {
    P a, b;
    EXPECT_EQ(r.clip_segment(a, b, c.p, c.q), c.code) << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y;
    // A rejected segment has no meaningful clipped ends, so they are not compared.
    if (c.code == 4) continue;
    EXPECT_EQ(a.x, c.a.x);
    EXPECT_EQ(a.y, c.a.y);
    EXPECT_EQ(b.x, c.b.x);
    EXPECT_EQ(b.y, c.b.y);
  }
}

}  // namespace

TEST(SrectClip, CodesOnTheUnitSquare) {
  // The last case runs along y = x + 1 and touches the square only at (0, 1). It counts as clipped
  // at both ends, with two equal points, and not as outside.
  const clip_case<spoint> cases[] = {
      {{0.25f, 0.25f}, {0.75f, 0.5f}, 0, {0.25f, 0.25f}, {0.75f, 0.5f}},
      {{0, 0}, {1, 1}, 0, {0, 0}, {1, 1}},
      {{-1, 0.5f}, {0.5f, 0.5f}, 1, {0, 0.5f}, {0.5f, 0.5f}},
      {{0.5f, 0.5f}, {2, 0.5f}, 2, {0.5f, 0.5f}, {1, 0.5f}},
      {{-1, 0.5f}, {2, 0.5f}, 3, {0, 0.5f}, {1, 0.5f}},
      {{0.5f, -1}, {0.5f, 2}, 3, {0.5f, 0}, {0.5f, 1}},
      {{-1, -1}, {-0.5f, 2}, 4, {}, {}},
      {{-1, 0.5f}, {0.5f, -1}, 4, {}, {}},  // passes below the lower left corner
      {{-1, 0}, {1, 2}, 3, {0, 1}, {0, 1}},  // both ends land on the corner (0,1)
  };
  check_clips(srect{0, 0, 1, 1}, cases);
}

TEST(SrectClip, InterpolatesInSinglePrecision) {
  const srect r{0, 0, 1, 1};
  spoint a, b;
  const spoint p{-0.1f, 0.3f}, q{0.7f, 0.9f};
  ASSERT_EQ(r.clip_segment(a, b, p, q), 1);
  // Repeats the interpolation in float with the multiplication before the division. The comparison
  // is exact, so another order or double precision could round differently.
  float want = p.y + (q.y - p.y) * (0.0f - p.x) / (q.x - p.x);
  EXPECT_EQ(a.y, want);
}

TEST(LrectClip, CodesWithTruncatingDivision) {
  // In the corner case the left edge is met at y = 8 + 17 * 5 / 13 = 14, above the limit of 10, so
  // the segment is rejected only after that first cut.
  const clip_case<lpoint> cases[] = {
      {{2, 2}, {8, 8}, 0, {2, 2}, {8, 8}},
      {{0, 0}, {10, 10}, 0, {0, 0}, {10, 10}},
      {{-5, 5}, {5, 5}, 1, {0, 5}, {5, 5}},
      {{-5, 5}, {15, 5}, 3, {0, 5}, {10, 5}},
      {{5, -10}, {5, 20}, 3, {5, 0}, {5, 10}},
      {{-5, -5}, {-1, 20}, 4, {}, {}},
      {{-5, 8}, {8, 25}, 4, {}, {}},     // beyond the upper left corner after the first pass
      {{-1, 5}, {2, 3}, 1, {0, 5}, {2, 3}},  // -2 * 1 / 3 truncates to 0, not -1
  };
  check_clips(lrect{0, 0, 10, 10}, cases);
}

// Differences near the ends of the 32-bit range would overflow a 32-bit product;
// the clip forms it in 64 bits and still lands on the edge.
TEST(LrectClip, WideCoordinatesDoNotOverflow) {
  const lrect r{-1000000000, -1000000000, 1000000000, 1000000000};
  lpoint a, b;
  // The ends are 4000000000 apart, already more than 32 bits hold. Multiplied by the 1000000000 up
  // to the edge this gives 4 * 10^18, which still fits a signed 64-bit number.
  ASSERT_EQ(r.clip_segment(a, b, {-2000000000, -2000000000}, {2000000000, 2000000000}), 3);
  EXPECT_EQ(a.x, -1000000000);
  EXPECT_EQ(a.y, -1000000000);
  EXPECT_EQ(b.x, 1000000000);
  EXPECT_EQ(b.y, 1000000000);
}

TEST(Rectangles, ContainsMergeAndExtend) {
  lrect r{0, 0, 10, 10};
  // The limits belong to the rectangle, so a corner point counts as contained.
  EXPECT_EQ(r.contains(lpoint{10, 0}), 1);
  EXPECT_EQ(r.contains(11, 0), 0);
  // Only the limits the point exceeds move: the left one to -3 and the upper one to 12.
  r.extend({-3, 12});
  EXPECT_EQ(r.xmin, -3);
  EXPECT_EQ(r.ymin, 0);
  EXPECT_EQ(r.xmax, 10);
  EXPECT_EQ(r.ymax, 12);
  r.merge(lrect{-5, 1, 4, 20});
  EXPECT_EQ(r.xmin, -5);
  EXPECT_EQ(r.ymax, 20);

  // Unsigned 16-bit limits compare as unsigned numbers.
  nrect n{0, 0, 65535, 10};
  EXPECT_EQ(n.contains(npoint{65535, 0}), 1);
  // 40000 is below 65535 when compared unsigned, so the right limit stays; signed 16-bit values
  // would be -25536 and -1.
  n.extend(npoint{40000, 30});
  EXPECT_EQ(n.xmax, 65535);
  EXPECT_EQ(n.ymax, 30);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  srect s{0, 0, 1, 1};
  // Every comparison with NaN is false, so containment has to be built from conditions that must
  // hold; a test for being outside would let NaN through.
  EXPECT_EQ(s.contains(0.5f, nan), 0);
  EXPECT_EQ(s.contains(spoint{1, 0}), 1);

  sbox3 box{0, 0, 0, 1, 1, 1};
  EXPECT_EQ(box.contains(1, 1, 1), 1);
  EXPECT_EQ(box.contains(nan, 0, 0), 0);
  // Takes a flat point and leaves both z limits alone, unlike the extension with a third
  // coordinate below.
  box.extend_xy({-2, 3});
  EXPECT_EQ(box.xmin, -2);
  EXPECT_EQ(box.ymax, 3);
  EXPECT_EQ(box.zmin, 0);
  EXPECT_EQ(box.zmax, 1);
  box.extend({0, 0, 5});
  EXPECT_EQ(box.zmax, 5);
  box.merge(sbox3{0, -1, -1, 0, 0, 0});
  EXPECT_EQ(box.ymin, -1);
  EXPECT_EQ(box.zmin, -1);
}

TEST(Rectangles, Printing) {
  EXPECT_EQ(capture_file([](FILE* f) { lrect{-1, 2, 30, 4}.print(f, "R"); }), "R (-1,2)(30,4)\n");
  EXPECT_EQ(capture_file([](FILE* f) { nrect{0, 1, 65535, 3}.print(f, "N"); }), "N (0,1)(65535,3)\n");
  // Points print without a line end, so callers can put several on one line; the last argument is
  // the width of each coordinate.
  EXPECT_EQ(capture_file([](FILE* f) { lpoint{3, 4}.print(f, "P", 2); }), "P( 3, 4)");
  EXPECT_EQ(capture_file([](FILE* f) { lpoint3{3, -4, 5}.print(f, "Q", 3); }), "Q(  3, -4,  5)");
  // The width is a minimum: 65535 is printed in full although the width is 1.
  EXPECT_EQ(capture_file([](FILE* f) { npoint{65535, 0}.print(f, "", 1); }), "(65535,0)");

  bstring zero, one;
  // The expected text is made with the library's own conversion, so only the brackets, commas and
  // blanks are fixed here.
  zero.from_double(0);
  one.from_double(1);
  std::string z = zero.c_str(), o = one.c_str();
  EXPECT_EQ(capture_file([](FILE* f) { srect{0, 0, 1, 1}.print(f, "S"); }),
            "S (" + z + "," + z + ") (" + o + "," + o + ")\n");
  EXPECT_EQ(capture_file([](FILE* f) { sbox3{0, 0, 0, 1, 1, 1}.print(f, "B"); }),
            "B (" + z + "," + z + "," + z + ") (" + o + "," + o + "," + o + ")\n");

  bstring x, y;
  x.from_real(1.5f, 6, false, false);
  y.from_real(-2.0f, 6, false, false);
  // The trailing text follows the closing bracket after one blank, and again no line end is added.
  EXPECT_EQ(capture_file([](FILE* f) { spoint{1.5f, -2.0f}.print(f, "p", "end", 6); }),
            std::string("p(") + x.c_str() + "," + y.c_str() + ") end");
}
