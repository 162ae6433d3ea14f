// End to end in the GUI program: a domain review draws on the Mesh pane; a time run restarts
// its status plots, and its plot file, opened as a view job, plays as a movie from the View menu.
#include <QAbstractButton>
#include <QAction>
#include <QInputDialog>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"
#include "gui/statusplot.h"
#include "gui/textwindow.h"
#include "gui/viewthread.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// A run job of the script, saved under the name in the folder.
jobrec* script_job(TempFolder& dir, const char* name, const std::string& script) {
  return page_stack()->GUIcreatejob(bstring(dir.write(name, script).c_str()), RUNJOB, false);
}

// Serves the GUI until the job's run is over and its page idle.
bool until_idle(jobrec* job, int seconds) {
  PDEThread* thread = job->pdepage->thread;
  return serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, seconds);
}

// Types the number into the next integer input dialog and accepts it.
void answer_number(int value) {
  on_dialog([value](QWidget* w) {
    auto* d = qobject_cast<QInputDialog*>(w);
    if (!d) return false;
    d->setIntValue(value);
    d->accept();
    return true;
  });
}

// A domain review draws the domain and the mesh on the Mesh pane before each pause.
TEST(StatusRun, ADomainReviewDrawsOnTheMeshPane) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "heat.pde", read_test_source("../examples/heat_history.pde"));
  ASSERT_NE(job, nullptr);
  bool paused = false, drawn = false;
  // At the first pause the pane shows what the review is about; Edit ends the review.
  on_dialog([&](QWidget* w) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (b->text().remove('&') != "Edit" || !b->isVisible()) continue;
      paused = true;
      PlotPane* mesh = job->pdepage->plots->pane(0);
      drawn = mesh && screenshot(mesh->window, "status_mesh_pane");
      b->click();
      return true;
    }
    return false;
  });
  stack->runjob(job, 1);
  EXPECT_TRUE(serve_until([&] { return paused; }, 60));
  EXPECT_TRUE(drawn) << "the Mesh pane is blank";
  EXPECT_TRUE(until_idle(job, 60));
  // Mended fault: Edit left the review's picture in view, as a stop does; it brings the
  // script, ready to be edited and run again.
  EXPECT_TRUE(job->editmode & MODE_EDIT);
  EXPECT_TRUE(job->editpage->isVisible());
  EXPECT_FALSE(job->pdepage->isVisible());
  EXPECT_TRUE(job->buttons & RUN);
  // Mended fault: the progress box of the step the review stopped in stayed at work.
  EXPECT_EQ(job->pdepage->status->progress->active, 0);
  stack->GUIcloseall();
}

// A 1-D run left its Mesh pane blank: the mesh now shows along its axis, a tick at
// every node.
TEST(StatusRun, A1DRunDrawsItsMeshOnTheMeshPane) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "diffusion.pde", read_test_source("../examples/diffusion.pde"));
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return job->pdepage->thread->state() != control::state_idle; }, 10) ||
              (job->editmode & MODE_IDLE));
  ASSERT_TRUE(until_idle(job, 60));
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  QCoreApplication::processEvents();
  PlotPane* mesh = job->pdepage->plots->pane(0);
  ASSERT_NE(mesh, nullptr);
  QImage image = mesh->window->grab().toImage();
  screenshot(mesh->window, "mesh_pane_1d");
  // The axis line runs across the pane's middle, broken only by the node ticks.
  int dark_rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    int dark = 0;
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 160;
    dark_rows += dark > image.width() / 2;
  }
  EXPECT_GE(dark_rows, 1) << "the Mesh pane is blank";
  stack->GUIcloseall();
}

