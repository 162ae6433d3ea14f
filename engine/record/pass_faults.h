// The evaluation faults of pool passes: held back in the workers, the first one's
// node kept in the problem, and raised once by the calling thread.
#pragma once
#include "baselib/runtime/exception.h"
#include "engine/record/guarded.h"
#include "engine/record/pderec.h"

class tree;

namespace pdedat {

// Stop, close and interrupt requests: they pass through a failed pass unchanged.
inline bool is_request(const rt_exception& e) { return e.kind == 101 || e.kind == 107 || e.kind == 255; }
// A pass failed: the first node of an evaluation fault met is kept for the caller.
void keep_fault(pderec* p, tree* node);
// After a pass failed: the error at the script position of the kept tree, or the
// failure itself when none was kept; stop, close and interrupt requests unchanged.
[[noreturn]] void raise_pass_failure(pderec* p, const rt_exception& e);

// One range of a pass with its evaluation faults held back (see guarded::deferred_faults).
template <class F>
void pass_range(pderec* p, F& f, int first, int last, int slot) {
  guarded::deferred_faults faults;
  try {
    f(first, last, slot);
  } catch (const rt_exception&) {
    if (tree* t = faults.node()) keep_fault(p, t);
    throw;
  }
}

}  // namespace pdedat
