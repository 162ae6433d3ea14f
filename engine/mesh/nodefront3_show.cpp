// The 3-D front's debug picture on the run's mesh pane: its triangles and node numbers,
// and the mark by which the pane's redraw shows the front again while the picture is up.
#include <cstdio>

#include "baselib/numerics/boundsrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

namespace {

// The box grown to hold the points taken in; empty until the first.
struct view_box {
  boundsrec b;
  bool any = false;
  void take(const dpoint3& p) {
    b.BOX.extend(p);
    any = true;
  }
  void around(const dpoint3& p, double r) {
    take(p - dpoint3{r, r, r});
    take(p + dpoint3{r, r, r});
  }
};

}  // namespace

void nodefront3::show_shell(drawing& d) const {
  TRACE("nodefront3::show_shell");
  const compmesh& f = *front_mesh;
  const compmesh& t = *target_mesh;
  const dbmesh_state& s = mesh_debug_state(problem);
  auto live = [&](int n) { return n >= 1 && n <= f.NODES && f.node_in_use(n); };
  const int node = debug_state[0], target = debug_state[2];
  const bool shown_node = live(node);
  const bool shown_target = target >= 1 && target <= t.NODES;
  bool grouped = false;
  for (int n : s.group) grouped = grouped || live(n);
  const bool paired = s.pair_cells[0] > 0 && s.pair_cells[1] > 0;
  // The view: around the node, target node or group shown, else the pair's corners,
  // the listed nodes, or the whole front with its mesh nodes.
  view_box v;
  if (shown_node) {
    v.around(f.POS[node], f.SCALE[node]);
  } else if (shown_target) {
    v.around(t.POS[target], t.SCALE[target]);
  } else if (grouped) {
    for (int n : s.group)
      if (live(n)) v.around(f.POS[n], f.SCALE[n]);
  } else if (paired) {
    for (int c : s.pair_cells)
      for (int k = 1; k <= 3; ++k) v.take(f.POS[f.NODIX(c, k)]);
  } else if (s.list_on) {
    for (int i = 1; i <= s.listed.length(); ++i)
      if (live(s.listed[i])) v.take(f.POS[s.listed[i]]);
  } else {
    for (int a = 1; a <= f.NODES; ++a) {
      if (!f.node_in_use(a)) continue;
      v.take(f.POS[a]);
      const int m = a <= mesh_node.length() ? mesh_node[a] : 0;
      if (m >= 1 && m <= t.NODES) v.take(t.POS[m]);
    }
  }
  // Nothing to look at: no picture.
  if (!v.any) return;
  const boundsrec& b = v.b;
  // Numbers are written within three times the box, each side moved out by its extent.
  dbox3 labels = b.BOX;
  const dpoint3 extent{labels.xmax - labels.xmin, labels.ymax - labels.ymin, labels.zmax - labels.zmin};
  labels.xmin -= extent.x, labels.ymin -= extent.y, labels.zmin -= extent.z;
  labels.xmax += extent.x, labels.ymax += extent.y, labels.zmax += extent.z;
  const char* names[3];
  for (int k = 0; k < 3; ++k)
    names[k] = problem && k < problem->coord_names.length() ? problem->coord_names[k + 1].c_str() : "";
  frame_dbpicture(d, problem ? &problem->views[1] : nullptr, b, names);
  const palette& pens = palette::standard();
  // Pen 14 keeps the sides in the background of a highlight.
  d.setcolor(shown_node || grouped || s.list_on || paired ? 14 : pens.red);
  // Side k lies opposite corner k; a side shared by two triangles is drawn by the higher.
  for (int c = 1; c <= f.NCELLS; ++c) {
    if (!f.cell_in_use(c)) continue;
    for (int k = 1; k <= 3; ++k) {
      const int n = f.NABOR(c, k);
      if (n > c) continue;
      d.line3(f.POS[f.NODIX(c, k % 3 + 1)], f.POS[f.NODIX(c, (k + 1) % 3 + 1)]);
    }
  }
  d.setfont(1, 80, 0, 0);
  d.textalign(0.5, 0.5);
  char text[16];
  auto number = [&](int n, const dpoint3& at) {
    std::snprintf(text, sizeof text, "%d", n);
    d.label3(at, text);
  };
  if (shown_node) {
    d.setcolor(pens.red);
    number(node, f.POS[node]);
    const lvector& cells = f.NODECELLS[node];
    lvector around;
    for (int i = 1; i <= cells.length(); ++i)
      for (int k = 1; k <= 3; ++k) around.push_unique(f.NODIX(cells[i], k));
    for (int i = 1; i <= around.length(); ++i) {
      const int r = around[i];
      d.setcolor(r == node ? pens.orange : pens.magenta);
      d.line3(f.POS[node], f.POS[r]);
      number(r, f.POS[r]);
    }
    if (debug_state[3] && node <= advance_dir.length()) {
      d.setcolor(pens.green);
      d.line3(f.POS[node], f.POS[node] + f.SCALE[node] * advance_dir[node]);
    }
  }
  if (shown_target) {
    d.setcolor(12);
    number(target, t.POS[target]);
    const lvector& cells = t.NODECELLS[target];
    for (int i = 1; i <= cells.length(); ++i) draw_tet_edges(d, t, cells[i]);
  }
  if (grouped) {
    const int A = s.group[0], B = s.group[1], C = s.group[2], D = s.group[3];
    d.setcolor(pens.red);
    if (live(B) && live(A)) d.line3(f.POS[A], f.POS[B]);
    if (live(B) && live(D)) d.line3(f.POS[D], f.POS[B]);
    if (live(C) && live(A)) d.line3(f.POS[A], f.POS[C]);
    if (live(C) && live(D)) d.line3(f.POS[D], f.POS[C]);
    if (s.group_line && live(B) && live(C)) {
      d.setcolor(pens.black);
      d.line3(f.POS[B], f.POS[C]);
    }
    if (live(A) && live(D)) {
      d.setcolor(pens.magenta);
      d.line3(f.POS[A], f.POS[D]);
    }
    if (live(s.group_segment[0]) && live(s.group_segment[1])) {
      d.setcolor(pens.green);
      d.line3(f.POS[s.group_segment[0]], f.POS[s.group_segment[1]]);
    }
  }
  if (paired) {
    int corner[2][4];
    for (int j = 0; j < 2; ++j)
      for (int i = 1; i <= 3; ++i) corner[j][i] = f.NODIX(s.pair_cells[j], tri_rotation[s.pair_sides[j]][i]);
    d.setcolor(pens.red);
    for (int j = 0; j < 2; ++j)
      for (int i = 1; i <= 3; ++i) d.line3(f.POS[corner[j][i]], f.POS[corner[j][i % 3 + 1]]);
    d.setcolor(pens.green);
    for (int i = 1; i <= 3; ++i) d.line3(f.POS[corner[0][i]], f.POS[corner[1][i]]);
  }
  if (s.list_on) {
    d.setcolor(pens.red);
    const lvector& l = s.listed;
    for (int i = 1; i <= l.length(); ++i)
      for (int j = i + 1; j <= l.length(); ++j)
        if (live(l[i]) && live(l[j]) && l[i] <= ring.length() && ring[l[i]].find(l[j]) > 0)
          d.line3(f.POS[l[i]], f.POS[l[j]]);
  }
  d.setcolor(pens.red);
  for (int a = 1; a <= f.NODES; ++a) {
    if (!f.node_in_use(a)) continue;
    const dpoint3& q = f.POS[a];
    if (q.x < labels.xmin || q.x > labels.xmax || q.y < labels.ymin || q.y > labels.ymax || q.z < labels.zmin ||
        q.z > labels.zmax)
      continue;
    number(a, q);
  }
  if (auto* shown = dynamic_cast<fdrawing*>(&d)) shown->swap();
}

void nodefront3::show_picture(const char* message, int pause) {
  dbmesh_state& s = mesh_debug_state(problem);
  s.front = this;
  s.front_mark = 1;
  if (drawing* pane = problem ? problem->status_drawing : nullptr) show_shell(*pane);
  // A picture LINKHALT asked for is logged in a run nobody answers, which goes on; a
  // failure's picture ends such a run.
  if (pause != pause_none) pdedat::pause_quit(problem, message, pause == pause_picture ? 1 : 0);
  clear_front_highlights(s);
  debug_state[0] = debug_state[2] = 0;
  clear_front_mark(problem, this);
  if (problem && problem->plotpanel) problem->plotpanel->setrotate(0, 0);
}

void nodefront3::show_front(const char* message, bool force) {
  TRACE("nodefront3::show_front");
  show_picture(message, force ? pause_failure : pause_none);
}

bool paint_dbshell(const pderec* problem) {
  const dbmesh_state& s = mesh_debug_state(problem);
  if (!s.front_mark || !s.front) return false;
  if (drawing* pane = problem ? problem->status_drawing : nullptr) s.front->show_shell(*pane);
  return true;
}
