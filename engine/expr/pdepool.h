// Pool jobs of a problem: a callable run over 1..n on the run's worker pool (or in the
// caller as slot 0 when the run has no pool, only one worker or a small job), the
// evaluation faults of its workers shown once by the caller, and the calling worker's
// own evaluator bound for such a job.
#pragma once
#include "baselib/runtime/bthread.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pass_faults.h"
#include "engine/record/pdeowner.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/record/pool_workers.h"

namespace pdedat {

// f(first, last, slot) over consecutive ranges of 1..n, slot 0 .. workers - 1 on the
// pool's workers (on the caller, as slot 0, where pool_workers says 0); an evaluation
// fault shown once. f writes each item's own results, so that a pass the workers
// failed can run again: the caller then meets the fault at the first item that has
// it, and tells it as one worker would, with that item's values.
template <class F>
void run_pool(pderec* p, int n, const char* job, F&& f) {
  p->error_tree = p->error_context = nullptr;
  try {
    if (pool_workers(p, n) > 0) {
      try {
        p->owner->pool()->for_ranges(n, job, [&](int a, int b, int worker) { pass_range(p, f, a, b, worker - 1); });
        return;
      } catch (const rt_exception& e) {
        if (is_request(e)) throw;
        p->error_tree = p->error_context = nullptr;
      }
    }
    if (n > 0) pass_range(p, f, 1, n, 0);
  } catch (const rt_exception& e) {
    raise_pass_failure(p, e);
  }
}

// The calling thread's first evaluator, its element in the mesh basis, bound to the
// problem, the solution and the time.
inline evaluator& worker_evaluator(pderec* p, dvector2& solution, double time) {
  mrvnTLS* tls = mrvnTLS::of_thread();
  if (tls->problem != p) tls->bind(p);
  evaluator& ev = tls->evaluators[0];
  if (ev.vol_rule.count == 0 && p->mesh)
    ev.set_quadrature(p->dimension, p->ORDER > 0 ? p->ORDER : basisinfo.order[p->mesh->basis_id()]);
  ev.locate(tls->elements[0], tls->locators[0], p->mesh);
  ev.values = &solution;
  ev.rates = &p->udot;
  ev.time = time;
  return ev;
}

}  // namespace pdedat
