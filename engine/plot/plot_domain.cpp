// Domain and mesh displays: the common 2-D frame, domain segments and regions,
// meshes filled or as lines, and the small outline map of a mesh.
#include <algorithm>
#include <cmath>

#include "baselib/containers/lvector.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/viewrec.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/plot_drawers.h"
#include "engine/record/pderec.h"

namespace plot {

namespace {

// Sides of a triangle: start corner, end corner, neighbour slot, inner nodes.
struct side_row {
  // Corners and inner nodes are local node numbers for NODIX, while slot is an index for NABOR.
  // The inner nodes run in order from start to end.
  int start, end, slot, inner1, inner2;
};
// The neighbour slot bears the number of the corner opposite the side. The first side joins
// corners 1 and 2 and looks across slot 3; it is traced 1,2 in a linear cell, 1,6,2 in a quadratic
// one and 1,6,9,2 in a cubic one.
constexpr side_row kSides[3] = {{1, 2, 3, 6, 9}, {2, 3, 1, 4, 7}, {3, 1, 2, 5, 8}};

// Without drawing attributes there is no level colour to ask for, and every index comes out black.
int colour_of(const drawing& d, int i, int n) {
  return d.attr ? d.attr->levelcolor(i, n) : palette::standard().black;
}

dpoint xy(const dpoint3& p) { return dpoint{p.x, p.y}; }

dbox box2(double x0, double y0, double x1, double y1) {
  dbox b;
  b.xmin = x0;
  b.ymin = y0;
  b.xmax = x1;
  b.ymax = y1;
  return b;
}

// Cells past the end of the map get index 1, so an empty map gives the whole mesh a single colour.
int map_at(const lvector& colours, int cell) { return cell <= colours.length() ? colours[cell] : 1; }

}  // namespace

void draw_frame(drawing& d, const dbox& window, int logs, bool equal, const char* xname, const char* yname) {
  d.autoscale(window, logs, equal);
  d.draw_axes(xname, yname);
}

// Numbers outside the edge list are ignored. Edges without the live flag are drawn only when `all`
// is set.
void show_segment(const domain& dm, drawing& d, int segment, int colour, bool all) {
  if (segment < 1 || segment > dm.edges.used) return;
  const edgerec& e = dm.edges(segment);
  if (!all && !(e.flags & edge_live)) return;
  const palette& pal = palette::standard();
  // A feature edge is gray whatever colour was asked for; otherwise a positive colour is used, and
  // 0 or less means black.
  d.setcolor((e.flags & edge_feature) ? pal.gray75 : colour > 0 ? colour : pal.black);
  const dpoint3& a = dm.joints(e.from_joint).position;
  const dpoint3& b = dm.joints(e.to_joint).position;
  switch (e.type) {
    case line_curve:
      d.line(a.x, a.y, b.x, b.y);
      break;
    case arc_curve:
    case erc_curve: {
      // The step follows the smaller radius, so a flat ellipse is still drawn finely: radii 1 and
      // 4 give 0.06.
      const double step = 0.03 * 2 * std::min(e.arc.rad[0], e.arc.rad[1]);
      d.ellarc(xy(a), e.arc.rad[0], e.arc.rad[1], e.arc.ang, e.arc.dang, step, e.arc.tilt);
      break;
    }
    case cubic_curve: {
      d.moveto(a.x, a.y);
      // Ten chords at equal steps of the edge length stand for the curve, the last one ending at
      // the full length.
      for (int k = 1; k <= 10; ++k) d.lineto_point(spline_point(e.spline, e.length * k / 10));
      break;
    }
    default:
      break;
  }
}

namespace {
// The name of the problem's k-th coordinate, empty without one.
const char* coord_name(const pderec* problem, int k) {
  return problem && k <= problem->coord_names.length() ? problem->coord_names[k].c_str() : "";
}
}  // namespace

void frame_domain(const domain& dm, drawing& d, const pderec* problem) {
  const dbox3& b = dm.bounds.BOX;
  draw_frame(d, box2(b.xmin, b.ymin, b.xmax, b.ymax), 0, true, coord_name(problem, 1), coord_name(problem, 2));
}

// Colour 0 draws everything black, a negative one gives each region its own level colour, and a
// positive one is used as it is. An edge listed in the loops of two regions is drawn twice, so the
// later region's colour stays on top.
void show_domain(const domain& dm, drawing& d, int colour, bool all) {
  TRACE("plot::show_domain");
  const int n = dm.regions.used;
  for (int r = 1; r <= n; ++r) {
    const int c = colour == 0 ? palette::standard().black : colour < 0 ? colour_of(d, r, n) : colour;
    const regionrec& region = dm.regions(r);
    for (int l = 1; l <= region.loops.length(); ++l) {
      // Loop and edge numbers can carry a sign, which plays no part in drawing; only the magnitude
      // is an index.
      const int loop = std::abs(region.loops[l]);
      if (loop < 1 || loop > dm.loops.used) continue;
      const lvector& segs = dm.loops(loop).loop_edges;
      for (int s = 1; s <= segs.length(); ++s) show_segment(dm, d, std::abs(segs[s]), c, all);
    }
  }
}

void show_region(const domain& dm, drawing& d, const pderec* problem, int region) {
  TRACE("plot::show_region");
  if (region < 1 || region > dm.regions.used) return;
  const int colour = colour_of(d, region, dm.regions.used);
  // A region without a boundary has an empty box: its picture frames the domain,
  // not the limits of the empty box.
  const dbox3& own = dm.regions(region).box;
  const dbox3& b = own.xmin <= own.xmax && own.ymin <= own.ymax ? own : dm.bounds.BOX;
  d.autoscale(box2(b.xmin, b.ymin, b.xmax, b.ymax), 0, true);
  // Named as the frame of the whole domain names them: the first picture of a review too.
  d.draw_axes(coord_name(problem, 1), coord_name(problem, 2));
  // Edges are chosen by the regions on their two sides rather than through the loops, so each is
  // drawn once even when the region lies on both sides of it.
  for (int s = 1; s <= dm.edges.used; ++s) {
    const edgerec& e = dm.edges(s);
    if (e.left_region == region || e.right_region == region) show_segment(dm, d, s, colour, false);
  }
}

// Draws the cells in use, either filled or as sides, with node positions taken from `pos`, which
// must reach every node number those cells use. The colours map a cell to an index out of `count`.
// A positive filter limits drawing to one region; 0 or less takes them all.
void draw_mesh(const coremesh& m, drawing& d, const dpoint3vector& pos, int layout, const lvector& colours,
               int filter, bool fill, int count, int side_pen) {
  TRACE("plot::draw_mesh");
  const int black = side_pen >= 0 ? side_pen : palette::standard().black;
  auto P = [&](int c, int k) { return xy(pos[m.NODIX(c, k)]); };
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    if (filter > 0 && m.CELLREG[c] != filter) continue;
    if (fill) {
      if (m.CELLREG[c] == 0) Thrower::internal_error("ZERO REGION");
      const int colour = colour_of(d, map_at(colours, c), count);
      // With kSidesAsFill the outline melts into the fill; -1 outlines in black, and a pen of 12
      // outlines in colour 12.
      const int outline = side_pen == kSidesAsFill ? colour : black;
      if (layout == 4)
        d.filltri(P(c, 1), P(c, 2), P(c, 3), colour, outline);
      else if (layout == 5)
        d.fillcell6(P(c, 1), P(c, 6), P(c, 2), P(c, 4), P(c, 3), P(c, 5), colour, outline);
      else
        d.fillcell8_values(P(c, 1), P(c, 6), P(c, 9), P(c, 2), P(c, 4), P(c, 7), P(c, 3), P(c, 5), colour, outline);
      continue;
    }
    // In line mode kSidesAsFill acts like -1: any negative pen leaves the sides in the colour of
    // the cell's map entry.
    d.setcolor(side_pen >= 0 ? side_pen : colour_of(d, map_at(colours, c), count));
    for (const side_row& s : kSides) {
      // Where cells 3 and 8 meet, cell 8 draws the side. An outer side, with neighbour 0, passes
      // the test too. Under a region filter the rule is off, because the larger neighbour may lie
      // in a region that is not drawn and the side would be lost; inner sides are then drawn
      // twice.
      const int nabor = m.NABOR(c, s.slot);
      // An interior side is drawn once, by the cell with the larger number.
      if (filter <= 0 && nabor >= c) continue;
      d.moveto_point(P(c, s.start));
      if (layout != 4) d.lineto_point(P(c, s.inner1));
      if (layout != 4 && layout != 5) d.lineto_point(P(c, s.inner2));
      d.lineto_point(P(c, s.end));
    }
  }
}

