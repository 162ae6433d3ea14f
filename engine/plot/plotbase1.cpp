// Validation of 1-D plot geometry and the straight-path pipeline: the path's ends and
// planes, the computational cells it passes through, refined to the plot's resolution.
#include <algorithm>
#include <cmath>

#include "baselib/numerics/triangle.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/plot/plotpath.h"
#include "engine/record/pderec.h"

namespace {

// Builds the mesh of a 1-D plot path and the range of its horizontal axis. validate_1dplot_mesh
// settles the end points first, then hands over to skewer_cells for straight paths or trace_loop
// for boundary loops. skewer_cells picks the cells near the path, splits and trims them in pmesh,
// and has them reduced to a chain of two-node cells in pmesh1. The steps share epoint1, edir,
// eleng and the two planes, so these must be set before cut_cell or elevation_project runs. fitbox
// starts inverted here, so the first value boxer1 adds becomes both its minimum and its maximum.
void empty_fitbox(dbox& b) {
  b.xmin = b.ymin = plotbase::kHuge;
  b.xmax = b.ymax = -plotbase::kHuge;
}

}  // namespace

int plotbase::validate_1dplot_mesh(compmesh& M) {
  TRACE("plotbase1::validate_1dplot_mesh");
  // A geometry already built is reused as it stands; pvalid has to be cleared before a changed
  // mesh is picked up.
  if (pvalid) return 1;
  drop_meshes();
  empty_fitbox(fitbox);
  // Both pointers must be set before the steps below: fromtopoints reads the dimension from
  // pdedat, and skewer_cells reads refmesh.
  refmesh = &M;
  pdedat = M.problem;
  if (fromto) {
    fromtopoints(fromtree, totree, source);
  } else if (pdedat->dimension == 1) {
    // Without FROM and TO, a 1-D problem is plotted over its whole extent, taken from the nodes in
    // use only.
    double lo = kHuge, hi = -kHuge;
    for (int n = 1; n <= M.NODES; ++n) {
      if (!M.node_in_use(n)) continue;
      lo = std::min(lo, M.POS[n].x);
      hi = std::max(hi, M.POS[n].x);
    }
    edir = dpoint3{1, 0, 0};
    epoint1 = dpoint3{lo, 0, 0};
    epoint2 = dpoint3{hi, 0, 0};
    eleng = distance(epoint1, epoint2);
    fitbox.xmin = lo;
    fitbox.xmax = hi;
    fitbox.ymin = fitbox.ymax = 0;
    zoombox.xmin = lo;
    zoombox.xmax = hi;
    zoombox.ymin = zoombox.ymax = zoombox.zmin = zoombox.zmax = 0;
    axistag = 1;
  }
  if (onloop == 0)
    skewer_cells();
  else
    trace_loop();
  // This must follow the path building, since it edits the nodes of the finished pmesh.
  if (pdedat->metric.geomkind == cylinder) off_axis1();
  // Tags 1 to 3 take the coordinate's name and leave the label alone if the problem has fewer
  // names. Tag 9 also leaves it alone; what remains is labelled by distance.
  if (axistag >= 1 && axistag <= 3) {
    if (axistag <= pdedat->coord_names.length()) axlabel.assign(pdedat->coord_names[axistag]);
  } else if (axistag != 9) {
    axlabel.assign("Distance", 0);
  }
  // One node makes no segment, so a path needs at least two nodes to count as valid.
  pvalid = pmesh && pmesh->NODES > 1;
  return pvalid;
}

