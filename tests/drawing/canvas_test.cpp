// The canvas: window aspect and scales, list selection, and the pane-bound canvas with its task pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "drawing/boundwindow.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "drawing/plotattr.h"
#include "drawing/rangeinfovector.h"
#include "support/capture_file.h"
#include "eps_render.h"
#include "support/drawlist_decoder.h"
#include "support/temp_folder.h"
#include "task_loop.h"

namespace {
// A window that records what the canvas asks of it.
class RecordingWindow : public boundwindow {
 public:
  // Each list kind gets a different aspect, so a returned value shows which kind was asked for.
  double aspect(int kind) override { return kind == 0 ? 2.0 : kind == 2 ? 0.5 : 1.0; }
  void refresh() override { calls.push_back("refresh"); }
  // Records whether a panel came along, so a redraw that lost its panel gives a different entry.
  void redraw(PDEPanel* panel) override { calls.push_back(panel ? "redraw" : "redraw without panel"); }
  void explode(PDEPanel*) override { calls.push_back("explode"); }
  void implode(PDEPanel*) override { calls.push_back("implode"); }
  void exportplot(const char* name, int type, int width, int pen) override {
    calls.push_back(std::string("export ") + name + " " + std::to_string(type) + " " + std::to_string(width) + " " +
                    std::to_string(pen));
  }
  // What the window would paint: the display lists of the page it is bound to.
  size_t shown_words(int kind) const { return page_binding && *page_binding ? chain_words((*page_binding)->list(kind)->dhead).size() : 0; }
  // The requests in the order they arrived; the tests compare both their order and their number.
  std::vector<std::string> calls;
};

PDEPanel* const kPanel = reinterpret_cast<PDEPanel*>(0x10);  // never dereferenced by the drawing layer
}  // namespace

TEST(Canvas, UnboundAspectsAdaptTheRange) {
  drawing d;
  rangeinfo r;
  r.xmax = r.ymax = 1;
  const double expected[3][2] = {{4.0 / 3, 1}, {1, 1}, {1, 1 / 0.48}};
  for (int k = 0; k < 3; ++k) {
    d.uselist(k);
    d.setrange(r, true);
    // The unit range is enlarged, never cropped, until width over height equals the aspect of the
    // kind: 4/3 for kind 0, 1 for kind 1 and 0.48 for kind 2, where the height becomes 1 / 0.48.
    EXPECT_DOUBLE_EQ(d.spanx, expected[k][0]) << k;
    EXPECT_DOUBLE_EQ(d.spany, expected[k][1]) << k;
    // The added width goes to the right, so the origin stays at 0.
    EXPECT_EQ(d.originx, 0);
  }
}

TEST(Canvas, ScalesOfDegenerateAndLogarithmicAxes) {
  struct Case {
    const char* what;
    double x0, y0, x1, y1;
    int flags;
    double fx0, fx1, fy0, fy1;
    int mask;
  };
  const double lc = std::log(std::sqrt(6.0));  // the logarithmic centre of 2 .. 3
  const std::vector<Case> cases = {
      {"a point on a linear axis", 5, 0, 5, 1, 0, 5 - 2.5e-9, 5 + 2.5e-9, 0, 1, 0},
      {"zero width at zero", 0, 0, 0, 0, 0, -0.5, 0.5, -0.5, 0.5, 0},
      {"less than a decade", 2, 1, 3, 2, drawing::kLogX, lc - std::log(10.0) / 2, lc + std::log(10.0) / 2, 1, 2, 1},
      {"negative x stays linear", -1, 1, 10, 100, drawing::kLogX | drawing::kLogY, -1, 10, 0, std::log(100.0), 2},
      {"corners in any order", 1, 3, 0, 2, 0, 0, 1, 2, 3, 0},
  };
  for (const auto& c : cases) {
    drawing d;
    d.setscale(c.x0, c.y0, c.x1, c.y1, c.flags, false);
    // On a logarithmic axis the frame holds natural logarithms. The range 2 .. 3 is widened to one
    // full decade about sqrt(6), roughly 0.77 to 7.75. The tolerance is far below 2.5e-9, so a
    // point at 5 that was not widened would fail.
    EXPECT_NEAR(d.frame.xmin, c.fx0, 1e-12) << c.what;
    EXPECT_NEAR(d.frame.xmax, c.fx1, 1e-12) << c.what;
    EXPECT_NEAR(d.frame.ymin, c.fy0, 1e-12) << c.what;
    EXPECT_NEAR(d.frame.ymax, c.fy1, 1e-12) << c.what;
    // Bit 1 stands for a logarithmic x and bit 2 for y. When x falls back to linear only y's bit
    // is left, which gives 2.
    EXPECT_EQ(d.logmask, c.mask) << c.what;
  }
}

