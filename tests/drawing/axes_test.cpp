// Tick values, axes and legends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/plotattr.h"
#include "support/drawlist_decoder.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps only the DLprint texts, in the order they were drawn, so a test can address a label by its
// position in the list.
std::vector<std::string> texts(const drawlist& l) {
  std::vector<std::string> out;
  for (const auto& c : decode_load(l))
    if (c.op == DLprint) out.push_back(c.text());
  return out;
}

// Compares whole strings, so blanks a label is padded with count too: "1e2  " is found only with
// its two trailing blanks.
bool has(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& t : v)
    if (t == s) return true;
  return false;
}

// A dvector holds its elements at buf[1] to buf[len]; this copies them into a vector that counts
// from 0.
std::vector<double> values_of(const dvector& v) { return std::vector<double>(v.buf + 1, v.buf + 1 + v.len); }
}  // namespace

TEST(Ticks, TickSteps) {
  struct Case {
    const char* what;
    double a, b;
    int n;
    double mantissa, power;
    int first, last, subdivisions;
  };
  const std::vector<Case> cases = {
      {"unit range", 0, 1, 5, 1, 0.1, 0, 10, 5},
      {"hundred", 0, 100, 5, 1, 10, 0, 10, 5},
      {"reversed limits", 100, 0, 5, 1, 10, 0, 10, 5},
      {"a single value", 3, 3, 5, 3, 1, 1, 1, 1},
      {"mantissa 2", 0, 1.2, 5, 2, 0.1, 0, 6, 5},
      {"mantissa 3", 0, 2.1, 5, 3, 0.1, 0, 7, 3},
      {"negative range", -7, -1, 4, 1, 1, -7, -1, 5},
      // Counts below 1 count as 1; infinite limits give one tick at once.
      {"no divisions", 0, 1, 0, 5, 0.1, 0, 2, 5},
      {"negative divisions", 0, 1, -3, 5, 0.1, 0, 2, 5},
      {"infinite upper limit", 0, kInf, 5, 0, 1, 1, 1, 1},
      {"infinite lower limit", -kInf, 4, 5, 4, 1, 1, 1, 1},
      {"no finite limit", -kInf, kInf, 5, 0, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    // The step is mantissa * power, and first and last count steps from zero. For 0 .. 1.2 the
    // step is 2 * 0.1, so ticks 0 to 6 end at 6 * 0.2 = 1.2. With an infinite limit the single
    // tick 1 * mantissa lands on the finite limit (4 for -inf .. 4), or on 0 when there is none.
    tickrec t = drawing::tickstep(c.a, c.b, c.n, 0.01);
    EXPECT_DOUBLE_EQ(t.mantissa, c.mantissa) << c.what;
    // The tolerance is relative, so a power of 0.1 is held as tightly as a power of 10.
    EXPECT_NEAR(t.power, c.power, 1e-15 * c.power) << c.what;
    EXPECT_EQ(t.first, c.first) << c.what;
    EXPECT_EQ(t.last, c.last) << c.what;
    EXPECT_EQ(t.subdivisions, c.subdivisions) << c.what;
  }
}

TEST(Ticks, LinearAndLogarithmicSequences) {
  dvector v;
  // Asking for 200 divisions must not flood the axis: the count stays within 64, yet above 30, so
  // the request still gives a dense axis.
  EXPECT_LE(drawing::linearticks(0, 1, 200, v, false, false), 64);
  EXPECT_GT(v.len, 30);
  // With the last flag the end ticks are moved onto the limits: the nine ticks 0.1 .. 0.9 become
  // 0.05, 0.2 .. 0.8, 0.95, and the count stays nine.
  EXPECT_EQ(drawing::linearticks(0.05, 0.95, 5, v, false, true), 9);
  std::vector<double> pinned = values_of(v);
  const std::vector<double> expected = {0.05, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.95};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(pinned[i], expected[i], 1e-12) << i;
  EXPECT_EQ(drawing::linearticks(0.05, 0.95, 5, v, true, false), 11);  // extended to 0 .. 1
  EXPECT_NEAR(v[1], 0, 1e-12);
  EXPECT_NEAR(v[11], 1, 1e-12);

  // Each decade gets the multipliers 1, 2, 4 and 8. Three decades give 12 ticks, then 1000 and one
  // tick past the limit, 2000, make 14.
  EXPECT_EQ(drawing::logticks(1, 1000, 10, v, false), 14);
  const std::vector<double> decades3 = {1, 2, 4, 8, 10, 20, 40, 80, 100, 200, 400, 800, 1000, 2000};
  for (size_t i = 0; i < decades3.size(); ++i) EXPECT_NEAR(v[static_cast<int>(i) + 1], decades3[i], 1e-9 * decades3[i]);
  EXPECT_EQ(drawing::logticks(0, 1, 10, v, false), 19);  // from 1e-18 of the upper limit, decades only
  for (int i = 1; i <= v.len; ++i) EXPECT_NEAR(std::log10(v[i]), i - 19, 1e-9) << i;
  // An infinite upper limit leaves one tick, at the finite lower limit, so the sequence ends
  // instead of running on through the decades.
  EXPECT_EQ(drawing::logticks(1, kInf, 10, v, false), 1);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(drawing::logticks(0, 0, 10, v, true), 1);
  // Extended from a limit above a decade's last multiplier: that multiplier once, then upwards.
  EXPECT_EQ(drawing::logticks(9e-3, 1, 6, v, true), 11);
  // The lower limit 9e-3 lies between 8e-3 and 1e-2, so the extended sequence starts one
  // multiplier below it. At the top it runs past 1 to 2.
  const std::vector<double> extended = {8e-3, 1e-2, 2e-2, 4e-2, 8e-2, 0.1, 0.2, 0.4, 0.8, 1, 2};
  for (size_t i = 0; i < extended.size(); ++i) EXPECT_NEAR(v[static_cast<int>(i) + 1], extended[i], 1e-9) << i;
}

TEST(Ticks, DecadesAndScaleExponents) {
  // The limits are passed as natural logarithms, while first and last come back as powers of ten:
  // ln 1 = 0 and ln 1000 give 0 and 3.
  decaderec d = drawing::decades(0, std::log(1000.0), 10);
  EXPECT_EQ(d.first, 0);
  EXPECT_EQ(d.last, 3);
  EXPECT_EQ(d.density, 3);
  EXPECT_EQ(drawing::decades(std::log(0.05), std::log(5.0), 1).density, 1);
  for (auto [v, e] : std::vector<std::pair<double, int>>{
           {1234, 3}, {0.05, -2}, {0.005, -3}, {0, 0}, {999.999, 0}, {0.1, 0}, {-25000, 4}})
    EXPECT_EQ(drawing::scale_exponent(v), e) << v;
}

TEST(Axes, LinearAxisWithACommonExponent) {
  drawing d;
  d.setscale(0, 0, 0.001, 1, 0, false);
  d.draw_axes("x", "y");
  auto t = texts(*d.list());
  // "x", then the exponent, then the labels 0 .. 10 of the ticks 0 .. 0.001.
  ASSERT_GE(t.size(), 13u);
  EXPECT_EQ(t[1], "e-4");
  // Labels are the tick values divided by the common factor 1e-4: the tick at 0.0003 reads 3. The
  // x labels follow the exponent directly, hence the offset of 2.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(std::stod(t[2 + i]), i) << t[2 + i];
  EXPECT_TRUE(has(t, "0.5"));  // the y axis keeps its factor 0.1
  EXPECT_NEAR(d.textunity, 1.0 / 40, 1e-15);
}

// Neighbouring ranges get the same form of labels: a range just below 0.5 reads 0 .. 0.45,
// as one just above it reads 0 .. 0.5, not "e-2" and 0 .. 45.
TEST(Axes, RangesOfOneScaleLabelAlike) {
  // The tops lie on both sides of 0.5 and 0.1, where a change of tick step could also change the
  // form of the labels.
  for (double top : {0.45, 0.47, 0.5, 0.53, 0.2, 0.12, 0.1, 0.04, 0.06}) {
    drawing d;
    d.setscale(0, 0, 1, top, 0, false);
    d.draw_axes(nullptr, nullptr);
    auto t = texts(*d.list());
    for (const std::string& s : t) {
      // rfind with position 0 matches only at the start of the text, so this rejects a separate
      // exponent text such as "e-2".
      EXPECT_EQ(s.rfind("e-", 0), std::string::npos) << top << ": " << s;
      // std::stod throws on a text without a number, so texts without digits are passed over
      // first.
      if (s.find_first_of("0123456789") == std::string::npos) continue;
      // The x axis ends at 1 and all these tops are lower, so a larger number can only be a scaled
      // label such as 45 for 0.45.
      EXPECT_LE(std::stod(s), 1.0 + 1e-12) << top << ": " << s;
    }
  }
  // Ticks of a small step keep their exponent.
  drawing d;
  d.setscale(0, 0, 1, 0.0045, 0, false);
  d.draw_axes(nullptr, nullptr);
  EXPECT_TRUE(has(texts(*d.list()), "e-4"));
}

TEST(Axes, LogAxisLabelsDecadesAndMultipliers) {
  drawing d;
  d.setscale(1, 1, 1000, 10, drawing::kLogX, false);
  d.draw_axes(nullptr, nullptr);
  auto t = texts(*d.list());
  EXPECT_TRUE(has(t, "1e2  "));
  EXPECT_TRUE(has(t, "1e3  "));
  EXPECT_TRUE(has(t, "4"));
}

TEST(Axes, FrameStylesChooseTheTickMarks) {
  // Draws the axes of a unit square in the given frame style and returns just the straight line
  // commands, so that the marks can be counted.
  auto lines = [](int style) {
    plotattr a;
    a.setframes(style);
    a.setaxes(5, 0, 0, 5, 0, 1);  // no minor ticks
    drawing d(nullptr, &a);
    d.setscale(0, 0, 1, 1, 0, false);
    d.draw_axes(nullptr, nullptr);
    std::vector<dlcommand> out;
    for (auto& c : decode_load(*d.list()))
      if (c.op == DLline) out.push_back(c);
    return out;
  };
  EXPECT_TRUE(lines(7).empty());
  // The count is exact: 2 sides * (11 + 11) ticks = 44, which leaves no room for a DLline from
  // anything but the ticks.
  EXPECT_EQ(lines(3).size(), 2u * (11 + 11));  // ticks at 0, 0.1 .. 1 on both sides of both axes
  // Style 4 draws one grid line per major tick, across the frame.
  auto grid = lines(4);
  ASSERT_FALSE(grid.empty());
  // A second canvas with the same scale tells where x = 0.5 meets the bottom and top of the frame.
  // Both map alike, so the x positions can be compared exactly below.
  drawing ref;
  ref.setscale(0, 0, 1, 1, 0, false);
  spoint bottom = ref.map_xy(0.5, 0), top = ref.map_xy(0.5, 1);
  int across = 0;
  // A line counts when it stands exactly at x = 0.5, begins and ends strictly inside the frame and
  // spans more than half its height. The length condition keeps short tick marks out.
  for (auto& c : grid) across += c.f(0) == bottom.x && c.f(1) > bottom.y && c.f(3) < top.y && c.f(3) > c.f(1) + 0.5f * (top.y - bottom.y);
  EXPECT_EQ(across, 1);
}

TEST(Legends, DigitsSizeAndScale) {
  dvector levels;
  for (int i = 0; i <= 9; ++i) levels.push(i);
  plotattr a;
  drawing d(nullptr, &a);
  d.uselist(2);
  d.colorlegend(levels, true, false, 0, 9, nullptr, 0);
  auto cmds = decode_load(*d.list());
  bool font45 = false;
  // The value compared with 45 sits in bits 16 to 23 of the font command's first word, so the
  // other bits are masked off.
  for (auto& c : cmds) font45 = font45 || (c.op == DLtxfont && ((c.words[0] >> 16) & 255) == 45);
  EXPECT_TRUE(font45);
  auto t = texts(*d.list());
  // Digits: int(log10(9 / 1) + 2.999999) = 3, raised to 4.
  auto shown = [](double v, int digits) { return std::string(bstring().from_real(v, digits, false, false).c_str()); };
  EXPECT_TRUE(has(t, shown(9, 4)));
  EXPECT_TRUE(has(t, "max"));
  EXPECT_TRUE(has(t, "min"));
  int boxes = 0;
  for (auto& c : cmds) boxes += c.op == DLrectfill;
  // Ten levels bound nine intervals, and each gets one filled box.
  EXPECT_EQ(boxes, 9);

  dvector big;
  for (int i = 0; i <= 5; ++i) big.push(5000.0 * i);
  drawing e(nullptr, &a);
  e.legend(big, false, false, 0, 25000, nullptr, 2);
  auto u = texts(*e.list());
  ASSERT_FALSE(u.empty());
  // The largest value, 25000, has the exponent 4, so the level 5000 is shown as 0.5 and 25000 as
  // 2.5, and the factor is written last.
  EXPECT_EQ(u.back(), "Scale = E4");
  EXPECT_TRUE(has(u, shown(2.5, 4)));  // values divided by 10^4
  // The last argument, 2, is put before the letter of each level; with 0, as for the canvas below,
  // the letter stands alone.
  EXPECT_TRUE(has(u, "2a :"));
  drawing f(nullptr, &a);
  f.legend(big, false, false, 0, 25000, nullptr, 0);
  EXPECT_TRUE(has(texts(*f.list()), "a :"));
}

// Neighbouring levels of a colour key never share a label, whatever their scale.
TEST(Legends, EveryLevelOfTheKeyHasItsOwnLabel) {
  struct Case {
    double first, step;
    int count;
  };
  for (Case c : {Case{0, 0.005, 31}, Case{-0.15, 0.01, 31}, Case{0, 0.05, 31}, Case{0, 0.5, 31}, Case{0, 5, 31},
                 Case{0, 0.0005, 21}, Case{0.2, 0.02, 30}}) {
    dvector levels;
    for (int i = 0; i < c.count; ++i) levels.push(c.first + c.step * i);
    plotattr a;
    drawing d(nullptr, &a);
    d.uselist(2);
    // Levels count from 1, so levels[1] and levels[c.count] are the lowest and highest level and
    // serve as the minimum and maximum.
    d.colorlegend(levels, false, false, levels[1], levels[c.count], nullptr, 0);
    std::vector<std::string> labels;
    for (const std::string& t : texts(*d.list()))
      if (t.find_first_of("0123456789") != std::string::npos && t.find("Scale") == std::string::npos) labels.push_back(t);
    // One label per level must remain after filtering, or the comparison of neighbours would pair
    // the wrong texts. With steps of 0.005, for instance, two decimals could not tell all
    // neighbours apart.
    ASSERT_EQ(labels.size(), static_cast<size_t>(c.count)) << c.step;
    for (size_t i = 1; i < labels.size(); ++i) EXPECT_NE(labels[i], labels[i - 1]) << "levels " << c.step << " apart";
  }
}

// A minimum just below zero, too small for the digits shown, reads as zero without a sign.
TEST(Legends, ATinyNegativeMinimumHasNoMinusSign) {
  dvector levels;
  for (int i = 0; i <= 9; ++i) levels.push(i);
  plotattr a;
  drawing d(nullptr, &a);
  d.uselist(2);
  d.colorlegend(levels, true, false, -1e-3, 9, nullptr, 0);
  // Searching for "-0" catches a bare "-0" as well as forms such as "-0.00".
  for (const std::string& t : texts(*d.list())) EXPECT_EQ(t.find("-0"), std::string::npos) << t;
  drawing e(nullptr, &a);
  e.uselist(2);
  e.colorlegend(levels, true, false, -2, 9, nullptr, 0);
  bool minus_two = false;
  for (const std::string& t : texts(*e.list())) minus_two = minus_two || t.find("-2") != std::string::npos;
  EXPECT_TRUE(minus_two) << "a real negative minimum keeps its sign";
}
