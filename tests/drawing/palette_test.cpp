// Colour names, the four palettes, plot attributes and the colours of levels.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/colornames.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"

// Checks colour names against the system's X11 table, palettes against their expected layout, and
// plot attributes against the entries they pick. Pens, spectrum steps and grey steps are indices
// into a palette's colors, not colours themselves, and the step tables count from 1. The name test
// walks the file and the table in step, so a skipped line must not advance the table index.
TEST(ColorNames, TableIsTheX11DatabaseInItsOrder) {
  std::ifstream rgb("/etc/X11/rgb.txt");
  ASSERT_TRUE(rgb.good()) << "x11-common provides /etc/X11/rgb.txt";
  std::string line;
  int i = 0;
  while (std::getline(rgb, line)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream in(line);
    int r, g, b;
    in >> r >> g >> b;
    // Names may consist of several words, such as "ghost white", so the rest of the line is joined
    // again with single blanks.
    std::string name, word;
    while (in >> word) name += (name.empty() ? "" : " ") + word;
    if (name == "DebianRed") continue;  // Debian's own addition
    const colorname& c = colornames[i++];
    EXPECT_EQ(name, c.name) << i;
    EXPECT_EQ(r * 65536 + g * 256 + b, c.red * 65536 + c.green * 256 + c.blue) << name;
  }
  EXPECT_EQ(i, 752);
  // The closing entry sits behind the 752 names and is included in colorname_count.
  EXPECT_STREQ(colornames[i].name, "NoMore");
  EXPECT_EQ(colorname_count(), 753);
}

TEST(ColorNames, LookupIgnoresCaseAndUnknownNamesAreBlack) {
  EXPECT_EQ(colorvalue("Orange"), 0xFFA500u);
  EXPECT_EQ(colorvalue("orange"), 0xFFA500u);
  EXPECT_EQ(colorvalue("mediumBlue"), 0x0000CDu);
  EXPECT_EQ(colorvalue("ghost white"), 0xF8F8FFu);
  EXPECT_EQ(colorvalue("no such colour"), 0u);
  // A result of 0 from colorvalue could also be a real black. The index tells them apart, since an
  // unknown name lands on the closing entry.
  EXPECT_EQ(colorname_index("no such colour"), 752);
}

TEST(Palettes, LayoutsOfTheFourKinds) {
  palette::build_all();
  struct Case {
    int kind, entries;
    std::vector<int> pens;
    int spectrum, greys;
  };
  // The greys follow the 64 spectrum entries and end the palette: for kind 6, 13 + 64 = 77 and 77
  // + 32 = 109 entries.
  const std::vector<Case> cases = {
      {6, 109, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13, 77},
      {5, 111, {0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}, 15, 79},
      {4, 111, {0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}, 15, 79},
      {3, 115, {0, 1, 2, 0, 7, 4, 8, 5, 9, 10, 11, 12, 13}, 19, 83},
  };
  for (const auto& c : cases) {
    const palette& p = palette::of_kind(c.kind);
    EXPECT_EQ(p.count, c.entries) << c.kind;
    // The order here has to match the pens column of the cases: black, white, red, orange and so
    // on.
    std::vector<int> pens = {p.black, p.white, p.red, p.orange, p.yellow, p.green, p.cyan,
                             p.blue,  p.magenta, p.gray50, p.gray60, p.gray75, p.gray90};
    EXPECT_EQ(pens, c.pens) << c.kind;
    EXPECT_EQ(p.spectrum[1], c.spectrum) << c.kind;
    EXPECT_EQ(p.spectrum[64], c.spectrum + 63) << c.kind;
    EXPECT_EQ(p.greys[1], c.greys) << c.kind;
    EXPECT_EQ(p.greys[32], c.greys + 31) << c.kind;
  }
  const palette& six = palette::of_kind(6);
  EXPECT_EQ(six.colors[13], 0xE60000u);
  EXPECT_EQ(six.colors[3], 0xFFA500u);
  EXPECT_EQ(six.colors[12], 0xE5E5E5u);
  EXPECT_EQ(palette::of_kind(3).colors[palette::of_kind(3).orange], 0u);  // kind 3 has no orange pen
  // Comparing addresses shows that a kind without a palette of its own gets the very object of
  // kind 6, not a copy.
  EXPECT_EQ(&palette::of_kind(7), &six);
  EXPECT_EQ(&palette::of_kind(2), &six);
}