TEST(StatusRun, ATimeRunRestartsItsStatusPlotsAndItsPlotFilePlaysAsAMovie) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  std::string script = read_test_source("../examples/heat_history.pde");
  script.replace(script.find("HISTORIES"), 0, "PLOTS\n  FOR t = 0 BY 0.05 TO 0.1\n    CONTOUR(u)\n");
  jobrec* job = script_job(dir, "heat.pde", script);
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return job->pdepage->plots->count >= 1; }, 60));
  EXPECT_TRUE(until_idle(job, 120));
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  QCoreApplication::processEvents();

  // The time run started its plots over: one time-step trace, four errors against ERRLIM.
  SidePanelFrame& side = *job->pdepage->status;
  EXPECT_EQ(side.steps->traces, 1);
  EXPECT_EQ(side.errors->traces, 4);
  EXPECT_TRUE(side.errors->target);
  EXPECT_FLOAT_EQ(side.errors->target_value, static_cast<float>(std::log(1e-3)));
  EXPECT_EQ(side.nodes->traces, 2);

  // The plot file as a view job; the View menu offers its movie.
  jobrec* view = stack->GUIcreatejob(bstring(dir.file("heat.pg6").c_str()), VIEWJOB, false);
  ASSERT_NE(view, nullptr);
  stack->showjobtab(view);
  ASSERT_EQ(stack->currentviewer(), static_cast<ViewPage*>(view->viewpage)->thread);
  ViewThread& t = *stack->currentviewer();
  // The first read is over once its pass is done and no command waits.
  ASSERT_TRUE(serve_until([&] { return t.passes > 0 && t.command.available() == 0 && t.group_count >= 3; }));
  stack->buildviewmenu();
  main_actions& a = window.actions;
  EXPECT_TRUE(a.movie->isEnabled());
  EXPECT_TRUE(a.next->isEnabled());
  EXPECT_FALSE(a.stopmovie->isEnabled());

  // Next and Back step the viewer one group.
  const int first = t.current;
  for (auto [slot, expected] : {std::pair{&PageStack::nextbutton, first + 1}, std::pair{&PageStack::backbutton, first}}) {
    const int before = t.passes;
    (stack->*slot)();
    ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
    EXPECT_EQ(t.current, expected);
  }
  // Without an enlarged pane no movie is exported.
  answer_when("Explode a single plot pane", "OK");
  stack->exmoviebutton();
  EXPECT_TRUE(serve_until([] { return open_dialog() == nullptr; }));
  EXPECT_EQ(t.export_on_show, 0);
  EXPECT_EQ(t.state(), ViewThread::state_browse);

  answer_number(2000);
  stack->framedelaybutton();
  EXPECT_EQ(ViewThread::frame_delay_ms.load(), 2000);
  stack->moviebutton();
  ProgressBox& bar = *static_cast<ViewPage*>(view->viewpage)->status->progress;
  // The last group is shown for a frame delay with the count at the group count.
  ASSERT_TRUE(serve_until([&] { return t.frames > 0 && bar.count == t.group_count; }));
  static_cast<ViewPage*>(view->viewpage)->status->refresh_parts();
  EXPECT_EQ(bar.bar->value(), 100);
  EXPECT_EQ(bar.bar->text().toStdString(), std::to_string(t.group_count.load()));
  // The movie then stops by itself.
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse; }));
  ViewThread::frame_delay_ms = 500;
  stack->GUIcloseall();
}

namespace {

// Width over height of the box around everything drawn (not white) in the picture.
double drawn_aspect(const QImage& image) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < left ? 0 : double(right - left + 1) / double(bottom - top + 1);
}

}  // namespace

