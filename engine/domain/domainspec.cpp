// The whole domain of a problem: construction, the log dump, the surface functions of the
// derived domains, the copy of the layout into them, and their review pictures.
#include "engine/domain/domainspec.h"

#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/fdrawing.h"
#include "engine/domain/status_view.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

domainspec::domainspec(pderec* p) : domain(p) {}

// Only domain3d is deleted by hand here; the surface and layer domains and the trees go through
// the release calls of their own lists.
domainspec::~domainspec() {
  periodic_extrusion = 0;
  has_merges = 0;
  // The 3-D domain the mesh entry made goes with the record that holds it.
  if (domain3d) {
    // The problem may still point at the 3-D domain. It is turned back to this layout before the
    // delete, so that it never holds a freed record.
    if (problem && problem->domain == domain3d) problem->domain = this;
    delete domain3d;
    account_bytes(-static_cast<int64_t>(sizeof(::domain)));
  }
  domain3d = nullptr;
  surface_meshes = nullptr;
  surface_domains.release();
  layer_domains.release();
  surface_trees.release(true);
}

void domainspec::print(FILE* file) const { domain::print(file); }

namespace {

// A tree of the vector, or null beyond its length.
tree* tree_at(const treevector& v, int i) { return i >= 1 && i <= v.length() ? v[i] : nullptr; }

// The entry [a][i] of a per-layer or per-surface list, empty beyond its length.
const nvector* entry(const nvector3& lists, int a, int i) {
  // Layer and surface lists may be shorter than the layout, or empty when the script gave nothing,
  // so both indexes are tested before either is used.
  if (a < 1 || a > lists.length() || i < 1 || i > lists[a].length()) return nullptr;
  return &lists[a][i];
}
int tag_entry(const nvector2& tags, int a, int i) {
  if (a < 1 || a > tags.length() || i < 1 || i > tags[a].length()) return 0;
  return tags[a][i];
}

}  // namespace

// Makes one surface domain and one layer domain per surface, then derives for each region its own
// height function with first and second derivatives. The problem and its formulas must exist,
// since neither is tested for null.
void domainspec::sheet_funs() {
  TRACE("domainspec::sheet_funs");
  pderec* p = problem;
  modifier m(p, 0, 0);
  paramtable& params = p->formulas->param_table;
  const int nR = regions.used;
  // Names set the number of surfaces when there are some, otherwise the trees do. With more names
  // than trees, tree_at gives null for the surplus surfaces.
  const int nS = surface_names.length() > 0 ? surface_names.length() : surface_trees.length();
  for (int i = 1; i <= nS; ++i) {
    domain& S = *surface_domains[surface_domains.new_domain(p)];
    layer_domains.new_domain(p);
    S.domain::region_surfaces.resize(nR, -1);
    S.region_gradients.resize(nR, -1);
    S.region_curvatures.resize(nR, -1);
    S.tabled_regions.resize(nR, -1);
    for (int k = 1; k <= nR; ++k) S.tabled_regions[k] = 0;
    // Starts as flat and is cleared by the first region whose simplified function is not a
    // constant.
    S.flat_sheets = 1;
    S.surface_number = i;
    trees::destruct(S.surface_tree);
    S.surface_tree = trees::copy(tree_at(surface_trees, i));
    if (i <= surface_names.length()) S.surface_name.assign(surface_names[i]);
    if (i < nS && i <= layer_names.length()) S.layer_name.assign(layer_names[i]);
    if (i <= surface_locations.count) S.surface_location = surface_locations[i];

    nvector used;
    // Checked once on the surface's own tree, before the loop below makes the copies for single
    // regions.
    params::trace_params(params, S.surface_tree, used);
    for (int k = 1; k <= used.length(); ++k)
      if (params.record(used[k])->layered)
        Thrower::tree_error(S.surface_tree, "Layer-dependent surface definition is illegal");

    int tabled = 0;
    for (int k = 1; k <= nR; ++k) {
      // A region merged in the layer below keeps the lower surface: the layer is flat there.
      const tree* source = S.surface_tree;
      if (i >= 2 && i - 1 <= merge_regions.length() && merge_regions[i - 1].find(k))
        source = (*surface_domains[i - 1]).surface_tree;
      // The modifier is set to region k before any tree work, and the work is done on a copy, so
      // the surface's own tree stays whole for the next region.
      m.init(p, k, 0);
      tree* f = treemods::copy_params(m, trees::copy(source));
      f = treesimp::simplify(m, f);
      treeclas::classify_rhs(m, f);
      if (f && f->rhsclass != Constex) S.flat_sheets = 0;
      if (table* t = m.find_table_ref(f)) {
        S.tabled_regions[k] = 1;
        S.surface_table = t;
        ++tabled;
      }
      // The second call differentiates the first one's result, so h holds second derivatives. Both
      // start from the simplified and classified f.
      tree* g = treedif::gradient3(m, f);
      tree* h = treedif::gradient3(m, g);
      if (p->CSE) {
        for (tree* t : {f, g, h}) {
          trees::cse_mark(t, t);
          trees::cse_number(t, p->analysis_refs);
        }
      }
      S.domain::region_surfaces.set(k, f);
      S.region_gradients.set(k, g);
      S.region_curvatures.set(k, h);
    }
    // Counts only when every region found a table: with 3 regions, 2 tabled ones are not enough.
    // The test on nR keeps a layout without regions from passing as 0 == 0.
    if (nR > 0 && tabled == nR) S.tabled_sheets = p->REGULAR_MESH;
  }
}