// The region's box sets the frame and its number becomes the filter for draw_mesh. With no
// positions nothing is drawn, not even the frame.
void show_region_mesh(const coremesh& m, drawing& d, const regionrec& region, const dpoint3vector& pos, int layout,
                      const char* xname, const char* yname, const lvector& colours, bool fill, int count) {
  if (pos.length() == 0) return;
  const dbox3& b = region.box;
  draw_frame(d, box2(b.xmin, b.ymin, b.xmax, b.ymax), 0, true, xname, yname);
  draw_mesh(m, d, pos, layout, colours, region.number, fill, count);
}

void show_mesh(const coremesh& m, drawing& d, const dbox& window, const dpoint3vector& pos, int layout,
               const char* xname, const char* yname, const lvector& colours, bool fill, int count) {
  if (pos.length() == 0) return;
  draw_frame(d, window, 0, true, xname, yname);
  draw_mesh(m, d, pos, layout, colours, 0, fill, count);
}

// Draws the mesh at its own node positions and, unlike the overload that takes positions, passes a
// side pen on.
void show_mesh(const coremesh& m, drawing& d, const dbox& window, int layout, const char* xname, const char* yname,
               const lvector& colours, bool fill, int count, int side_pen) {
  if (m.POS.length() == 0) return;
  draw_frame(d, window, 0, true, xname, yname);
  draw_mesh(m, d, m.POS, layout, colours, 0, fill, count, side_pen);
}

