// The stored-plot viewer: its page, and the thread that reads a plot file group by group
// into the page's panes and steps through the groups, plays them and exports them.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include <QDialog>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/mutex.h"
#include "gui/guipage.h"

class PDEPanelFrame;
class QLabel;
class QListWidget;
class SelectList;
class ViewThread;

class ViewPage : public GUIPage {
  Q_OBJECT
 public:
  ViewPage(jobrec* job, const bstring& path, QWidget* parent);
  ~ViewPage() override;
  // Asks the viewer to close; it hands the job back when done.
  void requestclose();

  ViewThread* thread = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class ViewThread : public BThread {
 public:
  enum : int {
    state_idle = 0, state_open = 1, state_first = 2, state_browse = 3, state_restart = 4, state_movie = 5,
    state_close = 6, state_last = 8, state_select = 9
  };
  // Groups read up to the end: the target of a read without a group in mind.
  static constexpr int kToTheEnd = 0x3F00000;
  static constexpr int kMostPanes = 1000;

  ViewThread(ViewPage* page, const bstring& path);
  ~ViewThread() override;

  // GUI thread: the next state, and one pass of the loop for it. Close wins over any
  // state the loop sets for itself.
  void request(int next);
  // The loop's own next state: never over a pending close.
  void set_state(int next);
  // The loop back to browsing after a pass of its own: a command the GUI gave meanwhile
  // (its wake-up is pending) keeps its state, so that the next pass carries it out.
  void settle(int from);
  int state() const { return state_.load(); }

  void set_viewname(const char* path);
  void openplot();
  // Plots of the group read, 0 when there was none to read.
  int read_group(bool repaint);
  // -1 past the data, 0 without a pane to show, 1 with the pane shown.
  int show_group(int direction, int pane, int target);
  // The run may still be writing the file: the groups it added after the count was
  // taken are read (not drawn) and counted.
  void count_new_groups();
  void get_view(int direction);
  void show_time(int) {}
  void viewstatus();
  // Waits until the loop has ended.
  void join() { wait(); }

  ViewPage* page = nullptr;
  PDEPanelFrame* panel = nullptr;
  SelectList* selector = nullptr;
  Semaphore command{25};
  // Held by the open Stop menu only.
  Mutex menu_lock;
  std::atomic<int> control{0};
  bfilio stream;
  bstring identity, second, folder, name, extension, path, export_base;
  int plots_per_group = 0, modes = 0, timedep = 0, stages = 0, version = 6;
  int nodes = 0, cells = 0, step = 0, seconds = 0, stage = 0, grid = 0;
  double error = 0, time = 0;
  std::vector<int> group_panes;
  std::vector<double> offsets, times;
  std::vector<int> steps, stages_of;
  int recorded = 0;
  std::atomic<int> current{0}, group_count{0}, forward{0}, backward{0}, frames{0}, selected{0};
  std::atomic<int> first_read{0};
  // Passes of the loop done, each after the state it ran.
  std::atomic<int> passes{0};
  int export_on_show = 0, export_type = 1, export_width = 1024, export_pen = 1;
  int status_lines = 0;
  // The file read is the temporary a run still writes, not the file under the name,
  // which holds the last run's plots until the run ends.
  bool live = false;
  // The movie's pause between frames, for every viewer.
  static std::atomic<int> frame_delay_ms;

 protected:
  void xrun() override;

 private:
  void run_state(int s);
  // The job's buttons: Stop with View while the file is read, View alone after.
  void offer_stop(bool reading);
  // Has the GUI thread bring the View menu's entries up to the viewer's state.
  void refresh_view_menu();
  void record_group(int k);
  // After the first read to the end: a file that ends inside a group (killed or cut while
  // it was written) is said to be cut, with the whole groups that are shown.
  void say_if_cut();
  std::atomic<int> state_{state_idle};
  FILE* trace_ = nullptr;
  bstring trace_name_;
};

// The time list: one row per stored group but the last; a double-click shows that group.
class SelectList : public QDialog {
  Q_OBJECT
 public:
  SelectList(ViewThread* viewer, QWidget* parent);
  // Fills the list from the viewer's time table (task 34).
  void GUIshow();
  void selectgroup(int row);

  ViewThread* viewer = nullptr;
  QLabel* label = nullptr;
  QListWidget* list = nullptr;
};
