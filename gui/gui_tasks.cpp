// The tasks the GUI thread runs for the engine's threads, by task code.
#include <cstdlib>

#include <QWidget>

#include "baselib/runtime/tasklist.h"
#include "drawing/fdrawing.h"
#include "engine/solve/pdethread.h"
#include "gui/gui_frontend.h"
#include "gui/guipage.h"
#include "gui/pagestack.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/sidepanel.h"
#include "gui/viewthread.h"

// Dispatches one queued task by its code and returns whether the code was recognised. Drawing and
// panel tasks get the first chance, then the codes that work directly on a widget, and last those
// that need the page stack. The meaning of p, q, a and b depends on the code, so a number must
// agree with the arguments its sender passes. In the widget cases a null target still counts as
// handled.
bool GuiFrontend::run_task(taskrec& t) {
  PageStack* stack = page_stack();
  // Meaningful only for the codes whose p is a job; other cases cast t.p again to their own type.
  auto* job = static_cast<jobrec*>(t.p);
  if (run_drawing_task(t.code, t.p, t.a, t.q)) return true;
  if (run_panel_task(t.code, t.p, t.a, t.q, t.b)) return true;
  switch (t.code) {
    case 35:
      if (t.p) static_cast<SidePanelFrame*>(t.p)->GUIresize();
      return true;
    case 34:
      if (t.p) static_cast<SelectList*>(t.p)->GUIshow();
      return true;
    case 28:
      if (auto* panel = static_cast<PDEPanelFrame*>(t.p))
        if (PlotPane* pane = panel->pane(t.a)) pane->GUIrotate();
      return true;
    case 19:
      if (t.p) static_cast<QWidget*>(t.p)->update();
      return true;
    default:
      break;
  }
  // Everything below calls into the stack; without one the task is reported as not handled, just
  // like an unknown code.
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
      // Clearing the flag ends the main loop, so it happens only when every job agreed to close;
      // otherwise the program goes on.
      if (all) running.store(false);
      return true;
    }
    case 16: stack->GUIhidetab(job); return true;
    case 29: stack->buildstopmenu(); return true;
    case 30: stack->GUIbatchjob(bstring(static_cast<const char*>(t.p)), static_cast<PDEThread*>(t.q)); return true;
    case 31: stack->GUIsettabicon(job, t.a > 0); return true;
    case 33:
      // The report is the sender's local variable, passed by address, so it must not be kept after
      // this call.
      if (t.p) static_cast<GUIPage*>(t.p)->GUIcatch_parserror(*static_cast<parse_error_report*>(t.q));
      return true;
    default:
      return false;
  }
}
