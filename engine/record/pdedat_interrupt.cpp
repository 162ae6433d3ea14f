// Polling points of the engine's loops: pause, interrupt, stop and close requests,
// and the pauses at which the engine shows the user what it has made.
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/trace_pending.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace pdedat {

void test_interrupt(pderec* p) {
  TRACE("pdedat::test_interrupt");
  if (!p || !p->owner) return;
  // Where the program reads keys, the user may end the run here.
  frontend().poll_keys(p->pdename.c_str());
  std::atomic<int>* word = p->owner->control_word();
  int v = poll_interrupt(word);
  if (v == run_close) {
    word->store(0);
    Thrower::stop();
  }
  if (v == run_stop) {
    word->store(0);
    Thrower::interrupt();
  }
}

void check_interrupt(pderec* p) {
  if (!p) return;
  // Before the first panel is built there is no line to refresh; line 0 would append one.
  int line = p->status_lines[pderec::line_elapsed];
  if (line != 0) elapsed_status(p, line);
  test_interrupt(p);
}

void pause_quit(pderec* p, const char* message, int go_on, const textlocator& place) {
  TRACE("pdedat::pause_quit");
  if (p->batch || option_silent) {
    // Report lines carry their own newline; the message is a box text without one.
    if (p->owner) p->owner->log_elapsed_time(message, "\n");
    // Nobody is there to answer: the run ends at the next traced call.
    if (!go_on)
      if (TBtable* tb = thread_trace())
        set_pending_failure(*tb, 1, message && *message ? message : "Run ended at a pause without a message");
    return;
  }
  if (frontend().pausemsg(p->pdename.c_str(), message) == 0)
    if (TBtable* tb = thread_trace()) {
      set_pending_place(place);
      tb->set_pending(255);
    }
}

}  // namespace pdedat