void show_line_mesh(const coremesh& m, drawing& d, double xmin, double xmax, const char* xname,
                    const lvector& colours, int count, int tick_pen) {
  TRACE("plot::show_line_mesh");
  if (m.POS.length() == 0) return;
  double length = xmax - xmin;
  // The negated test also catches a length that is not a number, as well as zero and reversed
  // limits; a unit length then keeps the strip from collapsing.
  if (!(length > 0)) length = 1;
  // A strip around the axis, as high as a tenth of the length: the ticks stand in it.
  const double h = 0.1 * length;
  // Limits 0 and 10 give h = 1: the strip runs from -1 to 1 and the ticks from -0.1 to 0.1. Equal
  // scaling is off, so the strip need not keep its one to five shape on the page.
  draw_frame(d, box2(xmin, -h, xmin + length, h), 0, false, xname, "");
  const int tick = tick_pen >= 0 ? tick_pen : palette::standard().black;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    const double a = m.POS[m.NODIX(c, 1)].x, b = m.POS[m.NODIX(c, 2)].x;
    // The pen is set again for each cell, because the previous one left its own colour behind.
    d.setcolor(tick);
    d.line(a, -0.1 * h, a, 0.1 * h);
    d.line(b, -0.1 * h, b, 0.1 * h);
    // The cell in its region's colour goes over the ticks.
    d.setcolor(colour_of(d, map_at(colours, c), count));
    d.line(a, 0, b, 0);
  }
}

// Draws a whole mesh picture in list 1 with clipping turned off first, so that a clip rectangle
// from an earlier plot cannot cut it.
void show_dbmesh(const coremesh& m, drawing& d, const dbox& window, const dpoint3vector& pos, int layout,
                 const char* xname, const char* yname, const lvector& colours, bool fill, int count) {
  TRACE("plot::show_dbmesh");
  d.uselist(1);
  d.noclip();
  show_mesh(m, d, window, pos, layout, xname, yname, colours, fill, count);
  // The swap comes after all the drawing and only for an fdrawing; on any other drawing the cast
  // gives null and the step is skipped.
  if (auto* f = dynamic_cast<fdrawing*>(&d)) f->swap();
}

