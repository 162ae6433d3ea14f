// The status displays of pane 0: the domain or mesh being worked on, remembered per run
// so that the pane's rotation and the solvers can draw it again; the rotated-plot redraw.
#include "engine/plot/status_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/surfplot.h"
#include "engine/domain/domain.h"
#include "engine/domain/status_view.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/plot/doplot.h"
#include "engine/plot/doplot3.h"
#include "engine/plot/plot_drawers.h"
#include "engine/record/pderec.h"
#include "engine/record/plotkind.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"

namespace doplot {

namespace {

// One memory per run; the lock guards only the table.
std::mutex memories_lock;
std::map<const pderec*, std::unique_ptr<status_memory>>& memories() {
  static std::map<const pderec*, std::unique_ptr<status_memory>> table;
  return table;
}

dbox window_of(double x0, double y0, double x1, double y1) {
  dbox b;
  b.xmin = x0;
  b.ymin = y0;
  b.xmax = x1;
  b.ymax = y1;
  return b;
}

// Cells across the mesh's box beyond which its sides are drawn light.
constexpr double kDenseCellsAcross = 40;

const char* coord_name(const pderec* p, int k) {
  return p && k <= p->coord_names.length() ? p->coord_names[k].c_str() : "";
}

void set_rotatable(pderec* p, bool on) {
  if (p && p->plotpanel) p->plotpanel->setrotate(0, on ? 1 : 0);
}

// The caption starts at the top left corner of the pane.
void draw_caption(drawing& d, const char* caption) {
  if (!caption) return;
  d.setfont(d.attr ? d.attr->font : 0, d.attr ? d.attr->textsize1 : 40, 0, 0);
  d.textalign(0, 0);
  d.textat(d.range.xmin + 0.1 * (d.range.xmax - d.range.xmin), d.range.ymax, caption);
}

// The mesh drawn into the current list: a shaded surface in 3-D, cells and the domain
// boundary (in `boundary` colour, negative for each region its own) in 2-D.
void draw_status_mesh(const compmesh& m, pderec* p, drawing& d, int dimension, const status_memory& s,
                      int boundary) {
  if (dimension == 3) {
    doplot3::mesh_surface(m, d, p->views[1], p->PAINTGRID != 0, true, s.a, s.b, s.c, s.d);
    return;
  }
  const int regions = m.domain && m.domain->regions.used > 0 ? m.domain->regions.used : 1;
  if (dimension == 1) {
    // Many cells along the pane tick it light, as the sides of a fine 2-D mesh are drawn.
    int cells = 0;
    for (int c = 1; c <= m.NCELLS; ++c) cells += m.cell_in_use(c) ? 1 : 0;
    plot::show_line_mesh(m, d, m.bounds_min.x, m.bounds_max.x, coord_name(p, 1), m.CELLREG, regions,
                         cells > kDenseCellsAcross ? palette::standard().gray75 : -1);
    return;
  }
  const dbox window = window_of(m.bounds_min.x, m.bounds_min.y, m.bounds_max.x, m.bounds_max.y);
  const int layout = m.basis == tri3 ? 4 : m.basis == tri6 ? 5 : 6;
  // A mesh of many cells across its box draws no dark sides: a pixel or two apart they fill
  // the small Mesh pane in solid black, and the region boundaries drawn over them could no
  // longer be told. Painted cells then show their region's colour alone (light sides hid it
  // under grey); bare cells draw their sides light.
  const double dx = window.xmax - window.xmin, dy = window.ymax - window.ymin;
  int cells = 0;
  for (int c = 1; c <= m.NCELLS; ++c) cells += m.cell_in_use(c) ? 1 : 0;
  const double side = std::sqrt(2 * dx * dy / std::max(cells, 1));
  const bool dense = side > 0 && std::max(dx, dy) / side > kDenseCellsAcross;
  const bool painted = p->PAINTGRID != 0;
  plot::show_mesh(m, d, window, layout, coord_name(p, 1), coord_name(p, 2), m.CELLREG, painted, regions,
                  !dense ? -1 : painted ? plot::kSidesAsFill : palette::standard().gray75);
  if (m.domain) plot::show_domain(*m.domain, d, boundary, false);
}

}  // namespace

status_memory& status_state(const pderec* problem) {
  std::lock_guard<std::mutex> hold(memories_lock);
  std::unique_ptr<status_memory>& s = memories()[problem];
  if (!s) s = std::make_unique<status_memory>();
  return *s;
}

void release_status(const pderec* problem) {
  std::lock_guard<std::mutex> hold(memories_lock);
  memories().erase(problem);
}

void status_mesh(const compmesh* mesh, int dimension, const char* caption, int a, int b, int c, int d) {
  TRACE("doplot::status_mesh");
  if (!mesh) return;
  pderec* p = mesh->problem;
  // The 3-D front's picture gives the pane back: its redraw shows this display now.
  if (p) clear_front_mark(p);
  // The console has no status pane.
  if (!p || !p->status_drawing) return;
  const int dim = dimension != 0 ? dimension : mesh->dim;
  if (dim < 1) return;
  MutexLock hold(&p->plot_lock, "do_plot");
  fdrawing& draw = *p->status_drawing;
  status_memory& s = status_state(p);
  status_memory shown;
  shown.a = a;
  shown.b = b;
  shown.c = c;
  shown.d = d;
  draw.uselist(1);
  draw_status_mesh(*mesh, p, draw, dim, shown, -1);
  draw_caption(draw, caption);
  set_rotatable(p, dim == 3);
  draw.swap();
  s.of_domain = false;
  s.mesh = mesh;
  s.dimension = dim;
  s.has_caption = caption != nullptr;
  s.caption = bstring(caption ? caption : "");
  s.a = a;
  s.b = b;
  s.c = c;
  s.d = d;
}

void status_domain(domain* dm, const char* caption, int a, int b, const dpoint3* point) {
  TRACE("doplot::status_domain");
  if (!dm) return;
  pderec* p = dm->problem;
  if (!p || !p->status_drawing) return;
  fdrawing& draw = *p->status_drawing;
  draw.uselist(1);
  if (dm->dimension == 3) {
    doplot3::domain_view(*dm, draw, p->views[1]);
    set_rotatable(p, true);
    if (point) {
      draw.textalign(0.5, 0.5);
      draw.setfont(1, 50, 0, 0);
      draw.label3(*point, "X");
    }
  } else {
    plot::frame_domain(*dm, draw, p);
    plot::show_domain(*dm, draw, -1, false);
    set_rotatable(p, false);
    if (point) {
      draw.textalign(0.5, 0.5);
      draw.setfont(1, 50, 0, 0);
      draw.labelat(dpoint{point->x, point->y}, "X");
    }
  }
  if (caption) draw.textcolor(palette::standard().black);
  draw_caption(draw, caption);
  draw.swap();
  // The caption may be the remembered one itself: copy before replacing.
  const bstring kept(caption ? caption : "");
  status_memory& s = status_state(p);
  s.of_domain = true;
  s.mesh = nullptr;
  s.has_caption = caption != nullptr;
  s.caption = kept;
  s.a = a;
  s.b = b;
  s.has_point = point != nullptr;
  if (point) s.point = *point;
}

void redo_status(pderec* p) {
  TRACE("doplot::redo_status");
  if (!p || !p->status_drawing) return;
  const status_memory s = status_state(p);
  if (s.of_domain) {
    if (p->domain) status_domain(p->domain, s.has_caption ? s.caption.c_str() : nullptr, s.a, s.b,
                                 s.has_point ? &s.point : nullptr);
    // The domain redraw leaves the remembered display as it was.
    status_state(p) = s;
    return;
  }
  // Only the run's current mesh is drawn again: a mesh since replaced may be gone.
  if (!s.mesh || s.mesh != dynamic_cast<const compmesh*>(p->mesh)) return;
  fdrawing& draw = *p->status_drawing;
  draw.uselist(1);
  draw_status_mesh(*s.mesh, p, draw, s.dimension, s, palette::standard().gray90);
  draw_caption(draw, s.has_caption ? s.caption.c_str() : nullptr);
  draw.swap();
}

void redraw_mesh_pane(pderec* p) {
  TRACE("doplot::redraw_mesh_pane");
  if (!p || !p->status_drawing) return;
  if (paint_dbshell(p)) return;
  const dbmesh_state& s = mesh_debug_state(p);
  if (s.mesh)
    paint_dbmesh(*p->status_drawing, s);
  else if (s.cell_mesh)
    paint_dbcells(*p->status_drawing, s);
  else
    redo_status(p);
}

void redo_plot(plotrec& r, boundwindow* window) {
  TRACE("doplot::redo_plot");
  pderec* p = r.owner;
  if (!p) return;
  fdrawing& draw = r.draw;
  draw.bind(window, p->plotpanel);
  draw.uselist(1);
  plotattr& attr = p->plotattr[kSurfaceAttr];
  draw.setattr(&attr);
  attr.setcolormap(r.color_mode, p->COLORCYCLE, p->THERMAL_COLORS);
  try {
    if (r.kind == gridplot3) {
      if (r.surface) r.surface->show_3d_surface(draw, r.view, false);
      bstring view_line;
      plot::viewpoint_text(view_line, r.view);
      r.captions.append(view_line);
      draw.uselist(2);
      dvector none;
      draw.legend(none, false, false, 0, 0, &r.captions, 0);
      if (r.captions.length() > 0) r.captions.remove(r.captions.length());
    } else if (r.kind == surfaceplot) {
      if (r.levels.length() > 0)
        plot::surface_plot(r, r.levels, 0);
      else
        plot::surface_plot(r, r.levelvalues, r.contours);
    } else {
      frontend().pausemsg(p->pdename.c_str(), "illegal rotation request");
    }
  } catch (const rt_exception& e) {
    std::printf("Redo_Plot Runtime Exception: %s\n", e.what());
    frontend().infomsg(e.what(), "Redo_Plot");
  }
  // Only the turned picture and its legend were drawn again: the title, date and caption
  // lines of the production stay in view, where swapping an empty list would blank them.
  if (PageList* page = draw.page)
    for (drawlist* l : {page->PlotList, page->GridList, page->LabelList})
      if (l && l->lhead) l->swap();
  draw.redraw();
}

namespace {

// What the domain and the mesh generators show goes through these displays. Installed
// before the program starts, from the file that any run's status display links in.
class production_status : public status_view {
 public:
  void mesh(const compmesh* m, int dimension, const char* caption, int a, int b, int c, int d) override {
    status_mesh(m, dimension, caption, a, b, c, d);
  }
  void whole_domain(domain* dm, const char* caption, int a, int b, const dpoint3* point) override {
    status_domain(dm, caption, a, b, point);
  }
  void region(const domain& dm, drawing& d, const pderec* problem, int region) override {
    plot::show_region(dm, d, problem, region);
  }
  void outline(const domain& dm, drawing& d, const pderec* problem, int colour, bool all) override {
    plot::frame_domain(dm, d, problem);
    plot::show_domain(dm, d, colour, all);
  }
};

production_status the_status_view;

}  // namespace

void install_status_view() { set_status_pane(&the_status_view); }

namespace {
// Also at program start, for what draws without a run driver (the engine's own stage tests).
[[maybe_unused]] const bool status_view_installed = (install_status_view(), true);
}  // namespace

}  // namespace doplot
