// TABLE exports: the items on a regular grid of points over the plot box, as a
// TABLE data file (axis blocks, then DATA) or one FORMAT line per point.
#include <cstdio>
#include <optional>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/cell_reach.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

namespace {

// Finding a cell: plain tables take points a little outside the mesh, templates more.
constexpr double kTableTolerance = 0.01;
constexpr double kFormatTolerance = 0.1;

// Points along one axis: n from x0 (one point sits at x0).
struct axis {
  int n = 1;
  double x0 = 0;
  double dx = 0;
  double at(int i) const { return x0 + (i - 1) * dx; }
};

axis make_axis(double x0, double x1, int n) {
  axis a;
  a.n = n < 1 ? 1 : n;
  a.x0 = x0;
  a.dx = a.n > 1 ? (x1 - x0) / (a.n - 1) : 0;
  return a;
}

// A requested count below 1 counts as not given.
int pick_count(int requested, int other) { return requested >= 1 ? requested : other; }

void axis_block(FILE* f, const bstring& name, const axis& a) {
  bstring quoted;
  quote_name(quoted, name);
  std::fprintf(f, "\n %s %d\n", quoted.c_str(), a.n);
  number_rows rows(f);
  for (int i = 1; i <= a.n; ++i) rows.put(a.at(i));
  rows.end();
}

}  // namespace

// The ZOOM box of the geometry, or the domain's bounds when it has no x extent. A
// moving mesh has left the domain as drawn: its table spans the nodes where they are now.
dbox3 sample_box(pderec* p, const plotbase* g) {
  if (g && g->zoombox.xmax - g->zoombox.xmin > 0) return g->zoombox;
  if (p->MOVING && p->mesh && problem_mesh(p).NODES > 0) {
    const compmesh& m = problem_mesh(p);
    dbox3 b;
    b.xmin = m.bounds_min.x, b.ymin = m.bounds_min.y, b.zmin = m.bounds_min.z;
    b.xmax = m.bounds_max.x, b.ymax = m.bounds_max.y, b.zmax = m.bounds_max.z;
    return b;
  }
  if (p->domain) return p->domain->bounds.BOX;
  return dbox3{};
}

void table_export(plotrec& r, int kind) {
  TRACE("exporter::table_export");
  pderec* p = r.owner;
  plotbase* g = r.base >= 1 && r.base <= p->plotbases.used ? p->plotbases[r.base] : nullptr;
  const int dim = p->dimension;
  // A table draws no plot mesh, so its ZOOM window is evaluated here, before the file opens.
  if (g) g->zoom_box();
  const dbox3 box = sample_box(p, g);
  print_file out(r, kind, r.frame);
  if (!out) return;
  FILE* f = out.get();
  print_header(r, f, 0);
  const bool plain = !r.format_given;
  const int gx = g ? g->npointx : 0;
  const axis ax = make_axis(box.xmin, box.xmax, pick_count(r.printcounts[0], gx));
  axis ay, az;
  if (plain) axis_block(f, p->coord_names[1], ax);
  if (dim >= 2) {
    ay = make_axis(box.ymin, box.ymax, pick_count(r.printcounts[1], pick_count(g ? g->npointy : 0, ax.n)));
    if (plain) axis_block(f, p->coord_names[2], ay);
  }
  if (dim >= 3) {
    if (g && (g->onsurface > 0 || g->oncutplane)) {
      frontend().warningmsg(product_name.c_str(), "TABLE on Surface not yet implemented.");
      return;
    }
    az = make_axis(box.zmin, box.zmax, pick_count(r.printcounts[2], pick_count(g ? g->npointz : 0, ax.n)));
    if (plain) axis_block(f, p->coord_names[3], az);
  }
  point_probe probe(p);
  // Much of a curved solid's grid lies outside it, and the finder took each such point
  // to the test of every cell: the cells' reach turns those points away at once.
  cell_reach reach;
  std::optional<lent_reach> lent;
  if (p->mesh) {
    compmesh& m = problem_mesh(p);
    reach.build(m, plain ? kTableTolerance : kFormatTolerance);
    lent.emplace(m.finder, reach);
  }
  const int items = r.regiontrees.length();
  if (plain) {
    for (int item = 1; item <= items; ++item) {
      std::fprintf(f, "\n DATA { %s }\n", item <= r.argnames.length() ? r.argnames[item].c_str() : "");
      number_rows rows(f);
      for (int k = 1; k <= az.n; ++k)
        for (int j = 1; j <= ay.n; ++j) {
          for (int i = 1; i <= ax.n; ++i) {
            const int cell = probe.place(dpoint3{ax.at(i), ay.at(j), az.at(k)}, kTableTolerance);
            rows.put(cell ? probe.value(r.regiontrees[item]) : 0.0);
          }
          rows.end();
          std::fputc('\n', f);
          pdedat::check_interrupt(p);
        }
    }
    return;
  }
  r.work2.resize(items);
  for (int k = 1; k <= az.n; ++k)
    for (int j = 1; j <= ay.n; ++j) {
      for (int i = 1; i <= ax.n; ++i) {
        const dpoint3 at{ax.at(i), ay.at(j), az.at(k)};
        const int cell = probe.place(at, kFormatTolerance);
        for (int item = 1; item <= items; ++item) r.work2[item] = cell ? probe.value(r.regiontrees[item]) : 0.0;
        print_point(r, f, dpoint{at.x, at.y}, at, 0, p->time, r.work2, r.format, r.format_loc, !cell && r.dropout);
      }
      pdedat::check_interrupt(p);
    }
}

}  // namespace exporter