// A plain 2-D run shows its mesh on the Mesh pane, below the pane's title; its plots' pictures
// are named by their own numbers (the monitor's pane does not count) and, in a steady run,
// without an output number.
TEST(StatusRun, ATwoDimensionalRunDrawsItsMeshOnTheMeshPaneAndNamesItsPictures) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  std::string script = read_test_source("../examples/disk_source.pde");
  script.replace(script.find("PLOTS"), 0, "MONITORS\n  CONTOUR(temp)\n");
  jobrec* job = script_job(dir, "disk.pde", script);
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return job->pdepage->plots->count >= 2; }, 60));
  EXPECT_TRUE(until_idle(job, 120));
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  serve_until([] { return false; }, 1);
  PlotPane* mesh = job->pdepage->plots->pane(0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(screenshot(mesh->window, "status_mesh_after_run")) << "the Mesh pane is blank after a 2-D run";
  screenshot(mesh, "status_mesh_pane_with_title");
  EXPECT_GE(mesh->window->geometry().top(), mesh->fontMetrics().height()) << "the drawing covers the title";

  PDEPanelFrame& panel = *job->pdepage->plots;
  ASSERT_EQ(panel.count, 3);
  EXPECT_EQ(panel.pane(3)->proposed_name(".png").toStdString(), dir.file("disk_02.png"));
  answer_export_box("ExPNG");
  answer_file_dialog("ExportFile", dir.file("contour_export.png"));
  panel.pane(2)->gexport();
  EXPECT_TRUE(std::filesystem::exists(dir.file("contour_export.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("contour_export_001.png")));
  stack->GUIcloseall();
}

// Mended fault: a rerun stopped by a script error builds no status of its own, and the page
// went on showing the last run's figures under its "--DONE--".
TEST(StatusRun, ARerunStoppedByAScriptErrorNoLongerShowsTheLastRunsDone) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "disk.pde", read_test_source("../examples/disk_source.pde"));
  ASSERT_NE(job, nullptr);
  SidePanelFrame& side = *job->pdepage->status;
  auto run = [&] {
    stack->runjob(job, 0);
    EXPECT_TRUE(until_idle(job, 120));
  };
  run();
  ASSERT_GT(side.line_count(), 0);
  EXPECT_FALSE(side.text_of("Elapsed Time").empty());
  // The end of the run writes over the text of the equation-set line (empty label in a
  // steady run): no line is added below it.
  const int lines = side.line_count();
  EXPECT_EQ(side.text_of(""), "--DONE--");
  EXPECT_EQ(side.line_count(), lines);
  dir.write("disk.pde", "TITLE 'broken'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  answer_box("OK");
  run();
  EXPECT_NE(dir.read("disk.log").find("Line 5"), std::string::npos) << dir.read("disk.log");
  EXPECT_EQ(side.line_count(), 0);
  stack->GUIcloseall();
}

// Mended fault: an item's PENWIDTH was never drawn on its pane: the panes of the same
// curve drawn with PENWIDTH = 3 and without it showed the same thin line.
TEST(StatusRun, AnItemsPenWidthWidensItsLinesOnItsPane) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "pens.pde",
                           "TITLE 'pens'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n"
                           "  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                           "PLOTS\n  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5)\n"
                           "  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) PENWIDTH = 3\nEND\n");
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return job->pdepage->plots->count >= 2; }, 60));
  EXPECT_TRUE(until_idle(job, 120));
  PDEPanelFrame& panel = *job->pdepage->plots;
  ASSERT_EQ(panel.count, 2);
  // The coloured pixels of a pane: its curves and their legend lines.
  auto coloured = [&](int pane) {
    const QImage image = panel.pane(pane)->window->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
      }
    return n;
  };
  const int thin = coloured(1), wide = coloured(2);
  EXPECT_GT(thin, 0);
  EXPECT_GT(wide, 2 * thin) << thin;
  stack->GUIcloseall();
}

// Mended fault: a run whose Newton iteration ran to its limit on the last grid showed
// "--DONE--" like any other: its status panel now says the solution did not converge.
TEST(StatusRun, ARunThatDidNotConvergeSaysSoOnItsStatusPanel) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  // No solution exists past 6.8: Newton stops at its limit on every grid.
  jobrec* job = script_job(dir, "beyond.pde",
                           "TITLE 'beyond the fold'\nSELECT\n  newton = 6\n  ngrid = 6\nVARIABLES\n  u\nEQUATIONS\n"
                           "  u: div(grad(u)) + 10*exp(u) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
                           "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  EXPECT_TRUE(until_idle(job, 120));
  EXPECT_EQ(job->pdepage->status->text_of(""), "--NOT CONVERGED--");
  EXPECT_NE(dir.read("beyond.log").find("\n--NOT CONVERGED-- "), std::string::npos) << dir.read("beyond.log");
  stack->GUIcloseall();
}

// Mended fault: a rerun stopped by a script error left its plot file empty, the last run's
// gone (the viewer then called it an unsupported file). The last run's file stays, and the
// idle page leaves no temporary of the new one in the folder.
TEST(StatusRun, ARerunStoppedByAScriptErrorKeepsTheLastRunsPlotFile) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "disk.pde", read_test_source("../examples/disk_source.pde"));
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  const std::string last = dir.read("disk.pg6");
  ASSERT_GT(last.size(), 100u);
  dir.write("disk.pde", "TITLE 'broken'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  answer_box("OK");
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  EXPECT_TRUE(dir.read("disk.pg6") == last) << dir.read("disk.pg6").size() << " bytes where " << last.size() << " were";
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().extension() == ".part") left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
  stack->GUIcloseall();
}

