// The status side panel and its history plots: layout of lines, progress box and plots,
// report lines, thread marks, the repaint countdown, the sliding window and restarts, the
// history plots' legend popups and the status font of the settings.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QLabel>
#include <QTest>

#include "gui/guipage.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"
#include "gui/fontweight.h"
#include "gui/statushelp.h"
#include "gui/statusplot.h"
#include "tests/gui/gui_fixture.h"

namespace {

class Side : public ::testing::Test {
 protected:
  Side() {
    gui_window();
    page = std::make_unique<GUIPage>(nullptr, bstring("/work/heat.pde"), nullptr);
    page->name.assign("heat");
    side = page->status;
  }
  std::unique_ptr<GUIPage> page;
  SidePanelFrame* side = nullptr;
};

TEST_F(Side, LayoutShrinksLinesAndPlotsUntilTheyFit) {
  side->max_lines = 10;
  side->progress->active = 1;
  side->steps->shown = 0;
  side->resize(200, 600);
  side->GUIresize();
  EXPECT_EQ(side->header, 14);
  EXPECT_EQ(side->line_height, 10);
  EXPECT_EQ(side->plot_height, 102);
  EXPECT_EQ(side->threadstars->geometry(), QRect(5, 149, 190, 16));
  EXPECT_EQ(side->progress->geometry(), QRect(5, 170, 190, 46));
  EXPECT_EQ(side->nodes->geometry(), QRect(5, 221, 190, 102));
  EXPECT_EQ(side->conv->geometry(), QRect(5, 328, 190, 102));
  EXPECT_EQ(side->errors->geometry(), QRect(5, 435, 190, 102));
  EXPECT_TRUE(side->steps->isHidden());
  int size = 0, weight = 0;
  bool italic = true;
  std::string family;
  SidePanelFrame::get_statusfont(size, weight, italic, family);
  EXPECT_EQ(size, 10);
}

// Mended fault: a panel too short for its lines and plots even after the layout shrank
// them laid the plots out past its bottom, and the last one showed cut in half above the
// Mesh pane (a time run on a small screen). A plot that does not fit whole is not shown.
TEST_F(Side, APlotThatDoesNotFitWholeIsNotShown) {
  side->max_lines = 12;
  side->progress->active = 1;
  side->resize(150, 330);
  side->GUIresize();
  page->resize(400, 500);
  page->show();
  int shown = 0;
  for (StatusPlotBox* plot : {static_cast<StatusPlotBox*>(side->nodes), static_cast<StatusPlotBox*>(side->conv),
                              static_cast<StatusPlotBox*>(side->errors), static_cast<StatusPlotBox*>(side->steps)}) {
    if (plot->isHidden()) continue;
    ++shown;
    EXPECT_LE(plot->geometry().bottom(), side->height() - 1) << plot->objectName().toStdString();
  }
  EXPECT_GE(shown, 1);
  EXPECT_LT(shown, 4);
}

TEST_F(Side, ReportsAppendReplaceAndRemoveLines) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(side->report(0, "Stage", "1"), i + 1);
  EXPECT_EQ(side->report(0, "Nodes", "120"), 5);
  EXPECT_EQ(side->report(2, nullptr, "7"), 2);
  EXPECT_EQ(side->report(9, "Far", "x"), 0);
  EXPECT_EQ(side->report_int(5, "Nodes", 340), 5);
  side->clear_from(3);
  EXPECT_EQ(side->line_count(), 2);
  side->clear_from(0);
  EXPECT_EQ(side->line_count(), 0);
}

TEST_F(Side, PaintShowsLinesThreadMarksAndTheProgressCount) {
  side->max_lines = 3;
  side->progress->active = 1;
  side->resize(200, 600);
  side->GUIresize();
  std::thread engine([&] {
    side->report(0, "Stage", "1");
    side->report_int(0, "Nodes", 1234);
    side->show_threads(3);
    side->progress->start("Build Matrix", 200, 0);
    side->progress->increment(50);
  });
  engine.join();
  page->resize(400, 700);
  page->show();
  side->refresh_on();
  side->timertick();
  EXPECT_TRUE(screenshot(side, "sidepanel"));
  EXPECT_EQ(side->threads_shown, 3);
  EXPECT_FALSE(side->threadstars->isHidden());
  EXPECT_EQ(side->threadstars->pixmap().width(), 48);
  EXPECT_EQ(side->progress->bar->value(), 25);
  EXPECT_EQ(side->progress->bar->text(), "50");
  side->show_threads(12);
  side->timertick();
  EXPECT_EQ(side->threadstars->pixmap().width(), 128);
}

