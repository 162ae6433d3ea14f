// The 3-D front's debug picture on the run's mesh pane: its triangles and node numbers,
// and the mark by which the pane's redraw shows the front again while the picture is up.
#include <cstdio>

#include "baselib/numerics/boundsrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/fem/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

void nodefront3::show_shell(drawing& d) const {
  TRACE("nodefront3::show_shell");
  const compmesh& f = *front_mesh;
  boundsrec b;
  bool any = false;
  for (int a = 1; a <= f.NODES; ++a) {
    if (!f.node_in_use(a)) continue;
    any = true;
    b.BOX.extend(f.POS[a]);
    const int m = a <= mesh_node.length() ? mesh_node[a] : 0;
    if (m >= 1 && m <= target_mesh->NODES) b.BOX.extend(target_mesh->POS[m]);
  }
  // An empty front has no box to draw in.
  if (!any) return;
  // Numbers are written within three times the box, each side moved out by its extent.
  dbox3 labels = b.BOX;
  const dpoint3 extent{labels.xmax - labels.xmin, labels.ymax - labels.ymin, labels.zmax - labels.zmin};
  labels.xmin -= extent.x, labels.ymin -= extent.y, labels.zmin -= extent.z;
  labels.xmax += extent.x, labels.ymax += extent.y, labels.zmax += extent.z;
  const char* names[3];
  for (int k = 0; k < 3; ++k)
    names[k] = problem && k < problem->coord_names.length() ? problem->coord_names[k + 1].c_str() : "";
  frame_dbpicture(d, problem ? &problem->views[1] : nullptr, b, names);
  d.setcolor(palette::standard().red);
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
  for (int a = 1; a <= f.NODES; ++a) {
    if (!f.node_in_use(a)) continue;
    const dpoint3& q = f.POS[a];
    if (q.x < labels.xmin || q.x > labels.xmax || q.y < labels.ymin || q.y > labels.ymax || q.z < labels.zmin ||
        q.z > labels.zmax)
      continue;
    std::snprintf(text, sizeof text, "%d", a);
    d.label3(q, text);
  }
  if (auto* shown = dynamic_cast<fdrawing*>(&d)) shown->swap();
}

void nodefront3::show_front(const char* message, bool force) {
  TRACE("nodefront3::show_front");
  dbmesh_state& s = mesh_debug_state(problem);
  s.front = this;
  s.front_mark = 1;
  if (drawing* pane = problem ? problem->status_drawing : nullptr) show_shell(*pane);
  if (force) pdedat::pause_quit(problem, message, 0);
  clear_front_mark(problem, this);
  if (problem && problem->plotpanel) problem->plotpanel->setrotate(0, 0);
}

bool paint_dbshell(const pderec* problem) {
  const dbmesh_state& s = mesh_debug_state(problem);
  if (!s.front_mark || !s.front) return false;
  if (drawing* pane = problem ? problem->status_drawing : nullptr) s.front->show_shell(*pane);
  return true;
}
