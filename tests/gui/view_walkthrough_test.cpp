// A user's walk through the View and Stop menus of a view job, on the plot files that the
// console program writes for a time run and for an eigenvalue run: every entry offered works.
#include <QAbstractButton>
#include <QAction>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>

#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/plotpanel.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"
#include "gui/viewthread.h"
#include "support/run_program.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

struct WalkCase {
  const char* example;
  int groups;  // stored groups: the plot times, or the modes
  bool movie;  // the View menu offers Movie only for a time-dependent or staged file
  int pane;    // a pane with a picture in every group (an eigenvalue file's first plot pane)
};

// diffusion plots at t = 0.02, 0.04, ... 0.1; drum_mode_plots stores a group for each of its four modes.
const WalkCase kCases[] = {{"diffusion", 5, true, 1}, {"drum_mode_plots", 4, false, 2}};

// Triggers the action and serves the viewer until the pass it asked for is over.
bool trigger_and_serve(QAction* action, ViewThread& t) {
  const int before = t.passes;
  action->trigger();
  return serve_until([&t, before] { return t.passes > before && t.command.available() == 0; }, 10);
}

// Moves the viewer by the action; with nothing in that direction the viewer says so (when
// none_left is given) and stays.
void step_and_expect(QAction* action, ViewThread& t, int expected, const char* none_left = nullptr) {
  const bool at_end = none_left && t.current == expected;
  auto answered = std::make_shared<bool>(false);
  if (at_end) {
    on_dialog([answered, none_left](QWidget* w) {
      bool says = false;
      for (QLabel* l : w->findChildren<QLabel*>()) says = says || l->text().contains(none_left);
      if (!says) return false;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        *answered = true;
        b->click();
        return true;
      }
      return false;
    });
  }
  EXPECT_TRUE(trigger_and_serve(action, t)) << action->text().toStdString();
  if (at_end) {
    EXPECT_TRUE(serve_until([answered] { return *answered; }, 10)) << none_left;
  }
  EXPECT_EQ(t.current, expected) << action->text().toStdString();
}

class ViewWalkThrough : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ViewWalkThrough, EveryEntryOfTheViewAndStopMenusWorks) {
  const WalkCase& c = GetParam();
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  TempFolder home, run_dir, out;
  run_dir.write(std::string(c.example) + ".pde", read_test_source(std::string("../examples/") + c.example + ".pde"));
  program_run run = run_program(MORVANE6C, {c.example}, home.path(), run_dir.path(), {}, false, 180);
  ASSERT_EQ(run.exit_code, 0) << run.output;

  jobrec* job = stack->GUIcreatejob(bstring(run_dir.file(std::string(c.example) + ".pg6").c_str()), VIEWJOB, false);
  ASSERT_NE(job, nullptr);
  stack->showjobtab(job);
  auto* view = static_cast<ViewPage*>(job->viewpage);
  ViewThread& t = *view->thread;
  ASSERT_TRUE(serve_until([&] { return t.passes > 0 && t.command.available() == 0 && t.first_read == 0; }, 30));
  ASSERT_EQ(t.group_count, c.groups);
  ASSERT_EQ(t.current, 1);
  main_actions& a = window.actions;

  // The menus a view job offers, and in them the entries for a file read to its end: the
  // View menu, and no Stop once nothing is read (it stayed on, the toolbar's Stop red).
  for (QAction* m : window.menuBar()->actions()) {
    if (m->text() != "&View" && m->text() != "&Stop") continue;
    EXPECT_EQ(m->isEnabled(), m->text() == "&View") << m->text().toStdString();
  }
  EXPECT_FALSE(window.stop_tool->isEnabled());
  stack->buildviewmenu();
  struct Entry {
    QAction* action;
    bool enabled;
  } entries[] = {{a.next, true},     {a.back, true},       {a.restart, true},   {a.last, true},
                 {a.select, true},   {a.movie, c.movie},   {a.exmovie, true},   {a.framedelay, true},
                 {a.stopmovie, false}, {a.viewfile, true}};
  for (const Entry& e : entries) EXPECT_EQ(e.action->isEnabled(), e.enabled) << e.action->text().toStdString();
  stack->buildstopmenu();
  EXPECT_FALSE(a.stop0->isEnabled()) << "Stop Now! stops only a file being read";
  stack->exitstopmenu();

