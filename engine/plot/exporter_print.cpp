// Print files of contour, vector and elevation plots: their values on a regular grid
// of the plot box, or along the path, as a TABLE data file or one FORMAT line per point.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/element.h"
#include "engine/expr/locator.h"
#include "engine/expr/tree_utils.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/finder.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

namespace {

// A print grid finds cells a little outside the plot mesh.
constexpr double kPrintTolerance = 0.1;
// Points of the domain itself, for a point the plot mesh misses.
constexpr double kDomainTolerance = 0.01;

// n points from x0 to x1; a count of 1 is the one point at x0.
struct print_axis {
  int n = 1;
  double x0 = 0;
  double dx = 0;
  print_axis(double a, double b, int count) : n(count < 1 ? 1 : count), x0(a), dx(n > 1 ? (b - a) / (n - 1) : 0) {}
  double at(int i) const { return x0 + (i - 1) * dx; }
};

// A requested count below 1 counts as not given.
int pick(int requested, int other) { return requested >= 1 ? requested : other; }

void axis_block(FILE* f, const bstring& label, const char* gap, int n, auto at) {
  bstring quoted;
  quote_name(quoted, label);
  std::fprintf(f, "\n %s%s%d\n", quoted.c_str(), gap, n);
  number_rows rows(f);
  for (int i = 1; i <= n; ++i) rows.put(at(i));
  rows.end();
}

}  // namespace

void print_2dplot(plotrec& r, int kind, const dbox& box, const dvector2& values, int first, int second) {
  TRACE("exporter::print_2dplot");
  pderec* p = r.owner;
  plotbase& g = *p->plotbases[r.base];
  plotmesh& P = *g.pmesh;
  P.work_element.set_basis(P.basis);
  P.work_locator.set_element(P.work_element);
  finder::build_finder(P.finder, &P, 0);
  const bool pair = second > 0;
  print_file out(r, kind, r.frame);
  if (!out) return;
  FILE* f = out.get();
  int nx, ny;
  if (g.arraygrid) {
    nx = g.xgridvals.length();
    ny = g.ygridvals.length();
  } else {
    nx = pick(r.printcounts[0], g.npointx);
    ny = pick(r.printcounts[1], pick(g.npointy, nx));
  }
  const int items = r.args.length();
  if (items > 1 && !r.format_given) Thrower::tree_error(r.args[items], "Too Many Table Functions");
  if (pair && !r.format_given) {
    // A 3-D point needs its z to be found again: a cut plane or surface does not give it.
    r.format.assign(p->dimension == 3 ? "#x #y #z   #1 #2" : "#x #y   #1 #2");
    r.format_loc = r.source;
    r.format_given = 1;
  }
  print_header(r, f, pair ? 2 : 0);
  const print_axis ax(box.xmin, box.xmax, nx), ay(box.ymin, box.ymax, ny);
  const bool plain = !r.format_given;
  if (plain) {
    g.fix_labels();
    axis_block(f, g.axlabel, " ", ax.n, [&](int i) { return ax.at(i); });
    axis_block(f, g.aylabel, " ", ay.n, [&](int i) { return ay.at(i); });
    std::fprintf(f, "\n DATA \n");
  }
  const int comps = pair ? 2 : 1;
  const int rows_of[2] = {first, second};
  dvector& v = r.work2;
  v.resize(comps);
  locator& loc = P.work_locator;
  const bool on_surface = g.onsurface > 0 && p->dimension == 3;
  // A plot of the plane, or of a cut through a 3-D domain, whose mesh lies where the
  // domain does can read points its plot mesh misses from the computational mesh, in
  // the regions and layers the plot shows.
  const bool planar = p->dimension == 2 || (p->dimension == 3 && g.oncutplane);
  std::optional<point_probe> probe;
  if (planar && r.regiontrees.length() >= (pair && !g.vectors ? 2 : 1) && !g.gonxtree && !g.arraygrid &&
      !g.matrixgrid)
    probe.emplace(p);
  const domain* D = g.refmesh ? g.refmesh->domain : nullptr;
  auto shown = [&](int compartment) {
    if (p->dimension == 2) return g.OnRegion.length() == 0 || g.OnRegion.find(compartment) > 0;
    if (!D || compartment < 1 || compartment > D->regions.used)
      return g.OnRegion.length() == 0 && g.OnLayer.length() == 0;
    const regionrec& c = D->regions(compartment);
    return (g.OnRegion.length() == 0 || g.OnRegion.find(c.base) > 0) &&
           (g.OnLayer.length() == 0 || g.OnLayer.find(c.layer) > 0);
  };
  // Arrows of a 3-D vector lie in the cut plane, as the plot draws them.
  int arrow_size = 0;
  if (probe && g.vectors && p->dimension == 3)
    for (int k = 1; k <= r.regiontrees[1].length(); ++k)
      if (r.regiontrees[1][k]) arrow_size = std::max(arrow_size, trees::max_vector_size(r.regiontrees[1][k]));
  auto probed = [&]() {
    if (g.oncutplane) probe->loc.set_normal(g.cutplane.N);
    if (!pair) {
      v[1] = probe->value(r.regiontrees[1]);
    } else if (!g.vectors) {
      v[1] = probe->value(r.regiontrees[1]);
      v[2] = probe->value(r.regiontrees[2]);
    } else {
      dpoint3 w;
      probe->vector_value(w, r.regiontrees[1]);
      dpoint in_plane{w.x, w.y};
      if (g.oncutplane && arrow_size > 2) g.project(in_plane, w);
      v[1] = in_plane.x;
      v[2] = in_plane.y;
    }
  };
  auto space_of = [&](const dpoint& at) {
    dpoint3 space{at.x, at.y, 0};
    if (g.oncutplane) g.unproject(space, at);
    return space;
  };
  dvector heights;
  if (on_surface && !plain) {
    heights.resize(P.NODES);
    for (int n = 1; n <= P.NODES; ++n) heights[n] = P.MODELPOS[n].z;
  }
  for (int j = 1; j <= ay.n; ++j) {
    number_rows row(f);
    for (int i = 1; i <= ax.n; ++i) {
      const dpoint at{ax.at(i), ay.at(j)};
      loc.point = dpoint3{at.x, at.y, 0};
      const int cell = P.find_cell(loc, kPrintTolerance);
      if (cell != 0) {
        P.cell_element(P.work_element, cell < 0 ? -cell : cell);
        loc.locate(dpoint3{at.x, at.y, 0});
        for (int k = 1; k <= comps; ++k) v[k] = loc.value(values[rows_of[k - 1]]);
      } else if (probe && probe->place(space_of(at), kDomainTolerance) > 0 && shown(probe->elem.region)) {
        // A ZOOM window's trim, or the chord of a curved edge, can leave a point of the
        // domain out of the plot mesh: it takes the plotted value where it lies.
        probed();
      } else {
        // A plain table keeps its shape: the point reads 0, as TABLE exports write it.
        if (plain) row.put(0.0);
        continue;
      }
      if (plain) {
        row.put(v[1]);
        continue;
      }
      dpoint3 space = space_of(at);
      if (!g.oncutplane && on_surface) space.z = loc.value(heights);
      print_point(r, f, at, space, 0, p->time, v, r.format, r.format_loc, cell < 0 && r.dropout);
    }
    if (plain) {
      row.end();
      std::fputc('\n', f);
    }
    pdedat::check_interrupt(p);
  }
}

