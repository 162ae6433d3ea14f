// EPS output: header and prolog, the PostScript of each command, failures, and pages as Ghostscript renders them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "baselib/containers/dvector.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/palette.h"
#include "drawing/playlist.h"
#include "drawing/plotattr.h"
#include "eps_render.h"
#include "support/raised.h"
#include "support/temp_folder.h"

namespace {
// Fills the lists of a page, swaps them into view, exports them as EPS and checks the result both
// as PostScript text and as pixels rendered by Ghostscript. Page does the filling and export, body
// cuts off the fixed head, and render turns a file into a bitmap. List coordinates from 0 to 1
// become 7200 by 5400 units, which the 0.1 scale brings to 720 by 540 points, one pixel each at 72
// dpi. Bitmap rows count down from the top while y counts up. The @ holds the place of the file's
// path.
const char* const kProlog =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Morvane6\n%%Title: @\n%%BoundingBox: 36 36 756 576\n%%EndComments\n"
    "%%BeginProlog\n/S {gsave       % h cx (string) angle S % prints rotated string\n"
    "    currentpoint translate rotate\n    dup 4 1 roll\n    stringwidth pop\n    mul neg\n    exch neg\n"
    "    moveto\n    show\n    grestore } bind def\n/LS {lineto stroke} bind def\n/L {lineto} bind def\n"
    "/M {moveto} bind def\n/C {setrgbcolor} bind def\n/F {exch findfont exch scalefont setfont} bind def\n"
    "/N {newpath moveto} bind def\n/CF {closepath fill} bind def\n"
    "% to force outline: /CF {closepath gsave fill grestore stroke} bind def\n/CS {closepath stroke} bind def\n"
    "%%EndProlog\n36 36 translate\n0.1 0.1 scale\n";

// A page whose lists are filled by the given function and swapped into view.
struct Page {
  drawing d;
  explicit Page(void (*fill)(drawlist& plot, drawlist& grid, drawlist& label)) {
    fill(*d.page->PlotList, *d.page->GridList, *d.page->LabelList);
    // Emitters write to the load lists, so without the swap there would be nothing in view to
    // export.
    d.page->swap();
  }
  // Exports to <dir>/<name>.eps and returns the file's text.
  std::string eps(const TempFolder& dir, const std::string& name, int pen = 1) {
    // The name goes in without its extension, which the export adds; type 5 selects EPS.
    d.exportplot(dir.file(name).c_str(), 5, 640, pen);
    return dir.read(name + ".eps");
  }
};

std::string body(const std::string& eps) {
  size_t a = eps.find("0.1 0.1 scale\n");
  // 14 is the length of the marker line with its newline. If the marker is missing, the whole text
  // comes back, so a failed comparison shows what was written.
  return a == std::string::npos ? eps : eps.substr(a + 14);
}

bitmap render(const TempFolder& dir, const std::string& name) {
  render_result r = run_ghostscript({dir.file(name + ".eps")}, dir.file(name + ".ppm"));
  EXPECT_EQ(r.exit_code, 0) << name;
  EXPECT_EQ(r.output, "") << name;
  // An unreadable or short picture comes back as 0 by 0. Callers therefore assert the width before
  // they read pixels, because bitmap::at does not check its indices.
  return read_ppm(dir.file(name + ".ppm"));
}

const rgb_pixel kWhite{255, 255, 255};
}  // namespace

TEST(EpsOutput, HeaderPrologAndAPlotListAlone) {
  TempFolder dir;
  Page p([](drawlist& plot, drawlist&, drawlist&) {
    plot.color(7, 1, 0);
    plot.rect(srect{{0.25f, 0.5f, 0.5f, 0.75f}}, DLrectfill);
  });
  std::string eps = p.eps(dir, "blue");
  std::string prolog = kProlog;
  prolog.replace(prolog.find('@'), 1, dir.file("blue.eps"));
  // x 0.25 and 0.5 become 1800 and 3600, y 0.5 and 0.75 become 2700 and 4050.
  EXPECT_EQ(eps, prolog + "gsave\n0.00 0.00 1.00 C\n7 setlinewidth\n1800 4050 N 3600 4050 L 3600 2700 L 1800 2700 L CF\n"
                          "grestore\nshowpage\n% END\n");
  bitmap b = render(dir, "blue");
  ASSERT_EQ(b.width, 720);
  ASSERT_EQ(b.height, 540);
  const rgb_pixel blue{0, 0, 255};
  for (int row = 0; row < 540; ++row)
    for (int col = 0; col < 720; ++col) {
      // The rectangle spans 180 to 360 points across and 270 to 405 up. Counted from the top that
      // is 540 - 405 = 135 to 540 - 270 = 270, with the far edges excluded.
      bool inside = col >= 180 && col <= 359 && row >= 135 && row <= 269;
      ASSERT_EQ(b.at(col, row), inside ? blue : kWhite) << col << "," << row;
    }
}

