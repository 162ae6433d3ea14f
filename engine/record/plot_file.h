// The run's plot file as its writers reach it: the stream while it is whole, and a
// write that failed (a full disk, a file size limit) said once with the file and the
// reason, the cut file removed and the run kept from ending as done.
#pragma once
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/exception.h"

class pderec;

namespace plot_file {

// The stream while it is open for writing; null when none is open or a write failed.
bfilio* stream(pderec* p);

// After writes: a stream whose write failed is said once, its file removed and the
// failed output counted.
void check(pderec* p);

// The end of a run: the plot file is closed and takes the last run's place when the
// run is done or wrote plots (see pdeowner::place_plot_file). A file that cannot be
// closed whole or take its place is said once, as a failed write is.
void finish(pderec* p, bool done);

// The stream is whole up to here (a header or a group with its end mark written).
void mark_whole(pderec* p);

// The run ends: a plot file that never took its place is removed, the last run's kept.
void discard(pderec* p);

// Runs the writes on the open stream; a write of the plot file that fails ends them and
// is said by `check`, the run going on without its plot file.
template <class Writes>
void write(pderec* p, Writes&& writes) {
  bfilio* s = stream(p);
  if (!s) return;
  try {
    writes(*s);
  } catch (const rt_exception& e) {
    // The stream closes itself on a failed system call; anything else is not ours.
    if (e.kind != 2 || s->state == 2) throw;
  }
  check(p);
}

}  // namespace plot_file
