// Jobs and their files through the menus: one job per open file and one writer per log,
// a stopped run that says it stopped, and Exit that asks everything before it closes.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/record/pderec.h"
#include "engine/record/plotkind.h"
#include "engine/record/plotrec.h"
#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/gui_body.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagebar.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/rotatewindow.h"
#include "gui/sidepanel.h"
#include "gui/textwindow.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// A heat run driven by a fast forcing: its time steps stay small, so it runs for a
// good while (about a minute) and can be stopped at any step.
const char* const kLongRun =
    "TITLE 'long time'\n"
    "VARIABLES\n  u (threshold = 1e-3)\n"
    "INITIAL VALUES\n  u = 0\n"
    "EQUATIONS\n  dt(u) = div(grad(u)) + sin(40*t)\n"
    "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
    "TIME 0 TO 30\n"
    "PLOTS\n  FOR t = 0 BY 1 TO 30\n    CONTOUR(u)\n"
    "END\n";

class JobState : public ::testing::Test {
 protected:
  JobState() {
    gui_window();
    stack = page_stack();
    option_exit_when_done = option_silent = dialog_silent = false;
  }
  ~JobState() override {
    for (jobrec* j = stack->firstjob(); j; j = j->next)
      if (j->editpage) j->editpage->set_modified(false);
    // Runs still going are stopped unasked.
    dialog_silent = true;
    stack->GUIcloseall();
    dialog_silent = false;
    while (open_dialog()) open_dialog()->close();
  }

  jobrec* run_job(const std::string& name, const std::string& text) {
    return stack->GUIcreatejob(bstring(dir.write(name, text).c_str()), RUNJOB, false);
  }
  bool idle(jobrec* job) {
    return serve_until(
        [&] { return job->pdepage->thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 60);
  }
  // Runs the job (or lets it run on) until its log shows the time step.
  bool run_until_step(jobrec* job, const std::string& log, int step, bool start = true) {
    if (start) stack->runjob(job, 0);
    std::string mark = "| Step " + std::to_string(step) + " ";
    return serve_until([&] { return dir.read(log).find(mark) != std::string::npos; }, 60);
  }
  bool closed(jobrec* job) {
    stack->closefile(job);
    return serve_until([&] {
      for (jobrec* j = stack->firstjob(); j; j = j->next)
        if (j == job) return false;
      return true;
    });
  }

  TempFolder dir;
  PageStack* stack;
};

bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

// File > Open of a file already open went to a second tab: two jobs of one script whose
// runs wrote one log, the later one's lines over NUL bytes left by the earlier one.
TEST_F(JobState, OpeningAnOpenFileGoesToItsTab) {
  std::string plate = dir.write("plate.pde", read_test_source("../examples/heated_plate.pde"));
  std::string notes = dir.write("notes.txt", "notes\n");
  answer_file_dialog("openfile", plate);
  stack->openfile(0);
  ASSERT_EQ(stack->jobcount(), 1);
  jobrec* first = stack->currentjob();
  answer_file_dialog("openfile", notes);
  stack->openfile(3);
  ASSERT_EQ(stack->jobcount(), 2);
  // The same files again, as the user picks them: their tabs come forward.
  answer_file_dialog("openfile", plate);
  stack->openfile(0);
  EXPECT_EQ(stack->jobcount(), 2);
  EXPECT_EQ(stack->currentjob(), first);
  EXPECT_TRUE(first->editpage->isVisible());
  answer_file_dialog("openfile", dir.path() + "/./notes.txt");
  stack->openfile(3);
  EXPECT_EQ(stack->jobcount(), 2);
  EXPECT_EQ(stack->currentjob()->kind, EDITJOB);
  EXPECT_EQ(stack->tabbar()->count(), 2);
}

// File > Save As onto a script open in another tab made a second job of that script: two
// pages of one file sharing one log. It is refused with a box, and nothing is written.
TEST_F(JobState, SaveAsOntoAFileOpenInAnotherTabIsRefused) {
  std::string plate_text = read_test_source("../examples/heated_plate.pde");
  run_job("plate.pde", plate_text);
  jobrec* second = run_job("other.pde", "TITLE 'other'\nEND\n");
  ASSERT_EQ(stack->jobcount(), 2);
  stack->showjobtab(second);
  ASSERT_EQ(stack->currentjob(), second);
  std::string second_path = second->editpage->path().c_str();
  bool refused = false;
  on_dialog([&](QWidget* w) {
    for (QLabel* l : w->findChildren<QLabel*>())
      refused = refused || l->text().contains("plate.pde is open in another page");
    if (!refused) return false;
    static_cast<QDialog*>(w)->accept();
    return true;
  });
  // Without the refusal the overwrite question comes next: answered, so the test fails
  // on the overwritten file instead of waiting on the box.
  answer_when("Selected File Exists", "OK");
  answer_file_dialog("saveas", dir.file("plate.pde"));
  stack->saveasfile();
  serve_until([&] { return refused; }, 5);
  EXPECT_TRUE(refused);
  EXPECT_EQ(stack->jobcount(), 2);
  EXPECT_EQ(dir.read("plate.pde"), plate_text);
  EXPECT_EQ(std::string(second->editpage->path().c_str()), second_path);
  EXPECT_EQ(dir.read("other.pde"), "TITLE 'other'\nEND\n");
  EXPECT_EQ(stack->currentjob(), second);
}

// Two jobs of one script (should a path still make one) never write one log: the second
// run is refused while the first goes on, and writes nothing into its files (the refusal
// went over the first bytes of the trace log).
TEST_F(JobState, TwoJobsOfOneScriptNeverWriteOneLog) {
  jobrec* first = run_job("long.pde", kLongRun);
  jobrec* second = run_job("long.pde", kLongRun);
  ASSERT_TRUE(run_until_step(first, "long.log", 3));
  const std::string log = dir.read("long.log");
  const std::string trace = dir.read("long.dbg");
  bool refused = false;
  on_dialog([&](QWidget* w) {
    for (QLabel* l : w->findChildren<QLabel*>())
      refused = refused || l->text().contains("long.log is in use by another run of long.pde");
    if (!refused) return false;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->isVisible()) b->click();
    return true;
  });
  stack->runjob(second, 0);
  ASSERT_TRUE(serve_until([&] { return refused && second->pdepage->thread->state() == control::state_idle; }));
  // The first run's files go on from where they were.
  EXPECT_EQ(dir.read("long.log").compare(0, log.size(), log), 0);
  const std::string trace_now = dir.read("long.dbg");
  EXPECT_EQ(trace_now.compare(0, trace.size(), trace), 0);
  EXPECT_EQ(trace_now.find("in use by another run"), std::string::npos);
  // One run's banner only: the first run goes on writing, so its other lines grow.
  EXPECT_EQ(trace_now.find("===  Morvane"), trace_now.rfind("===  Morvane"));
}

