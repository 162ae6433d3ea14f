// GUI task queue: growth, order, barriers, unknown codes and GUI-thread pushes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "support/recording_frontend.h"

TEST(TaskList, GrowsPastCapacityAndRunsOldestFirst) {
  RecordingFrontend fe;
  TaskList list(100);
  for (int i = 1; i <= 101; ++i) list.push(i % 2 ? 39 : 41, nullptr, i);
  EXPECT_EQ(list.capacity(), 225);
  EXPECT_EQ(list.count(), 101);
  EXPECT_EQ(fe.wakes, 1);  // only the first push into the empty queue wakes the loop
  taskrec t;
  for (int i = 1; i <= 101; ++i) {
    ASSERT_EQ(list.pull(t), 1);
    EXPECT_EQ(t.a, i);
    EXPECT_EQ(t.pushed_on_gui, 1);
  }
  EXPECT_EQ(list.pull(t), 0);
}

TEST(TaskList, UnknownCodeIsReportedAndReleasesPusher) {
  RecordingFrontend fe;
  std::atomic<bool> returned{false};
  ServiceThreadVector engine(1, stdout, stdout);
  std::thread loop([&] {
    // Runs the engine-side push on a pool worker, so it is not the GUI thread.
    engine.for_ranges(1, "test::push", [&](int, int, int) {
      TaskList::sync_call(15);
      returned = true;
    });
  });
  while (!returned) task_list().task_loop();
  loop.join();
  ASSERT_EQ(fe.messages.size(), 1u);
  EXPECT_EQ(fe.messages[0].text, "Illegal Task");
  EXPECT_EQ(fe.messages[0].kind, "info");
}

TEST(TaskList, BarrierIsReleasedAfterEarlierTasks) {
  RecordingFrontend fe;
  ServiceThreadVector engine(1, stdout, stdout);
  std::atomic<bool> barrier_passed{false};
  std::atomic<int> queued{0};
  std::thread pusher([&] {
    engine.for_ranges(1, "test::barrier", [&](int, int, int) {
      for (int i = 0; i < 10; ++i) task_list().push(10, nullptr, i);  // fire and forget
      queued = 10;
      TaskList::barrier();
      barrier_passed = true;
    });
  });
  while (queued < 10) std::this_thread::yield();
  EXPECT_FALSE(barrier_passed.load());
  while (!barrier_passed) task_list().task_loop();
  pusher.join();
  ASSERT_EQ(fe.tasks.size(), 10u);  // the barrier itself is served by the queue
}

TEST(TaskList, SynchronousCallsOnTheGuiThreadRunAtOnce) {
  RecordingFrontend fe;
  EXPECT_EQ(TaskList::sync_ask(nullptr, nullptr), 1);
  TaskList::sync_call(20);
  EXPECT_EQ(fe.tasks, std::vector<int>{20});
  EXPECT_EQ(task_list().count(), 0);
  // A task pushed on the GUI thread never gets its semaphore signalled.
  Semaphore s(1);
  task_list().push(39, nullptr, 0, nullptr, 0, nullptr, &s);
  task_list().task_loop();
  EXPECT_FALSE(s.wait_for_ms(20));
}

TEST(TaskList, HandlerFailuresAreShownAndTheLoopGoesOn) {
  struct Throwing : RecordingFrontend {
    bool run_task(taskrec& t) override {
      if (t.code == 20) raise_trap("handler failed");
      if (t.code == 21) throw 5;
      return RecordingFrontend::run_task(t);
    }
  } fe;
  task_list().push(20);
  task_list().push(21);
  task_list().push(39);
  task_list().task_loop();
  EXPECT_EQ(task_list().count(), 0);
  ASSERT_EQ(fe.messages.size(), 2u);
  EXPECT_EQ(fe.messages[0].title, "Error");
  EXPECT_EQ(fe.messages[0].text.rfind("TaskList Catches rt_exception (1,", 0), 0u);
  EXPECT_NE(fe.messages[0].text.find("errmsg: handler failed\n"), std::string::npos);
  EXPECT_EQ(fe.messages[1].text.rfind("Unknown exception in Task_loop\n", 0), 0u);
}
