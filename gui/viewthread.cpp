// The stored-plot viewer thread: header and groups of a plot file, stepping, movies and the
// status lines of the group shown.
#include "gui/viewthread.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>

#include "baselib/containers/nvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"

std::atomic<int> ViewThread::frame_delay_ms{500};

namespace {
constexpr int kBuffer = 1048576;

ProgressBox* progress_of(ViewPage* page) { return page && page->status ? page->status->progress : nullptr; }

// A new count brings the box back into the panel: the idle after the last count took it out.
void start_count(ViewPage* page, const char* caption, int total, int percent) {
  ProgressBox* progress = progress_of(page);
  if (!progress) return;
  const bool back = !progress->active;
  progress->active = 1;
  progress->start(caption, total, percent);
  if (back) page->status->post_resize();
}

void skip_words(bfilio& s, int n) {
  for (int i = 0; i < n && !s.at_end(); ++i) s.getushort();
}
}  // namespace

ViewThread::ViewThread(ViewPage* owner, const bstring& file)
    : BThread(thread_out(), thread_out()), page(owner), panel(owner ? owner->plots : nullptr) {
  TRACE("ViewThread::construct");
  set_viewname(file.c_str());
  trace_name_.concat(folder.c_str(), name.c_str(), "_view.dbg");
  trace_ = std::fopen(trace_name_.c_str(), "w");
  if (trace_) record()->out = record()->err = trace_;
  selector = new SelectList(this, nullptr);
  start();
}

ViewThread::~ViewThread() {
  TRACE("ViewThread::Destruct");
  require_gui_thread("ViewThread::Destruct");
  // The loop's last pass waits for the task queue: serve it until the thread is done.
  if (!finished()) {
    request(state_close);
    while (!finished()) {
      task_list().task_loop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  wait();
  try {
    if (stream.state != 0) stream.closeget();
  } catch (const rt_exception&) {
  }
  delete selector;
  if (trace_) {
    long size = -1;
    if (std::fflush(trace_) == 0) size = std::ftell(trace_);
    std::fclose(trace_);
    // A log that received nothing is not kept.
    if (size == 0) std::remove(trace_name_.c_str());
  }
}

void ViewThread::request(int next) {
  state_.store(next);
  command.signal();
}

void ViewThread::set_state(int next) {
  int s = state_.load();
  while (s != state_close && !state_.compare_exchange_weak(s, next)) {
  }
}

void ViewThread::settle(int from) {
  int s = state_.load();
  while (s == from && !state_.compare_exchange_weak(s, state_browse)) {
  }
}

void ViewThread::set_viewname(const char* file) {
  TRACE("ViewThread::set_viewname");
  bstring trimmed(file ? file : "");
  trimmed.trim();
  split_path(trimmed.c_str(), folder, name, extension, '/');
  if (folder.empty()) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) folder.assign(cwd);
    folder.append("/");
  }
  path.concat(folder.c_str(), name.c_str(), extension.c_str());
  if (page) {
    page->path.assign(path.c_str());
    page->folder.assign(folder.c_str());
    page->name.assign(name.c_str());
    page->extension.assign(extension.c_str());
  }
}

void ViewThread::openplot() {
  TRACE("ViewThread::openplot");
  // A run writes its plot file beside its name until it ends: while it runs, its plots
  // are read there (its rename keeps the file open here).
  const std::string running = replaced_file::live_temporary(path.c_str());
  live = !running.empty();
  if (!stream.openget(kBuffer, live ? running.c_str() : path.c_str())) {
    frontend().warningmsg("", format_text("Can't open file %s", path.c_str()).c_str());
    return;
  }
  // The identity's length is below 256: a larger first word means the other byte order.
  if (stream.getushort() >= 256) stream.set_byteorder(bfilio::kMachineOrder ^ 1);
  stream.seek(0);
  stream.getstring(identity);
  stream.getstring(second);
  plots_per_group = stream.getushort();
  modes = stream.getushort();
  timedep = stream.getushort();
  stages = stream.getushort();
  skip_words(stream, stream.getushort());
  // No run makes a thousand panes: more is a damaged header, not a page to build.
  if (plots_per_group > kMostPanes) raise_trap("GARBLED PLOTFILE");
  int v = 0;
  if (std::sscanf(identity.c_str(), "Morvane %d", &v) != 1 || v > 6 || v < 0) raise_trap("Unsupported File Type");
  version = v;
  if (panel) panel->palette_kind = v;
  current = 0;
  recorded = 0;
  forward = backward = 0;
  set_state(state_first);
}

