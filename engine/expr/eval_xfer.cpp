// The evaluator's way to the TRANSFER records: the lookup their layer installs.
#include "engine/expr/eval_xfer.h"

#include "baselib/runtime/exception.h"
#include "engine/record/tree.h"

namespace treeval {

namespace {
xfer_lookup installed = nullptr;
}  // namespace

xfer_lookup set_xfer_lookup(xfer_lookup lookup) {
  xfer_lookup before = installed;
  installed = lookup;
  return before;
}

double eval_xfer(evaluator& ev, tree* t) {
  // Without a lookup no TRANSFER record exists to be named.
  if (!installed) index_error(t->ivalue, 0);
  return installed(ev, t);
}

}  // namespace treeval
