// Jobs and their tabs, script errors in the editor, Exit, and the run, stop and pause
// controls on solver threads whose long stages are stand-ins.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/record/pderec.h"
#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/pagebar.h"
#include "gui/sidepanel.h"
#include "gui/statushelp.h"
#include "gui/statusplot.h"
#include "gui/textwindow.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// A stage that works until the user stops or closes the run.
int long_stage(pderec* p) {
  for (;;) {
    pdedat::test_interrupt(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
int time_dependent(pderec* p) {
  p->timedep = 1;
  return control::state_solve;
}
int staged(pderec* p) {
  p->STAGES = 3;
  return control::state_solve;
}
int eigenvalues(pderec* p) {
  p->eigen = 1;
  return control::state_solve;
}
int steady(pderec*) { return control::state_solve; }

class Jobs : public ::testing::Test {
 protected:
  Jobs() {
    gui_window();
    stack = page_stack();
    option_exit_when_done = option_silent = dialog_silent = false;
  }
  ~Jobs() override {
    // Every job goes, unsaved edits unasked.
    for (jobrec* j = stack->firstjob(); j; j = j->next)
      if (j->editpage) j->editpage->set_modified(false);
    stack->GUIcloseall();
    while (open_dialog()) open_dialog()->close();
  }

  jobrec* run_job(const std::string& name, const std::string& text) {
    return stack->GUIcreatejob(bstring(dir.write(name, text).c_str()), RUNJOB, false);
  }
  // A run job whose parse stage is the given stand-in and whose solve stage runs until stopped.
  jobrec* long_run(int (*parse)(pderec*)) {
    jobrec* job = run_job("long.pde", "TITLE 'long'\n");
    PDEThread* t = job->pdepage->thread;
    t->stages.parse = parse;
    t->stages.runjob = long_stage;
    stack->runjob(job, 0);
    EXPECT_TRUE(serve_until([&] { return t->problem() && t->state() == control::state_solve; }));
    return job;
  }
  bool idle(jobrec* job) {
    return serve_until([&] {
      return job->pdepage->thread->state() == control::state_idle && (job->editmode & MODE_IDLE);
    });
  }

  TempFolder dir;
  PageStack* stack;
};

}  // namespace

TEST_F(Jobs, ThePlaceholderTabComesAndGoesWithTheJobs) {
  ASSERT_EQ(stack->jobcount(), 0);
  EXPECT_GE(stack->placeholder(), 0);
  EXPECT_EQ(stack->tabbar()->count(), 1);
  jobrec* edit = stack->GUIcreatejob(bstring(dir.write("notes.txt", "text\n").c_str()), EDITJOB, false);
  EXPECT_EQ(stack->placeholder(), -1);
  EXPECT_EQ(stack->tabbar()->count(), 1);
  EXPECT_EQ(edit->buttons, 208);
  EXPECT_EQ(MainWindow::last_mask(), 208);
  EXPECT_EQ(std::string(edit->name.c_str()), "notes.txt");
  jobrec* run = run_job("model.pde", "TITLE 'm'\n");
  EXPECT_EQ(run->editmode, MODE_EDIT | MODE_IDLE);
  // Never run, the script has no plots to show: Show Plots waits for its first run.
  EXPECT_EQ(run->buttons, 217 & ~SHOW);
  EXPECT_EQ(std::string(run->name.c_str()), "model");
  EXPECT_EQ(stack->currentjob(), run);
  stack->pickjob(edit->tabid);
  EXPECT_EQ(MainWindow::last_mask(), 208);
  EXPECT_TRUE(edit->editpage->isVisible());
  EXPECT_FALSE(run->editpage->isVisible());

  // Closing the last job when it is a current run job leaves the placeholder current.
  stack->GUIclosejob(edit);
  ASSERT_EQ(stack->currentjob(), run);
  stack->closefile(run);
  EXPECT_TRUE(serve_until([&] { return stack->jobcount() == 0; }));
  EXPECT_GE(stack->placeholder(), 0);
  EXPECT_EQ(stack->tabbar()->current_id(), stack->placeholder());
  // A last edit job leaves no tab at all.
  jobrec* last = stack->GUIcreatejob(bstring(dir.file("notes.txt").c_str()), EDITJOB, false);
  stack->closefile(last);
  EXPECT_EQ(stack->tabbar()->count(), 0);
}

TEST_F(Jobs, ParseErrorsMarkTheWordBeforeThePositionOrOpenTheIncludedFile) {
  jobrec* job = run_job("errors.pde", "TITLE 'e'\nVARIABLES\n  u\nEQUATIONS\n  u = 0\n");
  TextWindow* text = job->editpage->text();
  struct row {
    int line, column;
    int cursor_line, cursor_column;
    const char* selected;
  };
  const row rows[] = {
      {5, 1, 3, 9, "EQUATIONS"},  // the last word of line 4, the cursor at its end
      {2, 5, 1, 4, "VARI"},
      {1, 1, 0, 0, ""},  // before the first line: at the start, nothing selected
  };
  for (const row& r : rows) {
    parse_error_report report;
    report.file.assign(job->editpage->path().c_str());
    report.line = r.line;
    report.column = r.column;
    report.message.assign("Syntax error");
    answer_box("OK");
    job->pdepage->GUIcatch_parserror(report);
    EXPECT_EQ(text->textCursor().blockNumber(), r.cursor_line) << r.line;
    EXPECT_EQ(text->textCursor().positionInBlock(), r.cursor_column) << r.line;
    EXPECT_EQ(text->textCursor().selectedText().toStdString(), r.selected) << r.line;
  }
  EXPECT_EQ(job->editmode & MODE_EDIT, MODE_EDIT);

  // An error in an included file that no job edits opens an edit job for it.
  std::string included = dir.write("part.inc", "a\nbad word\n");
  parse_error_report report;
  report.file.assign(included.c_str());
  report.line = 2;
  report.column = 4;
  report.message.assign("Unknown name");
  answer_box("OK");
  job->pdepage->GUIcatch_parserror(report);
  jobrec* opened = stack->jobforfile(included.c_str());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->kind, EDITJOB);
  EXPECT_EQ(stack->currentjob(), opened);
  EXPECT_EQ(opened->editpage->text()->textCursor().selectedText(), "bad");
}

TEST_F(Jobs, AScriptErrorOfARunShowsInTheEditor) {
  jobrec* job = run_job("broken.pde", "TITLE 'b'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  QString title;
  on_dialog([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return false;
    title = box->windowTitle();
    box->accept();
    return true;
  });
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return !title.isEmpty(); }));
  EXPECT_TRUE(idle(job));
  EXPECT_EQ(title, "Error");
  // The error lies after the second '=' of line 5; the cursor waits there.
  EXPECT_EQ(job->editpage->text()->textCursor().blockNumber(), 4);
  EXPECT_EQ(job->editpage->text()->textCursor().positionInBlock(), 7);
  EXPECT_EQ(job->buttons, 217);
}

