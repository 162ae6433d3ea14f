// The solver thread's run loop: close, stop and interrupt requests, errors, and the
// worker pool across the stages of a run.
#include <algorithm>
#include <filesystem>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "engine/expr/mrvntls.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/solve/run_fixture.h"

namespace {

using strings = std::vector<std::string>;

// A grid stage during which the user chooses Stop Now: its first poll sees it.
int stop_now_grid(pderec* p) {
  p->owner->control_word()->store(run_stop);
  pdedat::test_interrupt(p);
  return control::state_analyze;
}

int system_error_grid(pderec*) {
  rt_exception e("Write: run.pg6\nNo space left on device", 2);
  e.error_number = 28;
  throw e;
}

}  // namespace

TEST_F(RunLoopTest, CloseWhileIdleEndsThroughTheCloseState) {
  make(kSquareScript);
  // A thread that has not run opens no file of its script: its run opens the trace log.
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.dbg")));
  ASSERT_TRUE(close_thread());
  EXPECT_EQ(front.events_copy(), (strings{"editmode 8", "tabicon 0", "editmode 8", "hidetab", "closejob"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.dbg")));
}

// Mended: memory that ran out while a run closed ended its thread without the closed
// job, so the console program waited for it for good.
TEST_F(RunLoopTest, ACloseShortOfMemoryStillEndsTheJob) {
  make(kSquareScript).stages.close = [](pderec*) { throw std::bad_alloc(); };
  ASSERT_TRUE(run_to_idle());
  ASSERT_TRUE(close_thread());
  const strings events = front.events_copy();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(strings(events.end() - 2, events.end()), (strings{"hidetab", "closejob"}));
}

TEST_F(RunLoopTest, StopNowDuringAStageReportsTheInterruptAndStops) {
  make(kSquareScript).stages.gridgen = stop_now_grid;
  ASSERT_TRUE(run_to_idle());
  bool warned = false;
  for (const auto& m : front.messages_copy())
    warned |= m.kind == "warning" && m.title == "Interrupt" && m.text == "Program Stopped by User!";
  EXPECT_TRUE(warned);
  EXPECT_TRUE(std::regex_search(problem_log(), std::regex(R"(\n \+\d\d:\d\d:\d\d\|  User Interrupt\n)")))
      << problem_log();
  // Run, parse, grid; then idle at the user's abort (the plots stay in view), the stop
  // state and idle again.
  strings events = front.events_copy();
  strings after_run(events.begin() + 2, events.end());
  EXPECT_EQ(after_run, (strings{"editmode 4", "tabicon 1", "editmode 2", "editmode 8", "editmode 8", "editmode 8",
                                "tabicon 0"}));
  ASSERT_TRUE(close_thread());
  // The close state writes END before it closes the log.
  std::string log = problem_log();
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\nEND \d\d:\d\d:\d\d \d+/\d+/\d\d\n$)"))) << log;
}

TEST_F(RunLoopTest, InterruptFoundAtTheTopOfAPassIsAProgramErrorAndTheRunStillCloses) {
  make(kSquareScript);
  thread->control_word()->store(run_interrupt);
  thread->release_command();
  ASSERT_TRUE(serve_until([&] { return front.messages_copy().size() == 1; }));
  auto m = front.messages_copy()[0];
  EXPECT_EQ(m.kind, "error");
  EXPECT_EQ(m.title, "run");
  EXPECT_EQ(m.text.rfind("***** INTERRUPT\n", 0), 0u) << m.text;
  ASSERT_TRUE(serve_until([&] { return thread->state() == control::state_idle; }));
  ASSERT_TRUE(close_thread());
  strings events = front.events_copy();
  EXPECT_EQ(events.back(), "closejob");
}

TEST_F(RunLoopTest, SecondSystemErrorOfAThreadClosesIt) {
  make(kSquareScript).stages.gridgen = system_error_grid;
  ASSERT_TRUE(run_to_idle());
  EXPECT_EQ(thread->system_errors(), 1);
  auto first = front.messages_copy();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].kind, "error");
  EXPECT_EQ(first[0].text.rfind("Write: run.pg6\nNo space left on device\n", 0), 0u) << first[0].text;
  EXPECT_NE(problem_log().find("| Write: run.pg6\nNo space left on device\n"), std::string::npos) << problem_log();

  thread->request_run(0);
  ASSERT_TRUE(serve_until([&] { return thread->finished(); }));
  EXPECT_EQ(thread->system_errors(), 2);
  EXPECT_EQ(front.messages_copy().size(), 1u);  // no second box: the page closes
  EXPECT_EQ(front.events_copy().back(), "closejob");
  thread.reset();
}

TEST_F(RunLoopTest, ParseErrorOpensTheEditorOrClosesWithoutOne) {
  for (bool editor : {true, false}) {
    SCOPED_TRACE(editor ? "editor" : "no editor");
    front.has_editor = editor;
    make("TITLE 'broken'\nVARIABLES\n  u\nEQUATIONS\n  u: = 0\nEND\n");
    thread->request_run(0);
    if (editor) {
      ASSERT_TRUE(serve_until([&] { return thread->state() == control::state_idle; }));
      ASSERT_TRUE(close_thread());
    } else {
      ASSERT_TRUE(serve_until([&] { return thread->finished(); }));
      thread.reset();
    }
    strings events = front.events_copy();
    EXPECT_NE(std::find(events.begin(), events.end(), "parserror"), events.end());
    front.events.clear();
  }
}

