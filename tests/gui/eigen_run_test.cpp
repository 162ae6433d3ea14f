// Eigenvalue runs in the GUI program: the mode list and every mode's plots in panes of their
// own, titled with their mode, and the run's plot file, written by the console program,
// showing all of them again in a view job.
#include <QImage>

#include <map>
#include <string>

#include "engine/solve/pdethread.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/sidepanel.h"
#include "gui/viewthread.h"
#include "support/run_program.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// drum_mode_plots: four modes, three plots each, after the mode list.
constexpr int kModes = 4;
constexpr int kPanes = 1 + 3 * kModes;

// Titles of panes 2..n, counted per title.
std::map<std::string, int> plot_titles(PDEPanelFrame& panel) {
  std::map<std::string, int> titles;
  for (int i = 2; i <= panel.count; ++i) ++titles[panel.pane(i)->title().toStdString()];
  return titles;
}

// The mode list's title: "Eigenvalues" on the run page, its plot-file entry's "Eigenvalues:"
// in a view job.
void expect_one_pane_per_mode_and_plot(PDEPanelFrame& panel, const std::string& list_title, const std::string& shot) {
  ASSERT_EQ(panel.count, kPanes);
  EXPECT_EQ(panel.pane(1)->title().toStdString(), list_title);
  const std::map<std::string, int> titles = plot_titles(panel);
  for (int m = 1; m <= kModes; ++m) {
    const auto found = titles.find("u #" + std::to_string(m));
    EXPECT_EQ(found == titles.end() ? 0 : found->second, 3) << m;
  }
  for (int i = 1; i <= panel.count; ++i)
    EXPECT_TRUE(screenshot(panel.pane(i)->window, shot + std::to_string(i))) << "pane " << i << " is blank";
  // Each mode draws its own picture: the contours of the first two modes differ.
  EXPECT_NE(panel.pane(2)->window->grab().toImage(), panel.pane(5)->window->grab().toImage());
}

TEST(EigenRun, TheModeListAndEveryModesPlotsHavePanesOfTheirOwn) {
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
  expect_one_pane_per_mode_and_plot(panel, "Eigenvalues", "eigen_run_pane_");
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

// The plot file of such a run opens with every pane; each mode's pane enlarges to its picture.
TEST(EigenRun, ItsPlotFileShowsEveryModeInAViewJob) {
  gui_window();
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
  EXPECT_EQ(t.group_count, 1);
  EXPECT_EQ(t.current, 1);
  EXPECT_EQ(view->status->text_of("MODES"), std::to_string(kModes));
  serve_until([] { return false; }, 1);
  PDEPanelFrame& panel = *view->plots;
  expect_one_pane_per_mode_and_plot(panel, "Eigenvalues:", "eigen_view_pane_");
  screenshot(view, "eigen_view_page");

  // Mode by mode: its contour pane enlarged shows that mode's picture under its title.
  for (int m = 1; m <= kModes; ++m) {
    int contour = 0;
    for (int i = 2; i <= panel.count && !contour; ++i)
      if (panel.pane(i)->title().toStdString() == "u #" + std::to_string(m) && panel.pane(i)->mode_number == m) contour = i;
    ASSERT_GT(contour, 0) << m;
    panel.explode(contour);
    serve_until([] { return false; }, 0);
    EXPECT_EQ(panel.blowup->title().toStdString(), "u #" + std::to_string(m));
    EXPECT_TRUE(screenshot(panel.blowup->window, "eigen_view_mode_" + std::to_string(m))) << m;
    panel.implode(contour);
  }
  stack->GUIcloseall();
}

}  // namespace