// Widest blank run of columns between the first and the last ink of the rows y0..y1.
int widest_gap(const QImage& image, int x0, int x1, int y0, int y1) {
  int first = -1, last = -1, widest = 0, run = 0;
  for (int x = x0; x < x1; ++x) {
    bool ink = false;
    for (int y = y0; y < y1 && !ink; ++y) ink = qGray(image.pixel(x, y)) < 160;
    if (ink) {
      if (first >= 0) widest = std::max(widest, run);
      if (first < 0) first = x;
      last = x;
      run = 0;
    } else {
      ++run;
    }
  }
  return last > first ? widest : -1;
}

// In a narrow panel a long label gives way to its value: a blank column keeps them apart.
TEST_F(Side, LabelsNeverRunIntoTheirValues) {
  side->max_lines = 2;
  side->resize(150, 400);
  side->GUIresize();
  side->report(0, "Temperature", "-1.234567e-123");
  side->report(0, "Nodes", "12");
  page->resize(400, 500);
  page->show();
  side->resize(150, 400);
  side->GUIresize();
  const QImage image = side->grab().toImage();
  screenshot(side, "sidepanel_narrow");
  const int y0 = side->line_height + side->header;
  const int gap = widest_gap(image, side->left, side->left + side->inner, y0, y0 + side->line_height);
  EXPECT_GE(gap, 3) << "label and value run together";
}

// Mended fault: a line's text was cut at the line's height, so that the underscores of a
// file name being written vanished ("big_12.vtk" read "big 12.vtk") and descenders were cut.
TEST_F(Side, AnUnderscoreInALineIsDrawn) {
  side->max_lines = 2;
  page->resize(400, 500);
  page->show();
  side->resize(150, 400);
  side->GUIresize();
  side->report(0, "Writing:", "");
  const int line = side->report(0, nullptr, "");
  auto shown = [&](const char* value) {
    side->report(line, nullptr, value);
    return side->grab().toImage();
  };
  // Alone, so that nothing else on the line moves: the underscore is drawn or nothing is.
  EXPECT_NE(shown("_"), shown(""));
}

// Mended fault: a name wider than the panel ran on to the panel's edge and was cut there
// ("drum_mode_plot"); it now ends short of the margin, cut short with an ellipsis.
TEST_F(Side, ALongScriptNameStaysWithinTheMargins) {
  side->max_lines = 2;
  page->resize(400, 500);
  page->show();
  side->resize(150, 400);
  side->GUIresize();
  side->report(0, "Grid", "3");
  page->name.assign("a_rather_long_script_name");
  const QImage image = side->grab().toImage();
  screenshot(side, "sidepanel_long_name");
  int rightmost = -1;
  for (int y = side->margin; y < side->margin + side->header + 4; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 160) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, side->left + side->inner / 2) << "no name drawn";
  EXPECT_LT(rightmost, side->left + side->inner) << "the name runs past the margin";
}

TEST_F(Side, WithoutLinesNothingOfThePanelsOwnIsPainted) {
  side->progress->start("Build Matrix", 10, 0);
  side->show_threads(2);
  side->refresh_on();
  side->timertick();
  EXPECT_EQ(side->threads_shown, 0);
  EXPECT_TRUE(side->progress->changed);
}

TEST_F(Side, TimerRepaintsTwiceMoreAfterTheRunGoesIdle) {
  side->refresh_on();
  for (int i = 0; i < 5; ++i) side->timertick();
  EXPECT_EQ(side->countdown.load(), 0x7FFFFFFF);
  side->refresh_off();
  side->timertick();
  side->timertick();
  EXPECT_EQ(side->countdown.load(), 0);
  side->timertick();
  EXPECT_EQ(side->countdown.load(), 0);
}