void plotbase::fromtopoints(tree* from, tree* to, const textlocator& where) {
  TRACE("plotbase1::fromtopoints");
  evaluator& ev = plot_evaluator();
  const int dimension = pdedat->dimension;
  epoint1 = epoint2 = dpoint3{0, 0, 0};
  ev.eval_point(epoint1, from, dimension);
  ev.eval_point(epoint2, to, dimension);
  edir = epoint2 - epoint1;
  eleng = edir.magnitude();
  // The check has to precede the division that makes edir a unit vector, on which
  // elevation_project and the planes below rely.
  if (eleng == 0) Thrower::parse_error(where, "ZERO Length Plot Axis");
  edir = edir / eleng;
  // A path within about 18 degrees of an axis is plotted against that coordinate: direction (0.96,
  // 0.28) gives tag 1. Two components of a unit vector cannot both exceed 0.95, so the tests never
  // compete. If none passes, axistag keeps its earlier value.
  if (std::fabs(edir.x) > 0.95) axistag = 1;
  if (std::fabs(edir.y) > 0.95) axistag = 2;
  std::fill(pcoef, pcoef + 5, 0.0);
  std::fill(qcoef, qcoef + 5, 0.0);
  // Chooses the constant term so that the plane evaluates to zero at epoint1.
  auto through_start = [&](double* c) { c[4] = -(c[1] * epoint1.x + c[2] * epoint1.y + c[3] * epoint1.z); };
  if (dimension < 3) {
    // In 2-D the normal is the direction turned a quarter turn: (0.6, 0.8) gives (0.8, -0.6).
    // qcoef stays zero, and cut_cell reads it only for 3-D meshes.
    pcoef[1] = edir.y;
    pcoef[2] = -edir.x;
    through_start(pcoef);
    return;
  }
  const double u = edir.x, v = edir.y, w = edir.z;
  const double au = std::fabs(u), av = std::fabs(v), aw = std::fabs(w);
  double a, b, c;
  // The normal is built against the axis with the smallest component of edir. That component
  // squared is at most 1/3, so s is at least sqrt(2/3) and the division cannot blow up.
  if (au <= av && au <= aw) {
    const double s = std::sqrt(1 - u * u);
    a = 0, b = w / s, c = -v / s;
  } else if (av <= aw) {
    const double s = std::sqrt(1 - v * v);
    a = -w / s, b = 0, c = u / s;
  } else {
    const double s = std::sqrt(1 - w * w);
    a = v / s, b = -u / s, c = 0;
  }
  pcoef[1] = a, pcoef[2] = b, pcoef[3] = c;
  through_start(pcoef);
  if (aw > 0.95) axistag = 3;
  // The cross product of edir and the first normal gives a second unit normal; the two planes meet
  // exactly in the path's line.
  qcoef[1] = v * c - w * b, qcoef[2] = w * a - u * c, qcoef[3] = u * b - v * a;
  through_start(qcoef);
}

// Signed distance along the path: negative before epoint1 and greater than eleng beyond epoint2.
double plotbase::elevation_project(const dpoint3& p) const { return dot(p - epoint1, edir); }

int plotbase::cut_cell(coremesh& m, int cell, double t) const {
  auto plane = [&](const double* c, const dpoint3& p) { return c[1] * p.x + c[2] * p.y + c[3] * p.z + c[4]; };
  auto straddles = [&](const double* c) {
    int above = 0, below = 0;
    for (int j = 1; j <= m.nodes_per_cell; ++j) {
      const double d = plane(c, m.POS[m.NODIX(cell, j)]);
      // A node closer to the plane than t counts on both sides, so a cell that merely touches the
      // line with a node or side is kept. With t = 0.01, a node at 0.005 satisfies both tests.
      above += d >= -t;
      below += d < t;
    }
    return above >= 1 && below >= 1;
  };
  if (!straddles(pcoef)) return 0;
  if (m.dim == 3 && !straddles(qcoef)) return 0;
  bool after_start = false, before_end = false;
  for (int j = 1; j <= m.nodes_per_cell; ++j) {
    // Different nodes may satisfy the two end tests, so one large cell spanning the whole path is
    // still accepted.
    const double s = elevation_project(m.POS[m.NODIX(cell, j)]);
    after_start = after_start || s >= -t;
    before_end = before_end || s <= eleng + t;
  }
  return after_start && before_end;
}

