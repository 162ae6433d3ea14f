// BOUNDARIES: the section frame, REGION, FEATURE and EXCLUDE blocks, layer and surface
// selections, mesh-size controls, INACTIVE lists and the checks at the end of a region.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdomain_state.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

// Lists kept per surface or layer: one entry per surface, each long enough for n.
template <class List>
void size_per_surface(List& lists, int surfaces) {
  lists.resize(surfaces, -1);
}

template <class List>
void grow_to(List& list, int n) {
  // Lists only grow here, so entries of earlier regions survive and a list already longer than n
  // is left alone.
  if (list.length() < n) list.resize(n, -1);
}

// A region's bit set: one bit per surface, all set or all clear.
void region_bits(bitvector2& sets, int r, int surfaces, bool on) {
  // The outer list must reach r before sets[r] is taken. Bits count from 1, like surfaces, and are
  // cleared first so that a region with on false starts with none set.
  grow_to(sets, r);
  bitvector& bits = sets[r];
  bits.resize(surfaces, -1);
  bits.clear();
  if (on)
    for (int s = 1; s <= surfaces; ++s) bits.set(s);
}

// Makes the region, turns it into the current one and grows every list that is indexed by region
// number. meshspace, inactivevar and endregion index those lists by region without a check of
// their own, so a new per-region list has to be grown here too.
int new_region(parse_pde& p, int kind, bool limited) {
  using namespace rdomain;
  domain& d = dom(p);
  domainspec& S = spec(p);
  boundary_state& b = p.bdry;
  const int r = d.regions.new_region(kind, 0, 1);
  p.region = r;
  if (p.mod) p.mod->compartment = r;
  if (kind == excludereg) d.exclude_regions.push(r);
  b.feature = kind == featurereg;
  // Segment conditions of the region before are dropped, while the region tags restart from what
  // globalize saved. b.surface_count must already be set by boundstart, or nothing is copied.
  clear_bc(p);
  b.bc_unplaced = false;
  // With all three at zero, a mesh control read next applies to the region as a whole: meshspace
  // picks its target from these same fields.
  p.layer = b.selected_surface = b.current_loop = 0;
  // A spacing read while no region was open is kept in spacing_index by meshspace, and handed here
  // to each region made afterwards. Zero means that none was given.
  if (d.spacing_index > 0) d.regions(r).spaces.push_unique(static_cast<uint16_t>(d.spacing_index));
  const int ns = b.surface_count;
  // A limited region starts in no layer and on no surface; select_layer and select_surface then
  // set its bits one by one. An unlimited region has every bit from the start.
  region_bits(S.region_layers, r, ns, !limited);
  region_bits(S.region_surfaces, r, ns, !limited);
  grow_to(d.region_names, r);
  grow_to(S.region_spacing, r);
  grow_to(S.region_inactive, r);
  for (int s = 1; s <= ns; ++s) {
    grow_to(S.layer_region_spacing[s], r);
    grow_to(S.surface_region_spacing[s], r);
    grow_to(S.layer_region_inactive[s], r);
    nvector& tags = S.surface_face_tags[s];
    // The old length is kept so that only the new entries are zeroed. With had = 2 and r = 3,
    // tags[3] becomes 0 and the tags endregion stored for regions 1 and 2 stay.
    int had = tags.length();
    grow_to(tags, r);
    for (int k = had + 1; k <= r; ++k) tags[k] = 0;
  }
  // Every variable starts active in a new region; inactivevar clears single flags later.
  bvector& active = d.regions(r).variable_flags;
  active.resize(variable_count(p), -1);
  active.fill(1);
  return r;
}

// The region number is left in v[0], which reduce does not clear, and tagregion and nameregion
// read it from there.
void start(parse_pde& p, parsevalue* v, int kind, bool limited, const char* trace) {
  TRACE(trace);
  v[0].integer = new_region(p, kind, limited);
}

// The variables a name stands for: itself, an array's elements, a complex pair, or a
// vector's components.
template <class Fn>
void each_variable(const idrec& e, Fn&& fn) {
  // An array with index 4 and size 3 gives 4, 5 and 6; a complex variable with index 4 gives 4 and
  // 5. Entries of other kinds call fn not at all.
  switch (e.kind) {
    case Variable: fn(e.index); break;
    case VariableArray:
      for (int i = 0; i < e.size; ++i) fn(e.index + i);
      break;
    case ComplexVariable:
      fn(e.index);
      fn(e.index + 1);
      break;
    case VectorVariable:
      // Components count from 1, and one without a positive variable number is skipped.
      for (int k = 1; k <= 3; ++k)
        if (e.components[k] > 0) fn(e.components[k]);
      break;
    default: break;
  }
}

