// What the plot panes draw after a run from the toolbar: tick labels that tell their ticks
// apart and read upright, the status plots' labels clear of each other.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drawing/drawlist.h"
#include "engine/solve/pdethread.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/sidepanel.h"
#include "gui/statusplot.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/pane_texts.h"

namespace {

// Runs the script from a run job of its own and shows its plots; the job stays open.
jobrec* run_to_plots(TempFolder& dir, const char* name, const std::string& script) {
  PageStack* stack = page_stack();
  jobrec* job = stack->GUIcreatejob(bstring(dir.write(name, script).c_str()), RUNJOB, false);
  if (!job) return nullptr;
  stack->showjobtab(job);
  stack->runjob(job, 0);
  PDEThread* thread = job->pdepage->thread;
  serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 120);
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  serve_until([] { return false; }, 1);
  return job;
}

bool is_number(const std::string& s) {
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return !s.empty() && end != s.c_str() && *end == 0;
}

}  // namespace

// Mended fault: the value axis of ELEVATION(100 + 0.016*u) labelled its ticks 99.996,
// 99.998, "100.", "100.", "100.", 100.01: six characters cannot tell 100.002 from 100.004.
// Each label now carries the digits that tell it from its neighbours.
TEST(DrawnLabels, AnElevationsTicksAFewThousandthsApartReadApart) {
  gui_window();
  TempFolder dir;
  // u = x exactly, so the plotted value runs from 100 to 100.016 along the line.
  jobrec* job = run_to_plots(dir, "level.pde",
                             "TITLE 'Level'\nVARIABLES\n  u\nEQUATIONS\n  u: del2(u) = 0\nBOUNDARIES\n"
                             "  REGION 1\n    START(0, 0) VALUE(u) = x LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                             "PLOTS\n  ELEVATION(100 + 0.016*u) FROM (0, 0.5) TO (1, 0.5)\nEND\n");
  ASSERT_NE(job, nullptr);
  PDEPanelFrame& panel = *job->pdepage->plots;
  ASSERT_GE(panel.count, 1);
  PlotPane* pane = panel.pane(panel.count);
  screenshot(pane->window, "elevation_close_ticks");
  std::vector<double> values;
  std::set<std::string> labels;
  for (const set_text& t : page_texts(pane)) {
    if (!is_number(t.text)) continue;
    const double v = std::strtod(t.text.c_str(), nullptr);
    if (v < 99.9 || v > 100.1) continue;  // the distance axis and the legend's own values
    EXPECT_TRUE(labels.insert(t.text).second) << "two ticks labelled " << t.text;
    values.push_back(v);
  }
  ASSERT_GE(values.size(), 4u) << ::testing::PrintToString(labels);
  // Each label is its tick's value: the ticks are equally spaced.
  std::sort(values.begin(), values.end());
  for (size_t k = 2; k < values.size(); ++k)
    EXPECT_NEAR(values[k] - values[k - 1], values[1] - values[0], 1e-9) << ::testing::PrintToString(labels);
  page_stack()->GUIcloseall();
}


// Mended fault: the first picture of a domain review ("Region 1") drew its axes without
// names, where the picture of the whole domain names them. Each region's picture names its
// axes as the problem's coordinates.
TEST(DrawnLabels, EachRegionOfADomainReviewNamesItsAxes) {
  gui_window();
  TempFolder dir;
  jobrec* job = page_stack()->GUIcreatejob(
      bstring(dir.write("two.pde", "TITLE 'Two'\nVARIABLES\n  u\nEQUATIONS\n  u: del2(u) + 1 = 0\nBOUNDARIES\n"
                                   "  REGION 1\n    START(0, 0) VALUE(u) = 0 LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
                                   "  REGION 2\n    START(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n")
                 .c_str()),
      RUNJOB, false);
  ASSERT_NE(job, nullptr);
  page_stack()->showjobtab(job);
  int pauses = 0, regions = 0;
  std::vector<std::string> unnamed;
  std::function<void()> answer = [&] {
    on_dialog([&](QWidget* w) {
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->text().remove('&') != "Continue" || !b->isVisible()) continue;
        ++pauses;
        PDEPanelFrame& panel = *job->pdepage->plots;
        std::set<std::string> texts;
        for (PlotPane* p : {panel.blowup, panel.pane(0)})
          for (const set_text& t : page_texts(p)) texts.insert(t.text);
        if (pauses == 1) screenshot(job->pdepage, "review_region_1");
        QString title;
        for (QLabel* l : w->findChildren<QLabel*>()) title += l->text();
        if (title.contains("Region") && (!texts.count("X") || !texts.count("Y")))
          unnamed.push_back(title.toStdString());
        if (title.contains("Region")) ++regions;
        b->click();
        answer();
        return true;
      }
      return false;
    });
  };
  answer();
  page_stack()->runjob(job, 1);
  PDEThread* thread = job->pdepage->thread;
  EXPECT_TRUE(serve_until([&] { return pauses >= 3 && thread->state() == control::state_idle; }, 60));
  EXPECT_GE(regions, 2);
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
  page_stack()->GUIcloseall();
}
