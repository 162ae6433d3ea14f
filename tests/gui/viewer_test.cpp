// The stored-plot viewer on hand-made plot files: byte orders, stepping, the enlarged pane,
// the time list, movies and their export, refused files, files cut or damaged anywhere, and closing.
#include <QAction>
#include <QImage>
#include <QAbstractButton>
#include <QCheckBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QToolButton>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "baselib/containers/spoint.h"
#include "baselib/runtime/bfilio.h"
#include "drawing/drawlist.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/viewthread.h"
#include "baselib/runtime/program.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// The GUI front end with its boxes replaced by a record of what they would say.
class QuietFrontend : public GuiFrontend {
 public:
  QuietFrontend() { previous_ = set_frontend(this); }
  ~QuietFrontend() override { set_frontend(previous_); }
  void infomsg(const char*, const char* message) override { note(message); }
  void warningmsg(const char*, const char* message) override { note(message); }
  void errormsg(const char*, const char* message) override { note(message); }
  bool said(const std::string& fragment) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& m : messages_)
      if (m.find(fragment) != std::string::npos) return true;
    return false;
  }
  size_t count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_.size();
  }
  void forget() {
    std::lock_guard<std::mutex> hold(mutex_);
    messages_.clear();
  }
  std::string last() {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_.empty() ? std::string() : messages_.back();
  }

 private:
  void note(const char* m) {
    std::lock_guard<std::mutex> hold(mutex_);
    messages_.emplace_back(m ? m : "");
  }
  Frontend* previous_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

struct Group {
  double time;
  std::vector<int> panes;
};

// A plot file as runs write it: header, then each group with its panes' three lists.
void write_plotfile(const std::string& path, const std::vector<Group>& groups, int plots, int order = 0,
                    const char* identity = "Morvane 6.50") {
  bfilio s;
  ASSERT_TRUE(s.openput(65536, path.c_str()));
  s.set_byteorder(order);
  s.putstring(identity);
  s.putstring("heat");
  s.putshort(static_cast<int16_t>(plots));
  s.putshort(0);
  s.putshort(1);
  s.putshort(0);
  s.putshort(1);
  s.putshort(77);  // an extra word the reader skips
  int n = 0;
  for (const Group& g : groups) {
    ++n;
    s.putint(100 + n);
    s.putint(180 + n);
    s.putdouble(1e-3 * n);
    s.putdouble(g.time);
    s.putint(n);
    s.putint(n);
    s.putshort(0);
    s.putshort(0);
    s.putshort(static_cast<int16_t>(g.panes.size()));
    s.putshort(0);
    for (int pane : g.panes) {
      s.putshort(static_cast<int16_t>(pane));
      s.putshort(static_cast<int16_t>(pane));
      s.putshort(0);
      s.putshort(static_cast<int16_t>(n));
      s.putstring(("Plot " + std::to_string(pane)).c_str());
      s.putshort(0);
      PageList page;
      page.PlotList->color(2 + pane, 1, 0);
      page.PlotList->rect(srect{{0.1f, 0.1f, 0.9f, 0.9f}}, DLrectfill);
      page.swap();
      drawlist::write(page.PlotList, s, 4 * pane);
      drawlist::write(page.GridList, s, 4 * pane + 1);
      drawlist::write(page.LabelList, s, 4 * pane + 2);
    }
    s.putshort(0);
  }
  s.closeput();
}

