// The tasks the console's main thread runs for the solver threads: drawing lists,
// batch children and the deletion of closed threads.
#include <cstdio>

#include "baselib/runtime/tasklist.h"
#include "console/console_frontend.h"
#include "drawing/fdrawing.h"
#include "engine/solve/pdethread.h"

bool ConsoleFrontend::run_task(taskrec& t) {
  if (run_drawing_task(t.code, t.p, t.a, t.q)) return true;
  switch (t.code) {
    case 30:
      PDEThread::start_batch_slave(static_cast<PDEThread*>(t.q), static_cast<const char*>(t.p));
      return true;
    case 37:
      close_thread(static_cast<PDEThread*>(t.p));
      return true;
    default:
      return false;
  }
}

void ConsoleFrontend::close_thread(PDEThread* thread) {
  if (!thread) return;
  // The thread pushed this task as its last act; it ends right after.
  thread->wait();
  if (!thread->run_completed())
    ++failed_runs;
  else if (!thread->run_converged())
    ++unconverged_runs;
  PDEThread* parent = thread->batch_parent();
  delete thread;
  if (parent) parent->release_command();
  if (PDEThread::count() == 0) running.store(false);
}

void ConsoleFrontend::post_closejob(void*, void* thread) { task_list().push(37, thread); }

bool ConsoleFrontend::post_batchjob(const char* script, void* parent_thread) {
  start_line();
  std::printf("%s\n", script ? script : "");
  std::fflush(stdout);
  PDEThread::start_batch_slave(static_cast<PDEThread*>(parent_thread), script);
  return true;
}