// While the error box is up the run is over (idle tab, Run offered, no Stop); once it closes
// the editor has the keyboard at the error.
TEST_F(Jobs, AfterAScriptErrorBoxTheEditorHasTheKeyboardAndTheRunIsIdle) {
  MainWindow& window = gui_window();
  jobrec* job = run_job("broken.pde", "TITLE 'b'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  window.activateWindow();
  bool answered = false;
  int buttons = -1;
  qint64 icon = 0;
  on_dialog([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return false;
    buttons = job->buttons;
    const PageBar* bar = stack->tabbar();
    icon = bar->tabIcon(bar->index_of(job->tabid)).cacheKey();
    answered = true;
    box->accept();
    return true;
  });
  stack->runjob(job, 0);
  EXPECT_TRUE(serve_until([&] { return answered; }));
  EXPECT_TRUE(idle(job));
  EXPECT_EQ(buttons & (RUN | STOP), RUN) << buttons;
  EXPECT_EQ(icon, window.icons(icon_tab_run).cacheKey());
  serve_until([] { return false; }, 1);
  EXPECT_EQ(QApplication::focusWidget(), job->editpage->text());
  // What is typed goes into the script at the error, over the offending sign it selects.
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_NE(job->editpage->text()->toPlainText().indexOf("u = x 0"), -1) << job->editpage->text()->toPlainText().toStdString();
}

// Opening a script, picking its tab or Show Editor leaves the keyboard in its text, so
// that typing edits the script without a click first.
TEST_F(Jobs, TheEditorShownHasTheKeyboard) {
  MainWindow& window = gui_window();
  window.activateWindow();
  jobrec* first = run_job("first.pde", "TITLE 'a'\n");
  serve_until([] { return false; }, 1);
  EXPECT_EQ(QApplication::focusWidget(), first->editpage->text()) << "opened";
  jobrec* second = stack->GUIcreatejob(bstring(dir.write("notes.txt", "text\n").c_str()), EDITJOB, false);
  serve_until([] { return false; }, 1);
  EXPECT_EQ(QApplication::focusWidget(), second->editpage->text()) << "opened as text";
  stack->tabbar()->set_current(first->tabid);
  EXPECT_EQ(QApplication::focusWidget(), first->editpage->text()) << "picked";
  stack->showbutton();
  stack->modifybutton();
  EXPECT_EQ(QApplication::focusWidget(), first->editpage->text()) << "Show Editor";
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_TRUE(first->editpage->modified());
}

// A status plot's legend lies on the page frame that every job shares: it goes when its
// page goes, instead of staying over the next job's page.
TEST_F(Jobs, AStatusLegendGoesWithItsPage) {
  jobrec* job = run_job("legend.pde", "TITLE 'l'\n");
  stack->GUIeditmode(job, MODE_PLOT);
  SidePanelFrame* side = job->pdepage->status;
  ConvStatus& plot = *side->conv;
  plot.restart(2, 1e-7);
  QCoreApplication::processEvents();
  QTest::mouseClick(&plot, Qt::LeftButton);
  ASSERT_TRUE(plot.help->isVisible());
  jobrec* other = run_job("other.pde", "TITLE 'o'\n");
  EXPECT_TRUE(other->editpage->isVisible());
  EXPECT_FALSE(plot.help->isVisible()) << "another job";
  stack->tabbar()->set_current(job->tabid);
  QTest::mouseClick(&plot, Qt::LeftButton);
  ASSERT_TRUE(plot.help->isVisible());
  stack->modifybutton();
  EXPECT_FALSE(plot.help->isVisible()) << "the editor";
}

TEST_F(Jobs, ExitKeepsTheProgramWhenAModifiedEditJobIsKept) {
  jobrec* edit = stack->GUIcreatejob(bstring(dir.write("keep.txt", "x\n").c_str()), EDITJOB, false);
  edit->editpage->text()->appendPlainText("change");
  jobrec* run = long_run(steady);
  gui_frontend().running.store(true);
  // The Cancel keeps every job: nothing closes before every question has its answer.
  answer_when("has been modified", "Cancel");
  gui_window().exitbutton();
  EXPECT_FALSE(serve_until([&] { return stack->jobcount() < 2; }, 3));
  EXPECT_EQ(open_dialog(), nullptr);
  EXPECT_EQ(stack->firstjob(), edit);
  EXPECT_TRUE(edit->editpage->modified());
  EXPECT_EQ(run->pdepage->thread->state(), control::state_solve);
  EXPECT_TRUE(gui_frontend().running.load());
  // The run is stopped unasked at the end of the test.
  answer_when("Do you want to interrupt", "Yes");
}

// A script edited while it runs is asked about when its running page is closed: the
// close dropped the edit after the interrupt question alone.
TEST_F(Jobs, ClosingARunningPageAsksAboutTheScriptEditedMeanwhile) {
  struct row {
    const char* answer;
    bool closed;
    bool saved;
  };
  for (row r : {row{"Yes", true, true}, row{"No", true, false}, row{"Cancel", false, false}}) {
    jobrec* job = long_run(steady);
    job->editpage->text()->appendPlainText("{ edited }");
    answer_when("Do you want to interrupt", "Yes");
    answer_when("long has been modified", r.answer);
    stack->closefile(job);
    EXPECT_EQ(serve_until([&] { return stack->jobcount() == 0; }, r.closed ? 20 : 1), r.closed) << r.answer;
    EXPECT_EQ(dir.read("long.pde").find("{ edited }") != std::string::npos, r.saved) << r.answer;
    if (r.closed) continue;
    EXPECT_EQ(job->pdepage->thread->state(), control::state_solve);
    EXPECT_TRUE(job->editpage->modified());
    job->editpage->set_modified(false);
    job->pdepage->requestclose();
    EXPECT_TRUE(serve_until([&] { return stack->jobcount() == 0; }));
  }
}

TEST_F(Jobs, TheStopMenuFollowsTheProblem) {
  MainWindow& w = gui_window();
  struct row {
    int (*parse)(pderec*);
    QStringList texts;
    bool dump;
  };
  const row rows[] = {
      {time_dependent, {"Stop Solver", "Finish Iteration", "Finish Timestep"}, true},
      {staged, {"Finish Iteration", "Finish Grid", "Finish Stage"}, true},
      {eigenvalues, {"Finish Modes", "Finish Iteration", "Finish Grid"}, false},
      {steady, {"Stop Solver", "Finish Iteration", "Finish Grid"}, true},
  };
  for (const row& r : rows) {
    jobrec* job = long_run(r.parse);
    EXPECT_EQ(MainWindow::last_mask() & (STOP | RUN), STOP);
    stack->buildstopmenu();
    QStringList texts{w.actions.stop1->text(), w.actions.stop2->text(), w.actions.stop3->text()};
    EXPECT_EQ(texts, r.texts);
    EXPECT_EQ(w.dump_restart->isEnabled(), r.dump);
    stack->exitstopmenu();
    stack->stop3button();
    EXPECT_EQ(job->pdepage->thread->problem()->stoplevel.load(), PageStack::stop_level(3));
    job->pdepage->thread->problem()->stoplevel.store(0);
    job->pdepage->requestclose();
    EXPECT_TRUE(serve_until([&] { return stack->jobcount() == 0; }));
  }
}

TEST_F(Jobs, StopNowHaltsTheRunAndPauseEditStopsIt) {
  jobrec* job = long_run(time_dependent);
  PDEThread* t = job->pdepage->thread;
  // Continue lets the run go on.
  answer_box("Continue");
  stack->pausebutton();
  EXPECT_EQ(t->control_word()->load(), run_go);
  EXPECT_EQ(t->state(), control::state_solve);
  EXPECT_TRUE(screenshot(&gui_window(), "running"));

  answer_when("Halt long?", "Yes");
  answer_when("Program Stopped by User!", "OK");
  stack->stop0button();
  EXPECT_TRUE(idle(job));
  EXPECT_EQ(job->buttons, 217);
  EXPECT_NE(dir.read("long.log").find(" User Interrupt"), std::string::npos);

  // Edit in the pause question stops the run.
  t->stages.parse = time_dependent;
  stack->runjob(job, 0);
  ASSERT_TRUE(serve_until([&] { return t->state() == control::state_solve; }));
  answer_box("Edit");
  answer_when("Program Stopped by User!", "OK");
  stack->pausebutton();
  EXPECT_TRUE(idle(job));
  EXPECT_EQ(job->buttons, 217);
}

TEST_F(Jobs, AnExampleRunsFromItsTabAndASaveKeepsTheText) {
  jobrec* job = run_job("plate.pde", read_test_source("../examples/plate.pde"));
  ASSERT_NE(job, nullptr);
  job->editpage->text()->appendPlainText("{ checked }");
  gui_window().activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&gui_window()));
  job->editpage->text()->setFocus();
  QTest::keyClick(job->editpage->text(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(job->editpage->modified());
  EXPECT_EQ(dir.read("plate.pde"), job->editpage->text()->toPlainText().toStdString());
  gui_window().actions.run->trigger();
  EXPECT_TRUE(serve_until([&] { return job->pdepage->thread->state() != control::state_idle; }) ||
              job->editmode & MODE_IDLE);
  EXPECT_TRUE(idle(job));
  EXPECT_EQ(job->buttons, 133);
  EXPECT_TRUE(screenshot(&gui_window(), "after_run"));
  std::string log = dir.read("plate.log");
  EXPECT_NE(log.find("START "), std::string::npos) << log;
}

TEST_F(Jobs, AJobWhoseThreadClosesDuringItsSaveQuestionGoesOnlyAfterTheAnswer) {
  jobrec* job = run_job("asked.pde", "TITLE 'a'\n");
  job->editpage->text()->appendPlainText("{ edited }");
  PDEThread* t = job->pdepage->thread;
  // The thread closes while the question is open; its close task must wait.
  on_dialog([&](QWidget* w) {
    if (w->objectName() != "asyncdlg") return false;
    t->request_close();
    return true;
  });
  on_dialog([&](QWidget* w) {
    if (w->objectName() != "asyncdlg" || !job->close_waiting) return false;
    w->findChild<QAbstractButton*>("Nobutton")->click();
    return true;
  });
  EXPECT_TRUE(stack->GUIcloseall());
  EXPECT_EQ(stack->jobcount(), 0);
  EXPECT_EQ(dir.read("asked.pde"), "TITLE 'a'\n");
}

// The save question of Exit leaves the window usable. A second Exit, or Close, under it
// asked about the same job again; after the answers the program hung in the second Exit.
TEST_F(Jobs, ACloseCommandUnderAnOpenExitQuestionAsksNothingMore) {
  for (int second = 0; second < 2; ++second) {
    jobrec* job = run_job("twice.pde", "TITLE 't'\n");
    job->editpage->text()->appendPlainText("{ unsaved }");
    gui_frontend().running.store(true);
    std::vector<QWidget*> boxes;
    auto first_seen = std::chrono::steady_clock::now();
    on_dialog([&](QWidget* w) {
      if (w->objectName() != "asyncdlg" || !w->isVisible()) return false;
      if (std::find(boxes.begin(), boxes.end(), w) == boxes.end()) {
        boxes.push_back(w);
        if (boxes.size() == 1) {
          first_seen = std::chrono::steady_clock::now();
          second == 0 ? gui_window().exitbutton() : stack->closefile();
        } else {
          w->findChild<QAbstractButton*>("CancelButton")->click();  // the second question keeps the job
        }
        return false;
      }
      if (w != boxes.front() || std::chrono::steady_clock::now() - first_seen < std::chrono::milliseconds(500))
        return false;
      w->findChild<QAbstractButton*>("Nobutton")->click();
      return true;
    });
    gui_window().exitbutton();
    EXPECT_TRUE(serve_until([] { return !gui_frontend().running.load(); })) << second;
    EXPECT_EQ(boxes.size(), 1u) << second;
    EXPECT_EQ(stack->jobcount(), 0) << second;
    EXPECT_EQ(dir.read("twice.pde"), "TITLE 't'\n");
  }
}

TEST_F(Jobs, NewScriptWritesTheTemplateAndOpensItInItsEditor) {
  answer_file_dialog("newfile", dir.file("model"));
  gui_window().actions.newfile->trigger();
  ASSERT_EQ(stack->jobcount(), 1);
  std::string text = dir.read("model.pde");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
  EXPECT_EQ(text.rfind("{ Fill in the following sections (removing comment marks ! if necessary),\n", 0), 0u);
  EXPECT_NE(text.find("\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "END\n");
  jobrec* first = stack->firstjob();
  EXPECT_EQ(first->editmode, MODE_EDIT | MODE_IDLE);
  EXPECT_EQ(first->editpage->text()->toPlainText().toStdString(), text);
  // A second one opens a second tab; a name holding ".pde" anywhere is kept.
  answer_file_dialog("newfile", dir.file("b.pde.txt"));
  stack->newfile();
  EXPECT_EQ(stack->jobcount(), 2);
  EXPECT_EQ(stack->tabbar()->count(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir.file("b.pde.txt")));
}

TEST_F(Jobs, OpenFileChoosesTheJobByTheName) {
  std::string notes = dir.write("notes.txt", "plain\n");
  answer_file_dialog("openfile", notes);
  stack->openfile(3);
  ASSERT_EQ(stack->jobcount(), 1);
  EXPECT_EQ(stack->firstjob()->kind, EDITJOB);
  EXPECT_EQ(std::string(program_settings.directory.c_str()), dir.path() + "/");
  // A stored plot file opens a view job; an empty one is refused by its viewer.
  std::string plots = dir.write("old.pg4", "");
  answer_file_dialog("openfile", plots);
  answer_when("Unsupported File Type", "OK");
  stack->openfile(1);
  ASSERT_EQ(stack->jobcount(), 2);
  jobrec* view = nullptr;
  for (jobrec* j = stack->firstjob(); j; j = j->next)
    if (j->kind == VIEWJOB) view = j;
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(serve_until([] { return open_dialog() == nullptr; }));
}

TEST_F(Jobs, ExitAnsweredNoEndsTheProgramAndLeavesTheFile) {
  jobrec* job = run_job("quit.pde", "TITLE 'q'\n");
  job->editpage->text()->appendPlainText("{ unsaved }");
  gui_frontend().running.store(true);
  answer_when("quit has been modified.\nDo you want to save the changes?", "No");
  gui_window().close();
  EXPECT_TRUE(serve_until([] { return !gui_frontend().running.load(); }));
  EXPECT_EQ(stack->jobcount(), 0);
  EXPECT_EQ(dir.read("quit.pde"), "TITLE 'q'\n");
  EXPECT_EQ(stack->closeall_result, 1);
}
