// The EPS pictures a run writes, rendered by Ghostscript: what a user sees drawn in the
// plot frame of each plot kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "drawing/eps_render.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// A square plate 0 < x, y < 1 held at u = 0 on its rim.
std::string plate_script(const std::string& title, const std::string& equation, const std::string& tail) {
  return "TITLE '" + title + "'\nSELECT\n  errlim = 1e-3\nVARIABLES\n  u\n" + tail.substr(0, tail.find("@")) +
         "EQUATIONS\n  " + equation +
         "\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
         "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n" +
         tail.substr(tail.find("@") + 1) + "END\n";
}

// The picture's pixels in the left part of the page, where the plot frame stands (the
// legend panel lies right of column 480 at 72 dpi).
constexpr int kPanelColumn = 480;

bool saturated(const rgb_pixel& p) {
  const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
  return hi - lo > 60;
}

// The colour the legend panel writes most often: the colour of the first curve.
rgb_pixel legend_colour(const bitmap& b) {
  std::map<std::tuple<int, int, int>, int> seen;
  for (int r = 0; r < b.height / 3; ++r)
    for (int c = kPanelColumn; c < b.width; ++c) {
      const rgb_pixel p = b.at(c, r);
      if (saturated(p)) ++seen[{p.r, p.g, p.b}];
    }
  std::tuple<int, int, int> best{-1, -1, -1};
  int most = 0;
  for (const auto& [colour, count] : seen)
    if (count > most) most = count, best = colour;
  return {std::get<0>(best), std::get<1>(best), std::get<2>(best)};
}

int pixels_in_frame(const bitmap& b, const rgb_pixel& colour) {
  int n = 0;
  for (int r = 0; r < b.height; ++r)
    for (int c = 0; c < kPanelColumn; ++c) n += b.at(c, r) == colour;
  return n;
}