void ViewThread::record_group(int k) {
  if (static_cast<int>(offsets.size()) <= k) {
    size_t want = static_cast<size_t>(k) + 10;
    offsets.resize(want);
    times.resize(want);
    steps.resize(want);
    stages_of.resize(want);
  }
  recorded = k;
  offsets[k] = static_cast<double>(stream.tell());
}

void ViewThread::say_if_cut() {
  const int whole = group_count.load();
  if (live || stream.state == 0 || recorded <= whole) return;
  // The bytes past the last whole group are a group that never got its end mark. (The
  // stream at its end tells no size.)
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || offsets[whole + 1] >= static_cast<double>(st.st_size)) return;
  frontend().warningmsg(
      "", whole > 0
              ? format_text("Plot file %s is cut short: group %d ends before its end mark.\nThe %d whole group%s "
                            "before it can be shown.", path.c_str(), whole + 1, whole, whole == 1 ? "" : "s").c_str()
              : format_text("Plot file %s is cut short: its first group ends before its end mark.\nIt holds no "
                            "whole group to show.", path.c_str()).c_str());
}

int ViewThread::read_group(bool repaint) {
  TRACE("ViewThread::read_group");
  int k = current + 1;
  if (k > recorded) record_group(k);
  int n = stream.getint();
  if (n < 1) return 0;
  cells = stream.getint();
  error = stream.getdouble();
  time = times[k] = stream.getdouble();
  step = steps[k] = stream.getint();
  seconds = stream.getint();
  stage = stages_of[k] = stream.getushort();
  grid = stream.getushort();
  int g = stream.getushort();
  if (stream.at_end()) return 0;
  if (g > plots_per_group) raise_trap("GARBLED PLOTFILE");
  skip_words(stream, stream.getushort());
  group_panes.clear();
  bstring caption;
  for (int i = 0; i < g; ++i) {
    int pane = stream.getushort();
    int plot = stream.getushort(), mode = stream.getushort(), frame = stream.getushort();
    stream.getstring(caption);
    skip_words(stream, stream.getushort());
    if (stream.at_end()) return 0;
    if (pane < 1 || pane > plots_per_group) raise_trap("GARBLED PLOTFILE");
    if (panel) {
      // A steady file of one stage has no sequence of outputs to number.
      panel->setplotnumbers(pane, plot, mode, timedep || stages > 1 ? frame : 0);
      panel->post_setcaption(pane, caption.c_str());
    }
    group_panes.push_back(pane);
    try {
      if (panel) panel->post_readplot(stream, pane, repaint);
    } catch (const rt_exception&) {
      // Lists cut off by the end of the file end the data; elsewhere the file is damaged.
      if (stream.at_end()) return 0;
      throw;
    }
  }
  // A group is complete only with its end mark read from the file itself.
  if (stream.getushort() != 0 || stream.at_end()) return 0;
  nodes = n;
  current = k;
  return g;
}