TEST(Canvas, MarginsAndAutoscale) {
  drawing d;
  d.uselist(1);  // aspect 1: the margins alone decide the mapping
  double low = d.autoscale(dbox{{0, 0, 10, 20}}, 0, false);
  // The box first grows by a twentieth of its size on each side: y from 0 .. 20 to -1 .. 21 and x
  // from 0 .. 10 to -0.5 .. 10.5. The new lower y is returned.
  EXPECT_DOUBLE_EQ(low, -1);
  EXPECT_DOUBLE_EQ(d.range.xspan, 11);
  // 2/40 + 4/45 of the span on the left and bottom, 1/40 on the top and right.
  EXPECT_NEAR(d.range.xmin, -0.5 - 11 * (2.0 / 40 + 4.0 / 45), 1e-12);
  // The bottom margin is 2/40 + 2/45 of the span 22, about 2.08, which puts ymin near -3.08.
  EXPECT_NEAR(d.range.ymin, -1 - 22 * (2.0 / 40 + 2.0 / 45), 1e-12);
  EXPECT_NEAR(d.range.ymax, 21 + 22.0 / 40, 1e-12);
  // The range includes the margins, so its upper right corner maps to (1, 1), the corner of the
  // picture.
  spoint corner = d.map_xy(d.range.xmax, d.range.ymax);
  EXPECT_FLOAT_EQ(corner.x, 1);
  EXPECT_FLOAT_EQ(corner.y, 1);
}

TEST(Canvas, WarningsOfLogAxesGoToTheVirtualOperation) {
  struct Warned : drawing {
    void warning(const char* text) override { texts.push_back(text); }
    std::vector<std::string> texts;
  } d;
  // The lower x is 0, not negative, and still has no logarithm, so it draws the same warning as
  // y's -1. X is reported before Y.
  d.setscale(0, -1, 1, 1, drawing::kLogX | drawing::kLogY, false);
  EXPECT_EQ(d.texts, (std::vector<std::string>{"Negative X reverts to linear scale", "Negative Y reverts to linear scale"}));
}

TEST(Canvas, LabelAndDigitCharacters) {
  EXPECT_EQ(drawing::labelchar(1), 'a');
  EXPECT_EQ(drawing::labelchar(26), 'z');
  EXPECT_EQ(drawing::labelchar(27), 'A');
  EXPECT_EQ(drawing::labelchar(52), 'Z');
  // After 52 letters the sequence starts again, so curve 53 shares its letter with curve 1.
  EXPECT_EQ(drawing::labelchar(53), 'a');
  EXPECT_EQ(drawing::digitchar(9), '9');
  EXPECT_EQ(drawing::digitchar(10), 'A');
  EXPECT_EQ(drawing::digitchar(35), 'Z');
  EXPECT_EQ(drawing::setpenwidth(0), 1);
  EXPECT_EQ(drawing::setpenwidth(3), 3);
  drawing d;
  d.setcolor(4);
  // The colour word carries the pen width in its top byte and the colour in its lowest: width 3
  // and colour 4 give 0x03000004.
  EXPECT_EQ(decode_load(*d.list())[0].words[0], 0x03000004u);
  // The pen width belongs to no single canvas and would outlast this test, so it is put back to 1
  // for the tests that follow.
  drawing::setpenwidth(1);
}

TEST(Canvas, BindingPointsTheWindowAtThePageAndSetsItsListMask) {
  RecordingWindow w;
  plotattr a;
  {
    // The canvas lives in an inner block so that its destructor has run before the window's
    // binding is checked for null below.
    drawing d(&w, &a);
    // The window holds the address of the canvas's page pointer, not the page itself, so it
    // follows when the canvas changes its page.
    EXPECT_EQ(w.page_binding, &d.page);
    EXPECT_EQ(d.list(), d.page->GridList);
    EXPECT_EQ(d.kind, 1);
    // uselist returns the kind that was selected before, here 1, the kind a bound canvas starts
    // with.
    EXPECT_EQ(d.uselist(2), 1);
    EXPECT_EQ(w.list_mask, 3);  // the label list sets bit values 1 and 2, not 4
    EXPECT_EQ(d.getwindowaspect(0), 2.0);
    d.redraw();
    EXPECT_EQ(w.calls, std::vector<std::string>{"refresh"});
  }
  EXPECT_EQ(w.page_binding, nullptr);
  drawing unbound;
  EXPECT_EQ(unbound.uselist(1), 0);
  EXPECT_EQ(unbound.uselist(7), 0);
  EXPECT_EQ(unbound.list(), unbound.page->GridList);  // an unknown kind keeps the list
}