class Viewer : public ::testing::Test {
 protected:
  Viewer() : ready((gui_window(), true)) { ViewThread::frame_delay_ms = 20; }
  ~Viewer() override { page.reset(); }
  // Opens the file and serves the GUI until the first read is over.
  ViewThread& open(const std::string& path) {
    page = std::make_unique<ViewPage>(nullptr, bstring(path.c_str()), nullptr);
    page->resize(900, 600);
    ViewThread& t = *page->thread;
    EXPECT_TRUE(run(t, ViewThread::state_open));
    return t;
  }
  // One pass of the loop in that state, served until it is over.
  bool run(ViewThread& t, int state) {
    int before = t.passes;
    t.request(state);
    return serve_until([&t, before] { return t.passes > before && t.command.available() == 0; });
  }
  bool settled(ViewThread& t) {
    return serve_until([&t] { return t.command.available() == 0; });
  }
  // Steps one at a time, as the frame buttons do.
  bool step(ViewThread& t, int forward, int backward) {
    bool ok = true;
    for (int i = 0; i < forward; ++i) {
      t.forward = 1;
      ok = ok && run(t, ViewThread::state_browse);
    }
    for (int i = 0; i < backward; ++i) {
      t.backward = 1;
      ok = ok && run(t, ViewThread::state_browse);
    }
    return ok;
  }
  bool ready;  // the application and its front end stand before ours replaces it
  TempFolder dir;
  QuietFrontend front;
  std::unique_ptr<ViewPage> page;
};

const std::vector<Group> kThree = {{0.1, {1, 2}}, {0.2, {1, 2}}, {0.3, {1, 2}}};

TEST_F(Viewer, ReadsEitherByteOrderAndStepsForwardAndBack) {
  for (int order : {0, 1}) {
    std::string path = dir.file("heat" + std::to_string(order) + ".pg6");
    write_plotfile(path, kThree, 2, order);
    ViewThread& t = open(path);
    EXPECT_EQ(t.group_count, 3) << order;
    EXPECT_EQ(t.current, 1);
    EXPECT_DOUBLE_EQ(t.time, 0.1);
    EXPECT_EQ(t.plots_per_group, 2);
    EXPECT_EQ(page->plots->count, 2);
    EXPECT_EQ(page->plots->pane(2)->title(), "Plot 2");
    EXPECT_EQ(page->plots->pane(2)->frame_number, 1);
    ASSERT_TRUE(step(t, 1, 0));
    EXPECT_EQ(t.current, 2);
    EXPECT_DOUBLE_EQ(t.time, 0.2);
    EXPECT_EQ(page->plots->pane(2)->frame_number, 2);
    size_t told = front.count();
    ASSERT_TRUE(step(t, 0, 1));
    EXPECT_EQ(t.current, 1);
    EXPECT_DOUBLE_EQ(t.time, 0.1);
    EXPECT_EQ(front.count(), told);
    ASSERT_TRUE(step(t, 0, 1));
    EXPECT_EQ(front.count(), told + 1);
    EXPECT_TRUE(front.said("No Earlier Plot Data"));
    EXPECT_EQ(t.current, 1);
  }
  page->show();
  serve_until([] { return false; }, 1);
  screenshot(page.get(), "viewer_group1");
}

TEST_F(Viewer, StatusLinesTellTheGroupShown) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  ASSERT_TRUE(step(t, 2, 0));
  EXPECT_EQ(t.current, 3);
  // Time-dependent file: STEP, TIME, NODES, CELLS and RMS Error.
  EXPECT_EQ(page->status->line_count(), 5);
  EXPECT_EQ(t.nodes, 103);
  EXPECT_DOUBLE_EQ(t.time, 0.3);
}

TEST_F(Viewer, LastFrameOfASingleGroupSaysThereIsNoMore) {
  std::string path = dir.file("one.pg6");
  write_plotfile(path, {{0.5, {1}}}, 1);
  ViewThread& t = open(path);
  EXPECT_EQ(t.current, 1);
  EXPECT_FALSE(front.said("No More Plot Data"));
  ASSERT_TRUE(run(t, ViewThread::state_last));
  EXPECT_TRUE(front.said("No More Plot Data"));
  EXPECT_EQ(t.current, 1);
}

TEST_F(Viewer, LastFrameShowsTheLastGroup) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  ASSERT_TRUE(run(t, ViewThread::state_last));
  EXPECT_EQ(t.current, 3);
  EXPECT_FALSE(front.said("No More Plot Data"));
}

