// Plot meshes of 2-D problems: the computational cells a plot covers, copied,
// refined to the plot's density, linearised, trimmed to its window, with its
// lines marked and its interface nodes doubled; the index grid of a matrix; displaced and axis-safe grids.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

// Builds the flat triangle mesh that a 2-D plot is drawn from, either as the index grid of a
// matrix or out of the cells of the computational mesh. For the second, map_2dplot_cells marks
// cells and nodes in selcells and selnodes, then copy_2d_cells fills pmesh, splits its cells to
// the plot's density and settles the line marks. move_plot_grid changes POS and off_axis2 changes
// MODELPOS, so both need pmesh to exist. keepbox is the shared window: it picks cells, sets the
// split size and trims, and move_plot_grid overwrites it with the displaced extent.
int plotbase::build_matrixgrid(int rows, int columns) {
  TRACE("plotbase2::build_matrixgrid");
  drop_meshes();
  pmesh = new plotmesh(tri3, nullptr);
  pmesh->problem = pdedat;
  // A tree supplies the values and with them the length of the axis; rows or columns count only
  // without one, and only then is the label set.
  auto axis = [&](tree* t, dvector& vals, int n, bstring& label, const char* caption) {
    if (t) {
      plot_evaluator().eval_array(vals, t);
      return;
    }
    vals.resize(n);
    for (int i = 1; i <= n; ++i) vals[i] = i;
    label.assign(caption, 0);
  };
  axis(xtree, xgridvals, rows, axlabel, "Index 1");
  axis(ytree, ygridvals, columns, aylabel, "Index 2");
  auto [x0, x1] = xgridvals.min_max();
  auto [y0, y1] = ygridvals.min_max();
  zoombox.xmin = x0;
  zoombox.xmax = x1;
  zoombox.ymin = y0;
  zoombox.ymax = y1;
  zoombox.zmin = zoombox.zmax = 0;
  plotmesh& P = *pmesh;
  const int n = ygridvals.length();
  for (int j = 1; j <= n; ++j) P.new_node(xgridvals[1], ygridvals[j], 0);
  for (int i = 2; i <= xgridvals.length(); ++i) {
    for (int j = 1; j <= n; ++j) {
      // Nodes are numbered along y first, so d - n is the same j at the previous x. With n = 3, i
      // = 2 and j = 2, d is 5 and the triangles are 4 5 2 and 2 5 3; the first completes the
      // square whose other half, 1 4 2, came from j = 1.
      const int d = P.new_node(xgridvals[i], ygridvals[j], 0);
      if (j > 1) P.new_tri(d - 1, d, d - n, 0);
      if (j < n) P.new_tri(d - n, d, d - n + 1, 0);
    }
  }
  for (int k = 1; k <= P.NODES; ++k) {
    P.MODELPOS[k] = P.POS[k];
    P.naborize2(k);
  }
  return 1;
}

void plotbase::include_cell(int cell) {
  selcells.set(cell);
  for (int j = 1; j <= refmesh->nodes_per_cell; ++j) {
    const int node = refmesh->NODIX(cell, j);
    if (node > 0) selnodes.set(node);
  }
}

// Needs the element set in work_locator and the finder built, as map_2dplot_cells does before its
// corner calls. A point for which no cell is found marks nothing.
int plotbase::include_point(double x, double y) {
  locator& loc = refmesh->work_locator;
  loc.point = dpoint3{x, y, 0};
  const int c = refmesh->find_cell(loc, 0.001);
  if (c > 0) include_cell(c);
  return c;
}

void plotbase::map_2dplot_cells() {
  TRACE("plotbase2::map_2dplot_cells");
  compmesh& R = *refmesh;
  auto poll = [&](int i) {
    if ((i & 4095) == 0) pdedat::check_interrupt(pdedat);
  };
  selnodes.resize(R.NODES, R.NODES);
  selnodes.fill(0);
  selcells.resize(R.NCELLS, R.NCELLS);
  selcells.fill(0);
  // A region list wins over the window, which then plays no part in the choice of cells.
  if (OnRegion.length() > 0) {
    for (int c = 1; c <= R.NCELLS; ++c) {
      poll(c);
      if (R.cell_in_use(c) && OnRegion.find(R.CELLREG[c]) > 0) include_cell(c);
    }
  } else if (zoomed || frametrim) {
    R.work_element.set_basis(R.basis);
    R.work_locator.set_element(R.work_element);
    for (int n = 1; n <= R.NODES; ++n) {
      poll(n);
      if (!R.node_in_use(n) || !keepbox.contains(dpoint{R.POS[n].x, R.POS[n].y})) continue;
      const lvector& cells = R.NODECELLS[n];
      for (int i = 1; i <= cells.length(); ++i) include_cell(cells[i]);
    }
    finder::build_finder(R.finder, &R, 0);
    const dbox& w = keepbox;
    const dpoint corners[4] = {{w.xmin, w.ymin}, {w.xmax, w.ymin}, {w.xmax, w.ymax}, {w.xmin, w.ymax}};
    // A window lying inside one cell holds no mesh node, so the node loop alone would select
    // nothing; the cells at the corners cover that case.
    for (int i = 0; i < 4; ++i) ccorners[i + 1] = include_point(corners[i].x, corners[i].y);
  } else {
    for (int c = 1; c <= R.NCELLS; ++c) {
      poll(c);
      if (R.cell_in_use(c)) include_cell(c);
    }
  }
  pdedat::check_interrupt(pdedat);
}

