// The mesh debug display's entry points and pictures, on the state of the run that
// owns the mesh.
#include "engine/mesh/dbdisplay.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "baselib/numerics/boundsrec.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "drawing/viewrec.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"

namespace {

// One state per run: runs that show pictures at the same time never share one. The
// lock guards only the table; a state is used by its own run and that run's pane.
std::mutex states_lock;
// The table is a function-local static, built on the first call. Callers hold states_lock while
// they touch it.
std::map<const pderec*, std::unique_ptr<dbmesh_state>>& states() {
  static std::map<const pderec*, std::unique_ptr<dbmesh_state>> table;
  // Each state sits behind its own pointer, so adding or erasing other runs does not move it. That
  // is why mesh_debug_state can hand out a reference that outlives the lock.
  return table;
}

// The state of the run that owns the mesh; a mesh without a run (a tool's own mesh)
// gets a state for the one call.
struct state_scope {
  // A mesh that is no compmesh, or a compmesh without a problem, falls back to the local state.
  // The clear comes first, so nothing from an earlier picture mixes with what the entry point sets
  // next.
  explicit state_scope(coremesh* mesh) {
    auto* c = dynamic_cast<compmesh*>(mesh);
    problem = c ? c->problem : nullptr;
    s = problem ? &mesh_debug_state(problem) : &local;
    clear_dbmesh(*s);
    // The run's mesh pane and its 3-D view, as the 3-D front's pictures use (the console
    // has no pane).
    if (problem) {
      s->canvas = problem->status_drawing;
      s->view = &problem->views[1];
    }
  }
  // Clearing here drops the pointers to the caller's mesh and mark vectors before the entry point
  // returns, so a later repaint finds nothing to draw instead of a stale pointer.
  ~state_scope() { clear_dbmesh(*s); }
  // s may point at this object's own local, so a copy would refer to the state inside the
  // original.
  state_scope(const state_scope&) = delete;
  state_scope& operator=(const state_scope&) = delete;

  // Paints before it pauses and leaves the state filled during the pause, because the pane
  // repaints from the same state. Without a canvas only the printed line and the pause remain.
  void show(const char* message, bool cells) {
    std::fprintf(thread_out(), "SHOW_DBCELL %d %s\n", s->cell, message ? message : "");
    if (s->canvas) {
      if (cells)
        paint_dbcells(*s->canvas, *s);
      else
        paint_dbmesh(*s->canvas, *s);
    }
    frontend().pausemsg(problem ? problem->pdename.c_str() : "", message ? message : "");
  }

  pderec* problem = nullptr;
  dbmesh_state* s = nullptr;
  dbmesh_state local;
};

void frame3(drawing& d, const dbmesh_state& s, const boundsrec& given) { frame_dbpicture(d, s.view, given, s.axis); }

// Only an fdrawing is swapped; any other drawing is left as painted.
void swap_in(drawing& d) {
  if (auto* f = dynamic_cast<fdrawing*>(&d)) f->swap();
}

}  // namespace

dbmesh_state& mesh_debug_state(const pderec* problem) {
  std::lock_guard<std::mutex> hold(states_lock);
  std::unique_ptr<dbmesh_state>& s = states()[problem];
  if (!s) s = std::make_unique<dbmesh_state>();
  return *s;
}

// Destroys the state, so references from mesh_debug_state for this run end here. A later request
// makes a fresh one.
void release_mesh_debug(const pderec* problem) {
  std::lock_guard<std::mutex> hold(states_lock);
  states().erase(problem);
}

// Looks the run up with find, so asking about an unknown run creates no state. Calling
// mesh_debug_state here would take the non-recursive states_lock a second time.
void clear_front_mark(const pderec* problem, const nodefront3* only) {
  std::lock_guard<std::mutex> hold(states_lock);
  auto it = states().find(problem);
  if (it == states().end() || (only && it->second->front != only)) return;
  it->second->front = nullptr;
  it->second->front_mark = 0;
}

void frame_dbpicture(drawing& d, viewrec* view, const boundsrec& given, const char* const names[3]) {
  // adjust_bounds changes the box, so it works on a copy and the caller's bounds stay as given.
  boundsrec b = given;
  b.adjust_bounds();
  d.uselist(1);
  if (view) {
    view->place(b, true);
    d.setbox3d(b, 0, true, true, 1.1);
    d.setview(*view);
    d.setrange(d.range, true);
  }
  d.draw_box3d(b, b.BOX.zmin, b.BOX.zmax, names[0], names[1], names[2]);
}