// Mended fault: a run whose script was gone from the disk closed its page, and the editor's
// text, then the only copy, with it. The page stays, its text whole, to be saved again.
TEST(StatusRun, ARunWhoseScriptIsGoneFromTheDiskKeepsItsPageAndText) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  const std::string script = "TITLE 'gone'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n"
                             "  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
                             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  jobrec* job = script_job(dir, "gone.pde", script);
  ASSERT_NE(job, nullptr);
  const std::string path = dir.file("gone.pde");
  std::filesystem::remove(path);
  answer_box("OK");
  stack->runjob(job, 0);
  // Over when the page is gone or idle again.
  ASSERT_TRUE(serve_until([&] {
    jobrec* j = stack->jobforfile(path.c_str());
    return !j || j->pdepage->thread->state() == control::state_idle;
  }, 60));
  jobrec* kept = stack->jobforfile(path.c_str());
  ASSERT_NE(kept, nullptr) << "the page closed, and its text with it";
  EXPECT_EQ(kept->editpage->text()->toPlainText().toStdString(), script);
  ASSERT_TRUE(kept->editpage->save());
  EXPECT_EQ(dir.read("gone.pde"), script);
  stack->GUIcloseall();
}

// Mended fault: a rerun wrote its plot file over the bytes of the one a viewer had open, which
// then read the new run's groups at the old one's places: "No More Plot Data" too early,
// groups of both runs mixed, or "GARBLED PLOTFILE". The viewer keeps the file it opened.
TEST(StatusRun, AViewerKeepsThePlotFileItOpenedWhileARerunWritesItsOwn) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  const std::string base = read_test_source("../examples/heat_history.pde");
  auto with_plots = [&](const char* step) {
    std::string script = base;
    script.replace(script.find("HISTORIES"), 0, std::string("PLOTS\n  FOR t = 0 BY ") + step + " TO 0.1\n    CONTOUR(u)\n");
    return script;
  };
  jobrec* job = script_job(dir, "heat.pde", with_plots("0.05"));
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  jobrec* view = stack->GUIcreatejob(bstring(dir.file("heat.pg6").c_str()), VIEWJOB, false);
  ASSERT_NE(view, nullptr);
  stack->showjobtab(view);
  ViewThread& t = *static_cast<ViewPage*>(view->viewpage)->thread;
  ASSERT_TRUE(serve_until([&] { return t.passes > 0 && t.command.available() == 0 && t.group_count >= 3; }));
  const int groups = t.group_count;

  dir.write("heat.pde", with_plots("0.02"));
  stack->showjobtab(job);
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  stack->showjobtab(view);
  // A box the viewer shows is taken down and its text kept.
  std::string boxes;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* box = open_dialog()) {
      for (QLabel* l : box->findChildren<QLabel*>()) boxes += l->text().toStdString() + " ";
      static_cast<QDialog*>(box)->reject();
    }
  });
  watch.start(20);
  auto press = [&](void (PageStack::*slot)()) {
    const int before = t.passes;
    (stack->*slot)();
    EXPECT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
  };
  press(&PageStack::restartbutton);
  press(&PageStack::nextbutton);
  EXPECT_EQ(t.current, 2);
  EXPECT_NEAR(t.time, 0.05, 1e-9);
  press(&PageStack::endbutton);
  EXPECT_EQ(t.current, groups);
  EXPECT_NEAR(t.time, 0.1, 1e-9);
  EXPECT_EQ(boxes, "");
  stack->GUIcloseall();
}

// At a review's final mesh the status tells the mesh's size, and the enlarged Mesh pane shows
// the disk round, as in the pane itself.
TEST(StatusRun, TheReviewedFinalMeshIsCountedAndEnlargesWithoutStretching) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "disk.pde", read_test_source("../examples/disk_source.pde"));
  ASSERT_NE(job, nullptr);
  std::string nodes, cells;
  double pane_aspect = 0, enlarged_aspect = 0;
  bool final_seen = false;
  // Pauses before the final mesh go on; at the final mesh the test looks, then ends the review.
  std::function<void()> answer = [&] {
    on_dialog([&](QWidget* w) {
      bool final_mesh = false;
      for (QLabel* l : w->findChildren<QLabel*>()) final_mesh = final_mesh || l->text().contains("Final Mesh");
      const QString button = final_mesh ? "Edit" : "Continue";
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->text().remove('&') != button || !b->isVisible()) continue;
        if (final_mesh) {
          final_seen = true;
          SidePanelFrame& side = *job->pdepage->status;
          nodes = side.text_of("Nodes");
          cells = side.text_of("Cells");
          PDEPanelFrame& panel = *job->pdepage->plots;
          pane_aspect = drawn_aspect(panel.pane(0)->window->grab().toImage());
          panel.explode(0);
          QCoreApplication::processEvents();
          enlarged_aspect = drawn_aspect(panel.blowup->window->grab().toImage());
          screenshot(panel.blowup->window, "status_mesh_enlarged");
          panel.implode(0);
        } else {
          QTimer::singleShot(0, answer);
        }
        b->click();
        return true;
      }
      return false;
    });
  };
  answer();
  stack->runjob(job, 1);
  EXPECT_TRUE(serve_until([&] { return final_seen; }, 60));
  EXPECT_TRUE(until_idle(job, 60));
  ASSERT_TRUE(final_seen);
  EXPECT_GT(std::atoi(nodes.c_str()), 0) << nodes;
  EXPECT_GT(std::atoi(cells.c_str()), 0) << cells;
  ASSERT_GT(pane_aspect, 0);
  EXPECT_NEAR(enlarged_aspect / pane_aspect, 1.0, 0.06) << pane_aspect << " " << enlarged_aspect;
  stack->GUIcloseall();
}