TEST_F(Side, WindowKeepsTheMostRecentPointsOfEveryTrace) {
  NodeStatus& plot = *side->nodes;
  plot.restart(2);
  plot.plotwindow(200);
  for (int j = 1; j <= 250; ++j) plot.push_xy(0, j, 10.0 * j);
  // The shorter trace lies between the longer one's points: its first kept point is
  // moved onto the cut along its segment.
  for (int j = 1; j <= 120; ++j) plot.push_xy(1, 2.0 * j - 1.5, 2.0 * j - 1.5);
  plot.sync();
  EXPECT_FLOAT_EQ(plot.xmin, 50);
  ASSERT_EQ(plot.xs[0].len, 201);
  EXPECT_FLOAT_EQ(plot.xs[0].buf[1], 50);
  EXPECT_FLOAT_EQ(plot.ys[0].buf[1], 500);
  ASSERT_EQ(plot.xs[1].len, 96);
  EXPECT_FLOAT_EQ(plot.xs[1].buf[1], 50);
  EXPECT_FLOAT_EQ(plot.ys[1].buf[1], 50);
  EXPECT_FLOAT_EQ(plot.xs[1].buf[2], 50.5);
  EXPECT_FLOAT_EQ(plot.xmax, 250);
}

TEST_F(Side, SinglePointIsNeverTrimmed) {
  NodeStatus& plot = *side->nodes;
  plot.restart(2);
  plot.plotwindow(3);
  for (int j = 1; j <= 10; ++j) plot.push_xy(0, j, j);
  plot.push_xy(1, 1, 5);
  plot.sync();
  EXPECT_EQ(plot.xs[0].len, 4);
  EXPECT_EQ(plot.xs[1].len, 1);
}

TEST_F(Side, ErrorRestartFixesTheRangeAndTheTarget) {
  ErrorStatus& plot = *side->errors;
  plot.restart(3, 1e-6, 1e-3);
  EXPECT_TRUE(plot.fixed_min);
  EXPECT_TRUE(plot.fixed_max);
  EXPECT_FLOAT_EQ(plot.ymin, static_cast<float>(std::log(1e-6)));
  EXPECT_FLOAT_EQ(plot.ymax, static_cast<float>(std::log(10.0)));
  EXPECT_TRUE(plot.target);
  EXPECT_FLOAT_EQ(plot.target_value, static_cast<float>(std::log(1e-3)));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(plot.xs[i].len, 1);
    EXPECT_FLOAT_EQ(plot.xs[i].buf[1], 1);
    EXPECT_FLOAT_EQ(plot.ys[i].buf[1], 0);
  }
  EXPECT_EQ(plot.xs[3].len, 0);
  // A value at or below 0 on a log axis lies at -50.
  plot.push_xy(0, 2, 0);
  EXPECT_FLOAT_EQ(plot.ys[0].buf[2], -50);
}

TEST_F(Side, PushStepsEachTraceFromItsLastX) {
  TimeStatus& plot = *side->steps;
  plot.restart(2);
  const double values[] = {0.5, 2.0, 9.0};
  plot.push(values, 3);
  plot.push(values, 3);
  EXPECT_EQ(plot.xs[0].len, 2);
  EXPECT_EQ(plot.xs[2].len, 0);
  EXPECT_FLOAT_EQ(plot.xs[1].buf[2], 2);
  EXPECT_FLOAT_EQ(plot.ys[0].buf[1], static_cast<float>(std::log(0.5)));
  EXPECT_DOUBLE_EQ(plot.last_x(), 2);
  side->resize(200, 600);
  side->GUIresize();
  page->show();
  EXPECT_TRUE(screenshot(&plot, "status_timestep"));
}
// Mended fault: a log axis spanning more decades than its height holds labels wrote each
// decade over the last (a convergence plot down to 1e-10 showed a black smear). The labels
// now keep a line apart: each row of ink in the label column ends before the next label's
// starts, so no run of ink is taller than one label.
TEST_F(Side, DecadeLabelsOfATallRangeDoNotRunTogether) {
  side->resize(200, 600);
  side->GUIresize();
  page->show();
  ConvStatus& plot = *side->conv;
  plot.restart(0, 1e-10);  // no trace drawn: only the labels are ink
  plot.push_xy(0, 2, 1e-3);
  const QImage image = plot.grab().toImage();
  screenshot(&plot, "status_decade_labels");
  QFont f = plot.font();
  f.setPixelSize(8);
  const int label = QFontMetrics(f).ascent();
  int runs = 0, tallest = 0, run = 0;
  for (int y = plot.top; y <= plot.bottom + label; ++y) {
    bool ink = false;
    for (int x = plot.left; x < plot.left + 12 && !ink; ++x) ink = qGray(image.pixel(x, y)) < 160;
    if (ink) {
      if (run == 0) ++runs;
      tallest = std::max(tallest, ++run);
    } else {
      run = 0;
    }
  }
  EXPECT_LE(tallest, label) << runs << " labels";
  EXPECT_GE(runs, 3);
}