namespace {

// Stand-ins for the stages after the grid: each passes straight on, and the grid
// stage notes the engine records of the workers as it finds them.
std::vector<std::vector<mrvnTLS*>> seen_engines;
std::vector<int> seen_stages;

int note_workers_grid(pderec* p) {
  ServiceThreadVector* pool = PDEThread::of(p)->pool();
  std::vector<mrvnTLS*> engines;
  for (int i = 1; pool && i <= pool->count(); ++i) {
    mrvnTLS* e = pool->worker(i)->record()->engine;
    engines.push_back(e && e->problem == p ? e : nullptr);
  }
  seen_engines.push_back(engines);
  seen_stages.push_back(p->stage);
  return control::state_analyze;
}
int pass_analyze(pderec*) { return control::state_solve; }
int pass_runjob(pderec*) { return control::state_final_plots; }
int pass_finalplots(pderec*) { return control::state_next_stage; }

}  // namespace

TEST_F(RunLoopTest, ARegriddedStageKeepsThePoolAndItsWorkersEngineRecords) {
  std::string script = kSquareScript;
  script.replace(script.find("threads = 3"), 11, "threads = 3 stages = 2 stagegrid");
  PDEThread& t = make(script);
  t.stages.gridgen = note_workers_grid;
  t.stages.analyze = pass_analyze;
  t.stages.runjob = pass_runjob;
  t.stages.finalplots = pass_finalplots;
  seen_engines.clear();
  seen_stages.clear();
  ASSERT_TRUE(run_to_idle());

  ASSERT_EQ(seen_engines.size(), 2u);
  ASSERT_EQ(seen_engines[0].size(), 3u);
  for (mrvnTLS* e : seen_engines[0]) EXPECT_NE(e, nullptr);
  // A new record for stage 2, the same workers and engine records bound to it.
  EXPECT_EQ(seen_engines[1], seen_engines[0]);
  EXPECT_EQ(seen_stages, (std::vector<int>{1, 2}));
  std::string log = problem_log();
  EXPECT_NE(log.find("Using 3 Thread(s)\n"), std::string::npos) << log;
  size_t one = log.find("| END STAGE 1\n"), two = log.find("| END STAGE 2\n"), done = log.find("--DONE-- ");
  EXPECT_TRUE(one != std::string::npos && two != std::string::npos && done != std::string::npos && one < two && two < done)
      << log;
  // Each stage's parse starts in the log.
  size_t starts = 0;
  for (size_t at = log.find("\nSTART "); at != std::string::npos; at = log.find("\nSTART ", at + 1)) ++starts;
  EXPECT_EQ(starts, 2u) << log;
}

namespace {

// What the stop state's restart dump said: in this program the writing is not linked,
// and the dump says so instead of naming the file it wrote.
int restart_reports(RecordingFrontend& front) {
  int count = 0;
  for (const auto& m : front.messages_copy())
    count += m.text.find("A restart file") == 0 || m.text.find("Plots and exports are not available") == 0;
  return count;
}

int pass_grid(pderec*) { return control::state_analyze; }

}  // namespace

// A restart file is asked for with a stop; it is written for that run only, so that the
// next run, which nobody stopped, neither writes over it nor tells of one.
TEST_F(RunLoopTest, ARestartFileAskedWithAStopIsWrittenForThatRunOnly) {
  make(kSquareScript).stages.gridgen = stop_now_grid;
  thread->restart_dump.store(1);
  ASSERT_TRUE(run_to_idle());
  EXPECT_EQ(restart_reports(front), 1);
  run_stages& stages = thread->stages;
  stages.gridgen = pass_grid;
  stages.analyze = pass_analyze;
  stages.runjob = pass_runjob;
  stages.finalplots = pass_finalplots;
  front.messages.clear();
  ASSERT_TRUE(run_to_idle());
  EXPECT_EQ(restart_reports(front), 0);
}

namespace {

// A plate solved once per stage on a grid built anew, the centre value's history drawn;
// `second_width` is the plate's width in stage 2.
std::string staged_plate(const char* second_width) {
  return format_text(
      "TITLE 'staged plate'\nSELECT\n  threads = 2\n  stages = 2\n  stagegrid\n  ngrid = 4\n  errlim = 1e-2\nVARIABLES\n  u\n"
      "DEFINITIONS\n  w = STAGED(1, %s)\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (w, 0) TO (w, 1) TO (0, 1) TO CLOSE\n"
      "PLOTS\n  HISTORY(u) AT (0.25, 0.5)\nEND\n",
      second_width);
}

// The points of the run's one HISTORY curve.
int history_points(pderec* p) {
  for (int k = 1; k <= p->plots.used; ++k) {
    const plotrec* r = p->plots[k];
    if (r && r->kind == historyplot && r->series.length() >= 1 && r->series[1].length() >= 1)
      return r->series[1][1].length();
  }
  return -1;
}

}  // namespace

// Mended fault: a staged run whose grid is built anew keeps its HISTORY curves for the next
// stage; when that stage failed (its plate of no width leaves the history point outside)
// they were kept for the next run, whose first stage took them as its own: its curve began
// with the old run's point.
TEST_F(RunLoopTest, HistoriesOfARunThatEndedInAStageDoNotPassToTheNextRun) {
  front.has_editor = true;
  make(staged_plate("0"));
  ASSERT_TRUE(run_to_idle());
  ASSERT_EQ(problem_log().find("--DONE-- "), std::string::npos) << problem_log();
  dir.write("run.pde", staged_plate("0.5"));
  ASSERT_TRUE(run_to_idle());
  ASSERT_NE(problem_log().find("--DONE-- "), std::string::npos) << problem_log();
  ASSERT_NE(thread->problem(), nullptr);
  EXPECT_EQ(history_points(thread->problem()), 2);
}
