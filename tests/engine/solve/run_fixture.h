// Test fixture of the solver thread: a script in a private folder, a thread made for
// it on the test's main thread (which stands for the GUI thread and serves the task
// queue), and a front end that records the run page's steps and messages.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "engine/expr/basisfun.h"
#include "engine/solve/pdethread.h"
#include "engine/solve/square_script.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

// A complete two-dimensional script on three workers.
inline const std::string kSquareScript = std::string("TITLE 'square'\nSELECT\n  threads = 3\n") + kSquareBody;

class RunLoopTest : public ::testing::Test {
 protected:
  RunLoopTest() {
    option_exit_when_done = option_parse_only = option_silent = dialog_silent = false;
    // The programs fill the reference tables at start-up; a run's initial values read them.
    basisfun::node_coords();
  }
  ~RunLoopTest() override {
    if (thread) {
      thread->request_close();
      serve_until([&] { return thread->finished(); });
      thread.reset();
    }
  }

  PDEThread& make(const std::string& script) {
    std::string path = dir.write("run.pde", script);
    thread = std::make_unique<PDEThread>(bstring(path.c_str()), nullptr);
    return *thread;
  }

  // Serves the task queue, as the GUI thread does, until the condition holds (at most 20 s).
  template <class Done>
  bool serve_until(Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      task_list().task_loop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    task_list().task_loop();
    return done();
  }
  // Starts a run and waits until the thread is idle again and has shown it.
  bool run_to_idle() {
    size_t before = front.events_copy().size();
    thread->request_run(0);
    return serve_until([&] {
      if (thread->state() != control::state_idle) return false;
      auto events = front.events_copy();
      return events.size() > before + 1 && events.back() == "tabicon 0";
    });
  }
  bool close_thread() {
    thread->request_close();
    bool ended = serve_until([&] { return thread->finished(); });
    thread.reset();
    return ended;
  }
  std::string problem_log() const { return dir.read("run.log"); }

  TempFolder dir;
  RecordingFrontend front;
  std::unique_ptr<PDEThread> thread;
};