// Mended fault: a trace below a fixed lower limit (a solver converging past its target)
// was drawn on past the plot's area, over the box's frame, and cut at the box's edge. The
// traces and the target line stay inside the area.
TEST_F(Side, ATraceBelowTheFixedLimitStaysInsideThePlotArea) {
  side->resize(200, 600);
  side->GUIresize();
  page->show();
  ConvStatus& plot = *side->conv;
  plot.restart(2, 1e-3);
  plot.push_xy(0, 2, 1e-12);
  plot.push_xy(1, 2, 1e-12);
  const QImage image = plot.grab().toImage();
  screenshot(&plot, "status_below_limit");
  int outside = 0;
  for (int y = plot.bottom + 1; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == plot.colors[1].rgb()) ++outside;
  EXPECT_EQ(outside, 0) << "trace pixels below the plot's area";
}

// The visible legend lines of a popup, the target line last.
std::vector<std::string> legend_lines(const StatusHelp& help) {
  std::vector<std::string> out;
  for (QLabel* l : help.labels)
    if (l->isVisibleTo(const_cast<StatusHelp*>(&help))) out.push_back(l->text().toStdString());
  return out;
}

TEST_F(Side, RestartsNameTheirTracesInTheLegend) {
  QCoreApplication::processEvents();
  struct {
    StatusPlotBox* plot;
    std::function<void()> restart;
    std::vector<std::string> lines;
  } cases[] = {
      {side->errors, [&] { side->errors->restart(3, 1e-6, 1e-3); },
       {"--- Maximum spatial error", "--- RMS spatial error", "--- RMS Front or Resolve error", "--- Errlim target"}},
      {side->errors, [&] { side->errors->restart(4, 1e-6, 1e-3); },
       {"--- Maximum spatial error", "--- RMS spatial error", "--- Maximum time error", "--- RMS time error",
        "--- Errlim target"}},
      {side->conv, [&] { side->conv->restart(2, 1e-7); },
       {"--- Conjugate Gradient Convergence error", "--- PDE Residual Error"}},
      {side->nodes, [&] { side->nodes->restart(2); }, {"--- Mesh Nodes", "--- Mesh Cells"}},
      {side->steps, [&] { side->steps->restart(1); }, {"--- Timestep"}},
  };
  for (auto& c : cases) {
    // Restarts come from the solver thread: the legend follows once the GUI thread runs.
    std::thread engine(c.restart);
    engine.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(legend_lines(*c.plot->help), c.lines) << c.plot->objectName().toStdString();
  }
  // Lines stack from the top, each below the one before.
  const StatusHelp& help = *side->errors->help;
  EXPECT_EQ(help.labels[0]->y(), 5);
  EXPECT_EQ(help.labels[1]->y(), 5 + help.labels[0]->height());
}

TEST_F(Side, AClickTogglesTheLegendOfAPlotWithTraces) {
  page->resize(300, 700);
  side->resize(200, 600);
  side->GUIresize();
  page->show();
  ConvStatus& plot = *side->conv;
  QTest::mouseClick(&plot, Qt::LeftButton);
  EXPECT_FALSE(plot.help->isVisible()) << "no traces, no legend";
  plot.restart(2, 1e-7);
  QCoreApplication::processEvents();
  QTest::mouseClick(&plot, Qt::LeftButton);
  ASSERT_TRUE(plot.help->isVisible());
  // Right of the plot at half its height, in the popup's own parent.
  EXPECT_EQ(plot.help->pos(), plot.mapTo(plot.help->parentWidget(), QPoint(plot.width(), plot.height() / 2)));
  screenshot(page.get(), "status_legend");
  QTest::mouseClick(&plot, Qt::LeftButton);
  EXPECT_FALSE(plot.help->isVisible());
  // A click on the popup hides it too.
  QTest::mouseClick(&plot, Qt::LeftButton);
  QTest::mouseClick(plot.help, Qt::LeftButton);
  EXPECT_FALSE(plot.help->isVisible());
}