// Mended fault: an eigenvalue run put each pass's eigenvalue change on the solver's own
// trace at the pass number, so that trace ran back to the left after every solve and the
// plot showed lines drawn back across it. The change has the second trace, step by step on.
TEST(StatusRun, AnEigenvalueRunsPassesGoOnAlongItsConvergencePlot) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "string.pde", read_test_source("../examples/string_modes.pde"));
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  ASSERT_NE(dir.read("string.log").find("--DONE--"), std::string::npos) << dir.read("string.log");
  const StatusPlotBox& conv = *job->pdepage->status->conv;
  ASSERT_EQ(conv.traces, 2);
  for (int i = 0; i < conv.traces; ++i)
    for (int j = 1; j < conv.xs[i].len; ++j)
      EXPECT_LE(conv.xs[i].buf[j], conv.xs[i].buf[j + 1]) << "trace " << i << " point " << j;
  // The last grid's passes after the start point: the last change is below the start's 1.
  ASSERT_GE(conv.xs[1].len, 2);
  EXPECT_LT(conv.ys[1].buf[conv.ys[1].len], 0.0f);
  stack->GUIcloseall();
}

// Mended fault: a steady run put each grid's errors on the error plot at the grid's
// number, where the plot's start point already stood: the first grid drew a vertical
// stroke at the left, and a run done on its first grid (each stage of a staged run) left
// the plot empty, its only x taken twice. Each grid's errors go one step on.
TEST(StatusRun, EachStagesOneGridShowsItsErrorsAgainstTheStart) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "staged.pde", read_test_source("../examples/staged_plate.pde"));
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  ASSERT_NE(dir.read("staged.log").find("--DONE--"), std::string::npos) << dir.read("staged.log");
  const StatusPlotBox& errors = *job->pdepage->status->errors;
  for (int i = 0; i < 2; ++i) {
    const svector& x = errors.xs[i];
    ASSERT_EQ(x.len, 2) << "trace " << i;
    EXPECT_LT(x.buf[1], x.buf[2]) << "trace " << i;
    // The grid's error lies below the start's 1 (stored as its logarithm, 0).
    EXPECT_LT(errors.ys[i].buf[2], 0.0f) << "trace " << i;
  }
  EXPECT_LT(errors.xmin, errors.xmax) << "nothing is drawn";
  stack->GUIcloseall();
}