void plotbase::copy_2d_cells() {
  TRACE("plotbase2::copy_2d_cells");
  map_2dplot_cells();
  copy_pmesh(false);
  plotmesh& P = *pmesh;
  if (splittable && npointx > 0) {
    const int p = basisinfo.order[P.basis];
    // For a 4 by 1 window, npointx 100 and order 2, h is 2 * 2 / 100 = 0.04. A cell is then split
    // while its area exceeds 0.0008, the area of a right triangle with legs h.
    const double h = p * std::sqrt((keepbox.xmax - keepbox.xmin) * (keepbox.ymax - keepbox.ymin)) / npointx;
    cellsize = h;
    for (int pass = 1; pass <= 10; ++pass) {
      int splits = 0;
      // The count is fixed before the loop, so cells appended by a split wait for the next pass.
      const int count = P.NCELLS;
      for (int c = 1; c <= count; ++c) {
        P.poll(c);
        if (!P.cell_in_use(c)) continue;
        const dpoint3 &a = P.POS[P.NODIX(c, 1)], &b = P.POS[P.NODIX(c, 2)], &d = P.POS[P.NODIX(c, 3)];
        const double area = 0.5 * std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y));
        if (area > h * h / 2 && P.split_cell(c) > 0) ++splits;
      }
      if (splits == 0) break;
    }
    if (!vectors) {
      P.linearize();
      if (zoomed || frametrim) P.trimbox(keepbox);
      P.compress_cells();
      P.compress_nodes();
    }
    // 1 marks the boundary and material interfaces, 2 feature lines inside a material.
    const bool features = pdedat->FEATUREPLOT != 255;
    for (int c = 1; c <= P.NCELLS; ++c) {
      for (int k = 1; k <= 3; ++k) {
        if (P.BDID(c, k) <= 0) continue;
        P.BDID(c, k) = 1;
        const int n = P.NABOR(c, k);
        // A side without a neighbour is outer boundary and keeps its 1, as does one between two
        // materials. Sides with no positive id were skipped above and stay unmarked.
        if (n > 0 && P.CELLMAT[n] == P.CELLMAT[c]) P.BDID(c, k) = features ? 2 : 0;
      }
    }
    P.replicate2();
  }
  pdedat::check_interrupt(pdedat);
}

void plotbase::move_plot_grid() {
  TRACE("plotbase2::move_plot_grid");
  evaluator& ev = plot_evaluator();
  plotmesh& P = *pmesh;
  dbox box;
  box.xmin = box.ymin = kHuge;
  box.xmax = box.ymax = -kHuge;
  P.each_node_once(
      P.nodes_per_cell,
      [&](int, int src) {
        if (src == 0) Thrower::internal_error("Invalid Plot Cell Map");
        refmesh->cell_element(*ev.cur_elem, src);
        return true;
      },
      [&](int n) {
        // The displacement is read at MODELPOS, which stays put, and only POS moves, so the node
        // keeps its place in the model. The element of the source cell must be loaded first, which
        // the cell callback does.
        ev.cur_loc->locate(P.MODELPOS[n]);
        P.POS[n].x = ev.value(gonxtree);
        P.POS[n].y = ev.value(gonytree);
        box.xmin = std::min(box.xmin, P.POS[n].x);
        box.xmax = std::max(box.xmax, P.POS[n].x);
        box.ymin = std::min(box.ymin, P.POS[n].y);
        box.ymax = std::max(box.ymax, P.POS[n].y);
      });
  zoombox.xmin = box.xmin;
  zoombox.xmax = box.xmax;
  zoombox.ymin = box.ymin;
  zoombox.ymax = box.ymax;
  keepbox = box;
}

// Keeps model points at least tol away from the axis while POS, the drawn place, is unchanged.
// With cyl2x and tol 1e-6, a node at y = 0 gets y = 1e-6; with no domain, tol is 0 and only
// negative coordinates change.
void plotbase::off_axis2(int metric_kind) {
  const double tol = refmesh->domain ? refmesh->domain->bounds.fuzz : 0;
  plotmesh& P = *pmesh;
  for (int n = 1; n <= P.NODES; ++n) {
    if (metric_kind == cyl2x)
      P.MODELPOS[n].y = std::max(P.MODELPOS[n].y, tol);
    else if (metric_kind == cyl2y)
      P.MODELPOS[n].x = std::max(P.MODELPOS[n].x, tol);
  }
}