// A solver's later passes retitle the convergence plot from their own thread; a restart
// brings its title back, and a restart without a title keeps the one shown.
TEST_F(Side, ARenameFromASolverThreadRetitlesTheBoxUntilTheNextRestart) {
  ConvStatus& conv = *side->conv;
  conv.restart(2, 1e-7);
  std::thread([&] { conv.rename("log Convergence(3)"); }).join();
  EXPECT_EQ(conv.title().toStdString(), "log Convergence") << "the title waits for the GUI thread";
  QCoreApplication::processEvents();
  EXPECT_EQ(conv.title().toStdString(), "log Convergence(3)");
  EXPECT_STREQ(conv.title_text.c_str(), "log Convergence(3)");
  conv.restart(2, 1e-7);
  QCoreApplication::processEvents();
  EXPECT_EQ(conv.title().toStdString(), "log Convergence");
  const QString error_title = side->errors->title();
  side->errors->restart(2, 1e-6, 1e-3);
  QCoreApplication::processEvents();
  EXPECT_EQ(side->errors->title(), error_title);
}

TEST_F(Side, StatusFontKeepsTheSettingsWeightScale) {
  int size = 0, weight = 0;
  bool italic = false;
  std::string family;
  // Weight 75 of the settings is the toolkit's bold; the size gives way to the layout's line height.
  SidePanelFrame::set_statusfont("Courier", 9, 75, true);
  SidePanelFrame::get_statusfont(size, weight, italic, family);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(weight, 75);
  EXPECT_TRUE(italic);
  EXPECT_EQ(family, "Courier");
  EXPECT_EQ(side->conv->font().weight(), QFont::Normal) << "not yet laid out";
  side->resize(200, 600);
  side->GUIresize();
  EXPECT_EQ(side->conv->font().weight(), QFont::Bold);
  SidePanelFrame::get_statusfont(size, weight, italic, family);
  EXPECT_EQ(size, side->line_height);
  EXPECT_EQ(weight, 75);
  SidePanelFrame::set_statusfont(QFont().family().toUtf8().constData(), 12, 50, false);
}
}  // namespace
namespace {

// The rows of ink in a plot's label column: first and last row of each run.
std::vector<std::pair<int, int>> label_rows(StatusPlotBox& plot) {
  const QImage image = plot.grab().toImage();
  std::vector<std::pair<int, int>> runs;
  bool in_run = false;
  // From the area's top less a label to the box's frame.
  for (int y = plot.top - 8; y < image.height() - 2; ++y) {
    bool ink = false;
    for (int x = plot.left; x < plot.left + 12 && !ink; ++x) ink = qGray(image.pixel(x, y)) < 160;
    if (ink && !in_run) runs.push_back({y, y});
    if (ink) runs.back().second = y;
    in_run = ink;
  }
  return runs;
}

// Mended fault: the log Error plot of a run with a low ERRLIM labelled every decade from 1
// down, each label touching the next, and its bottom decade (-7 for 1e-7) had no label.
// Labels now keep a gap apart, thinned to every second decade or more where they must,
// and a decade at the area's bottom edge is labelled whole inside the box.
TEST_F(Side, ErrorLabelsKeepAGapAndTheBottomDecadeIsLabelled) {
  page->show();
  side->resize(150, 600);
  side->GUIresize();
  ErrorStatus& plot = *side->errors;
  struct Case {
    double low;
    size_t labels;  // 0: as many as fit
  };
  // 1e-3: five decades fit with room; 1e-7: nine do not.
  for (const Case c : {Case{1e-3, 5}, Case{1e-7, 0}}) {
    SCOPED_TRACE(c.low);
    plot.traces = 0;  // only the labels are ink
    plot.restart(0, c.low, 1e-2);
    plot.target = 0;
    plot.push_xy(0, 1, 1);
    plot.push_xy(0, 2, 1);
    QCoreApplication::processEvents();
    screenshot(&plot, "status_error_labels_" + std::to_string(int(-std::log10(c.low))));
    const auto runs = label_rows(plot);
    ASSERT_GE(runs.size(), 3u);
    if (c.labels) {
      EXPECT_EQ(runs.size(), c.labels);
    }
    // Between two labels at least half a label's height of blank rows.
    for (size_t i = 1; i < runs.size(); ++i) {
      const int blank = runs[i].first - runs[i - 1].second - 1, tall = runs[i - 1].second - runs[i - 1].first + 1;
      EXPECT_GE(2 * blank, tall) << "labels " << i;
    }
    EXPECT_LT(runs.back().second, plot.height() - 3) << "the last label is cut";
  }
}

}  // namespace