// The viewer reads a file that its run may still be writing: Last Frame shows the last
// group the file holds now. It went back to the last one of the first read, an earlier
// frame than those already stepped through.
TEST_F(Viewer, LastFrameOfAGrowingFileShowsItsNewestGroup) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  ASSERT_EQ(t.group_count, 3);
  std::vector<Group> six = kThree;
  for (double time : {0.4, 0.5, 0.6}) six.push_back({time, {1, 2}});
  write_plotfile(path, six, 2);
  ASSERT_TRUE(step(t, 3, 0));
  EXPECT_DOUBLE_EQ(t.time, 0.4);
  ASSERT_TRUE(run(t, ViewThread::state_last));
  EXPECT_EQ(t.current, 6);
  EXPECT_DOUBLE_EQ(t.time, 0.6);
  EXPECT_EQ(t.group_count, 6);
  six.push_back({0.7, {1, 2}});
  write_plotfile(path, six, 2);
  ASSERT_TRUE(run(t, ViewThread::state_last));
  EXPECT_EQ(t.current, 7) << "without a step first";
  EXPECT_FALSE(front.said("No More Plot Data"));
}

TEST_F(Viewer, EnlargedPaneSkipsGroupsWithoutIt) {
  std::string path = dir.file("skip.pg6");
  write_plotfile(path, {{0.1, {1, 2}}, {0.2, {1}}, {0.3, {1, 2}}}, 2);
  ViewThread& t = open(path);
  page->plots->explode(2);
  ASSERT_EQ(page->plots->exploded, 2);
  ASSERT_TRUE(step(t, 1, 0));
  EXPECT_EQ(t.current, 3);
  EXPECT_DOUBLE_EQ(t.time, 0.3);
}

TEST_F(Viewer, TimeListRowsChooseTheirGroup) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, {{0.1, {1}}, {0.2, {1}}, {0.3, {1}}, {0.4, {1}}}, 1);
  ViewThread& t = open(path);
  // Every time is listed, the last one too.
  ASSERT_EQ(t.selector->list->count(), 4);
  EXPECT_DOUBLE_EQ(t.selector->list->item(2)->text().trimmed().toDouble(), 0.3);
  EXPECT_DOUBLE_EQ(t.selector->list->item(3)->text().trimmed().toDouble(), 0.4);
  struct Case {
    int row, group;
  } cases[] = {{2, 3}, {3, 4}, {0, 1}};
  for (const Case& c : cases) {
    t.selector->selectgroup(c.row);
    ASSERT_TRUE(run(t, ViewThread::state_select));
    EXPECT_EQ(t.current, c.group) << c.row;
  }
}

TEST_F(Viewer, MovieStopsByItselfAtTheLastGroup) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  ASSERT_TRUE(run(t, ViewThread::state_movie));
  EXPECT_EQ(t.current, 3);
  EXPECT_EQ(t.frames, 3);
  EXPECT_EQ(page->status->progress->active, 0);
  EXPECT_FALSE(front.said("No More Plot Data"));
}

TEST_F(Viewer, RefusedFilesStopTheViewerWithTheirReason) {
  // Pane numbers outside 1..plots per group and a header asking for thousands of panes
  // are damage too.
  const std::vector<Group> pane_three = {{0.1, {1, 3}}}, pane_zero = {{0.1, {0}}};
  struct Case {
    const char* identity;
    int plots;
    const char* message;
    const std::vector<Group>* groups = &kThree;
  } cases[] = {{"Morvane 7.00", 2, "Unsupported File Type"},
               {"Morvane", 2, "Unsupported File Type"},
               {"Morvane 6.50", 1, "GARBLED PLOTFILE"},
               {"Morvane 6.50", 2, "GARBLED PLOTFILE", &pane_three},
               {"Morvane 6.50", 2, "GARBLED PLOTFILE", &pane_zero},
               {"Morvane 6.50", 20000, "GARBLED PLOTFILE"}};
  for (const Case& c : cases) {
    std::string path = dir.file("bad.pg6");
    write_plotfile(path, *c.groups, c.plots, 0, c.identity);
    size_t told = front.count();
    ViewThread& t = open(path);
    EXPECT_EQ(t.state(), ViewThread::state_idle) << c.identity << " " << c.plots;
    EXPECT_GT(front.count(), told) << c.identity << " " << c.plots;
    EXPECT_NE(front.last().find(c.message), std::string::npos) << c.identity << " " << c.plots << ": " << front.last();
  }
  page.reset();
  open(dir.file("missing.pg6"));
  EXPECT_TRUE(front.said("Can't open file "));
}