TEST(EpsOutput, GridListFillsItsViewAndLinesAfterUnclipKeepTheirColour) {
  TempFolder dir;
  Page p([](drawlist& plot, drawlist& grid, drawlist&) {
    grid.color(0, 1, 0);
    grid.rect(srect{{0, 0, 1, 1}}, DLrectfill);
    plot.color(2, 1, 0);
    // The clip covers only the lower left corner, so the line drawn later would vanish if the
    // unclip did not end it.
    plot.clipwin(srect{{0, 0, 0.1f, 0.1f}});
    plot.unclip();
    plot.line({0.70f, 0.05f}, {0.95f, 0.05f});
  });
  p.eps(dir, "grid");
  bitmap b = render(dir, "grid");
  ASSERT_EQ(b.width, 720);
  auto black = [&](int c, int r) { return b.at(c, r) == rgb_pixel{0, 0, 0}; };
  EXPECT_TRUE(black(14, 27) && black(475, 27) && black(14, 487) && black(475, 487));
  // One pixel beyond each side must not be black, which together with the corners above fixes the
  // view to the pixel.
  EXPECT_FALSE(black(13, 100) || black(476, 100) || black(100, 26) || black(100, 488));
  // The red line lies outside the grid view, past the clip that the unclip ended.
  int red = 0;
  // y 0.05 lies 27 points above the bottom, near row 513. The line runs from column 504 to 684, so
  // the 160 columns scanned keep clear of its ends.
  for (int r = 510; r < 518; ++r)
    for (int c = 520; c < 680; ++c) red += b.at(c, r) == rgb_pixel{255, 0, 0};
  EXPECT_GT(red, 150);
}

