// Writing the canvas's page into the plot file and exporting it as EPS.
#include <cstdio>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/drawtrace.h"
#include "drawing/playlist.h"

void drawing::writeplot(bfilio& stream, int n) {
  TRACE("drawing::writeplot");
  if (drawtrace::drawing >= 1)
    std::fprintf(thread_out(), "DRAWING WRITEPLOT %p view %d\n", static_cast<void*>(page), 4 * n);
  if (is_current_thread(gui_thread_slot)) {
    GUIwriteplot(stream, n);
    return;
  }
  Semaphore done(1);
  task_list().push(24, this, n, &stream, 0, nullptr, &done);
  done.wait();
}

void drawing::GUIwriteplot(bfilio& stream, int n) {
  TRACE("drawing::GUIwriteplot");
  try {
    drawlist::write(page->PlotList, stream, 4 * n);
    drawlist::write(page->GridList, stream, 4 * n + 1);
    drawlist::write(page->LabelList, stream, 4 * n + 2);
  } catch (const rt_exception& e) {
    // A failed write closed the stream and left its error there: the run that owns the
    // file says it, with the file's name, after this task.
    if (e.kind != 2 || stream.state == 2) throw;
  }
}

void drawing::exportplot(const char* name, int type, int width, int option) {
  TRACE("drawing::exportplot");
  if (drawtrace::drawing >= 1)
    std::fprintf(thread_out(), "DRAWING EXPORT %s type %d width %d\n", name ? name : "", type, width);
  playlist replay(major_version);
  replay.linewidth_setting = static_cast<uint8_t>(option);
  auto w = static_cast<int16_t>(width);
  int height = w * 3 / 4;
  if (type == 5)
    replay.exporteps(name, w, height, page->PlotList, page->GridList, page->LabelList);
  else if (type == 4)
    replay.exportemf(name);
}