TEST(Canvas, RangeVectorsGrowAccountedAndRangesPrint) {
  threadrec* rec = thread_record();
  int64_t before = rec->allocated_bytes;
  {
    rangeinfovector v;
    // The first argument is the length and the second a capacity. Record 2 can be used right after
    // this call, so a capacity smaller than the length does not limit it.
    v.resize(2, 1);
    v[2].xmax = 7;
    v.resize(1, 5);  // grows to 5, keeps the records, sets the length
    EXPECT_EQ(v.len, 1);
    EXPECT_EQ(v.cap, 5);
    EXPECT_EQ(v[2].xmax, 7);
    // Records count from 1, so a capacity of 5 takes six records of memory, with slot 0 included.
    EXPECT_EQ(rec->allocated_bytes - before, 6 * static_cast<int64_t>(sizeof(rangeinfo)));
    EXPECT_EQ(capture_file([&](FILE* f) { print_range(f, v[2], "W", "\n"); }), "W R(0,7) U(0,0)\n");
  }
  EXPECT_EQ(rec->allocated_bytes, before);
}

TEST(Canvas, ObjectSizeIsAccountedBothWays) {
  threadrec* rec = thread_record();
  int64_t before = rec->allocated_bytes;
  {
    fdrawing d;
    EXPECT_GT(rec->allocated_bytes, before);
  }
  EXPECT_EQ(rec->allocated_bytes, before);
}

TEST(PaneCanvas, SwapAndMergeRunAsTasksThenRedraw) {
  DrawingTaskFrontend fe;
  RecordingWindow w;
  fdrawing d(&w, nullptr, kPanel);
  d.list()->moveto({0.5f, 0.5f});
  // Away from the task thread, swap and merge must hand their work over as tasks 42 and 43, and
  // each returns only when its task has run. That is why the shown page can be checked right after
  // each call.
  run_off_task_thread([&] {
    d.swap();
    // The picture is in view when swap returns.
    EXPECT_EQ(w.shown_words(1), 3u);
    d.list()->drawto({1, 1});
    d.merge();
    // Merge adds to the shown picture: the 3 words of the moveto stay and the 3 words of the
    // drawto follow.
    EXPECT_EQ(w.shown_words(1), 6u);
  });
  EXPECT_EQ(fe.tasks, (std::vector<int>{42, 43}));
  EXPECT_EQ(w.calls, (std::vector<std::string>{"redraw", "redraw"}));
  d.explode();
  d.implode();
  d.exportplot("pane", 1, 800, 2);
  EXPECT_EQ(w.calls.size(), 5u);
  EXPECT_EQ(w.calls[4], "export pane 1 800 2");
}

TEST(PaneCanvas, UnboundCanvasSwapsWithoutRedrawAndExportsOnlyVectorFormats) {
  TempFolder dir;
  DrawingTaskFrontend fe;
  RecordingWindow w;  // outlives the canvas bound to it below
  fdrawing d;
  d.list()->moveto({0.5f, 0.5f});
  d.swap();  // on the task thread: at once
  // The caller is already on the task thread, so the swap is done directly and no task is
  // recorded.
  EXPECT_TRUE(fe.tasks.empty());
  EXPECT_EQ(chain_words(d.page->PlotList->dhead).size(), 3u);
  d.explode();
  d.exportplot(dir.file("raster").c_str(), 1, 640, 1);
  d.exportplot(dir.file("vector").c_str(), 5, 640, 1);
  // Type 1 needs a window to take the picture from, so nothing is written here; type 5 is written
  // from the display list alone.
  EXPECT_EQ(dir.read("raster.eps"), "");
  EXPECT_NE(dir.read("vector.eps").find("showpage"), std::string::npos);
  // Ghostscript interprets the whole file; exit code 0 without any message shows that it is valid
  // PostScript.
  render_result r = run_ghostscript({dir.file("vector.eps")}, "/dev/null");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
  // Bound again without attributes, as a plot's canvas is when it gets its pane.
  plotattr a;
  d.setattr(&a);
  d.bind(&w, kPanel);
  // Binding without attributes clears those set just before, so the canvas does not keep a pointer
  // to the old ones.
  EXPECT_EQ(d.attr, nullptr);
  EXPECT_EQ(d.panel, kPanel);
}

TEST(PaneCanvas, ACanvasDeletedOnAnEngineThreadReleasesItsPageThroughTask44) {
  DrawingTaskFrontend fe;
  run_off_task_thread([] {
    // The canvas is destroyed at the end of this lambda, still off the task thread. Nothing was
    // swapped or merged, so the release of the page is the only task.
    fdrawing d;
    d.list()->moveto({0, 0});
  });
  EXPECT_EQ(fe.tasks, std::vector<int>{44});
}