// A region must define every parameter that has no global value.
void check_definitions(parse_pde& p, int r, const textlocator& where) {
  using namespace rdomain;
  const paramtable& params = p.forms->param_table;
  const nvector& undefined = p.problem->decl_list;
  domainspec& S = spec(p);
  // A parameter may have a tree and still be undefined: a tree whose op is undef counts as no
  // definition.
  auto defined = [&](int k, int layer) {
    const tree* t = params.region_layer_tree(k, r, layer);
    return t && t->op != undef;
  };
  char text[512];
  for (int i = 1; i <= undefined.length(); ++i) {
    const int k = undefined[i];
    const char* name = params.record(k)->name_text();
    // Without layers a single look at layer 0 is enough.
    if (p.bdry.surface_count <= 1) {
      if (defined(k, 0)) continue;
      std::snprintf(text, sizeof text,
                    "%s is undefined in region %d\nProvide a definition in that region,or declare a default value in "
                    "Definitions",
                    name, r);
      Thrower::parse_error(where, text);
    }
    // Layers number one fewer than surfaces: with 4 surfaces the loop checks 1, 2 and 3.
    for (int layer = 1; layer < p.bdry.surface_count; ++layer) {
      auto listed = [&](const lvector2& lists) { return layer <= lists.length() && lists[layer].find(r); };
      // No definition is asked for where the region is void or merged, or where a limited region
      // was never given the layer.
      if (listed(S.void_regions) || listed(S.merge_regions) || !S.region_layers[r].test(layer)) continue;
      if (defined(k, layer)) continue;
      bstring caption;
      dom(p).region_caption(caption, r, layer);
      std::snprintf(text, sizeof text,
                    "%s is undefined in %s\nProvide a definition in that region/layer,or declare a default value in "
                    "Definitions",
                    name, caption.c_str());
      Thrower::parse_error(where, text);
    }
  }
}

}  // namespace

// Drops all per-surface storage as well as the counters. Nothing can be indexed by surface again
// until boundstart has sized the vectors anew.
void boundary_state::reset() {
  selected_surface = surface_count = 0;
  feature = 0;
  current_loop = loop_start = current_joint = current_map = priority = 0;
  bc_variable = bc_kind = 0;
  bc_loc = textlocator{};
  pending_points = 0;
  bc_unplaced = false;
  for (nvector2* tags : {&segment_tags, &point_tags, &region_tags, &global_tags, &path_surface_tags})
    tags->resize(0, -1);
  scratch.resize(0, -1);
  merge_layers.resize(0, -1);
  merge_numbers.resize(0, -1);
  path_spacing = 0;
  layer_path_spacing.resize(0, -1);
  surface_path_spacing.resize(0, -1);
  spline_joints.resize(0, -1);
  spline_edges.resize(0, -1);
  label_names.resize(0, 0);
  label_loops.resize(0, -1);
  label_active.resize(0, -1);
  angles_in_degrees = 1;
}

