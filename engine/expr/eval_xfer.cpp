// The evaluator's way to the TRANSFER records: the lookup their layer installs.
#include "engine/expr/eval_xfer.h"

#include <atomic>

#include "baselib/runtime/exception.h"
#include "engine/record/tree.h"

namespace treeval {

namespace {
// Each run driver installs the lookup again while other runs evaluate.
std::atomic<xfer_lookup> installed{nullptr};
}  // namespace

xfer_lookup set_xfer_lookup(xfer_lookup lookup) { return installed.exchange(lookup, std::memory_order_acq_rel); }

double eval_xfer(evaluator& ev, tree* t) {
  const xfer_lookup lookup = installed.load(std::memory_order_acquire);
  // Without a lookup no TRANSFER record exists to be named.
  if (!lookup) index_error(t->ivalue, 0);
  return lookup(ev, t);
}

}  // namespace treeval