int ViewThread::show_group(int d, int p, int t) {
  TRACE("ViewThread::show_group");
  ProgressBox* progress = progress_of(page);
  for (;;) {
    int w;
    if (t > 0)
      w = t;
    else if (d > 0)
      w = current + 1;
    else if (d == 0)
      w = 1, d = 1;
    else
      w = current - 1;
    if (w <= 0) {
      frontend().infomsg("", "No Earlier Plot Data");
      return 0;
    }
    if (w <= current || w <= recorded) {
      stream.seek(static_cast<int64_t>(offsets[w]));
      current = w - 1;
    }
    bool backwards = false;
    while (current < w) {
      if (poll_interrupt(&control) == 4) {
        group_count = 0;
        control = 0;
        return 0;
      }
      int g = read_group(t == 0);
      if (g == 0 || stream.at_end()) {
        group_count = current.load();
        if (state() == state_movie) {
          settle(state_movie);
          export_on_show = 0;
          if (progress) progress->idle();
          return -1;
        }
        if (t > 0 && current > 1) {
          d = -1;
          t = 0;
          backwards = true;
          break;
        }
        if (!first_read) frontend().infomsg("", "No More Plot Data");
        return -1;
      }
      if (t == kToTheEnd && progress) {
        int64_t size = stream.size();
        if (size > 0) progress->update(static_cast<int>(stream.tell() * 100 / size));
      }
    }
    if (backwards) continue;
    if (p <= 0) return 0;
    if (std::find(group_panes.begin(), group_panes.end(), p) == group_panes.end()) continue;
    if (export_on_show && panel) {
      if (PlotPane* pane = panel->pane(p)) {
        bstring sequence;
        pane->set_exportseq(sequence, export_base.c_str());
        PlotWindow::exportplot(pane->window, sequence.c_str(), export_type, export_width, export_pen);
      }
    }
    if (panel) panel->post_redraw(p);
    return 1;
  }
}

void ViewThread::count_new_groups() {
  TRACE("ViewThread::count_new_groups");
  const int last = group_count;
  if (last < 1 || last > recorded) return;
  // From the start of the last counted group, which lies before the end seen last, so
  // that the stream reads what has been added since.
  stream.seek(static_cast<int64_t>(offsets[last]));
  current = last - 1;
  for (;;) {
    if (poll_interrupt(&control) == 4) {  // Stop Reading, as in any read
      control = 0;
      break;
    }
    if (read_group(false) == 0 || stream.at_end()) break;
  }
  group_count = std::max(current.load(), last);
}

void ViewThread::get_view(int d) {
  TRACE("ViewThread::get_view");
  int r = show_group(d, panel ? panel->exploded : -1, 0);
  // Past the data the loop browses again: a movie has settled itself, the other passes
  // settle when they end.
  if (r < 0) return;
  if (r == 1) {
    panel->post_redraw(9999);
  } else if (r == 0 && panel) {
    nvector group;
    for (int pane : group_panes) group.push(static_cast<uint16_t>(pane));
    panel->post_displayplotgroup(group);
  }
  viewstatus();
}

void ViewThread::viewstatus() {
  TRACE("ViewThread::viewstatus");
  SidePanelFrame* s = page ? page->status : nullptr;
  if (!s) return;
  s->clear_from(0);
  show_time(seconds);
  if (stage > 0) s->report_int(0, "STAGE", stage);
  if (grid > 0) s->report_int(0, "GRID", grid);
  if (modes > 0) s->report_int(0, "MODES", modes);
  if (timedep) {
    s->report_int(0, "STEP", step);
    s->report_real(0, "TIME", time);
  }
  s->report_int(0, "NODES", nodes);
  s->report_int(0, "CELLS", cells);
  s->report_real(0, "RMS Error", error);
  int lines = s->line_count();
  if (lines != status_lines) {
    status_lines = lines;
    if (lines > s->max_lines) s->max_lines = lines;
    s->post_resize();
  }
  s->countdown = 2;
}

void ViewThread::refresh_view_menu() {
  if (PageStack* stack = page_stack()) QMetaObject::invokeMethod(stack, "buildviewmenu", Qt::QueuedConnection);
}

