// The drawing layer's traces in the GUI program: DEBUG(DRAWLIST) dumps each page its run
// moves into view into the run's trace log, though the GUI thread moves it; DEBUG(PLAYLIST)
// traces each repaint of a pane into the start-up log, the GUI thread's own, and stays on
// for later runs.
#include <QImage>

#include <string>

#include "engine/record/program_switches.h"
#include "engine/solve/pdethread.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "support/capture_log.h"
#include "tests/gui/gui_fixture.h"

namespace {

TEST(DrawingTraces, ListsGoToTheRunsTraceLogAndReplaysToTheGuiThreadsLog) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  const std::string script =
      "TITLE 'square'\nSELECT\n  DEBUG(DRAWLIST, PLAYLIST)\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "PLOTS\n  CONTOUR(u)\nEND\n";
  jobrec* job = stack->GUIcreatejob(bstring(dir.write("square.pde", script).c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEThread* thread = job->pdepage->thread;
  stack->runjob(job, 0);
  ASSERT_TRUE(serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 60));
  const std::string trace = dir.read("square.dbg");
  EXPECT_NE(trace.find("\nSWAP PageList Outline\nOUTLINE PlotList(0x"), std::string::npos) << trace;

  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  QCoreApplication::processEvents();
  PlotPane* pane = job->pdepage->plots->pane(1);
  ASSERT_NE(pane, nullptr);
  std::string painted;
  {
    CaptureLog log;
    pane->window->grab();
    painted = log.text();
  }
  EXPECT_NE(painted.find("PLAYLIST SCREEN 0x"), std::string::npos) << painted;
  EXPECT_NE(painted.find("\nPLAYLIST END 0x"), std::string::npos) << painted;
  EXPECT_EQ(painted.find("PLAYLIST   DL"), std::string::npos) << painted;
  EXPECT_EQ(static_cast<int>(program_switches.PLAYLIST), 1);
  stack->GUIcloseall();
  program_switches.PLAYLIST = 0;
  program_switches.DRAWLIST = 0;
}

}  // namespace