void print_2dplot(plotrec& r, int kind, const dbox& box, const dpointvector& vectors) {
  dvector2& parts = r.gridvalues;
  parts.resize(2);
  parts[1].resize(vectors.length());
  parts[2].resize(vectors.length());
  for (int n = 1; n <= vectors.length(); ++n) {
    parts[1][n] = vectors[n].x;
    parts[2][n] = vectors[n].y;
  }
  print_2dplot(r, kind, box, parts, 1, 2);
}

void print_lineout(plotrec& r, const dvector2& values, const dvector& integrals) {
  TRACE("exporter::print_lineout");
  pderec* p = r.owner;
  plotbase& g = *p->plotbases[r.base];
  const plotmesh& P = *g.pmesh;
  print_file out(r, kPrintFile, r.frame);
  if (!out) return;
  FILE* f = out.get();
  print_header(r, f, 0);
  const int items = values.length();
  const int nodes = P.NODES;
  if (nodes < 1) return;
  // Point k lies between path nodes a and a + 1 at fraction t (t = 0 on a node).
  const bool resample = r.printcounts[0] >= 1;
  const int count = resample ? r.printcounts[0] : nodes;
  // The points are placed by a measure that grows along the path: the distance, or in a
  // 1-D problem the coordinate, which falls along a path drawn toward smaller x.
  const double sense = P.POS[nodes].x < P.POS[1].x ? -1 : 1;
  auto along = [&](int m) { return sense * P.POS[m].x; };
  const print_axis path(along(1), along(1) + (along(nodes) - along(1)), count);
  int a = 1;
  auto locate = [&](int k, double& t) {
    if (!resample) {
      t = 0;
      return k;
    }
    const double target = path.at(k);
    while (a < nodes && target > along(a + 1)) ++a;
    if (a >= nodes) {
      t = 0;
      return nodes;
    }
    const double span = along(a + 1) - along(a);
    t = span > 0 ? (target - along(a)) / span : 0;
    return a;
  };
  auto mix = [&](int n, double t, auto of) { return t == 0 || n >= nodes ? of(n) : (1 - t) * of(n) + t * of(n + 1); };
  if (r.format_given) {
    dvector& v = r.work2;
    v.resize(items);
    for (int k = 1; k <= count; ++k) {
      double t;
      const int n = locate(k, t);
      const dpoint3 at = t == 0 || n >= nodes ? P.MODELPOS[n] : (1 - t) * P.MODELPOS[n] + t * P.MODELPOS[n + 1];
      for (int i = 1; i <= items; ++i) v[i] = mix(n, t, [&](int m) { return values[i][m]; });
      const double dist = mix(n, t, [&](int m) { return P.POS[m].x; });
      print_point(r, f, dpoint{at.x, at.y}, at, dist, p->time, v, r.format, r.format_loc, false);
    }
    return;
  }
  g.fix_labels();
  a = 1;
  axis_block(f, g.axlabel, "  ", count, [&](int k) {
    double t;
    const int n = locate(k, t);
    return mix(n, t, [&](int m) { return g.plot_spot(m, false); });
  });
  for (int i = 1; i <= items; ++i) {
    std::fprintf(f, "\n DATA { %s }\n", i <= r.argnames.length() ? r.argnames[i].c_str() : "");
    if (r.integrate && i <= integrals.length()) std::fprintf(f, "{ Integral=%14.10e }\n", integrals[i]);
    number_rows rows(f);
    a = 1;
    for (int k = 1; k <= count; ++k) {
      double t;
      const int n = locate(k, t);
      rows.put(mix(n, t, [&](int m) { return values[i][m]; }));
    }
    rows.end();
  }
}

}  // namespace exporter