// Mended fault: the 1-D and 3-D mesh builders count their steps on the Nodes/Cells plot
// (x 1, 2, ...), and the run then added its grids or times to the same traces: a steady
// run drew a stroke back to its first grid, and a time run's history was squeezed into
// the left of a box that reached out to x = 2. The run's history starts the plot over.
TEST(StatusRun, TheNodesPlotShowsTheRunsGridsOrTimesOnly) {
  gui_window();
  PageStack* stack = page_stack();
  struct Case {
    const char* example;
    float first_x, last_x;  // the first grid or time step, the last grid or the final time
  };
  for (const Case& c : {Case{"cube_sine", 1, 5}, Case{"insulated_rod", 0, 0.5f}}) {
    SCOPED_TRACE(c.example);
    TempFolder dir;
    jobrec* job = script_job(dir, "run.pde", read_test_source(std::string("../examples/") + c.example + ".pde"));
    ASSERT_NE(job, nullptr);
    stack->runjob(job, 0);
    ASSERT_TRUE(until_idle(job, 120));
    ASSERT_NE(dir.read("run.log").find("--DONE--"), std::string::npos) << dir.read("run.log");
    stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
    QCoreApplication::processEvents();
    const StatusPlotBox& nodes = *job->pdepage->status->nodes;
    screenshot(const_cast<StatusPlotBox*>(&nodes), std::string("nodes_plot_") + c.example);
    ASSERT_EQ(nodes.traces, 2);
    for (int i = 0; i < nodes.traces; ++i) {
      const svector& x = nodes.xs[i];
      ASSERT_GE(x.len, 2) << "trace " << i;
      for (int j = 1; j < x.len; ++j) EXPECT_LE(x.buf[j], x.buf[j + 1]) << "trace " << i << " point " << j;
      EXPECT_LE(x.buf[1], c.first_x + 1e-3f) << "trace " << i;
      EXPECT_NEAR(x.buf[x.len], c.last_x, 1e-4) << "trace " << i;
      // Every point counts the run's mesh: far more than the builders' first counts of 0 or 1.
      EXPECT_GT(nodes.ys[i].buf[1], 1.0f) << "trace " << i;
    }
    EXPECT_NEAR(nodes.xmax, c.last_x, 1e-4);
    stack->GUIcloseall();
  }
}

// Mended fault: each retry of a time run's start-up step put its time step and errors at
// its own end time, nearer the start than the failed try's: the log Timestep and log Error
// traces ran back to the left from the failed try's end, which stayed the right edge of
// both boxes while the history crept along on the left. The plots show the try made.
TEST(StatusRun, StartUpRetriesLeaveTheTimePlotsRunningForward) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  std::string script = read_test_source("../examples/heat_history.pde");
  // A time error limit far below what the first step makes: the start-up step is retried.
  script.replace(script.find("terrlim = 1e-4"), 14, "terrlim = 1e-8");
  jobrec* job = script_job(dir, "retry.pde", script);
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  SidePanelFrame& side = *job->pdepage->status;
  ASSERT_TRUE(serve_until([&] { return side.steps->last_x() > 0 && side.steps->points(0) >= 8; }, 60));
  answer_when("Halt retry?", "Yes");
  answer_when("Program Stopped by User!", "OK");
  stack->stop0button();
  ASSERT_TRUE(until_idle(job, 60));
  EXPECT_NE(dir.read("retry.log").find("RETRY"), std::string::npos) << "the start-up step was taken at once";
  for (const StatusPlotBox* plot : {static_cast<StatusPlotBox*>(side.steps), static_cast<StatusPlotBox*>(side.errors)}) {
    for (int i = 0; i < plot->traces; ++i) {
      const svector& x = plot->xs[i];
      for (int j = 1; j < x.len; ++j) EXPECT_LE(x.buf[j], x.buf[j + 1]) << "trace " << i << " point " << j;
    }
    // The right edge is the newest point, not a failed try's end.
    float newest = -1e37f;
    for (int i = 0; i < plot->traces; ++i)
      if (plot->xs[i].len > 0) newest = std::max(newest, plot->xs[i].buf[plot->xs[i].len]);
    EXPECT_FLOAT_EQ(plot->xmax, newest);
  }
  stack->GUIcloseall();
}

// Mended: a run under DEBUG(GRID) stopped on its front's pictures in the small Mesh pane,
// with the region's outline never shown. The pane is enlarged for each region's front,
// and the enlarged pane holds the picture at the pause.
TEST(StatusRun, UnderGridDebugTheFrontsPicturesAreShownEnlarged) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "square.pde",
                           "TITLE 'square'\nSELECT\n  ngrid = 4\n  DEBUG(GRID)\nVARIABLES\n  u\nEQUATIONS\n"
                           "  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n    START(0,0) VALUE(u) = 0\n"
                           "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  ASSERT_NE(job, nullptr);
  bool paused = false, enlarged = false, drawn = false;
  // At the first pause the test looks; Edit ends the run.
  on_dialog([&](QWidget* w) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (b->text().remove('&') != "Edit" || !b->isVisible()) continue;
      paused = true;
      PDEPanelFrame& panel = *job->pdepage->plots;
      enlarged = panel.exploded == 0 && panel.blowup && panel.blowup->isVisible();
      drawn = enlarged && screenshot(panel.blowup->window, "grid_debug_enlarged");
      b->click();
      return true;
    }
    return false;
  });
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return paused; }, 60));
  EXPECT_TRUE(enlarged) << "the front's pictures stay in the small Mesh pane";
  EXPECT_TRUE(drawn) << "the enlarged pane is blank";
  EXPECT_TRUE(until_idle(job, 60));
  stack->GUIcloseall();
}

