// Repeatable sums of a pooled cell pass. The pool gives each worker a fixed ascending
// run of the cells; a row the cells of one worker reach is summed by that worker with
// no lock, and so is a row several reach by the first of them, while every later one
// keeps its additions there, in its cell order, for the calling thread to make after
// the pass in worker order. Every sum thus takes its terms in cell order: the very
// bits of one worker, whatever the timing.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/sparse/sparsemx.h"
#include "engine/record/pderec.h"

class dmatrix;

namespace cellpass {

// A pass about to run over cells 1..n, or over list[1..n] when a list is given: the
// workers it is shared among (0: the calling thread alone) and the owners of their
// rows (null then). The owners are planned anew only when the structure, n or the pool
// differ; the workers' kept additions are emptied.
struct pass_start {
  int workers;
  const pass_rows* rows;
};
pass_start begin_pass(pderec* p, const lvector* list, int n);
// After the pass: the kept matrix additions of workers 1..workers, in worker order.
void replay_matrices(pderec* p, int workers);
// The same for the kept vector sums, sum_of(slot) naming the vector of each slot.
template <class SumOf>
void replay_sums(pderec* p, int workers, const SumOf& sum_of) {
  for (int w = 1; w <= workers; ++w)
    for (const kept_add& k : p->shares.keeps[w].sums) sum_of(k.col)[k.row] += k.value;
}

// One worker's hand in a pass: at once where it owns the row, else kept.
class share {
 public:
  // Rows null: the calling thread alone, owning every row.
  share(pderec* p, const pass_rows* rows, int worker);

  bool mine(int row) const { return owners_.mine(row); }
  // Element matrix M at (rowmap[nodes[a]], colmap[nodes[b]]) of the system or time matrix.
  void load(SparseMx& into, const lvector& nodes, const dmatrix& M, const lvector& rowmap, const lvector& colmap) {
    into.load_submatrix(nodes, M, rowmap, colmap, owners_, kept(into));
  }
  void add(SparseMx& into, int row, int col, double value) {
    if (mine(row)) into.add_element(row, col, value, 0);
    else kept(into).push_back({row, col, value});
  }
  // sum[row] += value for the vector of the given slot.
  void add(dvector& sum, int slot, int row, double value) {
    if (mine(row)) sum[row] += value;
    else keeps_.sums.push_back({row, slot, value});
  }

 private:
  kept_adds& kept(const SparseMx& into) { return keeps_.matrix[&into == time_matrix_ ? 1 : 0]; }
  row_owners owners_;
  worker_keeps& keeps_;
  const SparseMx* time_matrix_;
};

}  // namespace cellpass
