// The mesh check: neighbour, node-list, boundary-id, orientation, side, duplicate-node
// and side-spacing tests, and the "EEK!" reports that end in the tangled-mesh pause.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/mrvntls.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/face_holders.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/meshmessage.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace {

// The number of node positions the two cells share.
int shared_nodes(const coremesh& m, int a, int b, int npc) {
  int n = 0;
  for (int p = 1; p <= npc; ++p)
    for (int q = 1; q <= npc; ++q)
      if (m.NODIX(a, p) == m.NODIX(b, q)) ++n;
  return n;
}

}  // namespace

// Gives reports a place to point at even when the cell's row is broken: node numbers outside
// 1..NODES are skipped, so POS is not read out of range.
dpoint3 coremesh::vertex_mean(int cell) const {
  dpoint3 s;
  for (int k = 1; k <= dim + 1; ++k) {
    int n = NODIX(cell, k);
    if (n >= 1 && n <= NODES) s = s + POS[n];
  }
  return s / (dim + 1);
}

// The common end of the eek reports: prints the text and its place, then pauses. The place has two
// coordinates unless dim is 3.
void coremesh::tangled(const char* given, const dpoint3& where) {
  // The message may sit in the buffer that is about to be written; half of it leaves
  // room for the position.
  char message[threadrec::kMessageSize / 2];
  std::snprintf(message, sizeof message, "%s", given);
  char* text = dim == 3 ? thread_message("%s\nMesh is tangled near (%g,%g,%g)!", message, where.x, where.y, where.z)
                        : thread_message("%s\nMesh is tangled near (%g,%g)!", message, where.x, where.y);
  FILE* out = thread_out();
  std::fprintf(out, "%s\n", text);
  if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  pause_quit(text);
  // Cleared after the pause, so that if the run goes on, the many failures that usually follow a
  // first one return at once from eek. check_mesh sets it again.
  reports_on = 0;
}

// Writes one failure with a dump of the mesh and hands it to tangled. Callers pass text from
// thread_message, whose buffer tangled writes again, so the text is copied to a local array first.
void coremesh::eek(const char* title, const char* given, bool chain, const dpoint3& where) {
  if (!reports_on) return;
  char message[threadrec::kMessageSize];
  std::snprintf(message, sizeof message, "%s", given);
  FILE* out = thread_out();
  std::fprintf(out, "EEK! %s\n", message);
  if (chain)
    if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  print(out, title, 0);
  // The message is repeated after the mesh dump so that it can be found at either end of a long
  // listing, and flushed before the pause so that the output is complete while the user reads it.
  std::fprintf(out, "EEK! %s\n", message);
  std::fflush(out);
  tangled(message, where);
}

// A softer report than eek: it does not go through tangled and leaves reports_on set, so later
// tests can still report and the run may continue. It stays silent once eek has reported.
void coremesh::bdid_report(const lvector& cells) {
  if (!reports_on) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "%d Cells have Inconsistent Boundary Identifiers!\nBoundary Conditions may be mis-applied.",
                cells.length());
  FILE* out = thread_out();
  std::fprintf(out, "%s\n", text);
  // The engine, its problem and its owner may each be null, so each use below tests for that.
  mrvnTLS* engine = thread_record()->engine;
  pderec* problem = engine ? engine->problem : nullptr;
  if (engine && engine->owner) engine->owner->log_elapsed_time(text, "\n");
  if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  lvector nodes;
  for (int i = 1; i <= cells.length(); ++i) {
    print_cell(out, cells[i]);
    // Neighbouring cells share nodes; push_unique makes each node print once.
    for (int j = 1; j <= nodes_per_cell; ++j) nodes.push_unique(NODIX(cells[i], j));
  }
  for (int i = 1; i <= nodes.length(); ++i) print_node(out, nodes[i]);
  // Batch and silent runs get the printed text but no dialog.
  if ((problem && problem->batch) || option_silent) return;
  // A reply of 0 does not stop the work here: it leaves 255 pending on the thread's trace, and
  // this function still returns normally.
  if (frontend().pausemsg(problem ? problem->pdename.c_str() : "", text) == 0)
    if (TBtable* tb = thread_trace()) tb->set_pending(255);
}