// A run that has ended holds nothing: the other job of the script runs at once, its page
// left open (it was refused until that page closed), and the page closed later writes
// nothing more into the log.
TEST_F(JobState, AFinishedRunHoldsNoLog) {
  std::string script = read_test_source("../examples/heated_plate.pde");
  jobrec* first = run_job("plate.pde", script);
  jobrec* second = run_job("plate.pde", script);
  stack->runjob(first, 0);
  ASSERT_TRUE(idle(first));
  ASSERT_NE(dir.read("plate.log").find("--DONE--"), std::string::npos);
  stack->runjob(second, 0);
  ASSERT_TRUE(idle(second));
  std::string log = dir.read("plate.log");
  EXPECT_FALSE(has_nul(log));
  EXPECT_NE(log.find("--DONE--"), std::string::npos) << log;
  EXPECT_EQ(log.find("in use"), std::string::npos) << log;
  EXPECT_EQ(log.find("START "), log.rfind("START ")) << log;
  // Each run's log ends with its END line.
  EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1, 4), "END ");
  EXPECT_EQ(log.find("END "), log.rfind("END "));
  ASSERT_TRUE(closed(first));
  EXPECT_EQ(dir.read("plate.log"), log);
  ASSERT_TRUE(closed(second));
  EXPECT_EQ(dir.read("plate.log"), log);
}

// A script opened again through a link to its folder went to a second tab: two jobs of
// one script. The file is known by its own path, and goes to its tab.
TEST_F(JobState, AScriptOpenedThroughALinkGoesToItsTab) {
  std::filesystem::create_directories(dir.file("r1"));
  const std::string plate = dir.write("r1/p.pde", read_test_source("../examples/heated_plate.pde"));
  std::filesystem::create_directory_symlink("r1", dir.file("r2"));
  answer_file_dialog("openfile", plate);
  stack->openfile(0);
  ASSERT_EQ(stack->jobcount(), 1);
  jobrec* first = stack->currentjob();
  for (const char* other : {"r2/p.pde", "r2/../r1/p.pde"}) {
    SCOPED_TRACE(other);
    answer_file_dialog("openfile", dir.file(other));
    stack->openfile(0);
    EXPECT_EQ(stack->jobcount(), 1);
    EXPECT_EQ(stack->currentjob(), first);
  }
}