// Every cut keeps exactly the groups that end before it; a group cut short is not one,
// and the viewer says that the file is cut.
TEST_F(Viewer, FileCutAnywhereKeepsItsCompleteGroups) {
  std::string whole = dir.file("whole.pg6");
  write_plotfile(whole, {{0.1, {1}}, {0.2, {1}}}, 1);
  std::string bytes = dir.read("whole.pg6");
  write_plotfile(dir.file("header.pg6"), {}, 1);
  size_t header = dir.read("header.pg6").size();
  size_t group_bytes = (bytes.size() - header) / 2;
  ASSERT_EQ(header + 2 * group_bytes, bytes.size());
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::string path = dir.write("cut.pg6", bytes.substr(0, cut));
    ViewThread& t = open(path);
    int complete = cut < header ? 0 : static_cast<int>((cut - header) / group_bytes);
    if (t.state() == ViewThread::state_idle) {
      EXPECT_LT(cut, header) << cut;
    } else {
      EXPECT_EQ(t.group_count, complete) << cut;
      EXPECT_EQ(t.current, std::min(complete, 1)) << cut;
      const bool inside_a_group = cut > header && (cut - header) % group_bytes != 0;
      EXPECT_EQ(front.said("Plot file " + path + " is cut short"), inside_a_group) << cut;
      if (inside_a_group && complete == 1) {
        EXPECT_TRUE(front.said("The 1 whole group before it can be shown.")) << cut;
      }
    }
    page.reset();
    front.forget();
  }
}

// While a run goes on, its plot file is written beside its name, which holds the last
// run's: the viewer reads what the running writer has written so far, its last group
// still being written and not said to be cut. A temporary whose writer has ended is not read.
TEST_F(Viewer, AFileARunStillWritesIsReadFromItsTemporary) {
  write_plotfile(dir.file("heat.pg6"), {{0.5, {1}}}, 1);
  write_plotfile(dir.file("ahead.pg6"), {{0.1, {1}}, {0.2, {1}}, {0.3, {1}}}, 1);
  const std::string ahead = dir.read("ahead.pg6");
  const std::string running = "heat.pg6." + std::to_string(static_cast<long>(getpid())) + ".4.part";
  dir.write(running, ahead.substr(0, ahead.size() - 20));
  ViewThread& t = open(dir.file("heat.pg6"));
  EXPECT_TRUE(t.live);
  EXPECT_EQ(t.group_count, 2);
  EXPECT_DOUBLE_EQ(t.time, 0.1);
  EXPECT_FALSE(front.said("cut short"));
  page.reset();
  // The writer has ended (the name of a process that does not run): the file is read.
  std::filesystem::remove(dir.file(running));
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  waitpid(ended, &status, 0);
  dir.write("heat.pg6." + std::to_string(static_cast<long>(ended)) + ".0.part", ahead);
  ViewThread& u = open(dir.file("heat.pg6"));
  EXPECT_FALSE(u.live);
  EXPECT_EQ(u.group_count, 1);
  EXPECT_DOUBLE_EQ(u.time, 0.5);
}

