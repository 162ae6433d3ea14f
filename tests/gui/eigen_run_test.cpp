// Eigenvalue runs in the GUI program: the mode list and a pane per plot, whose modes share
// it and are titled with their mode, and the run's plot file, written by the console program,
// showing the modes one group after the other in a view job.
#include <QImage>

#include <string>

#include "engine/solve/pdethread.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/sidepanel.h"
#include "gui/viewthread.h"
#include "support/run_program.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// drum_mode_plots: four modes and three plots, after the mode list.
constexpr int kModes = 4;
constexpr int kPanes = 1 + 3;

// The mode list's title: "Eigenvalues" on the run page, its plot-file entry's "Eigenvalues:"
// in a view job. Every plot pane shows mode m.
void expect_mode_in_every_pane(PDEPanelFrame& panel, const std::string& list_title, int m, const std::string& shot) {
  ASSERT_EQ(panel.count, kPanes);
  EXPECT_EQ(panel.pane(1)->title().toStdString(), list_title);
  for (int i = 2; i <= panel.count; ++i) {
    EXPECT_EQ(panel.pane(i)->title().toStdString(), "u #" + std::to_string(m)) << i;
    EXPECT_EQ(panel.pane(i)->mode_number, m) << i;
  }
  for (int i = 1; i <= panel.count; ++i)
    EXPECT_TRUE(screenshot(panel.pane(i)->window, shot + std::to_string(i))) << "pane " << i << " is blank";
}

TEST(EigenRun, TheModeListAndEachPlotHaveAPaneTheModesShare) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  const std::string script = dir.write("drum.pde", read_test_source("../examples/drum_mode_plots.pde"));
  jobrec* job = stack->GUIcreatejob(bstring(script.c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEThread* thread = job->pdepage->thread;
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return job->pdepage->plots->count >= kPanes; }, 60));
  EXPECT_TRUE(serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 180));
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  PDEPanelFrame& panel = *job->pdepage->plots;
  serve_until([] { return false; }, 1);
  // The last mode drawn stays in view; the plot file keeps every one.
  expect_mode_in_every_pane(panel, "Eigenvalues", kModes, "eigen_run_pane_");
  screenshot(job->pdepage, "eigen_run_page");

  // The enlarged mode list is its own picture only: nothing of the panes it covers.
  panel.explode(1);
  serve_until([] { return false; }, 1);
  ASSERT_TRUE(panel.blowup->isVisible());
  for (int i = 2; i <= panel.count; ++i) EXPECT_FALSE(panel.pane(i)->isVisible()) << i;
  EXPECT_TRUE(screenshot(panel.blowup->window, "eigen_run_enlarged_list"));
  panel.implode(1);
  stack->GUIcloseall();
}

// The plot file of such a run holds a group per mode, each filling the panes once: Next steps
// from mode to mode, each mode drawing its own pictures.
TEST(EigenRun, ItsPlotFileStepsThroughTheModesInAViewJob) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  TempFolder home, dir;
  dir.write("drum.pde", read_test_source("../examples/drum_mode_plots.pde"));
  program_run run = run_program(MORVANE6C, {"drum"}, home.path(), dir.path(), {}, false, 180);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  jobrec* job = stack->GUIcreatejob(bstring(dir.file("drum.pg6").c_str()), VIEWJOB, false);
  ASSERT_NE(job, nullptr);
  stack->showjobtab(job);
  auto* view = static_cast<ViewPage*>(job->viewpage);
  ViewThread& t = *view->thread;
  ASSERT_TRUE(serve_until([&] { return t.passes > 0 && t.command.available() == 0 && t.first_read == 0; }));
  EXPECT_EQ(t.plots_per_group, kPanes);
  EXPECT_EQ(t.group_count, kModes);
  EXPECT_EQ(t.current, 1);
  EXPECT_EQ(view->status->text_of("MODES"), std::to_string(kModes));
  PDEPanelFrame& panel = *view->plots;
  std::vector<QImage> contours;
  for (int m = 1; m <= kModes; ++m) {
    SCOPED_TRACE(m);
    if (m > 1) {
      const int before = t.passes;
      window.actions.next->trigger();
      ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }, 10));
    }
    EXPECT_EQ(t.current, m);
    serve_until([] { return false; }, 1);
    expect_mode_in_every_pane(panel, "Eigenvalues:", m, "eigen_view_mode_" + std::to_string(m) + "_pane_");
    contours.push_back(panel.pane(2)->window->grab().toImage());
  }
  screenshot(view, "eigen_view_page");
  // The first mode is one hump, the second has a nodal line: their contours differ.
  EXPECT_NE(contours[0], contours[1]);
  stack->GUIcloseall();
}

}  // namespace
