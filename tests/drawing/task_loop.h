// Test helper: a front end that serves the drawing layer's task codes, and a loop that runs the
// queue on the test's main thread while an engine-side call runs on a worker.
#pragma once
#include <atomic>
#include <functional>
#include <thread>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/tasklist.h"
#include "drawing/fdrawing.h"
#include "support/recording_frontend.h"

class DrawingTaskFrontend : public RecordingFrontend {
 public:
  bool run_task(taskrec& t) override {
    RecordingFrontend::run_task(t);
    return run_drawing_task(t.code, t.p, t.a, t.q);
  }
};

// Runs body on a pool worker (not the task thread) and serves the task queue until it returns.
inline void run_off_task_thread(const std::function<void()>& body) {
  ServiceThreadVector engine(1, stdout, stdout);
  std::atomic<bool> done{false};
  std::thread t([&] {
    engine.for_ranges(1, "test::drawing", [&](int, int, int) {
      try {
        body();
      } catch (...) {
      }
      done = true;
    });
  });
  while (!done) {
    task_list().task_loop();
    std::this_thread::yield();
  }
  task_list().task_loop();
  t.join();
}
