// The pane-bound canvas and the task-queue handlers of page operations.
#include "drawing/fdrawing.h"

#include <cstdio>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/boundwindow.h"
#include "drawing/drawlist.h"
#include "drawing/drawtrace.h"

namespace {
// Runs a page operation on the task thread: at once when already there, else
// queued and waited for, so the caller goes on only once its picture is in view.
// With DRAWLIST on, the task dumps the page as moved into the caller's trace log.
void on_task_thread(int code, PageList* page) {
  const int level = drawtrace::drawlist;
  FILE* dump = level > 0 ? thread_out() : nullptr;
  if (is_current_thread(gui_thread_slot)) {
    run_drawing_task(code, page, level, dump);
    return;
  }
  Semaphore done(1);
  task_list().push(code, page, level, dump, 0, nullptr, &done);
  done.wait();
}

// The DRAWING line of a page about to move into view: the words of its three load lists.
void trace_move(const char* what, const PageList* page) {
  if (drawtrace::drawing < 1 || !page) return;
  std::fprintf(thread_out(), "DRAWING %s %p: PlotList %d GridList %d LabelList %d words\n", what,
               static_cast<const void*>(page), drawtrace::load_words(page->PlotList),
               drawtrace::load_words(page->GridList), drawtrace::load_words(page->LabelList));
}
}  // namespace

bool run_drawing_task(int code, void* p, int a, void* q) {
  switch (code) {
    case 24:
      static_cast<drawing*>(p)->GUIwriteplot(*static_cast<bfilio*>(q), a);
      return true;
    case 42:
      static_cast<PageList*>(p)->swap();
      if (q) drawtrace::page_moved(static_cast<FILE*>(q), *static_cast<PageList*>(p), "SWAP", a);
      return true;
    case 43:
      static_cast<PageList*>(p)->merge();
      if (q) drawtrace::page_moved(static_cast<FILE*>(q), *static_cast<PageList*>(p), "MERGE", a);
      return true;
    case 44:
      static_cast<PageList*>(p)->release();
      return true;
    default:
      return false;
  }
}

void fdrawing::bind(boundwindow* w, PDEPanel* p) {
  drawing::bind(w, nullptr);
  panel = p;
}

void fdrawing::redraw() {
  if (window && panel) window->redraw(panel);
}

void fdrawing::swap() {
  TRACE("fdrawing::swap");
  trace_move("SWAP", page);
  on_task_thread(42, page);
  redraw();
}

void fdrawing::merge() {
  TRACE("fdrawing::merge");
  trace_move("MERGE", page);
  on_task_thread(43, page);
  redraw();
}

void fdrawing::explode() {
  if (window) window->explode(panel);
}

void fdrawing::implode() {
  if (window) window->implode(panel);
}

void fdrawing::exportplot(const char* name, int type, int width, int pen) {
  if (window)
    window->exportplot(name, type, width, pen);
  else if (type == 4 || type == 5)
    drawing::exportplot(name, type, width, pen);
}