TEST(EpsOutput, CommandsAsPostScript) {
  struct Case {
    const char* what;
    void (*fill)(drawlist& l);
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"move on the window's corner is written, then lines stroke at the next move",
       [](drawlist& l) {
         // The window includes its edges: a point at exactly 1 still counts as inside.
         l.moveto({1, 1});
         l.drawto({0.5f, 1});
         l.moveto({0, 0});
       },
       "7200 5400 M\n3600 5400 L\nstroke\n0 0 M\n"},
      {"a move outside writes nothing; the draw from it starts at the window's edge",
       [](drawlist& l) {
         // The segment from 1.01 to 0.5 is cut at x = 1, so its path opens at 7200 2700 although
         // the move wrote nothing.
         l.moveto({1.01f, 0.5f});
         l.drawto({0.5f, 0.5f});
       },
       "7200 2700 M\n3600 2700 L\nstroke\n"},
      {"pen widths 0 and 1 both give 7",
       [](drawlist& l) {
         // Width 3 gives 3 * 7 = 21. The second pen changes neither colour nor width in the
         // output, so it adds no line.
         l.color(5, 0, 0);
         l.color(5, 1, 0);
         l.color(5, 3, 0);
       },
       "0.00 1.00 0.00 C\n7 setlinewidth\n21 setlinewidth\n"},
      {"font family 2 is Times-Roman, 0 Helvetica",
       [](drawlist& l) {
         // The font size is the page height divided by the second argument: 5400 / 40 = 135 and
         // 5400 / 20 = 270.
         l.txfont(2, 40, 0, 0);
         l.txfont(0, 20, 0, 0);
       },
       "/Times-Roman 135 F\n/Helvetica 270 F\n"},
      {"parentheses and backslashes are escaped",
       [](drawlist& l) {
         // An unescaped parenthesis without its partner would leave the PostScript string open. S
         // takes the height shift, the centring fraction, the string and the angle, in that order.
         l.txfont(0, 40, 0, 90);
         l.txcenter(0.5f, 1);
         l.moveto({0.5f, 0.5f});
         l.text("a(b\\");
       },
       "/Helvetica 135 F\n3600 2700 M\n108 0.50 (a\\(b\\\\) 90 S\n"},
      {"a text after a stroke gets its point again",
       [](drawlist& l) {
         // Stroking clears PostScript's current point, and S begins by reading it, so the end of
         // the line has to be set again with M.
         l.line({0.1f, 0.1f}, {0.2f, 0.2f});
         l.text("t");
       },
       "720 540 M 1440 1080 LS\n1440 1080 M\n0 0.00 (t) 0 S\n"},
      {"a text outside the window is skipped like a line",
       [](drawlist& l) {
         // This point lies left of the window; neither it nor its text may leave a trace that
         // shifts the next text.
         l.moveto({-0.5f, 0.5f});
         l.text("gone");
         l.moveto({0.5f, 0.5f});
         l.text("here");
       },
       "3600 2700 M\n0 0.00 (here) 0 S\n"},
      {"after grestore gsave the colour, width and font are written again before use",
       [](drawlist& l) {
         // grestore brings back the state from before the pen and font were set. Colour and width
         // are repeated ahead of the line, the font only ahead of the text that needs it.
         l.color(2, 2, 0);
         l.txfont(0, 40, 0, 0);
         l.unclip();
         l.line({0, 0}, {1, 1});
         l.moveto({0.5f, 0.5f});
         l.text("x");
       },
       "1.00 0.00 0.00 C\n14 setlinewidth\n/Helvetica 135 F\ngrestore gsave\n1.00 0.00 0.00 C\n14 setlinewidth\n"
       "0 0 M 7200 5400 LS\n3600 2700 M\n/Helvetica 135 F\n0 0.00 (x) 0 S\n"},
      {"polylines and polygons, clipped into the window",
       [](drawlist& l) {
         // The third point, at x = 2, comes out on the window's edge as 7200 2700 in both shapes.
         // LS strokes the open polyline, while CF closes and fills the polygon.
         spointvector v;
         v.push({0, 0});
         v.push({0.5f, 0.5f});
         v.push({2, 0.5f});
         l.poly(v, DLpoly);
         l.poly(v, DLpolyfill);
       },
       "0 0 M\n3600 2700 L\n7200 2700 LS\n0 0 N\n3600 2700 L\n7200 2700 L\nCF\n"},
      {"rectangles off the page are clipped away, never flipped",
       [](drawlist& l) {
         // Such coordinates are far beyond any integer page position. The first rectangle lies
         // wholly to the right and gives no output; the second keeps its part from 0 to 0.5.
         l.rect(srect{{1e30f, 0, 2e30f, 1}}, DLrectfill);
         l.rect(srect{{-1e30f, -1e30f, 0.5f, 0.5f}}, DLrect);
       },
       "0 2700 N 3600 2700 L 3600 0 L 0 0 L CS\n"},
  };
  TempFolder dir;
  std::vector<std::string> files;
  for (size_t i = 0; i < cases.size(); ++i) {
    // A new drawing for each case keeps pens, fonts and positions from carrying over.
    drawing d;
    cases[i].fill(*d.page->PlotList);
    d.page->swap();
    std::string name = "case" + std::to_string(i);
    d.exportplot(dir.file(name).c_str(), 5, 640, 1);
    std::string b = body(dir.read(name + ".eps"));
    EXPECT_EQ(b, "gsave\n" + cases[i].expected + "grestore\nshowpage\n% END\n") << cases[i].what;
    files.push_back(dir.file(name + ".eps"));
  }
  // Text equal to the expectation could still be bad PostScript, so Ghostscript runs all the files
  // and must stay silent; the pictures are thrown away.
  render_result r = run_ghostscript(files, "/dev/null");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
}

TEST(EpsOutput, TextsLandWhereTheyAreMovedAfterStrokesAndUnclips) {
  TempFolder dir;
  Page p([](drawlist& plot, drawlist&, drawlist&) {
    plot.color(0, 1, 0);
    plot.txfont(0, 8, 0, 0);
    plot.line({0.1f, 0.1f}, {0.2f, 0.1f});
    plot.moveto({0.6f, 0.8f});
    plot.unclip();
    plot.text("XX");  // PostScript lost its point and font with the grestore
  });
  p.eps(dir, "text");
  bitmap b = render(dir, "text");
  ASSERT_EQ(b.width, 720);
  int ink = 0;
  // The text starts at column 0.6 * 720 = 432 with its baseline 432 points up, at row 108. Its
  // size of 5400 / 8 = 675 units is about 68 rows, hence rows 40 to 107.
  for (int r = 40; r < 108; ++r)
    for (int c = 432; c < 560; ++c) ink += b.at(c, r) == rgb_pixel{0, 0, 0};
  EXPECT_GT(ink, 200);
}