// Copies joints, then edges, then loops, because each step renumbers its references through the
// map the step before filled. The target's selected lists and its regions must be filled
// beforehand. A layer domain passes its number in a, a surface domain in b, and the other is 0.
void domainspec::domain_copy(domain& target, int a, int b) {
  TRACE("domainspec::domain_copy");
  // Maps from layout number to target number; 0 means not copied.
  nvector joint_of(joints.used, joints.used), edge_of(edges.used, edges.used), loop_of(loops.used, loops.used);
  joint_of.fill(0);
  edge_of.fill(0);
  loop_of.fill(0);
  bcvector& table = problem->formulas->bc_table;

  for (int s = 1; s <= target.selected_joints.length(); ++s) {
    int i = target.selected_joints[s];
    int k = target.joints.copy_joint(joints(i));
    target.joints(k).base = i;
    joint_of[i] = static_cast<uint16_t>(k);
  }
  for (int s = 1; s <= target.selected_edges.length(); ++s) {
    int i = target.selected_edges[s];
    int k = target.edges.copy_edge(edges(i));
    edge_of[i] = static_cast<uint16_t>(k);
    edgerec& e = target.edges(k);
    // copy_edge brought layout joint numbers. If joints 4 and 9 became 2 and 5, an edge from 4 to
    // 9 now runs from 2 to 5.
    e.from_joint = joint_of[e.from_joint];
    e.to_joint = joint_of[e.to_joint];
    e.spaces.merge_unique(edges(i).spaces);
    e.BCTAG = edges(i).BCTAG;
    // A layer adds its spacings for the whole layer first, then those for this edge alone, on top
    // of what the layout edge carries.
    if (a > 0) {
      if (a <= layer_spacing.length()) e.spaces.merge_unique(layer_spacing[a]);
      if (const nvector* extra = entry(layer_edge_spacing, a, i)) e.spaces.merge_unique(*extra);
      e.BCTAG = bcs::combine_tags(table, e.BCTAG, tag_entry(layer_edge_tags, a, i));
    }
    if (b > 0) {
      if (b <= surface_spacing.length()) e.spaces.merge_unique(surface_spacing[b]);
      if (const nvector* extra = entry(surface_edge_spacing, b, i)) e.spaces.merge_unique(*extra);
      e.BCTAG = bcs::combine_tags(table, e.BCTAG, tag_entry(surface_edge_tags, b, i));
    }
  }
  for (int s = 1; s <= target.selected_loops.length(); ++s) {
    int j = target.selected_loops[s];
    int l = target.loops.copy_loop(loops(j));
    loop_of[j] = static_cast<uint16_t>(l);
    looprec& copy = target.loops(l);
    copy.base_loop = j;
    copy.sheet = b;
    lvector& path = copy.loop_edges;
    // The sign of a path entry is the direction of travel and must survive renumbering: if layout
    // edge 12 became 3, then -12 becomes -3. bloops records the layout loop j, not the copy's
    // number.
    for (int k = 1; k <= path.length(); ++k) {
      int e = path[k] < 0 ? -path[k] : path[k];
      if (e > edges.used || edge_of[e] == 0) continue;
      path[k] = path[k] < 0 ? -edge_of[e] : edge_of[e];
      target.edges(edge_of[e]).bloops.push_unique(j);
    }
  }
  // The target's regions still name layout loops, so this waits until loop_of is complete.
  for (int r = 1; r <= target.regions.used; ++r) {
    lvector& list = target.regions(r).loops;
    for (int k = 1; k <= list.length(); ++k)
      if (list[k] >= 1 && list[k] <= loops.used && loop_of[list[k]]) list[k] = loop_of[list[k]];
  }
  periodic::copy(target.periodics, periodics, false, edge_of);
  // A separate pass, since a joint's image may be copied after the joint itself. An image that was
  // not selected becomes 0.
  for (int k = 1; k <= target.joints.used; ++k) {
    int& image = target.joints(k).pimage;
    if (image >= 1 && image <= joints.used) image = joint_of[image];
  }
  for (int k = 1; k <= target.edges.used; ++k) {
    int& image = target.edges(k).pimage;
    if (image >= 1 && image <= edges.used) image = edge_of[image];
  }
  target.bounds = bounds;
  target.exclude_regions.copy(exclude_regions);
}

void domainspec::show_sheets(const dpoint3& marked) {
  TRACE("domainspec::show_sheets");
  pderec* p = problem;
  p->views[1] = p->views[0];
  ::domain* current = p->domain ? p->domain : this;
  // The second view starts as a copy of the first and is then placed on the current domain's
  // bounds, leaving the first view as it was.
  p->views[1].place(current->bounds, true);
  status_pane().whole_domain(current, "Domain", 0, 0, &marked);
}

void domainspec::show_dbdomain(domain& d, const char* kind, int number, const bstring& name, bool pause) {
  TRACE("domainspec::show_dbdomain");
  char caption[512];
  // Gives for example "Surface 2 'top' Domain", or "Surface 2 Domain" without a name. A very long
  // name is cut to fit the buffer.
  if (name.empty()) std::snprintf(caption, sizeof caption, "%s %d Domain", kind, number);
  else std::snprintf(caption, sizeof caption, "%s %d '%s' Domain", kind, number, name.c_str());
  // The console has no status pane.
  if (fdrawing* draw = problem ? problem->status_drawing : nullptr) {
    draw->uselist(1);
    status_pane().outline(d, *draw, problem, 0, true);
    draw->swap();
    draw->explode();
  }
  if (pause) pdedat::pause_quit(problem, caption, 1);
}