TEST_F(Viewer, DamagedBytesNeitherCrashNorHang) {
  std::string whole = dir.file("whole.pg6");
  write_plotfile(whole, {{0.1, {1}}, {0.2, {1}}}, 1);
  std::string bytes = dir.read("whole.pg6");
  for (size_t at = 0; at < bytes.size(); at += 3) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    std::string path = dir.write("damaged.pg6", damaged);
    ViewThread& t = open(path);
    EXPECT_LE(t.group_count, 2) << at;
    page.reset();
  }
}

// A command given while the viewer is still busy with the last one (here held in its restart
// pass, waiting for the GUI to show group 1) is carried out by the next pass, not lost.
TEST_F(Viewer, ACommandGivenDuringAPassIsNotLost) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  ASSERT_TRUE(step(t, 2, 0));
  ASSERT_EQ(t.current, 3);
  const int before = t.passes;
  t.request(ViewThread::state_restart);
  // The GUI serves nothing meanwhile: the pass waits for it to show the first group.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.selected = 1;
  t.request(ViewThread::state_select);
  ASSERT_TRUE(serve_until([&] { return t.passes >= before + 2 && t.command.available() == 0; }));
  EXPECT_EQ(t.current, 2);
  EXPECT_EQ(t.state(), ViewThread::state_browse);
}

TEST_F(Viewer, CloseWinsOverTheLoopsOwnStates) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  t.request(ViewThread::state_close);
  t.set_state(ViewThread::state_browse);
  EXPECT_EQ(t.state(), ViewThread::state_close);
  EXPECT_TRUE(serve_until([&t] { return t.finished(); }));
}

TEST_F(Viewer, EmptyTraceLogIsDeletedWithTheJob) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  open(path);
  std::string log = dir.file("heat_view.dbg");
  EXPECT_TRUE(std::filesystem::exists(log));
  page.reset();
  EXPECT_FALSE(std::filesystem::exists(log));
}
}  // namespace

// The Stop menu of a view job: no stop levels and no restart dump; Stop Now! and Pause only
// while the viewer reads its file, and then they reach the viewer's run-control word.
TEST_F(Viewer, TheStopMenuOfAViewJobOnlyStopsItsReading) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  const std::string path = dir.file("three.pg6");
  write_plotfile(path, kThree, 2);
  jobrec* job = stack->GUIcreatejob(bstring(path.c_str()), VIEWJOB, false);
  ASSERT_NE(job, nullptr);
  stack->showjobtab(job);
  ASSERT_NE(stack->currentviewer(), nullptr);
  ViewThread& t = *stack->currentviewer();
  ASSERT_TRUE(serve_until([&] { return t.passes > 0 && t.command.available() == 0; }));
  main_actions& a = window.actions;
  auto lock_free = [&t] {
    bool free = false;
    std::thread([&] {
      free = t.menu_lock.trylock("Test") != 0;
      if (free) t.menu_lock.unlock();
    }).join();
    return free;
  };

  for (int state : {ViewThread::state_browse, ViewThread::state_first, ViewThread::state_last}) {
    const bool reads = state != ViewThread::state_browse;
    t.set_state(state);
    for (QAction* x : {a.stop0, a.stop1, a.stop2, a.stop3}) x->setEnabled(true);
    window.dump_restart->setEnabled(true);
    window.dump_restart->setChecked(true);
    stack->buildstopmenu();
    EXPECT_EQ(a.stop0->isEnabled(), reads) << state;
    // Mended fault: Pause stayed enabled after the read, and did nothing.
    EXPECT_EQ(a.pause->isEnabled(), reads) << state;
    for (QAction* x : {a.stop1, a.stop2, a.stop3}) EXPECT_FALSE(x->isEnabled()) << state;
    EXPECT_FALSE(window.dump_restart->isEnabled());
    EXPECT_FALSE(window.dump_restart->isChecked());
    EXPECT_FALSE(lock_free()) << "the open menu holds the viewer";
    stack->exitstopmenu();
    EXPECT_TRUE(lock_free());
  }

  // While reading: Stop Now! asks by the page's name and stops; Pause asks, then runs on or halts.
  t.set_state(ViewThread::state_last);
  answer_when("Stop Reading", "Yes");
  stack->stop0button();
  EXPECT_EQ(t.control.load(), 4);
  struct row {
    const char* button;
    int word;
  };
  for (row r : {row{"Continue", 0}, row{"Halt", 4}}) {
    t.control = 0;
    answer_when("Continue?", r.button);
    stack->pausebutton();
    EXPECT_EQ(t.control.load(), r.word) << r.button;
  }
  // Browsing, neither asks nor touches the word.
  t.control = 0;
  t.set_state(ViewThread::state_browse);
  stack->stop0button();
  stack->pausebutton();
  EXPECT_EQ(t.control.load(), 0);
  EXPECT_EQ(open_dialog(), nullptr);
  stack->GUIcloseall();
}