void ViewThread::offer_stop(bool reading) {
  // Stop acts on a viewer only while it reads: the toolbar shows it so.
  if (page && page->job) PageStack::post_setbuttons(page->job, reading ? STOP | VIEW : VIEW);
}

void ViewThread::run_state(int s) {
  ProgressBox* progress = progress_of(page);
  // The state this pass carries out, to be left for browsing unless the GUI gave another.
  int running = s;
  switch (s) {
    case state_open:
      openplot();
      running = state_first;
      [[fallthrough]];
    case state_first:
      if (panel) panel->post_createplotpanel(plots_per_group, true);
      first_read = 1;
      [[fallthrough]];
    case state_last:
      forward = backward = 0;
      offer_stop(true);
      start_count(page, "Reading...", 100, 1);
      if (group_count > 0) {
        count_new_groups();
        // Standing on the group before the last, one step forward shows the last.
        current = std::max(group_count - 1, 1);
        if (progress) progress->idle();
        settle(running);
        get_view(1);
        offer_stop(false);
        return;
      }
      if (stream.state == 0) {  // nothing could be opened: nothing to read
        if (progress) progress->idle();
        set_state(state_idle);
        offer_stop(false);
        return;
      }
      show_group(1, 0, kToTheEnd);
      say_if_cut();
      settle(running);
      if (selector) TaskList::sync_call(34, selector);
      // The View menu's frame and movie entries follow the file now read.
      refresh_view_menu();
      if (progress) progress->idle();
      [[fallthrough]];
    case state_restart:
      forward = backward = 0;
      get_view(0);
      settle(running);
      first_read = 0;
      offer_stop(false);
      return;
    case state_browse:
      if (forward > 0) {
        --forward;
        get_view(1);
      } else if (backward > 0) {
        --backward;
        get_view(-1);
      }
      return;
    case state_select:
      forward = backward = 0;
      current = std::max(selected.load(), 1);
      settle(running);
      get_view(selected.load() != 0 ? 1 : 0);
      return;
    case state_movie:
      start_count(page, "Movie...", std::max(group_count.load(), 1), 0);
      while (state() == state_movie) {
        get_view(1);
        ++frames;
        if (progress) progress->update(current);
        // Sleeps in short naps, so that a close or stop is taken at once.
        for (int waited = 0; waited < frame_delay_ms.load() && state() == state_movie; waited += 20)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // Over by itself or stopped: the panel shows the box gone idle, the menus no movie.
      if (page && page->status) page->status->countdown = 2;
      refresh_view_menu();
      return;
    default:
      return;
  }
}

void ViewThread::xrun() {
  TRACE("ViewThread::xrun");
  platform::set_signals();
  if (page && page->status) {
    SidePanelFrame* s = page->status;
    for (StatusPlot* p : s->plots) p->shown = 0;
    s->progress->active = 1;
    s->post_resize();
  }
  for (;;) {
    command.wait();
    int s = state_.load();
    if (s == state_close) break;
    try {
      run_state(s);
    } catch (const rt_exception& e) {
      std::printf("ViewThread Catches rt_exception (%d,%p,%p) (dbf=%p)\n", e.kind,
                  static_cast<const void*>(e.text()), static_cast<const void*>(e.traceback()),
                  static_cast<void*>(thread_out()));
      if (e.text()) std::printf("errmsg: %s\n", e.text());
      if (e.traceback()) std::printf("Trace: %s\n", e.traceback());
      if (e.kind == 1) {
        frontend().errormsg("Error", format_text("%s\n%s", e.text() ? e.text() : "", e.traceback() ? e.traceback() : "").c_str());
        set_state(state_idle);
      }
    } catch (...) {
      frontend().errormsg("", "PDEThread Catches ...\n");
    }
    ++passes;
  }
  // Everything queued for the GUI thread before is done before the job goes.
  TaskList::sync_call(41);
  if (page && page->job) frontend().post_closejob(page->job, nullptr);
}