class DrawnPictures : public ::testing::Test {
 protected:
  // Runs the script and renders one of its pictures.
  bitmap run_and_render(const std::string& name, const std::string& text, const std::string& eps) {
    work.write(name + ".pde", text);
    const program_run r = run_program(MORVANE6C, {"-S", name}, home.path(), work.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    const render_result g = run_ghostscript({work.file(eps)}, work.file(eps + ".ppm"));
    EXPECT_EQ(g.exit_code, 0) << g.output;
    return read_ppm(work.file(eps + ".ppm"));
  }

  TempFolder home;
  TempFolder work;
};

// Mended: on a logarithmic value axis the curves were clipped to the data limits taken
// as if they were plotting-space (logarithm) units, so an ELEVATION or HISTORY with LOG
// drew its axes and grid but no curve at all.
TEST_F(DrawnPictures, CurvesOnALogAxisAreDrawnInTheirFrame) {
  struct row {
    const char* name;
    std::string script;
    const char* eps;
  };
  const row rows[] = {
      // u = x (1 - x) y (1 - y): along y = 1/2 it rises from 0.001 to 0.0635 and back.
      {"log_elevation",
       plate_script("Log elevation", "div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0",
                    "@PLOTS\n  ELEVATION(u + 0.001) FROM (0, 0.5) TO (1, 0.5) LOG EPS\n"),
       "log_elevation_01.eps"},
      // The middle of a cooling plate decays as exp(-2 pi^2 t), from 1 to 0.14.
      {"log_history",
       plate_script("Log history", "dt(u) = div(grad(u))",
                    "INITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\n@TIME 0 TO 0.1\n"
                    "HISTORIES\n  HISTORY(u) AT (0.5, 0.5) LOG EPS\n"),
       "log_history_01_1.eps"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    const bitmap b = run_and_render(w.name, w.script, w.eps);
    ASSERT_GT(b.width, kPanelColumn);
    const rgb_pixel curve = legend_colour(b);
    ASSERT_GE(curve.r, 0) << "no coloured legend line";
    EXPECT_GT(pixels_in_frame(b, curve), 150) << "the curve is missing from the frame";
  }
}

// The numbers the EPS picture writes between the legend's "max" and "min" rows, top down.
std::vector<double> legend_numbers(const std::string& eps) {
  std::vector<double> numbers;
  size_t at = eps.find("(max) 0 S");
  const size_t end = eps.find("(min) 0 S");
  if (at == std::string::npos || end == std::string::npos) return numbers;
  at += 3;
  while ((at = eps.find('(', at)) != std::string::npos && at < end) {
    const size_t close = eps.find(')', at);
    numbers.push_back(std::strtod(eps.substr(at + 1, close - at - 1).c_str(), nullptr));
    at = close;
  }
  if (!numbers.empty()) numbers.erase(numbers.begin());  // the largest value met, not a level
  return numbers;
}

// Mended: a painted LOG contour whose lower limit lay just under a decade's last step
// (8.5e-3, between 8e-3 and 9e-3) repeated the level below it (8e-3) after the first
// level of the next decade, so its key ran 0.009, 0.008, 0.01 and the bands between
// them were painted out of order.
TEST_F(DrawnPictures, ThePaintedLogLevelsRiseStepByStep) {
  run_and_render("log_paint",
                 plate_script("Log paint", "div(grad(u)) + 4 = 0",
                              "@PLOTS\n  CONTOUR(u) LOG PAINT FIXED RANGE(8.5e-3, 1) EPS\n"),
                 "log_paint_01.eps");
  const std::vector<double> v = legend_numbers(work.read("log_paint_01.eps"));
  ASSERT_GE(v.size(), 10u);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_LT(v[i], v[i - 1]) << "row " << i;
  EXPECT_NEAR(v.back(), 8e-3, 1e-9);
}

bool ink(const rgb_pixel& p) { return p.r < 200 || p.g < 200 || p.b < 200; }

// Mended: a long TITLE ran on under the date at the top right of the page, and a long
// plotted expression, the legend's first line, ran off the right edge of the page. Both
// are now set smaller: the title ends clear of the date, the legend line inside the page.
TEST_F(DrawnPictures, LongTitlesAndLegendLinesStayInTheirRoom) {
  const std::string title =
      "A heated plate whose title runs on for a long while to tell the whole story of its run and its plots";
  const bitmap b = run_and_render(
      "long_texts",
      plate_script(title, "div(grad(u)) + 4 = 0",
                   "@PLOTS\n  CONTOUR(u*1000 + sin(x)*cos(y)*exp(-x) + 12345*x*y*(1-x)*(1-y)) EPS\n"),
      "long_texts_01.eps");
  ASSERT_GT(b.width, 700);
  // The band of the title line: the rows with ink near the left edge in the top tenth.
  int top = -1, bottom = -1;
  for (int r = 0; r < b.height / 10; ++r)
    for (int c = 0; c < 120; ++c)
      if (ink(b.at(c, r))) {
        if (top < 0) top = r;
        bottom = r;
      }
  ASSERT_GE(top, 0) << "no title";
  // Between the title's end and the date a run of blank columns at least an em wide.
  auto blank_column = [&](int c) {
    for (int r = top; r <= bottom; ++r)
      if (ink(b.at(c, r))) return false;
    return true;
  };
  int widest = 0;
  for (int c = 20, run = 0; c < b.width - 30; ++c) {
    run = blank_column(c) ? run + 1 : 0;
    if (run > widest && c > 200) widest = run;
  }
  EXPECT_GE(widest, 10) << "the title runs into the date";
  // The legend's first line stands above the line that underlines it.
  int rule = -1;
  for (int r = bottom + 1; r < b.height / 3 && rule < 0; ++r) {
    int black = 0;
    for (int c = 520; c < 700; ++c) black += ink(b.at(c, r));
    if (black > 170) rule = r;
  }
  ASSERT_GT(rule, bottom) << "no legend rule";
  int far_right = 0;
  for (int r = rule - 14; r < rule - 1; ++r)
    for (int c = b.width - 8; c < b.width; ++c) far_right += ink(b.at(c, r));
  EXPECT_EQ(far_right, 0) << "the legend line runs off the page";
}

// Mended likewise: the caption and curve lines of an ELEVATION's panel ran off the page.
TEST_F(DrawnPictures, LongElevationLinesStayOnThePage) {
  const bitmap b = run_and_render(
      "long_curve",
      plate_script("Long curve", "div(grad(u)) + 4 = 0",
                   "@PLOTS\n  ELEVATION(u*1000 + sin(x)*cos(y)*exp(-x) + 12345*x*y*(1-x)*(1-y), u)"
                   " FROM (0.0001, 0.5) TO (0.9999, 0.5) EPS\n"),
      "long_curve_01.eps");
  ASSERT_GT(b.width, 700);
  int far_right = 0;
  for (int r = 0; r < b.height / 3; ++r)
    for (int c = b.width - 8; c < b.width; ++c) far_right += ink(b.at(c, r));
  EXPECT_EQ(far_right, 0) << "a line of the panel runs off the page";
}

// The columns and rows of the plot frame in the left part of the page: the longest
// runs of its grey, which are the frame's sides.
struct box_px {
  int left = -1, right = -1, top = -1, bottom = -1;
};

box_px frame_box(const bitmap& b) {
  auto grey = [&](int c, int r) {
    const rgb_pixel p = b.at(c, r);
    return p.r == p.g && p.g == p.b && p.r > 90 && p.r < 160;
  };
  box_px f;
  for (int r = 0; r < b.height; ++r) {
    int run = 0, best = 0;
    for (int c = 0; c < kPanelColumn; ++c) best = std::max(best, run = grey(c, r) ? run + 1 : 0);
    if (best > 250) (f.top < 0 ? f.top : f.bottom) = r;
  }
  for (int c = 0; c < kPanelColumn; ++c) {
    int run = 0, best = 0;
    for (int r = 0; r < b.height; ++r) best = std::max(best, run = grey(c, r) ? run + 1 : 0);
    if (best > 250) (f.left < 0 ? f.left : f.right) = c;
  }
  return f;
}

// The box of the coloured pixels inside the frame.
box_px painted_box(const bitmap& b, const box_px& f) {
  box_px p;
  for (int r = f.top + 2; r < f.bottom - 1; ++r)
    for (int c = f.left + 2; c < f.right - 1; ++c)
      if (saturated(b.at(c, r))) {
        if (p.left < 0 || c < p.left) p.left = c;
        p.right = std::max(p.right, c);
        if (p.top < 0) p.top = r;
        p.bottom = r;
      }
  return p;
}

// Mended: on log x and y axes (LOGLOGLIN) a CONTOUR was clipped to the window read as
// logarithms, which cut off the part of the domain below x = e and y = e, and a GRID
// drew its cells at their world positions on the logarithmic frame. The square
// 1 < x, y < 100 fills its frame but for the frame's 5% margins on every side.
TEST_F(DrawnPictures, LogAxesShowTheWholeDomain) {
  const std::string square =
      "TITLE 'Log axes'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(1, 1)\n    VALUE(u) = 0\n    LINE TO (100, 1) TO (100, 100) TO (1, 100) TO CLOSE\n"
      "PLOTS\n  CONTOUR(u) LOGLOGLIN PAINT EPS\n  GRID(x, y) LOGLOGLIN EPS\nEND\n";
  for (const char* eps : {"log_axes_01.eps", "log_axes_02.eps"}) {
    SCOPED_TRACE(eps);
    const bitmap b = run_and_render("log_axes", square, eps);
    const box_px f = frame_box(b);
    ASSERT_GT(f.right - f.left, 200);
    ASSERT_GT(f.bottom - f.top, 200);
    const box_px p = painted_box(b, f);
    ASSERT_GE(p.left, 0) << "nothing painted";
    const double w = f.right - f.left, h = f.bottom - f.top;
    EXPECT_NEAR((p.left - f.left) / w, 0.05 / 1.1, 0.02);
    EXPECT_NEAR((f.right - p.right) / w, 0.05 / 1.1, 0.02);
    EXPECT_NEAR((p.top - f.top) / h, 0.05 / 1.1, 0.02);
    EXPECT_NEAR((f.bottom - p.bottom) / h, 0.05 / 1.1, 0.02);
  }
}

}  // namespace

// Mended fault: PENWIDTH was stored on the item but never drawn: its EPS picture, like
// every other replay of its lists, drew the lines one unit wide.
TEST_F(DrawnPictures, AnItemsPenWidthWidensItsLines) {
  const std::string equation = "div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0";
  const bitmap thin = run_and_render(
      "thin", plate_script("Thin", equation, "@PLOTS\n  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) EPS\n"), "thin_01.eps");
  const bitmap wide =
      run_and_render("wide", plate_script("Wide", equation, "@PLOTS\n  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) PENWIDTH = 3 EPS\n"),
                     "wide_01.eps");
  EXPECT_EQ(work.read("thin_01.eps").find("21 setlinewidth"), std::string::npos);
  EXPECT_NE(work.read("wide_01.eps").find("\n21 setlinewidth\n"), std::string::npos);
  const rgb_pixel curve = legend_colour(thin);
  ASSERT_GE(curve.r, 0) << "no coloured legend line";
  EXPECT_GT(pixels_in_frame(wide, curve), 3 * pixels_in_frame(thin, curve) / 2);
}
