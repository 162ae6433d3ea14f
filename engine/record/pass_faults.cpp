// The evaluation faults of pool passes: kept by the first worker that meets one and
// raised once, at the script position, by the calling thread.
#include "engine/record/pass_faults.h"

#include "baselib/runtime/thrower.h"

namespace pdedat {

void keep_fault(pderec* p, tree* node) {
  MutexLock hold(&p->operate_lock, "keep_fault");
  if (p->error_tree) return;
  p->error_tree = node;
  p->error_context = node;
}

void raise_pass_failure(pderec* p, const rt_exception& e) {
  // An error already raised at its script position was shown there: raising it again
  // would show it twice, the position written twice.
  if (p->error_tree && !is_request(e) && !e.location())
    Thrower::tree_error(p->error_tree, e.text() ? e.text() : "Evaluation Error");
  throw e;
}

}  // namespace pdedat