// Mended gap: crossed surfaces paused with no word of where in the script they stand. The
// pause names the upper surface's EXTRUSION item, and Edit opens the script there, with no
// second box to say it again.
TEST(StatusRun, EditAtCrossedSurfacesOpensTheScriptAtTheUpperSurface) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "crossed.pde",
                           "TITLE 'crossed'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n"
                           "  div(grad(u)) + 1 = 0\nEXTRUSION\n  z = 0,\n      -1 + 2*x\nBOUNDARIES\n  REGION 1\n"
                           "    START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  ASSERT_NE(job, nullptr);
  int boxes = 0;
  QString said;
  on_dialog([&](QWidget* w) {
    ++boxes;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (b->text().remove('&') != "Edit" || !b->isVisible()) continue;
      for (QLabel* l : w->findChildren<QLabel*>()) said += l->text();
      b->click();
      return true;
    }
    return false;
  });
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return !said.isEmpty(); }, 60));
  EXPECT_TRUE(said.contains("Line 10 Col 15: Surfaces 1 and 2 are crossed at (0.03125,0)")) << said.toStdString();
  EXPECT_TRUE(until_idle(job, 60));
  EXPECT_EQ(boxes, 1);
  ASSERT_TRUE(job->editpage->isVisible());
  const QTextCursor cursor = job->editpage->text()->textCursor();
  EXPECT_EQ(cursor.blockNumber(), 9);
  EXPECT_EQ(cursor.selectedText().toStdString(), "x");
  stack->GUIcloseall();
}

// Mended fault: the time list of Select Frame gave each group its time, and every group
// of a staged steady run stands at time 0: the rows all read 0 and none could be told
// from another. They name their stages.
TEST(StatusRun, SelectFrameOfAStagedPlotFileListsItsStages) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = script_job(dir, "staged.pde", read_test_source("../examples/staged_plate.pde"));
  ASSERT_NE(job, nullptr);
  stack->runjob(job, 0);
  ASSERT_TRUE(until_idle(job, 120));
  jobrec* view = stack->GUIcreatejob(bstring(dir.file("staged.pg6").c_str()), VIEWJOB, false);
  ASSERT_NE(view, nullptr);
  stack->showjobtab(view);
  ViewThread& t = *stack->currentviewer();
  ASSERT_TRUE(serve_until([&] { return t.passes > 0 && t.command.available() == 0 && t.group_count >= 3; }));
  QStringList rows;
  on_dialog([&](QWidget* w) {
    auto* list = qobject_cast<SelectList*>(w);
    if (!list) return false;
    for (int i = 0; i < list->list->count(); ++i) rows << list->list->item(i)->text().trimmed();
    list->selectgroup(1);
    return true;
  });
  const int before = t.passes;
  window.actions.select->trigger();
  EXPECT_EQ(rows.join(", ").toStdString(), "Stage 1, Stage 2, Stage 3");
  ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
  EXPECT_EQ(t.current, 2);
  EXPECT_EQ(t.stage, 2);
  stack->GUIcloseall();
}

TEST(StatusRun, FrameCommandsWithoutAViewerDoNothing) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  EXPECT_EQ(stack->currentviewer(), nullptr);
  stack->buildviewmenu();
  for (QAction* x : {window.actions.next, window.actions.movie, window.actions.framedelay, window.actions.stopmovie})
    EXPECT_FALSE(x->isEnabled());
  EXPECT_TRUE(window.actions.viewfile->isEnabled());
  const int delay = ViewThread::frame_delay_ms.load();
  for (auto slot : {&PageStack::nextbutton, &PageStack::backbutton, &PageStack::endbutton, &PageStack::selectbutton,
                    &PageStack::restartbutton, &PageStack::moviebutton, &PageStack::exmoviebutton,
                    &PageStack::framedelaybutton, &PageStack::stopmoviebutton})
    (stack->*slot)();
  EXPECT_EQ(ViewThread::frame_delay_ms.load(), delay);
  EXPECT_EQ(open_dialog(), nullptr);
}

}  // namespace
