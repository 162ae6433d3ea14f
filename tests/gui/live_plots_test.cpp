// End to end in the GUI program: a time-dependent run shows its contour, summary and history live in
// its panes and its time steps in the status panel, and its plot file reads back in a view
// job group by group at the plot times.
#include <QImage>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "drawing/palette.h"
#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/sidepanel.h"
#include "gui/statusplot.h"
#include "gui/viewthread.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Distinct colours of the standard spectrum in the picture.
int spectrum_colours(const QImage& image) {
  const palette& p = palette::standard();
  std::set<uint32_t> spectrum, seen;
  for (int k = 1; k <= p.spectrum_count; ++k) spectrum.insert(p.color(p.spectrum[k]));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (uint32_t c = image.pixel(x, y) & 0xFFFFFF; spectrum.count(c)) seen.insert(c);
  return static_cast<int>(seen.size());
}

TEST(LivePlots, ATimeRunShowsItsPlotsAndItsPlotFileReadsBack) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  std::string script = read_test_source("../examples/heat_history.pde");
  script.replace(script.find("HISTORIES"), 0,
                 "PLOTS\n  FOR t = 0 BY 0.05 TO 0.1\n    CONTOUR(u)\n    SUMMARY\n      REPORT val(u, 0.5, 0.5) AS 'middle'\n");
  jobrec* job = stack->GUIcreatejob(bstring(dir.write("heat.pde", script).c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEThread* thread = job->pdepage->thread;
  stack->runjob(job, 0);
  // Panes come with the run's plots; the run is over when its thread idles again.
  EXPECT_TRUE(serve_until([&] { return job->pdepage->plots->count >= 3; }, 60));
  EXPECT_TRUE(serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 120));

  PDEPanelFrame* panel = job->pdepage->plots;
  ASSERT_GE(panel->count, 3);
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  QCoreApplication::processEvents();
  int shown = 0, most_colours = 0;
  for (int i = 1; i <= panel->count; ++i) {
    PlotPane* pane = panel->pane(i);
    if (!pane || pane->isHidden()) continue;
    ++shown;
    EXPECT_TRUE(screenshot(pane->window, "live_pane_" + std::to_string(i))) << "pane " << i << " is blank";
    most_colours = std::max(most_colours, spectrum_colours(pane->window->grab().toImage()));
  }
  EXPECT_GE(shown, 3);
  // The contour's bands take their colours from the spectrum.
  EXPECT_GE(most_colours, 8);
  screenshot(job->pdepage, "live_run_page");
  // The time steps went into the status panel's history.
  EXPECT_GE(job->pdepage->status->steps->xs[0].len, 2);

  // The plot file in a view job: its groups stand at the plot times.
  auto view = std::make_unique<ViewPage>(nullptr, bstring(dir.file("heat.pg6").c_str()), nullptr);
  ViewThread& t = *view->thread;
  int before = t.passes;
  t.request(ViewThread::state_open);
  ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
  ASSERT_GE(t.group_count, 3);
  const double plot_times[] = {0, 0.05, 0.1};
  for (int k = 1; k <= 3; ++k) {
    if (k > 1) {
      before = t.passes;
      t.forward = 1;
      t.request(ViewThread::state_browse);
      ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
    }
    EXPECT_EQ(t.current, k);
    EXPECT_NEAR(t.time, plot_times[k - 1], 1e-9) << k;
  }
  before = t.passes;
  t.backward = 1;
  t.request(ViewThread::state_browse);
  ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
  EXPECT_EQ(t.current, 2);
  EXPECT_NEAR(t.time, 0.05, 1e-9);
  view.reset();
  stack->GUIcloseall();
}
}  // namespace