void plotbase::map_lineplot_cells() {
  TRACE("plotbase1::map_lineplot_cells");
  compmesh& R = *refmesh;
  const double t = R.domain ? R.domain->bounds.fuzz : 0;
  selnodes.resize(R.NODES, R.NODES);
  selnodes.fill(0);
  selcells.resize(R.NCELLS, R.NCELLS);
  selcells.fill(0);
  const double lo = std::min(epoint1.x, epoint2.x), hi = std::max(epoint1.x, epoint2.x);
  for (int c = 1; c <= R.NCELLS; ++c) {
    if ((c & 4095) == 0) pdedat::check_interrupt(pdedat);
    if (!R.cell_in_use(c)) continue;
    const int r = R.CELLREG[c];
    // An empty region or layer list means no restriction.
    if (OnRegion.length() > 0 && OnRegion.find(r) == 0) continue;
    if (OnLayer.length() > 0 &&
        (!R.domain || r > R.domain->regions.used || OnLayer.find(R.domain->regions(r).layer) == 0))
      continue;
    bool take;
    // The overlap test relies on node 1 of a 1-D cell being its left end.
    if (R.dim == 1)
      take = R.POS[R.NODIX(c, 2)].x >= lo && R.POS[R.NODIX(c, 1)].x <= hi;
    else
      take = cut_cell(R, c, t) != 0;
    if (take) include_cell(c);
  }
  pdedat::check_interrupt(pdedat);
}

void plotbase::trim1(double t) {
  plotmesh& P = *pmesh;
  bool removed = false;
  for (int c = 1; c <= P.NCELLS; ++c) {
    P.poll(c);
    if (!P.cell_in_use(c) || cut_cell(P, c, t)) continue;
    P.remove_cell(c);
    removed = true;
  }
  // Compaction waits until the loop is done because it renumbers the cells being visited.
  if (removed) {
    P.compress_cells();
    P.compress_nodes();
  }
}

void plotbase::skewer_cells() {
  TRACE("plotbase1::skewer_cells");
  map_lineplot_cells();
  copy_pmesh(false);
  plotmesh& P = *pmesh;
  if (P.NODES == 0) return;
  if (!splittable) {
    // A mesh that may not be split sets its own path ends: the nodes with the lowest and highest
    // x.
    int first = 1, last = 1;
    for (int n = 2; n <= P.NODES; ++n) {
      if (P.POS[n].x < P.POS[first].x) first = n;
      if (P.POS[n].x > P.POS[last].x) last = n;
    }
    epoint1 = P.POS[first];
    epoint2 = P.POS[last];
    edir = epoint2 - epoint1;
    pcoef[1] = 1;
  }
  cellsize = distance(epoint2, epoint1) / P.NODES;
  double t = 0.01 * cellsize;
  if (splittable && npointx > 0) {
    const int o = basisinfo.order[P.basis];
    // h is the longest side allowed before linearize. With eleng 10, npointx 100 and order 2, h is
    // 0.4, cellsize 0.2 and the tolerance 0.002.
    const double h = 2 * o * eleng / npointx;
    cellsize = h / o;
    t = 0.01 * cellsize;
    const double lo = std::min(epoint1.x, epoint2.x), hi = std::max(epoint1.x, epoint2.x);
    for (int pass = 1; pass <= 100; ++pass) {
      int splits = 0;
      // The count is fixed before the pass, so cells numbered beyond it are examined in the next
      // one.
      const int count = P.NCELLS;
      for (int c = 1; c <= count; ++c) {
        P.poll(c);
        if (!P.cell_in_use(c)) continue;
        const int a = P.NODIX(c, 1), b = P.NODIX(c, 2);
        bool split = false;
        if (P.dim == 1)
          // Only cells along the path: a short path on a long line split the whole line
          // to its point spacing, without end.
          split = distance(P.POS[a], P.POS[b]) > h && std::max(P.POS[a].x, P.POS[b].x) >= lo - t &&
                  std::min(P.POS[a].x, P.POS[b].x) <= hi + t;
        else if (P.dim == 2)
          split = triangle_area(P.POS[a], P.POS[b], P.POS[P.NODIX(c, 3)]) > 1.6 * 0.21650635 * h * h;
        else
          split = P.tet_volume(a, b, P.NODIX(c, 3), P.NODIX(c, 4)) > 2 * 0.11785 * h * h * h;
        // Only successful splits count; a cell that refuses to split cannot keep the passes going.
        if (split && P.split_cell(c) > 0) ++splits;
      }
      // Trimming after each pass discards pieces that have fallen off the path, so later passes do
      // not refine them further.
      if (refmesh->dim > 1) trim1(t);
      if (splits == 0) break;
    }
  }
  P.linearize();
  if (splittable) trim1(t);
  if (P.dim == 1)
    line_mesh1(cellsize);
  else
    line_mesh(cellsize);
}

