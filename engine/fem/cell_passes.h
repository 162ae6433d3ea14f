// What the cell passes of the assembly share: the workers' engine records, the pool
// dispatch, the progress mask, point values of integrands and failed evaluations.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/exception.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pass_faults.h"
#include "engine/record/pderec.h"
#include "engine/record/pool_workers.h"

class element;
class evaluator;
class locator;
class mrvnTLS;
class tree;

namespace cellpass {

// The calling thread's engine record bound to the problem, its quadrature rules set
// for the mesh basis and its elements given that basis.
mrvnTLS& bound_engine(pderec* p);

// The number of workers `run` shares a pass over n cells among (0: the caller alone).
inline int workers(pderec* p, int n) { return pdedat::pool_workers(p, n); }

// Runs f(first, last, worker) over 1..n: on the run's workers 1..workers(p, n) when
// that is not 0, each taking a fixed ascending run of the items, else on the caller
// as worker 0. An evaluation fault is held back in the workers (see
// pdedat::pass_range); the caller raises it through `rethrow`.
template <class F>
void run(pderec* p, int n, const char* job, F&& f) {
  if (workers(p, n) > 0) {
    p->owner->pool()->for_ranges(
        n, job, [&f, p](int first, int last, int worker) { pdedat::pass_range(p, f, first, last, worker); });
  } else if (n > 0) {
    pdedat::pass_range(p, f, 1, n, 0);
  }
}

// 2^k - 1 with k = floor(log2(max(33, cells / 1000))).
int progress_mask(int cells);

// The value at the evaluator's current point of a Galerkin tree read as a point
// equation: the integrands of its volume integrals, without test functions.
double point_value(evaluator& ev, tree* t);
// The derivative of such a tree by the column variable's value at node position k of
// the cell; `scratch` holds the basis arrays.
double point_derivative(evaluator& ev, tree* t, int k, dvector& scratch);

// The derivative of such a tree by the value of the column variable at node position
// k of the cell across a jump interface, the evaluator's point paired by `place_across`.
double across_derivative(evaluator& ev, tree* t, int k, dvector& scratch);

// The node's own cell among those whose region carries the variable (the highest
// region, as the mesh places a node), 0 when none does.
int own_cell(pderec* p, int node, int variable);
// The evaluator, element and locator placed at the node inside the cell (0: the
// mesh's choice); returns the cell, 0 when the node has none.
int place_at_node(pderec* p, evaluator& ev, element& e, locator& loc, int node, int cell);
// After `place_at_node`: the node's twin across a jump interface placed in its own
// cell by `far` and paired with the evaluator's point, so that JUMP reads the other
// side; returns that cell, 0 when the node has no twin.
int place_across(pderec* p, evaluator& ev, element& e2, locator& far, int node);

// A worker failed while evaluating `current`: the first failure of a pass stores
// the tree and its context in the problem and prints them under the title.
void record_failure(pderec* p, evaluator& ev, tree* current, const char* title);
// After a pass failed: the error at the script position of the stored tree, or the
// failure itself when none was stored.
[[noreturn]] void rethrow(pderec* p, const rt_exception& e);
// Stop, close and interrupt requests pass through unchanged.
bool is_request(const rt_exception& e);

}  // namespace cellpass
