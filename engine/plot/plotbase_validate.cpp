// Validation of 2-D and 3-D plot geometry: the plot range, the plotting mesh
// rebuilt when stale, its axis captions and the sample grid of vector plots.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

// Brings the plotting mesh up to date with a computational mesh, or returns at once if it is still
// valid or the plot is a matrix grid. The order of steps matters: pdedat must be set before
// infer_cutplane, whose evaluator needs it, and the plane must be known before boxes are
// projected, cells cut or captions composed. fitbox is gathered only after nodes have been moved
// to their final places, and vector_plot_mesh then lays its sample grid over it.
int plotbase::validate_plot_mesh(compmesh& M) {
  TRACE("plotbase::validate_plot_mesh");
  if (pvalid || matrixgrid) return 1;
  drop_meshes();
  refmesh = &M;
  pdedat = M.problem;
  if (oncutplane) infer_cutplane();
  const dbox3& bounds = M.domain->bounds.BOX;
  if (framed) {
    zoombox = framebox;
    // The domain and the frame are compared by their diagonals: a 4 by 3 domain has 5, a 2 by 2
    // frame about 2.83, so frametrim becomes true.
    frametrim = std::hypot(bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin) >
                std::hypot(framebox.xmax - framebox.xmin, framebox.ymax - framebox.ymin);
  } else if (fullgrid) {
    zoombox = bounds;
  } else if (zoomed && !zoomfit) {
    zoom_box();
  } else if (oncutplane) {
    project_box(bounds);
  }
  // The box starts inside out so that the first node extends it to a point.
  fitbox.xmin = fitbox.ymin = kHuge;
  fitbox.xmax = fitbox.ymax = -kHuge;
  // keepbox is zoombox widened by a thousandth of its size on each side: 0 to 10 becomes -0.01 to
  // 10.01.
  const double wx = 0.001 * (zoombox.xmax - zoombox.xmin), wy = 0.001 * (zoombox.ymax - zoombox.ymin);
  keepbox.xmin = zoombox.xmin - wx;
  keepbox.xmax = zoombox.xmax + wx;
  keepbox.ymin = zoombox.ymin - wy;
  keepbox.ymax = zoombox.ymax + wy;
  switch (M.dim) {
    case 2:
      copy_2d_cells();
      if (gonxtree) move_plot_grid();
      break;
    case 3:
      if (oncutplane)
        cut_3d_cells();
      else if (onsurface <= 0)
        Thrower::internal_error("no plot surface selector");
      else
        copy_3d_surface();
      if (gonxtree && pmesh && pmesh->NODES > 0) move_plot_grid();
      break;
    default:
      Thrower::parse_error(source, "This Plot Form is not supported in 1D");
  }
  if (pdedat->metric.geomkind == cylinder) off_axis2(pdedat->metric.kind);
  fix_labels();
  // An empty mesh leaves pvalid at 0, so the next call builds again instead of returning early.
  pvalid = pmesh && pmesh->NODES > 0;
  if (pmesh)
    for (int n = 1; n <= pmesh->NODES; ++n) fitbox.extend(dpoint{pmesh->POS[n].x, pmesh->POS[n].y});
  if (vectors && pvalid) vector_plot_mesh();
  return pvalid;
}

void plotbase::vector_plot_mesh() {
  TRACE("plotbase::vector_plot_mesh");
  plotmesh& P = *pmesh;
  P.work_element.set_basis(P.basis);
  P.work_locator.set_element(P.work_element);
  finder::build_finder(P.finder, &P, 0);
  if (npointy == 0) npointy = npointx;
  // npointx points span npointx - 1 intervals, so at least two are needed for a finite spacing.
  double dx = (fitbox.xmax - fitbox.xmin) / (npointx - 1);
  double dy = (fitbox.ymax - fitbox.ymin) / (npointy - 1);
  // Outside a zoom both directions share the larger spacing. A 10 by 5 box with 11 points each way
  // gives 1 and 0.5, so both become 1; nx is then 10 and ny 5.
  if (!zoomed) dx = dy = std::max(dx, dy);
  vxspace = dx;
  vyspace = dy;
  const int nx = std::max(2, static_cast<int>(std::trunc((fitbox.xmax - fitbox.xmin) / dx)));
  const int ny = std::max(2, static_cast<int>(std::trunc((fitbox.ymax - fitbox.ymin) / dy)));
  selcells.resize(P.NCELLS, P.NCELLS);
  selcells.fill(0);
  selnodes.resize(P.NODES, P.NODES);
  selnodes.fill(0);
  samplepts.resize(0, nx * ny);
  samplecells.resize(0, nx * ny);
  // The grid is centred on fitbox, so what truncation left over is split evenly between the two
  // sides.
  const double x0 = 0.5 * (fitbox.xmin + fitbox.xmax) - nx * dx / 2;
  const double y0 = 0.5 * (fitbox.ymin + fitbox.ymax) - ny * dy / 2;
  locator& loc = P.work_locator;
  for (int i = 1; i <= npointx - 1; ++i) {
    for (int j = 1; j <= npointy - 1; ++j) {
      loc.point = dpoint3{x0 + (i - 1) * dx, y0 + (j - 1) * dy, 0};
      const int c = P.find_cell(loc, 0.001);
      // Points outside the mesh are dropped from both lists, so samplepts and samplecells stay
      // matched entry by entry.
      if (c <= 0) continue;
      samplepts.push(loc.point);
      samplecells.push(c);
      selcells.set(c);
      for (int k = 1; k <= P.nodes_per_cell; ++k)
        if (P.NODIX(c, k) > 0) selnodes.set(P.NODIX(c, k));
    }
  }
}

void plotbase::fix_labels() {
  if (fromto || onloop > 0) return;
  const pderec& p = *pdedat;
  auto name = [&](int k) -> const bstring& { return p.coord_names[k]; };
  if (p.dimension == 2 || !oncutplane) {
    if (p.coord_names.length() >= 2) {
      axlabel.assign(name(1));
      aylabel.assign(name(2));
    }
    return;
  }
  // Writes an axis as a sum of coordinate names. Coefficients near 0 are left out and one near 1
  // loses its factor, so (1, 0, 0) reads as just the first name and (0.6, 0, 0.8) as 0.6*x+0.8*z
  // for coordinates x, y, z.
  auto compose = [&](bstring& caption, const double* a) {
    caption.resize(0);
    bstring number;
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(a[k]) <= 1e-5) continue;
      if (caption.length() > 0) caption.append("+", 0);
      if (std::fabs(a[k] - 1) > 1e-5) {
        caption.append(number.from_double_trim(a[k]).trim());
        caption.append("*", 0);
      }
      if (k + 1 <= p.coord_names.length()) caption.append(p.coord_names[k + 1]);
    }
  };
  compose(axlabel, pmatrix + 1);
  compose(aylabel, pmatrix + 4);
}