namespace rdomain {

// Runs on the tags boundstart sized. Region tags are not zeroed but set back to the global ones,
// so conditions made global carry over from region to region.
void clear_bc(parse_pde& p) {
  boundary_state& b = p.bdry;
  for (int s = 1; s <= b.surface_count; ++s) {
    b.segment_tags[s].fill(0);
    b.path_surface_tags[s].fill(0);
    b.region_tags[s].copy(b.global_tags[s]);
  }
  b.path_spacing = 0;
  b.layer_path_spacing.fill(0);
  b.surface_path_spacing.fill(0);
  b.merge_layers.resize(0, -1);
  b.merge_numbers.resize(0, -1);
}

// Fixes the surface and variable counts that all per-surface storage is sized by, then leaves the
// parser outside any region, so that controls read next are global ones.
void boundstart(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::boundstart");
  rdexpr::build_coords(p);
  domainspec& S = spec(p);
  boundary_state& b = p.bdry;
  // One zero surface stands in when none was given, so surface 1 exists in every problem. In 3D
  // that single surface still fails the test for two below.
  if (S.surface_trees.length() == 0) S.surface_trees.push(new tree(realzero, 0));
  b.surface_count = S.surface_trees.length();
  const int dim = problem_dimension(p);
  if (dim == 3 && b.surface_count <= 1)
    Thrower::parse_error(v[0].loc, "3D Requires at least two surfaces\nin the EXTRUSION section");
  if (S.dimension == 0) S.dimension = static_cast<uint8_t>(dim);
  const int ns = b.surface_count, nv = variable_count(p);
  for (nvector2* tags : {&b.segment_tags, &b.point_tags, &b.region_tags, &b.global_tags, &b.path_surface_tags})
    size_tags(*tags, ns, nv);
  b.scratch.resize(nv, -1);
  for (nvector2* list : {&S.layer_spacing, &S.surface_spacing, &S.surface_face_tags, &S.layer_edge_tags,
                         &S.surface_edge_tags, &S.layer_edge_merges})
    size_per_surface(*list, ns);
  S.merge_sources.release();
  // Only the surface index is sized here; new_region grows the region index as regions appear.
  for (nvector3* list : {&S.layer_region_spacing, &S.surface_region_spacing, &S.layer_edge_spacing,
                         &S.surface_edge_spacing, &S.layer_region_inactive})
    size_per_surface(*list, ns);
  b.layer_path_spacing.resize(ns, -1);
  b.layer_path_spacing.fill(0);
  b.surface_path_spacing.resize(ns, -1);
  b.surface_path_spacing.fill(0);
  p.region = 0;
  b.current_loop = 0;
  b.path_spacing = 0;
  if (p.mod) p.mod->compartment = 0;
  p.section = parse_pde::kBoundariesSection;
}

// Saves the present region tags as the starting set that clear_bc copies into each later region.
void globalize(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::globalize");
  boundary_state& b = p.bdry;
  for (int s = 1; s <= b.surface_count; ++s) b.global_tags[s].copy(b.region_tags[s]);
}

void startregion(parse_pde& p, parsevalue* v, int) { start(p, v, includereg, false, "rdomain::startregion"); }
void startfeature(parse_pde& p, parsevalue* v, int) { start(p, v, featurereg, false, "rdomain::startfeature"); }
void startexclude(parse_pde& p, parsevalue* v, int) { start(p, v, excludereg, false, "rdomain::startexclude"); }
// The limit forms differ from the start forms only in beginning with empty layer and surface bits.
void limitregion(parse_pde& p, parsevalue* v, int) { start(p, v, includereg, true, "rdomain::limitregion"); }
void limitfeature(parse_pde& p, parsevalue* v, int) { start(p, v, featurereg, true, "rdomain::limitfeature"); }
void limitexclude(parse_pde& p, parsevalue* v, int) { start(p, v, excludereg, true, "rdomain::limitexclude"); }

void tagregion(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::tagregion");
  dom(p).regions(v[0].integer).tag = v[1].integer;
}

void nameregion(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::nameregion");
  domain& d = dom(p);
  const int r = v[0].integer;
  grow_to(d.region_names, r);
  // Copied before the move on the next line, after which v[1].text can no longer be relied on.
  d.regions(r).name.assign(v[1].text);
  d.region_names[r].move(v[1].text);
}

// Closes the region: turns the conditions gathered for its face on each surface into one tag per
// surface, then checks its parameters. With no region open it does nothing.
void endregion(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::endregion");
  domainspec& S = spec(p);
  boundary_state& b = p.bdry;
  const int r = p.region;
  if (r <= 0) return;
  // Conditions apply to the segments that follow them: after the region's last one
  // they would be dropped without a word.
  if (b.bc_unplaced)
    Thrower::parse_error(b.unplaced_loc,
                         "This boundary condition follows the last segment of the region\nand applies to no boundary: "
                         "place it before the segments it is for\n(a condition on the region's face of a SURFACE "
                         "goes before START)");
  for (int s = 1; s <= b.surface_count; ++s)
    S.surface_face_tags[s][r] = static_cast<uint16_t>(bcs::add_tag(p.forms->bc_table, b.region_tags[s]));
  // Features and excluded regions need no definitions, so only ordinary regions are checked.
  if (dom(p).regions(r).kind == includereg) check_definitions(p, r, v[1].loc);
}

void endbdry(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::endbdry");
  domain& d = dom(p);
  d.filletize();
  d.joints.min_spacing(d.bounds);
}

// Files the spacing under the narrowest scope open: path, then region, then global, each split by
// the selected layer or surface. In region 2 with layer 1 selected and no loop open, the index
// goes to layer_region_spacing[1][2].
void meshspace(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::meshspace");
  domain& d = dom(p);
  domainspec& S = spec(p);
  boundary_state& b = p.bdry;
  const int s = p.forms->spacing_trees.push(v[2].tree);
  // The spacing table holds the tree from here on, so the value stack must give up its pointer.
  v[2].tree = nullptr;
  const uint16_t index = static_cast<uint16_t>(s);
  const int r = p.region, L = p.layer, F = b.selected_surface;
  // A path keeps one spacing, the latest replacing the one before, whereas region lists collect
  // them.
  if (b.current_loop != 0) {
    if (L > 0) b.layer_path_spacing[L] = index;
    else if (F > 0) b.surface_path_spacing[F] = index;
    else b.path_spacing = s;
  } else if (r == 0) {
    if (L > 0) S.layer_spacing[L].push_unique(index);
    else if (F > 0) S.surface_spacing[F].push_unique(index);
    else d.spacing_index = s;
  } else {
    if (L > 0) S.layer_region_spacing[L][r].push_unique(index);
    else if (F > 0) S.surface_region_spacing[F][r].push_unique(index);
    else {
      S.region_spacing[r].push_unique(index);
      d.regions(r).spaces.push_unique(index);
    }
  }
  // A mesh control is no definition another name may cascade from.
  v[0].integer = 3;
}

void meshdens(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdomain::meshdens");
  // Density is the reciprocal of spacing, so a density of 4 is stored as a spacing of 1/4.
  v[2].tree = trees::wrap(v[2].tree, recipop);
  meshspace(p, v, n);
}

void inactivevar(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdomain::inactivevar");
  // The name is the last symbol of the rule, whatever the rule's length, since reduce passes the
  // symbol count as n.
  parsevalue& name = v[n - 1];
  varnum(p, name);
  const int r = p.region, L = p.layer;
  // A LAYER block ahead of the first REGION has no region to switch the variable off in.
  if (r <= 0) Thrower::parse_error(name.loc, "INACTIVE variables must be listed inside a REGION");
  p.problem->inactive_vars = 1;
  domain& d = dom(p);
  domainspec& S = spec(p);
  each_variable(*name.entry, [&](int var) {
    if (L > 0) {
      // Switched off in one layer only, the variable keeps its flag for the region as a whole.
      S.layer_region_inactive[L][r].push(static_cast<uint16_t>(var));
    } else {
      bvector& active = d.regions(r).variable_flags;
      // The flags were sized when the region was made, so a variable numbered beyond them is only
      // listed.
      if (var <= active.length()) active[var] = 0;
      S.region_inactive[r].push(static_cast<uint16_t>(var));
    }
  });
}

}  // namespace rdomain

