// The tasks the GUI thread runs for the engine's threads, by task code.
#include <cstdlib>

#include <QWidget>

#include "baselib/runtime/tasklist.h"
#include "drawing/fdrawing.h"
#include "engine/solve/pdethread.h"
#include "gui/gui_frontend.h"
#include "gui/guipage.h"
#include "gui/pagestack.h"

bool GuiFrontend::run_task(taskrec& t) {
  PageStack* stack = page_stack();
  auto* job = static_cast<jobrec*>(t.p);
  if (run_drawing_task(t.code, t.p, t.a, t.q)) return true;
  switch (t.code) {
    case 36:
      // The caption's copied text is the task's to free.
      std::free(t.q);
      return true;
    case 12: case 13: case 14: case 17: case 18: case 20: case 21: case 22: case 23:
    case 25: case 28: case 34: case 35:
      // The plot display is not there yet: its pushers are only released.
      return true;
    case 19:
      if (t.p) static_cast<QWidget*>(t.p)->update();
      return true;
    default:
      break;
  }
  if (!stack) return false;
  switch (t.code) {
    case 1: stack->newfile_job(); return true;
    case 2: stack->openfile(t.a); return true;
    case 3: stack->savefile(job); return true;
    case 4: stack->saveasfile(job); return true;
    case 5: stack->closefile(job); return true;
    case 6: stack->viewfile(); return true;
    case 7: stack->runjob(job, t.a); return true;
    case 8: stack->closejob_task(job); return true;
    case 9: stack->GUIeditmode(job, t.a); return true;
    case 10: stack->setbuttons(job, t.a); return true;
    case 11: {
      bool all = stack->GUIcloseall();
      stack->closeall_result = all ? 1 : 0;
      if (all) running.store(false);
      return true;
    }
    case 16: stack->GUIhidetab(job); return true;
    case 29: stack->buildstopmenu(); return true;
    case 30: stack->GUIbatchjob(bstring(static_cast<const char*>(t.p)), static_cast<PDEThread*>(t.q)); return true;
    case 31: stack->GUIsettabicon(job, t.a > 0); return true;
    case 33:
      if (t.p) static_cast<GUIPage*>(t.p)->GUIcatch_parserror(*static_cast<parse_error_report*>(t.q));
      return true;
    default:
      return false;
  }
}