namespace {

// Groups at the times 0.1, 0.2, ... each with the one pane 1.
std::vector<Group> groups_of_one_pane(int n) {
  std::vector<Group> groups;
  for (int k = 1; k <= n; ++k) groups.push_back({0.1 * k, {1}});
  return groups;
}

// The menu-bar entry of that menu.
QAction* menu_entry(MainWindow& window, const char* text) {
  for (QAction* a : window.menuBar()->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// Opens the job's file as a view job, current, and serves it until its first read is over.
ViewThread& open_view_job(PageStack* stack, const std::string& path, jobrec*& job) {
  job = stack->GUIcreatejob(bstring(path.c_str()), VIEWJOB, false);
  stack->showjobtab(job);
  ViewThread& t = *static_cast<ViewPage*>(job->viewpage)->thread;
  serve_until([&t] { return t.passes > 0 && t.command.available() == 0 && t.group_count > 0; });
  return t;
}

// Triggers the action and serves the viewer until the pass it asked for is over.
bool trigger_and_serve(QAction* action, ViewThread& t) {
  const int before = t.passes;
  action->trigger();
  return serve_until([&t, before] { return t.passes > before && t.command.available() == 0; }, 10);
}

}  // namespace

// A view job has the View menu, so the frame commands' shortcuts reach it, and the Stop
// menu while it reads (mask 34). Mended fault: once the file was read the toolbar's Stop
// stayed red with nothing left to stop; it is disabled then (mask 32).
TEST_F(Viewer, AViewJobOffersItsViewAndStopMenusAndTheFrameShortcuts) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  const std::string path = dir.file("four.pg6");
  write_plotfile(path, groups_of_one_pane(4), 1);
  jobrec* job = nullptr;
  ViewThread& t = open_view_job(stack, path, job);
  ASSERT_EQ(t.group_count, 4);
  EXPECT_TRUE(serve_until([&] { return job->buttons == VIEW; })) << job->buttons;
  ASSERT_NE(menu_entry(window, "&View"), nullptr);
  EXPECT_TRUE(menu_entry(window, "&View")->isEnabled());
  EXPECT_FALSE(menu_entry(window, "&Stop")->isEnabled());
  EXPECT_FALSE(window.stop_tool->isEnabled());

  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Key {
    Qt::Key key;
    int group;
  } keys[] = {{Qt::Key_N, 2}, {Qt::Key_L, 4}, {Qt::Key_B, 3}, {Qt::Key_R, 1}};
  for (const Key& k : keys) {
    QTest::keyClick(&window, k.key, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(serve_until([&] { return t.current == k.group && t.command.available() == 0; }, 10)) << k.group;
  }
  // Select Frame by its shortcut: the third row of the time list is group 3.
  on_dialog([&t](QWidget* w) {
    if (w != t.selector || !t.selector->list->count()) return false;
    t.selector->selectgroup(2);
    return true;
  });
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(serve_until([&] { return t.current == 3 && t.command.available() == 0; }, 10));
  // The time list closed without a choice leaves the frame shown (it went to the first).
  window.actions.next->trigger();
  ASSERT_TRUE(serve_until([&] { return t.current == 4 && t.command.available() == 0; }, 10));
  on_dialog([&t](QWidget* w) {
    if (w != t.selector || !t.selector->list->count()) return false;
    t.selector->reject();
    return true;
  });
  window.actions.select->trigger();
  serve_until([] { return false; }, 1);
  EXPECT_EQ(t.current, 4);

  // Frame Delay takes the number typed.
  on_dialog([](QWidget* w) {
    auto* d = qobject_cast<QInputDialog*>(w);
    if (!d) return false;
    d->setIntValue(30);
    d->accept();
    return true;
  });
  window.actions.framedelay->trigger();
  EXPECT_EQ(ViewThread::frame_delay_ms.load(), 30);

  // Without an enlarged pane Export Movie says so. Mended fault: its box, without a caption
  // of its own, was titled "Morvane6" where every other box says the program's name.
  QString title;
  on_dialog([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->text().startsWith("Explode a single plot pane")) return false;
    title = box->windowTitle();
    box->accept();
    return true;
  });
  window.actions.exmovie->trigger();
  EXPECT_EQ(title.toStdString(), product_name.c_str());
  EXPECT_EQ(title.toStdString(), "Morvane");

  // Export Movie from the enlarged pane: a picture of the frame shown and of every later one.
  ASSERT_TRUE(trigger_and_serve(window.actions.restart, t));
  ASSERT_EQ(t.current, 1);
  static_cast<ViewPage*>(job->viewpage)->plots->explode(1);
  answer_export_box("ExPNG");
  answer_file_dialog("ExportFile", dir.file("movie.png"));
  window.actions.exmovie->trigger();
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse && t.current == 4; }, 20));
  std::string written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) written += entry.path().filename().string() + " ";
  for (int frame = 1; frame <= 4; ++frame)
    EXPECT_TRUE(std::filesystem::exists(dir.file("movie_00" + std::to_string(frame) + ".png"))) << frame << ": " << written;
  stack->GUIcloseall();
}

