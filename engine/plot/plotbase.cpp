// Plot geometry records, their vector and the sharing of equal geometries.
#include "engine/plot/plotbase.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/tree_utils.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/tree.h"

namespace {

// Two absent trees are equal; an absent and a present one are not.
bool same_tree(const tree* a, const tree* b) { return a == b || (a && b && trees::equal(a, b)); }

// Order counts: 1, 2 differs from 2, 1.
bool same_list(const lvector& a, const lvector& b) {
  if (a.length() != b.length()) return false;
  for (int i = 1; i <= a.length(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool same_box(const dbox3& a, const dbox3& b) {
  return a.xmin == b.xmin && a.ymin == b.ymin && a.zmin == b.zmin && a.xmax == b.xmax && a.ymax == b.ymax &&
         a.zmax == b.zmax;
}

// The geometry's trees, in one order for freeing and for comparing.
template <class Base>
auto tree_slots(Base& b) {
  // A tree member left out of this list would be neither freed nor compared. The template yields
  // const slots for a const record, as same_geometry needs.
  return std::array{&b.zxtree, &b.zytree, &b.zztree,   &b.zdxtree,  &b.zdytree,  &b.zdztree, &b.cutplanetree,
                    &b.xtree,  &b.ytree,  &b.gonxtree, &b.gonytree, &b.fromtree, &b.totree};
}

void empty_box(dbox3& b) {
  // Boxes left empty hold the same limits, so same_box finds them equal.
  b.xmin = b.ymin = b.zmin = plotbase::kHuge;
  b.xmax = b.ymax = b.zmax = -plotbase::kHuge;
}

}  // namespace

plotbase::plotbase(pderec* problem) : pdedat(problem) {
  empty_box(zoombox);
  empty_box(framebox);
}

plotbase::~plotbase() {
  drop_meshes();
  free_trees();
}

// The record owns both meshes, which must be separate objects since each is deleted. The null
// pointers allow a repeated call.
void plotbase::drop_meshes() {
  delete pmesh;
  delete pmesh1;
  pmesh = pmesh1 = nullptr;
}

void plotbase::free_trees() {
  // Each slot is cleared after freeing, so init can run on a used record and the destructor can
  // follow without freeing a tree twice.
  for (tree** t : tree_slots(*this)) {
    trees::destruct(*t);
    *t = nullptr;
  }
  cutplanenormal.release(true);
}

// Returns a new or used record to its defaults. Old meshes are kept and only marked invalid
// through pvalid.
void plotbase::init(int index, int density, int split, const textlocator& where) {
  free_trees();
  pbasenum = static_cast<uint16_t>(index);
  // The density is limited to what 16 bits hold: 40000 becomes 32767 instead of wrapping to a
  // negative number.
  npointx = static_cast<int16_t>(std::clamp(density, -32768, 32767));
  npointy = npointz = 0;
  onloop = onsurface = 0;
  OnRegion.resize(0);
  OnLayer.resize(0);
  oncutplane = zoomed = zoomfit = framed = fromto = vectors = byregion = arraygrid = matrixgrid = 0;
  splittable = static_cast<uint8_t>(split);
  fullgrid = 1;
  axistag = 0;
  zoom_loc = textlocator{};
  empty_box(zoombox);
  empty_box(framebox);
  axlabel.resize(0);
  aylabel.resize(0);
  std::fill(pcoef, pcoef + 5, 0.0);
  std::fill(pmatrix, pmatrix + 7, 0.0);
  std::fill(ccorners, ccorners + 5, 0);
  std::fill(pcorners, pcorners + 5, 0);
  pvalid = 0;
  source = where;
}

// Compares the settings that define the geometry, leaving the trees, the costliest part, to the
// end. The record's number, source position, corner arrays and meshes are not compared, so records
// that differ only there can share. A new setting that affects the mesh must be added here.
bool plotbase::same_geometry(const plotbase& o) const {
  if (npointx != o.npointx || npointy != o.npointy || npointz != o.npointz || onloop != o.onloop ||
      onsurface != o.onsurface || oncutplane != o.oncutplane || zoomed != o.zoomed || zoomfit != o.zoomfit ||
      framed != o.framed || fromto != o.fromto || vectors != o.vectors || splittable != o.splittable ||
      fullgrid != o.fullgrid || byregion != o.byregion || arraygrid != o.arraygrid || matrixgrid != o.matrixgrid ||
      axistag != o.axistag)
    return false;
  if (!same_list(OnRegion, o.OnRegion) || !same_list(OnLayer, o.OnLayer)) return false;
  if (!same_box(zoombox, o.zoombox) || !same_box(framebox, o.framebox)) return false;
  // The comparison is exact, without tolerance, so coefficients that differ by rounding keep two
  // geometries apart.
  if (!std::equal(pcoef, pcoef + 5, o.pcoef) || !std::equal(pmatrix, pmatrix + 7, o.pmatrix)) return false;
  if (axlabel.compare(o.axlabel.c_str()) != 0 || aylabel.compare(o.aylabel.c_str()) != 0) return false;
  const auto mine = tree_slots(*this), theirs = tree_slots(o);
  for (size_t i = 0; i < mine.size(); ++i)
    if (!same_tree(*mine[i], *theirs[i])) return false;
  return true;
}

int plotbase_table::push(plotbasevector& table) {
  // The limit is tested before a record is made, so a full table is left unchanged.
  if (table.used >= plotbasevector::kMaxBases) raise_uncle("Too Many Plots");
  pderec* problem = table.problem;
  return table.append([problem] { return new plotbase(problem); });
}

// Only the flags are cleared; the meshes themselves stay in memory.
void plotbase_table::invalidate_plotmeshes(plotbasevector& table) {
  for (int i = 1; i <= table.used; ++i) table.items[i]->pvalid = 0;
}

void plotbase_table::invalidate_ongrids(plotbasevector& table) {
  // Only geometries with a grid expression in x or y are affected; the others stay valid.
  for (int i = 1; i <= table.used; ++i)
    if (table.items[i]->gonxtree || table.items[i]->gonytree) table.items[i]->pvalid = 0;
}

// Tags 0 and 9 take the plot mesh's own first coordinate; 1, 2 and 3 take x, y or z of the node in
// the model. The node must exist in pmesh.
double plotbase::plot_spot(int node, bool log) const {
  double x = 0;
  switch (axistag) {
    case 0:
    case 9:
      x = pmesh->POS[node].x;
      break;
    case 1:
      x = pmesh->MODELPOS[node].x;
      break;
    case 2:
      x = pmesh->MODELPOS[node].y;
      break;
    case 3:
      x = pmesh->MODELPOS[node].z;
      break;
    default:
      Thrower::internal_error("Illegal Axis Tag");
  }
  // With log set the coordinate must be positive to give a finite result; show_lineout passes
  // false and gets plain distances.
  return log ? std::log(x) : x;
}

// Looks for an earlier record with the newest one's geometry and returns the first match, else the
// newest's own index. With four records, where the fourth equals the second, the result is 2; the
// fourth stays in the table. The table must not be empty.
int plotbase_table::assign_plot_mesh(const plotbasevector& table) {
  const plotbase& newest = *table.items[table.used];
  for (int i = 1; i < table.used; ++i)
    if (table.items[i]->same_geometry(newest)) return i;
  return table.used;
}