void show_dbmesh(const coremesh& m, drawing& d, const dbox& window, int layout, const char* xname, const char* yname,
                 const lvector& colours, bool fill, int count) {
  show_dbmesh(m, d, window, m.POS, layout, xname, yname, colours, fill, count);
}

// Picks the map by dimension: 1-D cells as lines, the outer and region boundaries of a 2-D mesh,
// or the framed box of a 3-D one. The bounds and the view are used only in 3-D, where the caller's
// bounds are also overwritten.
void draw_outline(const coremesh& m, drawing& d, boundsrec& bounds, viewrec& view, const char* xname,
                  const char* yname, const char* zname) {
  TRACE("plot::draw_outline");
  if (d.attr) d.setcolor(d.attr->curvepen);
  const dbox box = box2(m.bounds_min.x, m.bounds_min.y, m.bounds_max.x, m.bounds_max.y);
  switch (m.dim) {
    case 1:
      d.autoscale(box, 0, false);
      for (int c = 1; c <= m.NCELLS; ++c)
        if (m.cell_in_use(c)) d.logline(xy(m.POS[m.NODIX(c, 1)]), xy(m.POS[m.NODIX(c, 2)]), 0);
      break;
    case 2: {
      d.autoscale(box, 0, true);
      const int order = m.basis == tri3 ? 1 : m.basis == tri6 ? 2 : 3;
      for (int c = 1; c <= m.NCELLS; ++c) {
        if (!m.cell_in_use(c)) continue;
        for (const side_row& s : kSides) {
          const int nabor = m.NABOR(c, s.slot);
          // A side is left out only when the cell across it belongs to the same region. The
          // neighbour number is tested first because it then serves as an index into CELLREG. A
          // side between two regions is drawn from both cells.
          if (nabor > 0 && m.CELLREG[nabor] == m.CELLREG[c]) continue;
          // The run is thinned to the nodes the basis has: the first side becomes 1,2 for order 1,
          // then 1,6,2 and 1,6,9,2, with n equal to 2, 3 and 4.
          int run[4] = {s.start, s.inner1, s.inner2, s.end};
          int n = 0;
          int nodes[4];
          nodes[n++] = run[0];
          if (order >= 2) nodes[n++] = run[1];
          if (order >= 3) nodes[n++] = run[2];
          nodes[n++] = run[3];
          for (int k = 1; k < n; ++k)
            d.logline(xy(m.POS[m.NODIX(c, nodes[k - 1])]), xy(m.POS[m.NODIX(c, nodes[k])]), 0);
        }
      }
      break;
    }
    case 3: {
      // The mesh's own extents replace the box passed in, so the frame fits the mesh even where
      // the domain's box differs; the other members of bounds are kept.
      bounds.BOX.xmin = m.bounds_min.x;
      bounds.BOX.ymin = m.bounds_min.y;
      bounds.BOX.zmin = m.bounds_min.z;
      bounds.BOX.xmax = m.bounds_max.x;
      bounds.BOX.ymax = m.bounds_max.y;
      bounds.BOX.zmax = m.bounds_max.z;
      d.setbox3d(bounds, 0, true, true, 1.1);
      d.setrange(d.range, true);
      d.setview(view);
      d.draw_frame3d(bounds, xname, yname, zname);
      break;
    }
    default:
      break;
  }
}

void draw_problem_outline(const pderec& p, drawing& d, viewrec& view) {
  const compmesh* mesh = dynamic_cast<const compmesh*>(p.mesh);
  // The cast gives null both when there is no mesh yet and when the mesh is of another type, and
  // nothing is drawn in either case.
  if (!mesh) return;
  auto name = [&](int k) { return k <= p.coord_names.length() ? p.coord_names[k].c_str() : ""; };
  boundsrec bounds;
  // Works on a copy, since draw_outline writes the mesh extents into the bounds it is given and
  // the domain's own must not change.
  if (p.domain) bounds = p.domain->bounds;
  draw_outline(*mesh, d, bounds, view, name(1), name(2), name(3));
}

}  // namespace plot