// Resets only what the entry points set. The canvas, view and axis names stay, as do the front's
// highlights, which clear_front_highlights handles.
void clear_dbmesh(dbmesh_state& s) {
  s.mesh = nullptr;
  s.cell = 0;
  s.nodes.resize(0);
  s.pairs = 0;
  s.segment = 0;
  s.segment_a = s.segment_b = dpoint3{};
  s.cell_mesh = nullptr;
  s.node_marks = nullptr;
  s.cell_marks = nullptr;
  s.selector = 0;
}

void clear_front_highlights(dbmesh_state& s) {
  for (int i = 0; i < 2; ++i) s.pair_cells[i] = s.pair_sides[i] = s.group_segment[i] = 0;
  for (int32_t& n : s.group) n = 0;
  s.group_line = 0;
  // After a batch pause the next traced call ends the run: an empty list is left alone.
  if (s.listed.length() > 0) s.listed.resize(0);
  s.list_on = 0;
}

void show_dbcell(coremesh* mesh, int cell, const char* message) {
  state_scope scope(mesh);
  scope.s->mesh = mesh;
  scope.s->cell = cell;
  scope.show(message, false);
}

void show_dbcell_line(coremesh* mesh, int cell, const dpoint3& a, const dpoint3& b, const char* message) {
  state_scope scope(mesh);
  scope.s->mesh = mesh;
  scope.s->cell = cell;
  scope.s->segment = 1;
  scope.s->segment_a = a;
  scope.s->segment_b = b;
  scope.show(message, false);
}

void show_dbnodes(coremesh* mesh, int count, int n1, int n2, int n3, bool pairs, const char* message) {
  state_scope scope(mesh);
  scope.s->mesh = mesh;
  const int given[3] = {n1, n2, n3};
  // At most three nodes are taken whatever the count says: a count of 2 pushes n1 and n2, and a
  // count of 0 leaves the list empty, so paint_dbmesh draws nothing.
  for (int k = 0; k < std::min(count, 3); ++k) scope.s->nodes.push(given[k]);
  scope.s->pairs = pairs ? 1 : 0;
  scope.show(message, false);
}

void show_dbcells(coremesh* mesh, const char* message) {
  state_scope scope(mesh);
  scope.s->cell_mesh = mesh;
  scope.show(message, true);
}

void show_dbnode_marks(coremesh* mesh, const bvector& marks, const char* message) {
  state_scope scope(mesh);
  scope.s->cell_mesh = mesh;
  scope.s->node_marks = &marks;
  scope.show(message, true);
}

// The selector picks the cells whose mark equals it; 0 switches the filter off and every cell in
// use is drawn.
void show_dbcell_marks(coremesh* mesh, const bvector& marks, int selector, const char* message) {
  state_scope scope(mesh);
  scope.s->cell_mesh = mesh;
  scope.s->cell_marks = &marks;
  scope.s->selector = static_cast<uint8_t>(selector);
  scope.show(message, true);
}

void draw_tet_edges(drawing& d, const coremesh& m, int cell) {
  // The order is also the number of straight pieces per edge: a tet10 edge runs through its middle
  // node in 2 pieces, 12 lines for the cell, and a tet20 cell takes 18. Other bases draw nothing.
  int order = m.basis == tet4 ? 1 : m.basis == tet10 ? 2 : m.basis == tet20 ? 3 : 0;
  if (order == 0) return;
  for (int e = 1; e <= 6; ++e)
    for (int j = 1; j <= order; ++j)
      d.line3(m.POS[m.NODIX(cell, tet_edge_nodes[order][e][j])], m.POS[m.NODIX(cell, tet_edge_nodes[order][e][j + 1])]);
}

