// Queue of GUI work that engine threads hand to the GUI thread, and its loop.
#pragma once
#include <atomic>
#include <cstdint>

#include "baselib/runtime/mutex.h"

struct taskrec {
  int32_t code = 0;
  int32_t a = 0;
  int32_t b = 0;
  void* p = nullptr;
  void* q = nullptr;
  void* r = nullptr;
  Semaphore* semaphore = nullptr;
  uint8_t pushed_on_gui = 0;
};

class TaskList : public Mutex {
 public:
  explicit TaskList(int capacity = 100);
  ~TaskList() override;

  int push(int code, void* p = nullptr, int a = 0, void* q = nullptr, int b = 0, void* r = nullptr,
           Semaphore* semaphore = nullptr);
  int pull(taskrec& task);
  // Runs queued tasks on the GUI thread until the queue is empty.
  void task_loop();
  // Runs one task by its code; false when the code is unknown.
  static bool run_task(taskrec& task);

  // On the GUI thread runs the task at once; elsewhere queues it and waits until done.
  static void sync_call(int code, void* p = nullptr, int a = 0, void* q = nullptr, int b = 0, void* r = nullptr);
  static void sync_empty(void* p, int flag);
  static int sync_ask(void* p, void* q);
  // Queues a barrier and waits until every task queued before it has run.
  static void barrier();

  int count() const { return count_.load(); }
  int capacity() const { return capacity_; }

 private:
  void run_guarded(taskrec& task);

  std::atomic<int32_t> count_{0};
  int32_t capacity_;
  taskrec* tasks_;
};

// The program-wide queue.
TaskList& task_list();

// The main thread's loop: serves the queue until running drops; wait() blocks
// until a task may have come.
template <class Wait>
void serve_tasks(const std::atomic<bool>& running, const Wait& wait) {
  int passes = 0;
  while (running.load()) {
    if (++passes > 99) {
      task_list().task_loop();
      passes = 0;
    }
    wait();
    task_list().task_loop();
  }
}