// Stop Movie stops a playing movie from the pane menu, which keeps the movie going while open;
// its shortcut stops one too; a stopped or finished movie leaves the progress box idle.
TEST_F(Viewer, StopMovieStopsAPlayingMovieFromThePaneMenuAndItsShortcut) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  const std::string path = dir.file("long.pg6");
  write_plotfile(path, groups_of_one_pane(40), 1);
  jobrec* job = nullptr;
  ViewThread& t = open_view_job(stack, path, job);
  ASSERT_EQ(t.group_count, 40);
  auto* view = static_cast<ViewPage*>(job->viewpage);
  main_actions& a = window.actions;
  ViewThread::frame_delay_ms = 100;

  a.movie->trigger();
  EXPECT_TRUE(a.stopmovie->isEnabled()) << "Stop Movie is offered as soon as the movie plays";
  auto advanced = std::make_shared<bool>(false), offered = std::make_shared<bool>(false);
  const int at_open = t.current;
  on_top_level([&t, &a, advanced, offered, at_open](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    if (!menu) return false;
    // The movie goes on underneath the open menu.
    if (t.current < at_open + 3) return false;
    *advanced = true;
    *offered = a.stopmovie->isEnabled() && menu->actions().contains(a.stopmovie);
    a.stopmovie->trigger();
    menu->close();
    return true;
  });
  PlotPane* pane = view->plots->pane(1);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), pane->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(pane, &event);
  EXPECT_TRUE(*advanced) << "the movie stood still while the pane menu was open";
  EXPECT_TRUE(*offered);
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse; }, 10));
  const int stopped_at = t.current;
  EXPECT_LT(stopped_at, 40);
  serve_until([] { return false; }, 1);
  EXPECT_EQ(t.current, stopped_at);
  EXPECT_FALSE(a.stopmovie->isEnabled());
  EXPECT_FALSE(view->status->progress->isVisible());

  // The shortcut stops a movie as well.
  ASSERT_TRUE(trigger_and_serve(a.restart, t));
  ASSERT_EQ(t.current, 1);
  ASSERT_TRUE(a.movie->isEnabled());
  a.movie->trigger();
  ASSERT_TRUE(serve_until([&] { return t.current >= 3; }, 10)) << t.state() << " " << t.current;
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse; }, 10));
  EXPECT_LT(t.current, 40);
  ViewThread::frame_delay_ms = 20;
  stack->GUIcloseall();
}