namespace rdomain3 {

namespace {

// Layer and surface selections exclude each other, so each sets the other to zero. Inside a region
// the choice also adds the layer to it, which is how a limited region gets its extent.
void select_layer(parse_pde& p, int layer) {
  boundary_state& b = p.bdry;
  p.layer = layer;
  b.selected_surface = 0;
  b.priority = 1;
  if (p.region > 0) rdomain::spec(p).region_layers[p.region].set(layer);
}

void select_surface(parse_pde& p, int surface) {
  boundary_state& b = p.bdry;
  b.selected_surface = surface;
  p.layer = 0;
  // A surface chosen while a path is open ranks 2, above the 1 it has outside one.
  b.priority = b.current_loop != 0 ? 2 : 1;
  if (p.region > 0) rdomain::spec(p).region_surfaces[p.region].set(surface);
}

}  // namespace

void layertag(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::layertag");
  const int layer = v[1].integer;
  // Layers lie between the surfaces EXTRUSION named.
  if (layer <= 0 || layer >= rdomain::dom(p).surface_names.length())
    Thrower::parse_error(v[1].loc, "Bad Layer Number");
  select_layer(p, layer);
}

void layername(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::layername");
  const int layer = rdomain::dom(p).find_layer_name(v[1].text);
  if (layer == 0) Thrower::parse_error(v[1].loc, "Unknown Layer Name");
  select_layer(p, layer);
}

void surfacetag(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::surfacetag");
  const int surface = v[1].integer;
  // The last number is allowed here, unlike in layertag: with 4 surface names, surface 4 exists
  // but layer 4 does not.
  if (surface <= 0 || surface > rdomain::dom(p).surface_names.length())
    Thrower::parse_error(v[1].loc, "Bad Layer Number");
  select_surface(p, surface);
}

void surfacename(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::surfacename");
  const int surface = rdomain::dom(p).find_sheet_name(v[1].text);
  // Numbers start at 1, which leaves 0 free to mean that no name matched.
  if (surface == 0) Thrower::parse_error(v[1].loc, "Unknown Surface Name");
  select_surface(p, surface);
}

void laydefine1(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain3::laydefine1");
  trees::destruct(v[4].tree);
}

void laydefine2(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain3::laydefine2");
  trees::destruct(v[2].tree);
}

}  // namespace rdomain3