TEST(EpsOutput, FilledContourShowsEachBandInItsLevelColour) {
  TempFolder dir;
  plotattr attr;
  drawing d(nullptr, &attr);
  d.uselist(0);
  d.setlimits(0, 0, 1, 1, false);
  dvector levels;
  int n = drawing::linearticks(0, 1, 10, levels, false, false);
  ASSERT_EQ(n, 21);
  // u = x on a square of two triangles.
  d.filltriangle({0, 0}, {1, 0}, {1, 1}, 0, 1, 1, levels, false);
  // The last three numbers before the levels are the values at the corners, each equal to the
  // corner's x. The two triangles share the diagonal, so their bands must join there into upright
  // strips.
  d.filltriangle({0, 0}, {1, 1}, {0, 1}, 0, 1, 0, levels, false);
  d.page->swap();
  d.exportplot(dir.file("bands").c_str(), 5, 640, 1);
  bitmap b = render(dir, "bands");
  ASSERT_EQ(b.width, 720);
  const palette& pal = palette::standard();
  for (int k = 1; k < n; ++k) {
    // Band k lies between levels k and k + 1 and takes the colour of level k of n - 1.
    double centre = (levels[k] + levels[k + 1]) / 2;
    int col = static_cast<int>(centre * 720);
    // 20 bands spread over 64 colour steps: band 1 gives 3.2 * 0.5 + 0.5 = 2.1, so step 2, and
    // band 20 gives 62.9, so step 62.
    int d_step = static_cast<int>(64.0 / (n - 1) * (k - 0.5) + 0.5);
    uint32_t c = pal.colors[pal.spectrum[d_step]];
    rgb_pixel want{static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)};
    rgb_pixel got = b.at(col, 270);
    // Colours are written with two decimals, and 0.01 is about 2.5 of 255, so an exact match
    // cannot be expected.
    EXPECT_NEAR(got.r, want.r, 3) << k;
    EXPECT_NEAR(got.g, want.g, 3) << k;
    EXPECT_NEAR(got.b, want.b, 3) << k;
  }
}

TEST(EpsOutput, FailuresAreReported) {
  TempFolder dir;
  // EPS export refuses arcs, which makes this page fail in the middle of its replay, after the
  // file was begun.
  Page p([](drawlist& plot, drawlist&, drawlist&) { plot.arc(srect{{0, 0, 1, 1}}, 0, 1, DLarc); });
  std::string missing = dir.file("no-such-folder/plot");
  rt_exception e = raised([&] { p.d.exportplot(missing.c_str(), 5, 640, 1); });
  EXPECT_EQ(e.kind, 2);
  // rfind from position 0 tests the beginning only; the text after the newline is left open.
  EXPECT_EQ(std::string(e.text()).rfind("Create: " + missing + ".eps\n", 0), 0u) << e.text();
  // A file that takes no data: the failure to write it out is reported with its name.
  std::filesystem::create_symlink("/dev/full", dir.file("full.eps"));
  // /dev/full can be opened but refuses every write, so this failure comes after the file was
  // created.
  Page plain([](drawlist& plot, drawlist&, drawlist&) { plot.line({0, 0}, {1, 1}); });
  e = raised([&] { plain.d.exportplot(dir.file("full").c_str(), 5, 640, 1); });
  EXPECT_EQ(e.kind, 2);
  EXPECT_NE(std::string(e.text()).find(": " + dir.file("full.eps") + "\n"), std::string::npos) << e.text();
  e = raised([&] { p.d.exportplot(dir.file("arc").c_str(), 5, 640, 1); });
  EXPECT_EQ(e.kind, 1);
  EXPECT_STREQ(e.text(), "EMF arc");
  // Not finished, the file is not left: neither under its name nor under its temporary.
  EXPECT_FALSE(std::filesystem::exists(dir.file("arc.eps")));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().extension(), ".eps") << entry.path();
  EXPECT_EQ(p.d.page->PlotList->dcurrent->next, nullptr);
  // Types other than EPS write nothing.
  for (int type : {4, 0, 1}) {
    // This page still holds the arc, so a replay would raise; these types have to return before
    // that.
    p.d.exportplot(dir.file("other").c_str(), type, 640, 1);
    EXPECT_EQ(dir.read("other.eps"), "");
  }
}
