// The pane-bound canvas and the task-queue handlers of page operations.
#include "drawing/fdrawing.h"

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/boundwindow.h"
#include "drawing/drawlist.h"

namespace {
// Runs a page operation on the task thread: at once when already there, else
// queued and waited for, so the caller goes on only once its picture is in view.
void on_task_thread(int code, PageList* page) {
  if (is_current_thread(gui_thread_slot)) {
    run_drawing_task(code, page, 0, nullptr);
    return;
  }
  Semaphore done(1);
  task_list().push(code, page, 0, nullptr, 0, nullptr, &done);
  done.wait();
}
}  // namespace

bool run_drawing_task(int code, void* p, int a, void* q) {
  switch (code) {
    case 24:
      static_cast<drawing*>(p)->GUIwriteplot(*static_cast<bfilio*>(q), a);
      return true;
    case 42:
      static_cast<PageList*>(p)->swap();
      return true;
    case 43:
      static_cast<PageList*>(p)->merge();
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
  on_task_thread(42, page);
  redraw();
}

void fdrawing::merge() {
  TRACE("fdrawing::merge");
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
