// TaskList: push, pull, the task loop and the synchronous calls built on it.
#include "baselib/runtime/tasklist.h"

#include <cstdio>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {
// Reports are made in the GUI thread's message buffer: a longer one is cut to it.
std::string& cut_to_message_buffer(std::string& text) {
  if (text.size() > static_cast<size_t>(threadrec::kMessageSize - 1)) text.resize(threadrec::kMessageSize - 1);
  return text;
}

taskrec make_task(int code, void* p, int a, void* q, int b, void* r, Semaphore* semaphore) {
  taskrec t;
  t.code = code;
  t.p = p;
  t.a = a;
  t.q = q;
  t.b = b;
  t.r = r;
  t.semaphore = semaphore;
  // Noted at the push, because task_loop later decides by it whether to signal the semaphore.
  t.pushed_on_gui = static_cast<uint8_t>(is_current_thread(gui_thread_slot));
  return t;
}
}  // namespace

TaskList& task_list() {
  static TaskList* list = new TaskList(100);  // lives for the whole process
  return *list;
}

// Tasks occupy slots 1 to capacity_, hence the extra element; slot 0 stays unused.
TaskList::TaskList(int capacity) : capacity_(capacity > 0 ? capacity : 1) { tasks_ = new taskrec[capacity_ + 1]; }

TaskList::~TaskList() { delete[] tasks_; }

int TaskList::push(int code, void* p, int a, void* q, int b, void* r, Semaphore* semaphore) {
  int n;
  {
    MutexLock lock(this, "Tasklist:push");
    int c = count_.load();
    if (capacity_ < c + 1) {
      // A full queue of 100 grows to 225 slots, then to 381.
      int ncap = capacity_ * 5 / 4 + 100;
      auto* nt = new taskrec[ncap + 1];
      for (int i = 1; i <= capacity_; ++i) nt[i] = tasks_[i];
      delete[] tasks_;
      tasks_ = nt;
      capacity_ = ncap;
    }
    tasks_[c + 1] = make_task(code, p, a, q, b, r, semaphore);
    n = c + 1;
    count_.store(n);
    // Only the step from empty to one task needs a wake-up, as task_loop goes on until the count
    // is 0 again.
    if (n == 1) frontend().wake();
  }
  return n;
}

int TaskList::pull(taskrec& task) {
  // This look takes no lock, and the count is not tested again under it. That holds as long as one
  // thread does all the pulling, since pushes can only raise the count in between.
  if (count_.load() <= 0) return 0;
  MutexLock lock(this, "Tasklist:pull");
  int c = count_.load();
  task = tasks_[1];
  // Moving the rest down keeps the tasks in the order they were pushed, which barrier relies on.
  for (int i = 2; i <= c; ++i) tasks_[i - 1] = tasks_[i];
  count_.store(c - 1);
  return 1;
}

bool TaskList::run_task(taskrec& t) {
  switch (t.code) {
    case 38:
      // For sync_ask, r points at its local answer, which is still alive because sync_call returns
      // only after the task has run.
      if (t.r) *static_cast<unsigned char*>(t.r) = 1;
      return true;
    case 39:
    // Nothing to do for these codes: their use lies in the caller's wait for its turn in the
    // queue.
    case 41:
      return true;
    case 40: {
      auto* out = static_cast<unsigned char*>(t.p);
      if (out) {
        *out = 0;
        // getchar would block the GUI thread, so it is called only when a key is waiting;
        // otherwise the result stays 0.
        if (platform::key_waiting()) *out = static_cast<unsigned char>(std::getchar());
      }
      return true;
    }
    default:
      return frontend().run_task(t);
  }
}

// An exception from a task ends here as a message, so that task_loop still reaches the signal and
// the thread waiting in sync_call is released.
void TaskList::run_guarded(taskrec& t) {
  try {
    if (!run_task(t)) frontend().infomsg(nullptr, "Illegal Task");
  } catch (const rt_exception& e) {
    threadrec* gui = thread_table::record_at(gui_thread_slot);
    std::string msg = format_text("TaskList Catches rt_exception (%d,%p,%p) (dbf=%p)\n", e.kind,
                                  static_cast<const void*>(e.text()), static_cast<const void*>(e.traceback()),
                                  static_cast<void*>(gui ? gui->out : nullptr));
    msg += format_text("errmsg=%p  tracelist=%p\n", static_cast<const void*>(e.text()),
                       static_cast<const void*>(e.traceback()));
    if (e.text()) msg += format_text("errmsg: %s\n", e.text());
    if (e.traceback()) msg += format_text("Trace: %s\n", e.traceback());
    frontend().errormsg("Error", cut_to_message_buffer(msg).c_str());
  } catch (...) {
    std::printf("Task_loop Caught exception!\n");
    std::string tb = thread_traceback();
    if (TBtable* t = thread_trace()) t->print_traceback(stdout);
    std::string msg = format_text("Unknown exception in Task_loop\n%s\n", tb.c_str());
    frontend().errormsg("Error", cut_to_message_buffer(msg).c_str());
  }
}

void TaskList::task_loop() {
  TRACE("TaskList::task_loop");
  frontend().process_events(3000);
  taskrec t;
  while (count_.load() > 0) {
    frontend().process_events(3000);
    if (!pull(t)) break;
    run_guarded(t);
    // The semaphore may live on the waiter's stack, as in sync_call, so it must not be touched
    // after the signal. A task pushed on the GUI thread gets no signal: its pusher must not wait
    // for one.
    if (t.semaphore && !t.pushed_on_gui) t.semaphore->signal();
  }
}

void TaskList::sync_call(int code, void* p, int a, void* q, int b, void* r) {
  // Waiting here would block the very thread that serves the queue. The task runs directly
  // instead, ahead of any still queued.
  if (is_current_thread(gui_thread_slot)) {
    taskrec t = make_task(code, p, a, q, b, r, nullptr);
    task_list().run_guarded(t);
    return;
  }
  Semaphore done(1);
  task_list().push(code, p, a, q, b, r, &done);
  done.wait();
}

void TaskList::sync_empty(void* p, int flag) { sync_call(39, p, flag); }

int TaskList::sync_ask(void* p, void* q) {
  unsigned char answer = 0;
  sync_call(38, p, 0, q, 0, &answer);
  return answer;
}

void TaskList::barrier() { sync_call(41); }
