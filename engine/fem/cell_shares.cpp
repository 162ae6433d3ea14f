// The row owners of a pooled cell pass and the replay of what its workers kept.
#include "engine/fem/cell_shares.h"

#include "baselib/runtime/bthread.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"

namespace cellpass {

namespace {

// Decides which worker sums each row in a pooled pass, and adds what the other workers kept once
// the pass is over. begin_pass comes first, planning the owners and emptying the kept lists; each
// worker then builds a share, and replay_matrices follows when all have finished. A plan is reused
// while the stamp and the item, worker and row counts match. The contents of the list are not
// compared, so changing them calls for a new stamp.
const pass_rows& plan_rows(pderec* p, const lvector* list, int n, int workers) {
  pass_rows& plan = list ? p->shares.jumps : p->shares.cells;
  const int rows = p->system_size + 1;
  if (plan.stamp == p->shares.stamp && plan.items == n && plan.workers == workers &&
      static_cast<int>(plan.owner.size()) == rows)
    return plan;
  plan.stamp = p->shares.stamp;
  plan.items = n;
  plan.workers = workers;
  plan.owner.assign(rows, 0);
  // Past what a byte holds every worker keeps all it adds: slower, the same sums.
  if (workers > 255) return plan;
  const compmesh& m = problem_mesh(p);
  const int nv = std::min(p->n_vars, p->rowmap.length());
  for (int w = 1; w <= workers; ++w) {
    int first = 0, last = 0;
    // These ranges must be the ones the pool hands out, or the planned owners would not match the
    // cells each worker visits.
    ServiceThreadVector::range_of(n, workers, w, first, last);
    for (int i = first; i <= last; ++i) {
      const int c = list ? (*list)[i] : i;
      if (c < 1 || c > m.NCELLS || !m.cell_in_use(c)) continue;
      for (int k = 1; k <= m.nodes_per_cell; ++k) {
        const int node = m.NODIX(c, k);
        if (node < 1) continue;
        for (int v = 1; v <= nv; ++v) {
          const lvector& map = p->rowmap[v];
          if (!operate::nodal_variable(p, v) || node > map.length()) continue;
          const int row = map[node];
          // Workers are taken in ascending order and the first claim stands: if 2 and 3 both reach
          // row 17, worker 2 owns it.
          if (row >= 1 && row < rows && plan.owner[row] == 0) plan.owner[row] = static_cast<uint8_t>(w);
        }
      }
    }
  }
  return plan;
}

void begin_keeps(pderec* p, int workers) {
  std::vector<worker_keeps>& keeps = p->shares.keeps;
  // Slot 0 belongs to the calling thread, hence the extra element. Growing may move the elements,
  // so it must happen before any share takes a reference to one.
  if (static_cast<int>(keeps.size()) < workers + 1) keeps.resize(workers + 1);
  for (int w = 0; w <= workers; ++w) {
    keeps[w].matrix[0].clear();
    keeps[w].matrix[1].clear();
    keeps[w].sums.clear();
  }
}

}  // namespace

pass_start begin_pass(pderec* p, const lvector* list, int n) {
  const int workers = cellpass::workers(p, n);
  begin_keeps(p, workers);
  return {workers, workers > 0 ? &plan_rows(p, list, n, workers) : nullptr};
}

void replay_matrices(pderec* p, int workers) {
  for (int w = 1; w <= workers; ++w) {
    p->system_matrix.add_kept(p->shares.keeps[w].matrix[0]);
    p->time_matrix.add_kept(p->shares.keeps[w].matrix[1]);
  }
}

share::share(pderec* p, const pass_rows* rows, int worker)
    : keeps_(p->shares.keeps[rows ? worker : 0]), time_matrix_(&p->time_matrix) {
  // Without a plan the default owners stay in place and the share uses slot 0. Otherwise it points
  // into the plan, which must not change during the pass.
  if (!rows) return;
  owners_.owner = rows->owner.data();
  owners_.rows = static_cast<int32_t>(rows->owner.size());
  owners_.self = static_cast<uint8_t>(worker);
}

}  // namespace cellpass
