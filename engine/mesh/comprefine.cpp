// The refinement pass: measures capped, cells sorted by error, coarsening from the
// smallest error up, splitting from the largest down, and compaction after merges.
#include "engine/mesh/comprefine.h"

#include "baselib/containers/index_heap_sort.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

namespace {

// The split hooks multiply a cell's MEASURE by this and give both halves the result, while a merge
// adds the halves: 8 becomes 2 and 2, and joining those gives 4.
constexpr double kSplitFraction = 0.25;

int dead_node_count(const compmesh& m) { return m.NODES - comprefine::nodes_in_use(m); }

int split_one(compmesh& m, int c) {
  switch (m.dim) {
    case 1:
      return m.split_cell1(c);
    case 2:
      return m.split_cell2(c, 1);
    case 3:
      return comprefine3::subdivide3(m, c);
    default:
      return 0;
  }
}

int merge_one(compmesh& m, int c, double M) {
  switch (m.dim) {
    case 1:
      return comprefine::merge_cell1(m, c, M);
    case 2:
      return comprefine::merge_cell2(m, c, M);
    case 3:
      return comprefine::merge_cell3(m, c, M);
    default:
      return 0;
  }
}

}  // namespace

int comprefine::nodes_in_use(const compmesh& m) {
  int live = 0;
  for (int n = 1; n <= m.NODES; ++n)
    if (m.node_in_use(n)) ++live;
  return live;
}

// The test is >= and takes in dead cells, while refine splits only live cells strictly above T.
// True therefore does not promise a split, but false rules one out.
bool comprefine::may_split(const compmesh& m, double T) {
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.MEASURE[c] >= T) return true;
  return false;
}

int comprefine::count_splits(const compmesh& mesh, double T, double M) {
  TRACE("comprefine::count_splits");
  return mesh.count_splits(T, M, mesh.MEASURE);
}

int comprefine::refine(compmesh& mesh, double T, double M, int L, bool merge, refine_counts* counts) {
  TRACE("comprefine::refine");
  pderec* p = mesh.problem;
  Progress* progress = p ? p->progress : nullptr;
  mesh.split_fraction = kSplitFraction;
  dvector local;
  dvector* W = p ? p->vecpool.get_work(mesh.NCELLS, mesh.NCELLS) : &local;
  // Kept on the thread: a time run asks after every step, mostly to change nothing.
  thread_local lvector perm;
  thread_local std::vector<keyed_index> sorting;
  // A cell splits at most three times on its own account: 16.16 T, 4.04 T, 1.01 T.
  const double cap = T * 1.01 / (kSplitFraction * kSplitFraction);
  // The flags last for the whole call, over all its rounds: a cell split here is not merged again,
  // and a merged one is not split again, so the two steps cannot undo each other.
  for (int c = 1; c <= mesh.NCELLS; ++c) {
    mesh.CELLFLAGS[c] &= static_cast<uint16_t>(~(kSplitCell | kMergedCell));
    if (mesh.MEASURE[c] > cap) mesh.MEASURE[c] = cap;
  }
  double m = M;
  int splits = 0, merges = 0;
  for (;;) {
    const int n = mesh.NCELLS;
    W->resize(n);
    // The sort keys are a snapshot, because merges and splits change MEASURE while the order is
    // being walked. Cells numbered above n wait for the next round.
    for (int c = 1; c <= n; ++c) (*W)[c] = mesh.MEASURE[c];
    index_heap_sort_by_keys(perm, n, W->buf, sorting);
    if (merge) {
      for (int k = 1; k <= n; ++k) {
        const int c = perm[k];
        // Keys ascend along perm, so no later cell can be within m.
        if ((*W)[c] > m) break;
        if (c > mesh.NCELLS || !mesh.cell_in_use(c)) continue;
        if (mesh.CELLFLAGS[c] & (kSplitCell | kMergedCell)) continue;
        if (mesh.MEASURE[c] < m) merges += merge_one(mesh, c, m);
      }
    }
    if (progress) progress->update(0);
    int live = mesh.NODES - dead_node_count(mesh);
    int count = 0;
    for (int k = n; k >= 1 && (*W)[perm[k]] >= T; --k) ++count;
    if (progress) progress->start("Refine Mesh", count, 0);
    const int step = count / 20 + 1;
    double last = 0;
    int pass_splits = 0, counted = 0;
    for (int k = n; k >= 1; --k) {
      const int c = perm[k];
      last = (*W)[c];
      // The node limit is tested before each split, so the last one may carry the count past L.
      if (last < T || live > L) break;
      if (++counted % step == 0 && progress) progress->increment(step);
      // The key may be stale: a cell with key 3T that was halved along with a neighbour now holds
      // 0.75T and is left alone.
      if (mesh.cell_in_use(c) && !(mesh.CELLFLAGS[c] & kMergedCell) && mesh.MEASURE[c] > T) {
        const int before = mesh.NODES;
        // A tetrahedron whose edge cannot be mirrored on its image side stays whole.
        if (split_one(mesh, c) != 0 || mesh.dim != 3) {
          live += mesh.NODES - before;
          ++pass_splits;
          ++splits;
        }
      }
      if ((k & 0xff) == 0 && p) pdedat::test_interrupt(p);
    }
    m *= 1.5;
    if (progress) progress->update(counted);
    // Here last is the key at which the splitting stopped, usually the largest below T. With M =
    // 0.1 and last staying at 0.9, m runs 0.15, 0.225, 0.3375, 0.506 and passes 0.45 after the
    // fourth round.
    if (pass_splits < 1 || m > 0.5 * last) break;
  }
  if (merges > 0) {
    const double share = p ? p->DEADSHARE : 0;
    // Without a problem record the share is 0, so a single dead cell or node is enough to compact.
    if (mesh.dead_cells > share * mesh.NCELLS || dead_node_count(mesh) > share * mesh.NODES) {
      mesh.node_compress(mesh.ULIST);
      mesh.compress_cells();
    }
  }
  if (p) p->vecpool.put_work(W);
  if (counts) *counts = {splits, merges};
  return splits + merges;
}
