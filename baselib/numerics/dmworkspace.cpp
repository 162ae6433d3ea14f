// Life of the per-thread dense-matrix work space.
#include "baselib/numerics/dmworkspace.h"

#include "baselib/runtime/threadrec.h"

dmworkspace* dmworkspace_get() {
  threadrec* r = thread_record();
  if (!r->matrix_work) r->matrix_work = new dmworkspace;
  return r->matrix_work;
}

void dmworkspace_release() {
  threadrec* r = thread_record();
  delete r->matrix_work;
  r->matrix_work = nullptr;
}

namespace {
// Frees this thread's work area when a thread made by the runtime ends.
[[maybe_unused]] const bool dmworkspace_release_hooked = (add_thread_exit_hook(dmworkspace_release), true);
}  // namespace