// At the default frame delay the box has long stopped repainting when the movie runs out.
TEST_F(Viewer, AMovieThatRunsOutLeavesTheProgressBoxIdleOnScreen) {
  std::string path = dir.file("heat.pg6");
  write_plotfile(path, kThree, 2);
  ViewThread& t = open(path);
  page->show();
  ViewThread::frame_delay_ms = 500;
  ASSERT_TRUE(run(t, ViewThread::state_movie));
  EXPECT_EQ(t.current, 3);
  serve_until([] { return false; }, 1);
  EXPECT_FALSE(page->status->progress->isVisible()) << page->status->progress->title().toStdString();
  ViewThread::frame_delay_ms = 20;
}

// Export Movie on the plot file of a time run: one picture per stored time, each numbered by
// its frame, each showing its own time.
TEST_F(Viewer, ExportMovieOfATimeRunWritesEveryFrame) {
  MainWindow& window = gui_window();
  PageStack* stack = page_stack();
  TempFolder home, run_dir;
  run_dir.write("diffusion.pde", read_test_source("../examples/diffusion.pde"));
  program_run run = run_program(MORVANE6C, {"diffusion"}, home.path(), run_dir.path(), {}, false, 120);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  jobrec* job = nullptr;
  ViewThread& t = open_view_job(stack, run_dir.file("diffusion.pg6"), job);
  // Plots at t = 0.02, 0.04, ... 0.1.
  const int frames = 5;
  ASSERT_EQ(t.group_count, frames);
  ASSERT_EQ(t.current, 1);
  static_cast<ViewPage*>(job->viewpage)->plots->explode(1);
  answer_export_box("ExPNG");
  answer_file_dialog("ExportFile", dir.file("movie.png"));
  window.actions.exmovie->trigger();
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse && t.current == frames; }, 30));
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  std::vector<std::string> expected;
  for (int frame = 1; frame <= frames; ++frame) expected.push_back("movie_00" + std::to_string(frame) + ".png");
  EXPECT_EQ(written, expected);
  std::vector<QImage> pictures;
  for (const std::string& name : expected) pictures.emplace_back(QString::fromStdString(dir.file(name)));
  for (size_t a = 0; a < pictures.size(); ++a) {
    EXPECT_FALSE(pictures[a].isNull()) << expected[a];
    for (size_t b = a + 1; b < pictures.size(); ++b) EXPECT_NE(pictures[a], pictures[b]) << expected[a] << " " << expected[b];
  }
  // Started on a later frame, the movie still holds every frame.
  for (const std::string& name : expected) std::filesystem::remove(dir.file(name));
  ASSERT_TRUE(trigger_and_serve(window.actions.restart, t));
  ASSERT_TRUE(trigger_and_serve(window.actions.next, t));
  ASSERT_TRUE(trigger_and_serve(window.actions.next, t));
  ASSERT_EQ(t.current, 3);
  answer_export_box("ExPNG");
  answer_file_dialog("ExportFile", dir.file("movie.png"));
  window.actions.exmovie->trigger();
  EXPECT_TRUE(serve_until([&] { return t.state() == ViewThread::state_browse && t.current == frames; }, 30));
  written.clear();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, expected);
  stack->GUIcloseall();
}