// Widens the horizontal range by one path point, using the distance e for tag 0 and a coordinate
// of p otherwise.
void plotbase::boxer1(double e, const dpoint3& p) {
  double v = 0;
  switch (axistag) {
    case 0:
      v = e;
      break;
    case 1:
    case 9:
      v = p.x;
      break;
    case 2:
      v = p.y;
      break;
    case 3:
      v = p.z;
      break;
    default:
      Thrower::internal_error("Illegal Axis Tag");
  }
  fitbox.xmin = std::min(fitbox.xmin, v);
  fitbox.xmax = std::max(fitbox.xmax, v);
}

void plotbase::off_axis1() {
  const double t = refmesh->domain ? refmesh->domain->bounds.fuzz : 0;
  plotmesh& L = *pmesh;
  const int kind = pdedat->metric.kind;
  // Only MODELPOS is lifted to at least the tolerance; POS, on which the distances rest, is
  // untouched.
  for (int n = 1; n <= L.NODES; ++n) {
    if (kind == cyl2x)
      L.MODELPOS[n].y = std::max(L.MODELPOS[n].y, t);
    else if (kind == cyl2y)
      L.MODELPOS[n].x = std::max(L.MODELPOS[n].x, t);
  }
}

plotmesh& plotbase::fresh_line_mesh(double size) {
  delete pmesh1;
  pmesh1 = new plotmesh(lin2, nullptr);
  pmesh1->problem = pdedat;
  pmesh1->coord_dim = refmesh->coord_dim;
  marknodes.resize(0);
  endnodes.resize(0);
  cellsize = size;
  // Discards the range set earlier from the whole domain, so that boxer1 can regrow it from the
  // path itself.
  empty_fitbox(fitbox);
  return *pmesh1;
}