void paint_dbmesh(drawing& d, const dbmesh_state& s) {
  if (!s.mesh) return;
  const coremesh& m = *s.mesh;
  lvector nodes;
  // A cell takes precedence over the node list, and its four vertices then serve as the nodes to
  // frame, surround and label.
  if (s.cell > 0)
    for (int k = 1; k <= 4; ++k) nodes.push(m.NODIX(s.cell, k));
  else
    nodes.copy(s.nodes);
  if (nodes.length() == 0) return;
  boundsrec b;
  for (int i = 1; i <= nodes.length(); ++i) b.BOX.extend(m.POS[nodes[i]]);
  frame3(d, s, b);
  const palette& pens = palette::standard();
  d.textalign(0.5, 0.5);
  d.setfont(1, 50, 0, 0);
  // The surrounding cells get pen 14 when red lines will follow to stand out against them. A plain
  // node list, or a pair request with a single node, has no such lines, so the cells themselves
  // are red.
  d.setcolor(s.cell > 0 || (s.pairs && nodes.length() >= 2) ? 14 : pens.red);
  for (int i = 1; i <= nodes.length(); ++i) {
    const lvector& cells = m.NODECELLS[nodes[i]];
    for (int k = 1; k <= cells.length(); ++k) draw_tet_edges(d, m, cells[k]);
  }
  d.setcolor(pens.red);
  if (s.cell > 0) {
    d.setcolor(pens.green);
    // A neighbour of 0 means there is no cell across that face. The chosen cell is drawn after its
    // neighbours, so their shared edges end up red.
    for (int k = 1; k <= 4; ++k)
      if (m.NABOR(s.cell, k) > 0) draw_tet_edges(d, m, m.NABOR(s.cell, k));
    d.setcolor(pens.red);
    draw_tet_edges(d, m, s.cell);
  } else if (s.pairs) {
    for (int i = 1; i <= nodes.length(); ++i)
      for (int j = i + 1; j <= nodes.length(); ++j) d.line3(m.POS[nodes[i]], m.POS[nodes[j]]);
  }
  lvector around;
  char text[16];
  for (int i = 1; i <= nodes.length(); ++i) {
    m.node_nabors(around, nodes[i]);
    for (int j = 1; j <= around.length(); ++j) {
      // The shown nodes are skipped here because the loop below labels them in their own font.
      if (nodes.find(around[j])) continue;
      std::snprintf(text, sizeof text, "%d", around[j]);
      d.label3(m.POS[around[j]], text);
    }
  }
  d.setfont(1, 40, 0, 0);
  for (int i = 1; i <= nodes.length(); ++i) {
    std::snprintf(text, sizeof text, "%d", nodes[i]);
    d.label3(m.POS[nodes[i]], text);
  }
  if (s.segment) {
    d.setcolor(pens.blue);
    d.line3(s.segment_a, s.segment_b);
  }
  swap_in(d);
}

void paint_dbcells(drawing& d, const dbmesh_state& s) {
  if (!s.cell_mesh || s.cell_mesh->NODES == 0 || s.cell_mesh->dim < 2) return;
  const coremesh& m = *s.cell_mesh;
  boundsrec b;
  for (int i = 1; i <= m.NODES; ++i) b.BOX.extend(m.POS[i]);
  frame3(d, s, b);
  const palette& pens = palette::standard();
  d.textalign(0.5, 0.5);
  d.setfont(1, 50, 0, 0);
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    d.setcolor(14);
    if (s.cell_marks && s.selector != 0) {
      // A cell numbered beyond the end of the marks counts as unmarked, so the vector may be
      // shorter than the cell list.
      if (c > s.cell_marks->length() || (*s.cell_marks)[c] != s.selector) continue;
      d.setcolor(s.selector == 2 ? pens.blue : s.selector == 1 ? pens.magenta : 14);
    }
    const int v = m.dim == 2 ? 3 : 4;
    // j % 3 + 1 wraps around the triangle: 1-2, 2-3, 3-1. In 3-D the next loop joins vertex 4 to
    // these three, which completes the six edges. Only vertices are used, so higher-order cells
    // appear straight.
    for (int j = 1; j <= 3; ++j) d.line3(m.POS[m.NODIX(c, j)], m.POS[m.NODIX(c, j % 3 + 1)]);
    if (v == 4)
      for (int j = 1; j <= 3; ++j) d.line3(m.POS[m.NODIX(c, j)], m.POS[m.NODIX(c, 4)]);
  }
  if (s.node_marks && m.dim == 3) {
    d.setcolor(pens.magenta);
    auto marked = [&](int n) { return n <= s.node_marks->length() && (*s.node_marks)[n] != 0; };
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      for (int f = 1; f <= 4; ++f)
        for (int j = 1; j <= 3; ++j) {
          // An edge is recoloured only when both its ends are marked. Two faces of a cell share
          // each edge, so it is drawn more than once, to the same effect.
          int a = m.NODIX(c, tet_face_nodes[1][f][j]), e = m.NODIX(c, tet_face_nodes[1][f][j % 3 + 1]);
          if (marked(a) && marked(e)) d.line3(m.POS[a], m.POS[e]);
        }
    }
  }
  swap_in(d);
}