// -H wrote the listing and emptied the trace log of the script (of a run going on in
// another window, say): the run page the listing opens touches no file of the script.
TEST_F(JobState, TheHtmlSwitchWritesTheListingAndNothingElse) {
  const std::string trace = "\n" + std::string(64, '=') + "\n===  a run elsewhere\n";
  dir.write("s3d.dbg", trace);
  dir.write("s3d.pde", kLongRun);
  option_html = true;
  bstring name(dir.file("s3d.pde").c_str());
  ASSERT_EQ(gui::open_named_file(name), 0);
  EXPECT_FALSE(option_html);
  EXPECT_NE(dir.read("s3d.html").find("<HTML>"), std::string::npos);
  EXPECT_EQ(dir.read("s3d.dbg"), trace);
  ASSERT_TRUE(closed(stack->currentjob()));
  EXPECT_EQ(dir.read("s3d.dbg"), trace);
  EXPECT_FALSE(std::filesystem::exists(dir.file("s3d.log")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("s3d.pg6")));
}

// Stop > Finish Timestep ended the run with "--STOP--", then "--DONE--" in the log and
// on the status panel, and Stop Now went back to the editor, hiding the plots.
TEST_F(JobState, AStoppedRunSaysItStoppedAndKeepsItsPlots) {
  jobrec* job = run_job("long.pde", kLongRun);
  ASSERT_TRUE(run_until_step(job, "long.log", 3));
  stack->buildstopmenu();
  ASSERT_EQ(gui_window().actions.stop3->text(), "Finish Timestep");
  stack->exitstopmenu();
  stack->stop3button();
  ASSERT_TRUE(idle(job));
  std::string log = dir.read("long.log");
  EXPECT_NE(log.find("--STOP--"), std::string::npos) << log;
  EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
  // The stop is the last word of the run, whose log then ends.
  const size_t end = log.rfind('\n', log.size() - 2) + 1;
  EXPECT_EQ(log.substr(end, 4), "END ");
  EXPECT_EQ(log.substr(end - 18, 18), "|  User Interrupt\n");
  auto* side = static_cast<SidePanelFrame*>(job->pdepage->status);
  std::vector<std::string> lines = side->texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "--STOP--"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "--DONE--"), lines.end());
  EXPECT_TRUE(job->editmode & MODE_PLOT);
  EXPECT_TRUE(job->pdepage->isVisible());
  EXPECT_FALSE(job->editpage->isVisible());
  EXPECT_TRUE(screenshot(side, "stopped_run_status"));

  // Stop Now keeps the plots in view too.
  ASSERT_TRUE(run_until_step(job, "long.log", 3));
  answer_when("Halt long?", "Yes");
  answer_when("Program Stopped by User!", "OK");
  stack->stop0button();
  ASSERT_TRUE(idle(job));
  EXPECT_EQ(job->buttons, MODIFY | SAVE | RUN);
  EXPECT_TRUE(job->pdepage->isVisible());
  EXPECT_EQ(dir.read("long.log").find("--DONE--"), std::string::npos);
}

// Exit closed every idle tab first and only then asked whether to interrupt the run:
// answering No kept the run, but the other tabs were gone.
TEST_F(JobState, ExitAsksEverythingBeforeItClosesAnything) {
  std::vector<jobrec*> idle_jobs;
  for (int k = 0; k < 4; ++k)
    idle_jobs.push_back(run_job("idle" + std::to_string(k) + ".pde", read_test_source("../examples/heated_plate.pde")));
  idle_jobs[0]->editpage->text()->appendPlainText("{ edited }");
  jobrec* running = run_job("long.pde", kLongRun);
  ASSERT_TRUE(run_until_step(running, "long.log", 2));
  gui_frontend().running.store(true);
  answer_when("idle0 has been modified", "No");
  answer_when("Do you want to interrupt", "No");
  gui_window().exitbutton();
  EXPECT_FALSE(serve_until([&] { return stack->jobcount() < 5; }, 2));
  EXPECT_EQ(stack->jobcount(), 5);
  EXPECT_EQ(stack->tabbar()->count(), 5);
  EXPECT_TRUE(gui_frontend().running.load());
  // The edit the user chose not to save is still there, and still unsaved.
  EXPECT_TRUE(idle_jobs[0]->editpage->modified());
  EXPECT_EQ(dir.read("idle0.pde").find("{ edited }"), std::string::npos);
  // The run goes on.
  EXPECT_EQ(running->pdepage->thread->control_word()->load(), run_go);
  EXPECT_TRUE(run_until_step(running, "long.log", 6, false));

  answer_when("idle0 has been modified", "No");
  answer_when("Do you want to interrupt", "Yes");
  gui_window().exitbutton();
  EXPECT_TRUE(serve_until([] { return !gui_frontend().running.load(); }, 60));
  EXPECT_EQ(stack->jobcount(), 0);
}

