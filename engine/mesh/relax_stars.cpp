// The relaxer's stars of a tetrahedron mesh, built again only where the mesh changed.
#include "engine/mesh/relax_stars.h"

#include <algorithm>

#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

namespace {

// Copies entries [first, last) of from to the end of to. The two must be different vectors, since
// growing to may move its storage.
template <class T>
void append(std::vector<T>& to, const std::vector<T>& from, size_t first, size_t last) {
  to.insert(to.end(), from.begin() + static_cast<ptrdiff_t>(first), from.begin() + static_cast<ptrdiff_t>(last));
}

}  // namespace

bool relax_stars::moves(const coremesh& m, int k, int region) {
  return m.node_in_use(k) && m.NODEKIND[k] == interior_node && (region == 0 || m.KINDEX[k] == region);
}

// Corner positions count from the ring's length on entry, so many stars can share one pair of
// vectors and a star's corners stay valid wherever its ring is copied.
void relax_stars::add(const coremesh& M, int a, std::vector<int32_t>& ring, std::vector<int32_t>& corners,
                      int32_t* seen, int32_t* place) {
  const size_t base = ring.size();
  const lvector& cells = M.NODECELLS[a];
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    const uint8_t* face = tet_face_nodes[1][M.nodix_index(c, a)];
    for (int j = 1; j <= 3; ++j) {
      const int q = M.NODIX(c, face[j]);
      size_t at = 0;
      if (seen) {
        // The stamp is the node's own number, so the arrays need no clearing between stars; zeros
        // mean unplaced, as nodes count from 1. Adding the same node twice with the same stamps
        // would find stale places.
        if (seen[q] != a) {
          seen[q] = a;
          place[q] = static_cast<int32_t>(ring.size() - base);
          ring.push_back(q);
        }
        at = static_cast<size_t>(place[q]);
      } else {
        at = base;
        while (at < ring.size() && ring[at] != q) ++at;
        if (at == ring.size()) ring.push_back(q);
        at -= base;
      }
      // Opposite faces 5 7 9 and then 7 5 8 give the ring 5 7 9 8 and the corners 0 1 2, 1 0 3.
      corners.push_back(static_cast<int32_t>(at));
    }
  }
}

// Flags the changed cells, sets the last tables aside, copies or rebuilds each star in node order,
// then records the cells for the next call. Positions are not compared: a star holds only
// connectivity, so moved nodes leave it valid.
void relax_stars::build(const coremesh& m, int region) {
  const int N = m.NODES, C = m.NCELLS, P = m.nodes_per_cell;
  const size_t row = static_cast<size_t>(P);
  const bool again = built_ && region == region_ && P == per_cell_;
  // The cells whose nodes or life changed since the last build; every cell is new to a first.
  changed_.assign(static_cast<size_t>(C) + 1, 1);
  // Cells numbered above the last build's count keep their flag of 1, as they have no old row to
  // compare with.
  if (again)
    for (int c = 1; c <= std::min(C, cells_); ++c) {
      const int32_t* now = m.NODIX.row(c);
      const int32_t* was = rows_.data() + static_cast<size_t>(c) * row;
      bool same = live_[static_cast<size_t>(c)] == (m.cell_in_use(c) ? 1 : 0);
      for (size_t j = 0; j < row; ++j) same &= now[j] == was[j];
      changed_[static_cast<size_t>(c)] = !same;
    }
  // The swaps come before any table is resized or cleared: they keep the last stars readable
  // without copying and hand older storage back for reuse.
  old_ring_start_.swap(ring_start_);
  old_face_start_.swap(face_start_);
  old_ring_.swap(ring_);
  old_corners_.swap(corners_);
  old_list_start_.swap(list_start_);
  old_lists_.swap(lists_);
  old_moved_.swap(moved_);

  // Room for every star at once: three corners per cell of a node, and a ring of about
  // half as many nodes as cells (a closed triangulated sphere has m / 2 + 2 vertices).
  size_t faces = 0, nodes = 0;
  for (int k = 1; k <= N; ++k)
    if (moves(m, k, region)) {
      faces += static_cast<size_t>(m.NODECELLS[k].length());
      ++nodes;
    }
  ring_start_.resize(static_cast<size_t>(N) + 2);
  face_start_.resize(static_cast<size_t>(N) + 2);
  list_start_.resize(static_cast<size_t>(N) + 2);
  ring_.clear();
  corners_.clear();
  lists_.clear();
  // A closed star of 20 cells has 12 ring nodes; this allows it 24.
  ring_.reserve(faces + 4 * nodes);
  corners_.reserve(3 * faces);
  lists_.reserve(faces);
  moved_.assign(static_cast<size_t>(N) + 1, 0);
  seen_.assign(static_cast<size_t>(N) + 1, 0);
  place_.assign(static_cast<size_t>(N) + 1, 0);
  rebuilt_ = 0;
  for (int k = 1; k <= N; ++k) {
    const size_t K = static_cast<size_t>(k);
    // Starts are written for nodes that stay too: each closes the range before it, and such a
    // node's own range is empty.
    ring_start_[K] = static_cast<int32_t>(ring_.size());
    face_start_[K] = static_cast<int32_t>(corners_.size());
    list_start_[K] = static_cast<int32_t>(lists_.size());
    if (!moves(m, k, region)) continue;
    moved_[K] = 1;
    const lvector& cells = m.NODECELLS[k];
    const int n = cells.length();
    // The old tables reach only to the last build's node count, so the bound is tested before they
    // are read.
    bool keep = again && k <= nodes_ && old_moved_[K];
    if (keep) {
      const size_t from = static_cast<size_t>(old_list_start_[K]);
      keep = old_list_start_[K + 1] - old_list_start_[K] == n;
      // Order counts as well as membership, because the ring's order follows the cells'. The range
      // test must precede the lookup in changed_.
      for (int i = 1; keep && i <= n; ++i) {
        const int c = cells[i];
        keep = c == old_lists_[from + static_cast<size_t>(i) - 1] && c >= 1 && c <= C && !changed_[static_cast<size_t>(c)];
      }
    }
    // Recorded for kept stars as well, or the next build would have no list to match.
    for (int i = 1; i <= n; ++i) lists_.push_back(cells[i]);
    if (keep) {
      append(ring_, old_ring_, static_cast<size_t>(old_ring_start_[K]), static_cast<size_t>(old_ring_start_[K + 1]));
      append(corners_, old_corners_, static_cast<size_t>(old_face_start_[K]),
             static_cast<size_t>(old_face_start_[K + 1]));
    } else {
      add(m, k, ring_, corners_, seen_.data(), place_.data());
      ++rebuilt_;
    }
  }
  // The closing entry lets the last node's lengths be taken like the others'.
  const size_t end = static_cast<size_t>(N) + 1;
  ring_start_[end] = static_cast<int32_t>(ring_.size());
  face_start_[end] = static_cast<int32_t>(corners_.size());
  list_start_[end] = static_cast<int32_t>(lists_.size());

  // What this build read, for the next to compare with.
  rows_.resize((static_cast<size_t>(C) + 1) * row);
  live_.resize(static_cast<size_t>(C) + 1);
  // Overwritten only now, as the comparison above needed the previous rows.
  for (int c = 1; c <= C; ++c) {
    const int32_t* now = m.NODIX.row(c);
    std::copy(now, now + P, rows_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(c) * row));
    live_[static_cast<size_t>(c)] = m.cell_in_use(c) ? 1 : 0;
  }
  built_ = true;
  region_ = region;
  nodes_ = N;
  cells_ = C;
  per_cell_ = P;
}
