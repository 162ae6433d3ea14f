// Plot meshes of 3-D problems: the tetrahedra that touch a cut plane or a surface,
// copied, refined to the plot's density and filtered, then flattened into a triangle
// mesh whose POS holds plot coordinates and whose MODELPOS holds the points in space.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

namespace {

// Tetrahedron faces opposite each vertex, in the order of the face table.
constexpr int kTetFaces[5][3] = {{0, 0, 0}, {2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};

// Distances to the cut plane below this count as lying on it; it comes from the domain's bounds,
// and is 0 when the mesh has no domain.
double tolerance(const compmesh& R) { return R.domain ? R.domain->bounds.fuzz : 0; }

}  // namespace

// Selects the tetrahedra the plane may cut by giving each node a set of bits and joining the bits
// of a cell's nodes, so the plane distance and projection are worked out once per node. The choice
// is generous at the window's edge; refine_3d_plotmesh narrows it later.
void plotbase::map_3dcut_cells() {
  TRACE("plotbase3::map_3dcut_cells");
  compmesh& R = *refmesh;
  const double tol = tolerance(R);
  selnodes.resize(R.NODES, R.NODES);
  selnodes.fill(0);
  selcells.resize(R.NCELLS, R.NCELLS);
  selcells.fill(0);
  lvector bits;
  bits.resize(R.NODES);
  for (int n = 1; n <= R.NODES; ++n) {
    if ((n & 4095) == 0) pdedat::check_interrupt(pdedat);
    const double d = cutplane.distance(R.POS[n]);
    // Bit 1 is above the plane and bit 2 below; a node within a positive tolerance gets both, so a
    // cell that merely touches the plane still passes the test for 3.
    int b = (d > -tol ? 1 : 0) | (d < tol ? 2 : 0);
    if (zoomed) {
      dpoint q;
      project(q, R.POS[n]);
      if (keepbox.contains(q)) b |= 4;
      if (q.x > keepbox.xmin && q.x < keepbox.xmax) b |= 8;
      if (q.y > keepbox.ymin && q.y < keepbox.ymax) b |= 16;
    } else {
      b |= 4;
    }
    bits[n] = b;
  }
  const domain* D = R.domain;
  // Starts inside out so that the first extend sets every bound; the box later gives
  // refine_and_flatten its cell size.
  meshbox.xmin = meshbox.ymin = meshbox.zmin = kHuge;
  meshbox.xmax = meshbox.ymax = meshbox.zmax = -kHuge;
  for (int c = 1; c <= R.NCELLS; ++c) {
    if ((c & 4095) == 0) pdedat::check_interrupt(pdedat);
    if (!R.cell_in_use(c)) continue;
    const int r = R.CELLREG[c];
    if (D && r >= 1 && r <= D->regions.used) {
      const regionrec& g = D->regions(r);
      if (OnRegion.length() > 0 && OnRegion.find(g.base) == 0) continue;
      if (OnLayer.length() > 0 && OnLayer.find(g.layer) == 0) continue;
    }
    int all = 0;
    for (int j = 1; j <= R.nodes_per_cell; ++j) all |= bits[R.NODIX(c, j)];
    // Nodes at distances 2 and -1 give 1 | 2 = 3, so the cell reaches both sides. For the window,
    // either one node lies inside it, or one node fits its x range and one its y range (8 | 16 =
    // 24), which also catches cells that span the window with no node in it.
    if ((all & 3) != 3 || !((all & 4) || (all & 24) == 24)) continue;
    include_cell(c);
    for (int j = 1; j <= R.nodes_per_cell; ++j) meshbox.extend(R.POS[R.NODIX(c, j)]);
  }
}

// Works from faces to cells: first the faces on the wanted surface and the regions they are seen
// from, then the cells of those regions that own such a face. plotfaces stays in use afterwards,
// as the filter in refine_3d_plotmesh and for picking triangles in flatten_3dsurface.
void plotbase::map_3dsurface_cells() {
  TRACE("plotbase3::map_3dsurface_cells");
  compmesh& R = *refmesh;
  if (R.basis != tet4 && R.basis != tet10 && R.basis != tet20) Thrower::internal_error("Illegal Basis");
  const domain& D = *R.domain;
  plotfaces.resize(0);
  plotregions.resize(0);
  for (int f = 1; f <= D.faces.used; ++f) {
    const facerec& F = D.faces(f);
    if (F.kind != surface_face || F.level != onsurface) continue;
    if (OnRegion.length() > 0 && OnRegion.find(F.source_item) == 0) continue;
    plotfaces.push(f);
    if (OnLayer.length() == 0) {
      int shown = std::max(F.regions[0], F.regions[1]);
      // One side is enough, since taking both would draw a shared face twice. Between regions 2
      // and 5 the choice is 5, or 2 when region 5 carries the flag; a result of 0 adds no region.
      if (shown >= 1 && shown <= D.regions.used && D.regions(shown).flag) shown = std::min(F.regions[0], F.regions[1]);
      if (shown >= 1) plotregions.push_unique(shown);
    } else {
      for (int side = 0; side < 2; ++side) {
        const int r = F.regions[side];
        if (r >= 1 && r <= D.regions.used && OnLayer.find(D.regions(r).layer) > 0) plotregions.push_unique(r);
      }
    }
  }
  selnodes.resize(R.NODES, R.NODES);
  selnodes.fill(0);
  selcells.resize(R.NCELLS, R.NCELLS);
  selcells.fill(0);
  meshbox.xmin = meshbox.ymin = meshbox.zmin = kHuge;
  meshbox.xmax = meshbox.ymax = meshbox.zmax = -kHuge;
  const int order = basisinfo.order[R.basis];
  const int face_nodes = order == 1 ? 3 : order == 2 ? 6 : 9;
  for (int c = 1; c <= R.NCELLS; ++c) {
    if ((c & 4095) == 0) pdedat::check_interrupt(pdedat);
    if (!R.cell_in_use(c) || plotregions.find(R.CELLREG[c]) == 0) continue;
    bool take = false;
    for (int k = 1; k <= 4 && !take; ++k) {
      if (plotfaces.find(R.BDID(c, k)) == 0) continue;
      if (!zoomed) {
        take = true;
        break;
      }
      for (int j = 1; j <= face_nodes && !take; ++j) {
        dpoint q;
        project(q, R.POS[R.NODIX(c, tet_face_nodes[order][k][j])]);
        take = keepbox.contains(q);
      }
      if (!take) break;
    }
    if (!take) continue;
    include_cell(c);
    for (int j = 1; j <= R.nodes_per_cell; ++j) meshbox.extend(R.POS[R.NODIX(c, j)]);
  }
}

// Alternates splitting with dropping the cells that miss the plane or surface, so later passes
// refine only what will be drawn. With h = 0 nothing is split and a single filtering pass runs.
void plotbase::refine_3d_plotmesh(double h) {
  TRACE("plotbase3::refine_3d_plotmesh");
  plotmesh& P = *pmesh;
  const double tol = tolerance(*refmesh);
  for (int pass = 1; pass <= 10; ++pass) {
    int splits = 0;
    if (h > 0) {
      const int count = P.NCELLS;
      for (int c = 1; c <= count; ++c) {
        P.poll(c);
        if (!P.cell_in_use(c)) continue;
        const int v[4] = {P.NODIX(c, 1), P.NODIX(c, 2), P.NODIX(c, 3), P.NODIX(c, 4)};
        double mean = 0;
        for (int k = 1; k <= 6; ++k)
          mean += distance2(P.POS[P.NODIX(c, tet_edge_nodes[1][k][1])], P.POS[P.NODIX(c, tet_edge_nodes[1][k][2])]);
        mean /= 6;
        // 0.11785 h cubed is the volume of a regular tetrahedron of edge h. The volume alone would
        // let long flat cells through, so the mean squared edge is tested too: at h = 1 a regular
        // cell of edge 1.2 has volume 0.204, below the limit of 0.236, but its mean of 1.44
        // exceeds 1 and it is split.
        if ((P.tet_volume(v[0], v[1], v[2], v[3]) > 2 * 0.11785 * h * h * h || mean > h * h) && P.split_cell3(c) > 0)
          ++splits;
      }
    }
    for (int c = 1; c <= P.NCELLS; ++c) {
      P.poll(c);
      if (!P.cell_in_use(c)) continue;
      bool keep;
      // The filter follows onsurface, not the caller, so it must be positive for a surface plot
      // and at most 0 for a cut.
      if (onsurface <= 0) {
        bool above = false, below = false;
        for (int j = 1; j <= P.nodes_per_cell; ++j) {
          const double d = cutplane.distance(P.POS[P.NODIX(c, j)]);
          above = above || d > -tol;
          below = below || d < tol;
        }
        keep = above && below;
      } else {
        keep = false;
        for (int k = 1; k <= 4 && !keep; ++k) keep = plotfaces.find(P.BDID(c, k)) > 0;
      }
      if (keep && zoomed) {
        bool in = false;
        for (int j = 1; j <= P.nodes_per_cell && !in; ++j) {
          dpoint q;
          project(q, P.POS[P.NODIX(c, j)]);
          in = keepbox.contains(q);
        }
        keep = in;
      }
      if (!keep) P.CELLFLAGS[c] &= static_cast<uint16_t>(~kInUse);
    }
    // Node flags are rebuilt from the surviving cells, because a node may be shared by kept and
    // dropped ones; compressing must wait until both sets of flags agree.
    for (int n = 1; n <= P.NODES; ++n) P.NODEFLAGS[n] &= static_cast<uint16_t>(~kInUse);
    for (int c = 1; c <= P.NCELLS; ++c)
      if (P.cell_in_use(c))
        for (int j = 1; j <= P.nodes_per_cell; ++j) P.NODEFLAGS[P.NODIX(c, j)] |= kInUse;
    P.compress_cells();
    P.compress_nodes();
    if (splits == 0) break;
  }
}

namespace {

// The selected cells copied, refined to the plot size, linearised and flattened.
void refine_and_flatten(plotbase& b, void (plotbase::*flatten)()) {
  b.copy_pmesh(false);
  // With nothing selected, meshbox is still inside out, so no cell size can be drawn from it.
  if (b.pmesh->NODES == 0) return;
  // The default also keeps the division by npointx - 1 away from zero. A 3 by 4 by 12 box has
  // diagonal 13, so 101 points give a cell size of 0.13.
  if (b.npointx <= 1) b.npointx = 101;
  const dbox3& box = b.meshbox;
  b.cellsize = std::sqrt(std::pow(box.xmax - box.xmin, 2) + std::pow(box.ymax - box.ymin, 2) +
                         std::pow(box.zmax - box.zmin, 2)) /
               (b.npointx - 1);
  // Higher orders are refined less: with cell size 0.13, a quadratic mesh is split to 0.26 before
  // it is linearised.
  if (b.splittable) b.refine_3d_plotmesh(basisinfo.order[b.pmesh->basis] * b.cellsize);
  b.pmesh->linearize();
  // Linearising can leave pieces that no longer reach the plane or the surface; this pass only
  // removes them.
  b.refine_3d_plotmesh(0);
  (b.*flatten)();
  pdedat::check_interrupt(b.pdedat);
}

}  // namespace

void plotbase::cut_3d_cells() {
  TRACE("plotbase3::cut_3d_cells");
  map_3dcut_cells();
  refine_and_flatten(*this, &plotbase::flatten_3dcut);
}

void plotbase::copy_3d_surface() {
  TRACE("plotbase3::copy_3d_surface");
  map_3dsurface_cells();
  refine_and_flatten(*this, &plotbase::flatten_3dsurface);
}