// Esc on the Pause box answered "Edit" and stopped the run; it now lets the run go on.
TEST_F(JobState, EscOnThePauseBoxLetsTheRunGoOn) {
  jobrec* job = run_job("long.pde", kLongRun);
  ASSERT_TRUE(run_until_step(job, "long.log", 2));
  bool pressed = false;
  on_dialog([&](QWidget* w) {
    if (w->windowTitle() != "Pause") return false;
    QTest::keyClick(w, Qt::Key_Escape);
    pressed = true;
    return true;
  });
  stack->pausebutton();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(job->pdepage->thread->control_word()->load(), run_go);
  EXPECT_TRUE(run_until_step(job, "long.log", 5, false));
  EXPECT_EQ(dir.read("long.log").find("User Interrupt"), std::string::npos);
}

// A script error is marked where the log says, the offending text selected, and its box
// gives the line and column; an error inside an included file opens that file at it.
TEST_F(JobState, AScriptErrorIsSelectedWhereTheLogSaysInTheFileItIsIn) {
  struct row {
    const char* script;  // under examples/malformed
    const char* file;    // the file the error stands in
    int line;            // zero-based, in the editor
    const char* selected;
    const char* said;
  };
  const row rows[] = {
      {"include_error.pde", "faulty_part.inc", 1, ")", "faulty_part.inc: Line 2 Col 15: "},
      {"if_without_else.pde", "if_without_else.pde", 2, "0", "Line 3 Col 25: "},
      {"bracket.pde", "bracket.pde", 2, "[", "Line 3 Col 8: "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.script);
    std::string script = dir.write(r.script, read_test_source(std::string("../examples/malformed/") + r.script));
    if (std::string(r.file) != r.script)
      dir.write(r.file, read_test_source(std::string("../examples/malformed/") + r.file));
    jobrec* job = stack->GUIcreatejob(bstring(script.c_str()), RUNJOB, false);
    QString said;
    on_dialog([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return false;
      said = box->text();
      box->accept();
      return true;
    });
    stack->runjob(job, 0);
    ASSERT_TRUE(serve_until([&] { return !said.isEmpty(); }));
    EXPECT_TRUE(said.startsWith(r.said)) << said.toStdString();
    jobrec* shown = stack->currentjob();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->editpage->is_file(dir.file(r.file).c_str()));
    QTextCursor cursor = shown->editpage->text()->textCursor();
    EXPECT_EQ(cursor.blockNumber(), r.line);
    EXPECT_EQ(cursor.selectedText().toStdString(), r.selected);
    EXPECT_TRUE(shown->editpage->isVisible());
  }
}

// A finished run's Elapsed Time grew with every later redraw (Rotate > Redraw counted
// from the run's start to the redraw); it stays what it was when the run ended.
TEST_F(JobState, AFinishedRunKeepsItsElapsedTimeThroughARedraw) {
  jobrec* job = run_job("plate.pde", read_test_source("../examples/heated_plate.pde"));
  stack->runjob(job, 0);
  ASSERT_TRUE(idle(job));
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  QCoreApplication::processEvents();
  SidePanelFrame* side = job->pdepage->status;
  const std::string ended = side->text_of("Elapsed Time");
  ASSERT_FALSE(ended.empty());
  PlotPane* surface = nullptr;
  for (int i = 1; i <= job->pdepage->plots->count; ++i) {
    PlotPane* p = job->pdepage->plots->pane(i);
    if (p && p->plot && p->plot->kind == surfaceplot) surface = p;
  }
  ASSERT_NE(surface, nullptr);
  serve_until([] { return false; }, 2);
  surface->GUIrotate();
  RotateWindow* box = job->pdepage->rotation;
  ASSERT_TRUE(box->is_open());
  box->redraw_button->click();
  QCoreApplication::processEvents();
  box->close_box();
  serve_until([] { return false; }, 1);
  EXPECT_EQ(side->text_of("Elapsed Time"), ended);
}

// A tab showed no sign of unsaved changes: it is marked while its script has them.
TEST_F(JobState, ATabIsMarkedWhileItsScriptHasUnsavedChanges) {
  jobrec* job = run_job("plate.pde", read_test_source("../examples/heated_plate.pde"));
  auto tab_text = [&] { return stack->tabbar()->tabText(stack->tabbar()->index_of(job->tabid)).toStdString(); };
  EXPECT_EQ(tab_text(), "plate");
  job->editpage->text()->appendPlainText("{ edited }");
  EXPECT_EQ(tab_text(), "plate*");
  EXPECT_TRUE(screenshot(stack->tabbar(), "tab_unsaved"));
  stack->savefile();
  EXPECT_EQ(tab_text(), "plate");
  // An undo back to the saved text takes the mark away as well.
  job->editpage->text()->appendPlainText("x");
  job->editpage->text()->undo();
  EXPECT_EQ(tab_text(), "plate");
}