  // Last, Back, Restart and Next step through the groups.
  step_and_expect(a.last, t, c.groups, "No More Plot Data");
  step_and_expect(a.back, t, c.groups > 1 ? c.groups - 1 : 1, "No Earlier Plot Data");
  step_and_expect(a.restart, t, 1);
  step_and_expect(a.next, t, c.groups > 1 ? 2 : 1, "No More Plot Data");

  // Select Frame: the time list holds every group; its last row shows the last group. It
  // opens below the View menu's title, wide enough for its times.
  bool fits = false, placed = false;
  int listed = 0;
  on_dialog([&](QWidget* w) {
    if (w != t.selector) return false;
    const int rows = t.selector->list->count();
    listed = rows;
    QListWidget* list = t.selector->list;
    fits = list->viewport()->width() > 0;
    for (int r = 0; r < rows; ++r)
      fits = fits && list->fontMetrics().horizontalAdvance(list->item(r)->text()) < list->viewport()->width();
    QMenuBar* bar = window.menuBar();
    QRect title = bar->actionGeometry(window.view_menu->menuAction());
    placed = t.selector->pos() == bar->mapToGlobal(title.bottomLeft());
    screenshot(t.selector, std::string("select_frame_") + c.example);
    if (rows > 0) t.selector->selectgroup(rows - 1);
    else t.selector->reject();
    return true;
  });
  EXPECT_TRUE(trigger_and_serve(a.select, t));
  EXPECT_EQ(t.current, c.groups);
  EXPECT_EQ(listed, c.groups);
  EXPECT_TRUE(fits);
  EXPECT_TRUE(placed);

  on_dialog([](QWidget* w) {
    auto* d = qobject_cast<QInputDialog*>(w);
    if (!d) return false;
    d->setIntValue(300);
    d->accept();
    return true;
  });
  a.framedelay->trigger();
  EXPECT_EQ(ViewThread::frame_delay_ms.load(), 300);

  // Movie plays from the first group; Stop Movie, offered while it plays, stops it.
  step_and_expect(a.restart, t, 1);
  if (c.movie) {
    a.movie->trigger();
    EXPECT_TRUE(a.stopmovie->isEnabled());
    ASSERT_TRUE(serve_until([&] { return t.current >= 2; }, 10));
    a.stopmovie->trigger();
    EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse; }, 10));
    const int stopped_at = t.current;
    EXPECT_LT(stopped_at, c.groups);
    serve_until([] { return false; }, 1);
    EXPECT_EQ(t.current, stopped_at);
    EXPECT_FALSE(a.stopmovie->isEnabled());
    step_and_expect(a.restart, t, 1);
  }

  // Export Movie from an enlarged pane: one picture for each group, named by its time or
  // its mode.
  ViewThread::frame_delay_ms = 20;
  const int exported = c.pane;
  view->plots->explode(exported);
  answer_export_box("ExPNG");
  answer_file_dialog("ExportFile", out.file("movie.png"));
  a.exmovie->trigger();
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse && t.current == c.groups; }, 30));
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.path()))
    pictures += entry.path().extension() == ".png" && QImage(QString::fromStdString(entry.path().string())).width() > 0;
  EXPECT_EQ(pictures, c.groups);
  view->plots->implode(exported);
  ViewThread::frame_delay_ms = 500;
  stack->GUIcloseall();
}

INSTANTIATE_TEST_SUITE_P(PlotFiles, ViewWalkThrough, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           return std::string(info.param.movie ? "TimeRun" : "EigenvalueRun");
                         });

}  // namespace