// The line mesh of a 1-D cut mesh: the chain of its cells from where the path starts.
void plotbase::line_mesh1(double size) {
  TRACE("plotbase1::line_mesh1");
  plotmesh& P = *pmesh;
  plotmesh& L = fresh_line_mesh(size);
  // Recomputed because skewer_cells may have replaced the end points without normalising the
  // direction.
  edir = epoint2 - epoint1;
  edir = edir / edir.magnitude();
  if (P.NODES > 0) {
    dvector& s = sampledist;
    s.resize(P.NODES);
    int i0 = 1;
    for (int i = 1; i <= P.NODES; ++i) {
      s[i] = elevation_project(P.POS[i]);
      if (s[i] < s[i0]) i0 = i;
    }
    edist = 0;
    int f = L.new_node(P.POS[i0], 0);
    L.MODELPOS[f] = P.MODELPOS[i0];
    int v = i0;
    auto other = [&](int cell, int node) { return P.NODIX(cell, 1) == node ? P.NODIX(cell, 2) : P.NODIX(cell, 1); };
    if (s[v] < 0) {
      // Climbs from the lowest node to the first one at or past FROM, remembering the node before
      // it. A step that gains no distance ends the climb.
      int p = v;
      while (s[v] < 0) {
        const lvector& cells = P.NODECELLS[v];
        if (cells.length() == 0) break;
        const int c1 = cells[1], c2 = cells.length() > 1 ? cells[2] : cells[1];
        const int a = other(c1, v), b = other(c2, v);
        const int next = s[a] > s[b] ? a : b;
        if (s[next] <= s[v]) break;
        p = v;
        v = next;
      }
      if (p != v && s[v] > s[p]) {
        // Places the first node at distance zero between p and v: distances -1 and 3 give w =
        // 0.25, a quarter of the way from p.
        const double w = std::fabs(s[p]) / (s[v] - s[p]);
        L.POS[f] = (1 - w) * P.POS[p] + w * P.POS[v];
        L.MODELPOS[f] = (1 - w) * P.MODELPOS[p] + w * P.MODELPOS[v];
      }
    }
    marknodes.push(f);
    endnodes.push(f);
    boxer1(s[v], P.MODELPOS[v]);
    int q = 0, last = f;
    for (;;) {
      const lvector& cells = P.NODECELLS[v];
      if (cells.length() == 0 || (fromto && s[v] >= eleng)) break;
      const int C = cells[1];
      int n = other(C, v), through = C;
      // The walk may only move to greater distance, so when the first cell leads back the second
      // is tried, and through records which cell is really crossed.
      if (!(s[n] > s[v])) {
        if (cells.length() > 1) {
          const int C2 = cells[2];
          n = s[P.NODIX(C2, 1)] > s[v] ? P.NODIX(C2, 1) : P.NODIX(C2, 2);
          through = C2;
          if (!(s[n] > s[v])) break;
        } else {
          // A negative link crosses a contact or jump interface; a periodic end has no
          // node at the same distance and ends the chain.
          int linked = P.NABOR(C, 2) < 0 ? -P.NABOR(C, 2) : P.NABOR(C, 1) < 0 ? -P.NABOR(C, 1) : 0;
          if (linked <= 0) break;
          // The node across the interface lies at the same distance, so this step adds a
          // zero-length cell and the walk goes on from the far side.
          if (s[P.NODIX(linked, 2)] == s[v])
            n = P.NODIX(linked, 2);
          else if (s[P.NODIX(linked, 1)] == s[v])
            n = P.NODIX(linked, 1);
          else
            break;
          if (n == v) break;
        }
      }
      // A segment given FROM ... TO stops at its TO point, as its start is cut at FROM:
      // the cells past it hold none of the path.
      const bool cut = fromto && s[n] > eleng;
      // With eleng 10, s[v] = 9 and s[n] = 13, w is 0.25 and the last node lands at distance 10.
      const double w = cut ? (eleng - s[v]) / (s[n] - s[v]) : 1;
      const dpoint3 model = cut ? (1 - w) * P.MODELPOS[v] + w * P.MODELPOS[n] : P.MODELPOS[n];
      const int N = L.new_node(cut ? (1 - w) * P.POS[v] + w * P.POS[n] : P.POS[n], 0);
      L.MODELPOS[N] = model;
      const int T = L.new_cell(P.CELLREG[through]);
      L.NODIX(T, 1) = last;
      L.NODIX(T, 2) = N;
      L.new_nodecell(last, T);
      L.new_nodecell(N, T);
      L.SOURCECELL[T] = P.SOURCECELL[through];
      L.CELLMAT[T] = P.CELLMAT[through];
      // Side 2 of a line cell links to the previous cell and side 1 to the next; zero marks an
      // open end.
      L.NABOR(T, 2) = q;
      if (q > 0) L.NABOR(q, 1) = T;
      boxer1(cut ? eleng : s[n], model);
      // A node reached twice would loop for ever (a closed chain).
      if (cut || n == i0) break;
      v = n;
      q = T;
      last = N;
      // A backstop on the chain's length, in case the walk revisits nodes other than i0.
      if (L.NCELLS > P.NCELLS + 2) break;
    }
  }
  marknodes.push(L.NODES);
  endnodes.push(L.NODES);
  plotpath::mark_pieces(L);
  plotpath::take_line_mesh(*this);
  // The distances are indexed by node numbers of the cut mesh, so they have no use once the line
  // mesh is finished.
  sampledist.release();
}