// Runs the tests in a fixed order: neighbours, rows and lists regardless of flags, the rest as
// flags ask. The basis b sets how many nodes of a row are tested. The first eek silences the later
// ones, so the order decides which fault the user sees.
void coremesh::check_mesh(int b, int flags) {
  reports_on = 1;
  const int npc = basisinfo.nodes[b];
  const int nps = basisinfo.side_nodes[b];
  const int sides = dim + 1;
  // The range is tested before cell_in_use, so a wild number from a broken row is rejected without
  // indexing by it.
  auto live = [&](int c) { return c >= 1 && c <= NCELLS && cell_in_use(c); };
  auto node_at = [&](int n) { return n >= 1 && n <= NODES ? POS[n] : dpoint3{}; };

  // The neighbour test of a cell, the test of its row against the node lists and the
  // test of its faces' holders (with the holders found for list position j); each
  // reports what fails, or with report false tells whether anything does.
  auto nabors_fail = [&](int i, bool report) {
    for (int k = 1; k <= sides; ++k) {
      // The sign must agree on both sides: a positive entry needs the neighbour to list i, a
      // negative one needs it to list -i. If cell 5 holds -8, cell 8 must hold -5. Zero means no
      // neighbour and passes.
      int e = NABOR(i, k);
      if (e == 0) continue;
      int m = std::abs(e);
      bool ok = live(m) && nabor_index(m, e > 0 ? i : -i) > 0;
      // Only positive neighbours must share a full side's nodes; negative entries skip this test.
      if (ok && (flags & check_shared_sides) && e > 0) ok = shared_nodes(*this, i, m, npc) == nps;
      if (ok) continue;
      if (!report) return true;
      eek("BAD NABOR", thread_message("Cell %d Nabor %d Nonreciprocal!", i, e), true, vertex_mean(i));
    }
    return false;
  };
  auto row_fails = [&](int i, bool report) {
    for (int p = 1; p <= npc; ++p) {
      int n = NODIX(i, p);
      // Negative entries are passed over; zero or a number above NODES is a fault. A node not in
      // use is not looked up in its list.
      if (n < 0) continue;
      bool bad = n == 0 || n > NODES || (node_in_use(n) && !has_nodecell(n, i));
      if (!bad) continue;
      if (!report) return true;
      eek("BAD NODIX", thread_message("Cell %d Vertex %d Nonreciprocal!", i, n), true, node_at(n));
    }
    return false;
  };
  auto faces_fail = [&](const face_holders& holders, int j, int i, bool report) {
    for (int f = 1; f <= 4; ++f) {
      const int n = holders.count(j, f);
      bool bad;
      // With two holders the other one, c, is the expected neighbour, positive if c lists i and
      // negative if not. For cell 5 with holders 5 and 8, the entry must be 8 when cell 8 lists 5,
      // otherwise -8.
      if (n == 2) {
        int c = holders.first(j, f) == i ? holders.second(j, f) : holders.first(j, f);
        bad = NABOR(i, f) != (nabor_index(c, i) > 0 ? c : -c);
      } else {
        // With any other number of holders there is no single partner, so a positive neighbour is
        // wrong while zero or a negative one passes.
        bad = NABOR(i, f) > 0;
      }
      if (!bad) continue;
      if (!report) return true;
      eek("BAD NABOR", thread_message("Cell %d Nabor %d Nonreciprocal!", i, f), true, vertex_mean(i));
    }
    return false;
  };
  // The test of a node's cell list against the cell rows.
  auto list_fails = [&](int n, bool report) {
    const lvector& list = NODECELLS[n];
    for (int j = 1; j <= list.length(); ++j) {
      int c = list[j];
      if (!live(c)) {
        if (!report) return true;
        eek("BAD NODECELL", thread_message("Node %d Cell %d Nonreciprocal!\n", n, c), true, POS[n]);
        // A dead cell's row means nothing, so the duplicate and row tests are skipped for it.
        continue;
      }
      for (int e = 1; e < j; ++e)
        if (list[e] == c) {
          if (!report) return true;
          eek("DUPLICATE NODECELL", thread_message("Node %d Cell %d Listed Twice!\n", n, c), true, POS[n]);
        }
      const int at = nodix_index(c, n);
      // A node found beyond position npc is not one of the nodes of basis b, and counts as
      // missing.
      if (at == 0 || at > npc) {
        if (!report) return true;
        eek("BAD NODECELL", thread_message("Node %d Cell %d Nonreciprocal!\n", n, c), true, POS[n]);
      }
    }
    return false;
  };
  const bool faces3 = (flags & check_sides) && dim == 3;

  // These tests read the mesh only. Where other threads are at hand they first mark the
  // cells and nodes a test fails on; the tests then go over the marked ones alone, in
  // the same order, and so report what the whole loops would.
  struct screen_job {
    // The worker passed to share_ranges captures nothing and gets one void pointer, so the tests
    // and marks travel in this struct. It refers to the lambdas above and must stay alive until
    // share_ranges returns.
    decltype(nabors_fail)& nabors;
    decltype(row_fails)& rows;
    decltype(faces_fail)& faces;
    decltype(list_fails)& lists;
    const coremesh& mesh;
    bool faces3;
    // One byte per mark, so threads writing different numbers never touch the same element; packed
    // bits would share bytes.
    std::vector<uint8_t> cells, nodes;
  } screen{nabors_fail, row_fails, faces_fail, list_fails, *this, faces3, {}, {}};
  // Cells and nodes count from 1, hence the extra element.
  screen.cells.assign(static_cast<size_t>(NCELLS) + 1, 0);
  screen.nodes.assign(static_cast<size_t>(NODES) + 1, 0);
  const bool screened =
      share_ranges(std::max(NCELLS, NODES), [](void* data, int first, int last) {
        // One number range serves both cells and nodes, each clipped to its own count. With 1000
        // cells and 600 nodes, the range 501..1000 covers cells 501..1000 and nodes 501..600.
        screen_job& s = *static_cast<screen_job*>(data);
        const coremesh& m = s.mesh;
        lvector cells;
        for (int i = first; i <= std::min(last, m.NCELLS); ++i)
          if (m.cell_in_use(i)) {
            cells.push(i);
            // The tests run with report false here, because eek prints, pauses and changes
            // reports_on, which must stay on the calling thread.
            s.cells[static_cast<size_t>(i)] = s.nabors(i, false) || s.rows(i, false);
          }
        if (s.faces3 && cells.length() > 0) {
          face_holders holders;
          holders.find(m, cells);
          for (int j = 1; j <= cells.length(); ++j)
            if (s.faces(holders, j, cells[j], false)) s.cells[static_cast<size_t>(cells[j])] = 1;
        }
        for (int n = first; n <= std::min(last, m.NODES); ++n)
          if (m.node_in_use(n)) s.nodes[static_cast<size_t>(n)] = s.lists(n, false);
      }, &screen);
  // When nothing was screened the marks are all zero and must be ignored, or no cell would be
  // tested.
  auto cell_tested = [&](int i) { return cell_in_use(i) && (!screened || screen.cells[static_cast<size_t>(i)]); };

  // Neighbour reciprocity.
  for (int i = 1; i <= NCELLS; ++i)
    if (cell_tested(i)) nabors_fail(i, true);
  // Cell rows against node lists.
  for (int i = 1; i <= NCELLS; ++i)
    if (cell_tested(i)) row_fails(i, true);
  // Node lists against cell rows.
  for (int n = 1; n <= NODES; ++n)
    if (node_in_use(n) && (!screened || screen.nodes[static_cast<size_t>(n)])) list_fails(n, true);
  // Boundary ids and orientation.
  lvector inconsistent;
  element e(basis);
  for (int i = 1; i <= NCELLS; ++i) {
    if (!cell_in_use(i)) continue;
    if (flags & check_bdids) {
      for (int k = 1; k <= sides; ++k) {
        int nb = NABOR(i, k);
        int id = BDID(i, k);
        // A side without an id is in doubt where it needs one: on the outside of the mesh, or
        // between cells of different regions.
        if (id == 0) {
          int partner = std::abs(nb);
          if (nb == 0 || (live(partner) && CELLREG[partner] != CELLREG[i])) inconsistent.push_unique(i);
        } else if (nb > 0 && live(nb)) {
          // A neighbour that does not list the cell back is the neighbour test's report.
          int facing = nabor_index(nb, i);
          if (facing > 0 && BDID(nb, facing) != id) {
            inconsistent.push_unique(i);
            inconsistent.push_unique(nb);
          }
        }
      }
    }
    if (flags & check_areas) {
      cell_element(e, i);
      // Zero volume is reported along with negative, so flat cells fail too.
      if (e.volume() <= 0) {
        char* message = thread_message("Cell %d Is Inverted!", i);
        // The cell is shown before eek, since eek ends by clearing reports_on.
        if (dim == 3 && reports_on) show_dbcell(this, i, message);
        eek("BAD AREA", message, false, vertex_mean(i));
      }
    }
  }
  if (inconsistent.length() > 0) bdid_report(inconsistent);

  // Sides and faces against the node lists.
  if ((flags & check_sides) && dim == 2) {
    for (int i = 1; i <= NCELLS; ++i) {
      if (!cell_in_use(i)) continue;
      for (int k = 1; k <= 3; ++k) {
        int a = NODIX(i, tri_side_nodes[1][k][1]), b2 = NODIX(i, tri_side_nodes[1][k][2]);
        int c = common_cell(a, b2);
        // If the first common cell is i itself, the search from the other end finds the partner.
        // If that also gives i, the side has no second cell and NABOR must not be positive.
        if (c == i) c = last_common_cell(a, b2);
        bool bad;
        if (c == i || c <= 0) bad = NABOR(i, k) > 0;
        else bad = NABOR(i, k) != c || nabor_index(c, i) == 0;
        if (bad) eek("BAD NABOR", thread_message("Cell %d Nabor %d Nonreciprocal!", i, k), true, vertex_mean(i));
      }
    }
  } else if (faces3) {
    // A face's holders are found from the node lists, whichever cells are asked about.
    lvector cells;
    for (int i = 1; i <= NCELLS; ++i)
      if (cell_tested(i)) cells.push(i);
    face_holders holders;
    holders.find(*this, cells);
    for (int j = 1; j <= cells.length(); ++j) faces_fail(holders, j, cells[j], true);
  }
  // Duplicate nodes: every pair.
  if (flags & check_duplicates) {
    // Switched on again so that duplicate nodes get a report of their own even if an earlier test
    // has already reported.
    reports_on = 1;
    // The tolerance follows the size of the mesh: a bounding diagonal of 10 gives 1e-5.
    double near = 1e-6 * distance(bounds_min, bounds_max);
    for (int a = 1; a <= NODES; ++a) {
      if (!node_in_use(a)) continue;
      // Starting at a + 1 takes each pair once; the cost still grows with the square of NODES.
      for (int b2 = a + 1; b2 <= NODES; ++b2)
        if (node_in_use(b2) && distance(POS[a], POS[b2]) < near)
          eek("DUPLICATE NODE", thread_message("Node %d Duplicates Node %d!", a, b2), false, POS[a]);
    }
  }
  // Spacing of the side nodes of curved cells.
  int order = basisinfo.order[b];
  bool chains = b == tri6 || b == tri9 || b == tet10 || b == tet20;
  if ((flags & check_spacing) && (dim == 2 || dim == 3) && order >= 2 && chains) {
    const double expected = order == 2 ? 0.5 : 0.3333333333333333;
    const int count = dim == 2 ? 3 : 6;
    FILE* out = thread_out();
    for (int i = 1; i <= NCELLS; ++i) {
      if (!cell_in_use(i)) continue;
      for (int k = 1; k <= count; ++k) {
        // A chain lists order + 1 row positions along a side or edge, counted from 1, giving order
        // segments. Segment lengths 0.6 and 0.4 at order 2 give shares 0.6 and 0.4, and both miss
        // 0.5 by more than 0.001.
        const uint8_t* chain = dim == 2 ? tri_side_nodes[order][k] : tet_edge_nodes[order][k];
        double lengths[4];
        double total = 0;
        for (int s = 1; s <= order; ++s) {
          lengths[s] = distance(node_at(NODIX(i, chain[s])), node_at(NODIX(i, chain[s + 1])));
          total += lengths[s];
        }
        for (int s = 1; s <= order; ++s) {
          double share = lengths[s] / total;
          // Written as a negation so that NaN is skipped: a chain of zero total length gives 0/0
          // shares.
          if (!(std::fabs(share - expected) > 0.001)) continue;
          int p = NODIX(i, chain[s]), q = NODIX(i, chain[s + 1]);
          // Printed for each unbalanced segment, even after eek has gone silent, so the output
          // lists them all.
          std::fprintf(out, "CELL %d EDGE %d PART %d NODES (%d,%d) DIST %g FRAC %g\n", i, k, s, p, q, lengths[s],
                       share);
          eek("SKEWED NODE", thread_message("Cell %d Node (%d,%d) Segment is Unbalanced!", i, p, q), false,
              node_at(p));
        }
      }
    }
  }
}
