// The 2-D front's smoothing hooks and surface passes: the members that bind the cycles,
// the quality scan, the crease pass and the sheet copy to the front's target mesh.
#include <algorithm>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2_relax.h"
#include "engine/mesh/nodefront2.h"
#include "engine/mesh/quality_scan2.h"
#include "engine/mesh/relax_cycles.h"
#include "engine/mesh/sheet_align.h"
#include "engine/mesh/surface_breaks.h"
#include "engine/mesh/surface_set.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/record/treevector.h"

namespace {

constexpr double kSmoothTolerance = 0.01;
constexpr int kCycles = 5;

// The hooks' steps on one front.
class front_steps : public relax_steps {
 public:
  front_steps(nodefront2& f, int type, const treevector& surfaces, const treevector& slopes, evaluator* ev, bool face)
      : f_(f), T_(*f.target_mesh), type_(type), surfaces_(surfaces), slopes_(slopes), ev_(ev), face_(face) {
    // Regions copied from the sheet below keep that mesh; a face has no such regions.
    if (f.domain && !face)
      for (const lvector* list : {&f.domain->aligned_regions, &f.domain->merged_regions})
        for (int i = 1; i <= list->length(); ++i) excluded_.push_unique((*list)[i]);
  }
  void smooth() override {
    compmesh2::relax_hook(T_, kSmoothTolerance, type_, T_.SCALE, surfaces_, slopes_, ev_, excluded_);
  }
  void resize() override {
    for (int n = 1; n <= T_.NODES; ++n) {
      if (!T_.node_in_use(n) || T_.NODEKIND[n] != interior_node) continue;
      // A face is the front's one region, sized by the spacing list it was grown with.
      if (!face_) {
        f_.region = std::max(T_.KINDEX[n], 1);
        if (f_.domain && f_.region <= f_.domain->regions.used)
          f_.spacing_list = &f_.domain->regions(f_.region).spaces;
      }
      T_.SCALE[n] = f_.bspace_feature(T_.POS[n]);
    }
  }
  int scan() override {
    if (!face_) return f_.scan_legs2(excluded_);
    compmesh& T = T_;
    return quality_scan2::scan_legs(T, T.SCALE, excluded_, [&T](int a, int b) { return T.common_edge(a, b); }, true);
  }
  bool stopped() override { return f_.problem->stoplevel > 0; }
  void compress() override {
    lvector map;
    T_.compress_cells(map);
    T_.node_compress(map, true);
  }

 private:
  nodefront2& f_;
  compmesh& T_;
  int type_;
  const treevector& surfaces_;
  const treevector& slopes_;
  evaluator* ev_;
  bool face_;
  lvector excluded_;
};

}  // namespace

int nodefront2::run_relax_hooks(int type) {
  TRACE("nodefront2::run_relax_hooks");
  static const treevector none;
  return relax_hooks(type, domain ? domain->region_surfaces : none, domain ? domain->region_gradients : none,
                     problem->evals[0]);
}

int nodefront2::relax_hooks(int type, const treevector& surfaces, const treevector& slopes, evaluator* ev,
                            bool face) {
  TRACE("nodefront2::relax_hooks");
  target_mesh->generating = 1;
  front_steps steps(*this, type, surfaces, slopes, ev, face);
  const int total = run_relax_cycles(steps, domain != nullptr, kCycles);
  // After a stop request the mesh stays as it is, flag and dead rows included.
  if (total < 0) return 0;
  target_mesh->generating = 0;
  return total;
}

int nodefront2::scan_legs2(const lvector& excluded) {
  TRACE("nodefront2::scan_legs2");
  compmesh& T = *target_mesh;
  return quality_scan2::scan_legs(T, T.SCALE, excluded, [&T](int a, int b) { return T.common_edge(a, b); });
}

int nodefront2::follow_breaks() {
  TRACE("nodefront2::follow_breaks");
  compmesh& T = *target_mesh;
  const surface_set s{T.domain->region_surfaces, T.domain->region_gradients, problem->evals[0]};
  const int count = surface_breaks::follow(T, T.SCALE, s);
  pdedat::check_interrupt(problem);
  return count;
}

bool nodefront2::movable(int node) const { return surface_breaks::movable(*target_mesh, node); }

bool nodefront2::meshed_below(int s, int r) const {
  const domainspec* spec = problem ? problem->domainspec : nullptr;
  if (s < 2 || !spec || !spec->surface_meshes || !spec->surface_meshes[s - 1]) return false;
  const compmesh& below = *spec->surface_meshes[s - 1];
  const int m = domain->regions(r).match;
  for (int c = 1; c <= below.NCELLS; ++c)
    if (below.cell_in_use(c) && below.CELLREG[c] == m) return true;
  return false;
}

int nodefront2::align_sheet(int s, int r) {
  TRACE("nodefront2::align_sheet");
  domainspec& spec = *problem->domainspec;
  compmesh& below = *spec.surface_meshes[s - 1];
  lvector map;
  sheet_align::copy_region({*target_mesh, target_mesh->SCALE, target_mesh->blist}, *domain,
                           {below, below.SCALE, below.blist}, r, *problem->evals[0], map);
  // Curved cells follow the surfaces between their nodes: the copied cells must not
  // let the upper surface pass below the lower one at their sides' middles or centres.
  const meshview* mv = problem->mesh;
  if (!mv || !(mv->CURVEGRID || mv->CURVEALL)) return 1;
  const ::domain& DB = *spec.surface_domains[s - 1];
  const int m = domain->regions(r).match;
  tree* lower = m >= 1 && m <= DB.region_surfaces.length() ? DB.region_surfaces[m] : nullptr;
  tree* upper = r <= domain->region_surfaces.length() ? domain->region_surfaces[r] : nullptr;
  if (!lower || !upper) return 1;
  for (int c = 1; c <= below.NCELLS; ++c) {
    if (!below.cell_in_use(c) || below.CELLREG[c] != m) continue;
    const dpoint3 &P = below.POS[below.NODIX(c, 1)], &Q = below.POS[below.NODIX(c, 2)],
                  &R = below.POS[below.NODIX(c, 3)];
    for (const dpoint3& at : {0.5 * (P + Q), 0.5 * (P + R), 0.5 * (Q + R), (P + Q + R) / 3.0})
      test_crossing(lower, upper, dpoint{at.x, at.y}, s - 1);
  }
  return 1;
}

void nodefront2::test_crossing(tree* below, tree* above, const dpoint& at, int surface) {
  TRACE("nodefront2::test_crossing");
  evaluator& ev = *problem->evals[0];
  const double a = ev.value_at2(below, at), b = ev.value_at2(above, at);
  // Surfaces that meet (a merged layer) agree only to rounding: a crossing is one by
  // more than the distance within which the domain merges points.
  const double tol = domain ? domain->bounds.merge_distance() : 0;
  if (a < b - tol) problem->domainspec->cross_layers(surface, dpoint3{at.x, at.y, -a}, "are crossed", nullptr);
}