TEST(Palettes, The32GreysRunFrom212To52) {
  const int expected[32] = {212, 209, 205, 201, 197, 193, 189, 185, 180, 175, 170, 165, 160, 155, 150, 145,
                            139, 133, 127, 121, 115, 109, 103, 97,  91,  85,  79,  73,  67,  62,  57,  52};
  const palette& p = palette::standard();
  // Multiplying by 0x010101 repeats the grey in all three bytes: 212 is 0xD4 and gives 0xD4D4D4.
  for (int k = 1; k <= 32; ++k) EXPECT_EQ(p.colors[p.greys[k]], static_cast<uint32_t>(expected[k - 1]) * 0x010101u) << k;
}

TEST(PlotAttributes, LevelColours) {
  const palette& p = palette::standard();
  struct Case {
    const char* what;
    int kind, reverse, i, n, expected;
  };
  // Levels take the middle of their share of the 64 steps. Of 10 levels, the first gives 6.4 * 0.5
  // + 0.5 = 3.7, so step 3, and the last 6.4 * 9.5 + 0.5 = 61.3, so step 61. With more levels than
  // steps the map starts over, so level 65 is step 1 again, and the two-tone map returns to its
  // first grey at level 3.
  const std::vector<Case> cases = {
      {"no levels: the middle of the map", 0, 0, 1, 0, p.spectrum[32]},
      {"10 levels, first", 0, 0, 1, 10, p.spectrum[3]},
      {"10 levels, last", 0, 0, 10, 10, p.spectrum[61]},
      {"level 0 is outside", 0, 0, 0, 10, p.white},
      {"reversed", 0, 1, 1, 64, p.spectrum[64]},
      {"100 levels cycle", 0, 0, 65, 100, p.spectrum[1]},
      {"grey", 1, 0, 32, 32, p.greys[32]},
      {"two-tone first", 2, 0, 1, 2, p.greys[9]},
      {"two-tone second", 2, 0, 2, 2, p.greys[25]},
      {"two-tone, more levels than colours", 2, 0, 3, 3, p.greys[9]},
      {"unknown map kind", 7, 0, 1, 2, p.red},
  };
  for (const auto& c : cases) {
    plotattr a;
    a.setcolormap(c.kind, 0, c.reverse);
    EXPECT_EQ(a.levelcolor(c.i, c.n), c.expected) << c.what;
  }
}

TEST(PlotAttributes, DefaultsAndSetters) {
  plotattr a(1);
  const palette& p = palette::standard();
  EXPECT_EQ(a.mapsize, 32);
  EXPECT_EQ(a.axispen, p.gray50);
  EXPECT_EQ(a.frames, 3);
  // Neither 0 nor -1 is taken as a size; the attributes hold 40 and 45.
  a.set_textsize(0, -1);
  EXPECT_EQ(a.textsize1, 40);
  EXPECT_EQ(a.textsize2, 45);
  a.setaxes(7, 0, 1, 8, 0, 0);
  a.setframes(4);
  EXPECT_EQ(a.frames, 4);
  // A count that is not accepted gives 3, not the 4 set just before.
  a.setframes(6);
  EXPECT_EQ(a.frames, 3);
  EXPECT_EQ(a.xdivisions, 5);
  EXPECT_EQ(a.xturn, 0);
  EXPECT_EQ(a.yflat, 1);
  // Only the low part of the number is kept, so 0x103 becomes 3.
  a.setfont(0x103);
  EXPECT_EQ(a.font, 3);
  plotattr b(0);
  b.setcolormap(2, 5, 0);
  a.copycolors(b);
  EXPECT_EQ(a.mapsize, 2);
  EXPECT_EQ(a.mapparam, 5);
  EXPECT_EQ(a.curvepen, p.black);
  // A grey map that took the spectrum's size gives white beyond its 32 steps, never a stray index.
  plotattr c(1);
  c.copycolors(plotattr(0));
  EXPECT_EQ(c.levelcolor(64, 64), p.white);
}
