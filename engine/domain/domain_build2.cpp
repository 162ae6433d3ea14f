// The 2-D domain build: regions beside every edge, live and feature edges, conditions
// merged onto joints, materials, jump marks, HISTORY points and the review pauses.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/fdrawing.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/domain/edge_boxes.h"
#include "engine/domain/status_view.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/program_switches.h"
#include "engine/record/tree.h"

namespace {

// Works out what lies on each side of every edge, which edges and joints are live, and which
// conditions, materials and jumps they carry. build_2d_domain drives it: domain_analysis2 splits,
// merges and tags, and the jump marks, the optional review pauses, the HISTORY checks, the
// periodic edges and the activity table follow. The steps hand results on through the records, so
// their order counts: tag_edges sets the regions and live bits that find_reglist, check_joints and
// map_jumps2 read. Indices are one-based, and the edge numbers in a path may be negative, so their
// magnitude is taken before a lookup.
int magnitude(int e) { return e < 0 ? -e : e; }

// The tag's vector, as long as the variables at least, into work.
void load_tag(nvector& work, const bcvector& table, int tag, int nvars) {
  // Tag 0 means no conditions and starts from an empty vector. Missing entries are then set to 0:
  // a tag of length 2 with 4 variables gets zeros at 3 and 4, while a longer one is not cut.
  if (tag > 0) work.copy(table.tags[tag]);
  else work.resize(0, -1);
  int n = work.length();
  if (n < nvars) {
    work.resize(nvars, -1);
    for (int v = n + 1; v <= nvars; ++v) work[v] = 0;
  }
}

// Merges the tags of the listed faces into work.
void merge_faces(nvector& work, const bcvector& table, const facevec& faces, const lvector& list) {
  // A face with tag 0 has no vector to merge and is passed over.
  for (int k = 1; k <= list.length(); ++k)
    if (int tag = faces(list[k]).BCTAG) bcs::merge_tags(table, work, table.tags[tag]);
}

bool review(const pderec* p) { return program_switches.DOMAIN || (p && p->domain_only); }

}  // namespace

std::string domain::region_title(const regionrec& region) {
  // The tag goes before the base and the base before the region's own number: tag 0, base 3,
  // number 7 shows as "Region 3".
  const int shown = region.tag >= 1 ? region.tag : (region.base >= 1 ? region.base : region.number);
  char name[300];
  if (region.name.empty()) std::snprintf(name, sizeof name, "Region %d", shown);
  else std::snprintf(name, sizeof name, "Region %d '%s'", shown, region.name.c_str());
  return name;
}

// Every joint of the paths of such a region ends an even number of their edges. A path
// left open (CLOSE forgotten) bounds nothing: its region was dropped from the mesh
// without a word, or turned the inside of its other paths inside out.
void domain::check_closed_paths() const {
  TRACE("domain::check_closed_paths");
  lvector ends;
  ends.resize(joints.used, -1);
  for (int r = 1; r <= regions.used; ++r) {
    const regionrec& region = regions(r);
    // Paths of a FEATURE may stay open, since they bound no area.
    if (region.kind == featurereg || region.loops.length() == 0) continue;
    // Counted afresh for each region, so that an open path in one cannot be evened out by a
    // neighbour using the same joint.
    ends.fill(0);
    for (int i = 1; i <= region.loops.length(); ++i) {
      const lvector& path = loops(region.loops[i]).loop_edges;
      for (int k = 1; k <= path.length(); ++k) {
        const edgerec& e = edges(magnitude(path[k]));
        // A closed triangle counts 2 at each of its three joints; without its last side the two
        // loose ends count 1. An edge that starts and ends at the same joint adds 2 there and
        // stays even.
        for (int j : {e.from_joint, e.to_joint})
          if (j >= 1 && j <= ends.length()) ++ends[j];
      }
    }
    // The open end made last is named: the place where the path stopped.
    for (int j = ends.length(); j >= 1; --j) {
      if (ends[j] % 2 == 0) continue;
      const jointrec& J = joints(j);
      char text[500];
      std::snprintf(text, sizeof text,
                    "%s Boundary is not closed at (%g,%g)\nEnd each of its paths where it started (CLOSE)",
                    region_title(region).c_str(), J.position.x, J.position.y);
      Thrower::parse_error(J.source, text);
    }
  }
}

// domain_analysis2 comes first because the later steps read the regions and tags it leaves on the
// edges. The activity table is filled last, so sort_materials, which runs inside the analysis, has
// to cope with an unfilled one.
int domain::build_2d_domain() {
  TRACE("domain::build_2d_domain");
  domain_analysis2();
  check_material_regions();
  warn_outside_paths();
  map_jumps2();
  if (review(problem)) {
    // The pictures go to the status pane; the console has none and only pauses.
    fdrawing* draw = problem ? problem->status_drawing : nullptr;
    if (draw) draw->explode();
    bstring title;
    char number[16];
    for (int r = 1; r <= regions.used; ++r) {
      const regionrec& region = regions(r);
      if (region.kind != includereg) continue;
      int shown = region.tag >= 1 ? region.tag : (region.base >= 1 ? region.base : region.number);
      std::snprintf(number, sizeof number, "%d", shown);
      // The pause title puts the name on a second line, while the label drawn in the picture keeps
      // number and name on one line.
      title = "Region ";
      title.append(number);
      if (!region.name.empty()) {
        title.append("\n");
        title.append(region.name);
      }
      if (draw) {
        draw->uselist(1);
        status_pane().region(*this, *draw, problem, r);
        bstring label("Region ");
        label.append(number);
        if (!region.name.empty()) {
          label.append(" ");
          label.append(region.name);
        }
        draw->textalign(0, 0);
        draw->moveto(0, 0);
        draw->text(label.c_str());
        draw->swap();
      }
      pdedat::pause_quit(problem, title.c_str(), 1);
    }
    if (draw) {
      draw->uselist(1);
      status_pane().outline(*this, *draw, problem, -1, true);
      draw->swap();
    }
    pdedat::pause_quit(problem, "Domain Boundaries", 1);
  }
  check_history_points();
  periodic_edges();
  fill_active_table();
  return 1;
}

// Edges are split and merged before anything is recorded per edge, since both can change the edge
// list. joint_bcs needs the edge lists of the joints, find_reglist the regions from tag_edges, and
// check_joints the final live bits, so these follow in that order.
void domain::domain_analysis2() {
  TRACE("domain::domain_analysis2");
  check_piece_lengths();
  // Emptied before it is refilled, because copy may already have brought a list along and each
  // EXCLUDE should stand in it once.
  exclude_regions.resize(0, -1);
  for (int r = 1; r <= regions.used; ++r)
    if (regions(r).kind == excludereg) exclude_regions.push(r);
  get_transforms(2);
  split_at_node_points();
  // With a feature_induction of 0 the edges are not split here, but merge_edges still runs.
  if (feature_induction > 0) split_edges();
  formulas& f = *problem->formulas;
  merge_edges(f, problem->n_vars);
  edges.joinings(joints);
  bound_regions();
  tag_edges();
  joint_bcs(f, problem->n_vars);
  sort_materials(f, problem->var_flags);
  find_reglist();
  check_joints();
}

// Takes the chord t from a point just short of the middle to one `step` further on, and turns it a
// quarter circle each way from the further point. On a straight edge from (0,0) to (10,0) with
// step 1, the chord runs from (4.971,0) to (5.971,0), so left is (5.971,1) and right is
// (5.971,-1).
void domain::side_points(const edgerec& E, double step, dpoint3& left, dpoint3& right) const {
  const double L = E.length;
  dpoint3 m{0, 0, 0}, q{0, 0, 0};
  edges::move_dist(E, joints, 0.4971 * L, m);
  edges::move_dist(E, joints, 0.4971 * L + step, q);
  const dpoint3 t{q.x - m.x, q.y - m.y, 0};
  left = {q.x - t.y, q.y + t.x, 0};
  right = {q.x + t.y, q.y - t.x, 0};
}

// Probes one point on each side of every edge with find_region and stores the two answers. Every
// edge starts live and loses the bit when the probes show that it separates nothing.
void domain::tag_edges() {
  TRACE("domain::tag_edges");
  const double fuzz = bounds.fuzz;
  const bool ghosts = problem && problem->GHOST_BOUNDARIES;
  edge_grid nearby;
  nearby.build(edges, false);
  for (int i = 1; i <= edges.used; ++i) {
    edgerec& E = edges(i);
    E.flags |= edge_live;
    E.regions.resize(0, -1);
    const double L = E.length;
    dpoint3 m{0, 0, 0};
    edges::move_dist(E, joints, 0.4971 * L, m);
    // Becomes the distance to the nearest other edge, at most L. It shrinks as the search goes on,
    // so later candidates are tested against the closest one so far.
    double a = L;
    nearby.near(m, L, [&](int k) {
      if (k == i || edge_boxes::beyond(edges(k), m, a)) return;
      dpoint3 near{0, 0, 0};
      a = std::min(a, edges::edge_distance(edges(k), joints, m, near, fuzz));
    });
    // The probes stand as far to each side as they step along: a step within a few point
    // tolerances of the edge leaves the region finder unsure of the side (a short edge in
    // a narrow spike was tagged the wrong way round), so it is never shorter than that
    // where the nearest other edge leaves room.
    double step = 0.03801 * a;
    // With fuzz 0.001, L 1 and a 0.05 the first step of 0.0019 is raised to 0.004. With a 0.006
    // the limit 0.5 * a wins and gives 0.003, which keeps the probe short of the neighbouring
    // edge.
    if (step < 4 * fuzz) step = std::min({4 * fuzz, 0.5 * a, 0.5 * L});
    dpoint3 left, right;
    side_points(E, step, left, right);
    E.left_region = find_region(left);
    E.right_region = find_region(right);
    // The outside goes in as region 0, so an outer edge lists 0 beside its region, while an edge
    // with one region on both sides lists it once.
    E.regions.push_unique(E.left_region);
    E.regions.push_unique(E.right_region);
    // An edge inside a single region stays live only as a feature. GHOST_BOUNDARIES turns every
    // such edge into one.
    if (E.left_region != 0 && E.left_region == E.right_region) {
      if (ghosts) E.flags |= edge_feature;
      if (!(E.flags & edge_feature)) E.flags &= ~edge_live;
    }
    // Outside on both sides ends even a feature edge.
    if (E.left_region == 0 && E.right_region == 0) E.flags &= ~edge_live;
  }
  // Edges of a region that a later region covers have that region on both sides.
  for (int j = 1; j <= regions.used; ++j) {
    const regionrec& region = regions(j);
    for (int l = 1; l <= region.loops.length(); ++l) {
      const lvector& path = loops(region.loops[l]).loop_edges;
      for (int k = 1; k <= path.length(); ++k) {
        edgerec& E = edges(magnitude(path[k]));
        if (E.flags & edge_feature) continue;
        if (E.left_region == E.right_region && E.left_region != j) E.flags &= ~edge_live;
      }
    }
  }
}

// Gathers in work the joint's own conditions, then those of its edges, then those of its faces,
// and stores the number of the merged vector as the joint's new tag. The joint's edge and face
// lists must be filled before this runs.
void domain::joint_bcs(formulas& f, int nvars) {
  TRACE("domain::joint_bcs");
  bcvector& table = f.bc_table;
  nvector work;
  for (int j = 1; j <= joints.used; ++j) {
    // The slot is tested before joints(j) makes a reference of it.
    if (!joints.items[j]) Thrower::internal_error("INVALID JOINT ENTRY");
    jointrec& J = joints(j);
    load_tag(work, table, J.BCTAG, nvars);
    for (int k = 1; k <= J.edges.length(); ++k)
      if (int tag = edges(J.edges[k]).BCTAG) bcs::merge_tags(table, work, table.tags[tag]);
    merge_faces(work, table, faces, J.faces);
    J.BCTAG = bcs::add_tag(table, work);
  }
}

// Does for edges what joint_bcs does for joints, with the faces as the one source to merge.
// joint_bcs reads the edge tags as they stand, so it sees the face conditions folded in here if
// this ran before it.
void domain::edge_bcs(formulas& f, int nvars) {
  TRACE("domain::edge_bcs");
  bcvector& table = f.bc_table;
  nvector work;
  for (int i = 1; i <= edges.used; ++i) {
    if (!edges.items[i]) Thrower::internal_error("INVALID EDGE ENTRY");
    edgerec& E = edges(i);
    load_tag(work, table, E.BCTAG, nvars);
    merge_faces(work, table, faces, E.faces);
    E.BCTAG = bcs::add_tag(table, work);
  }
}

// Gives included regions the same material number when their variable activity and parameter trees
// agree. If regions 1 and 3 agree and 2 differs, the numbers are 1, 2, 1 and material_count is 2.
// Other kinds of region are skipped and keep their entry, which is 0 in a newly added slot.
void domain::sort_materials(formulas& f, const bvector2& active) {
  TRACE("domain::sort_materials");
  if (region_materials.length() != regions.used) {
    int n = region_materials.length();
    region_materials.resize(regions.used, -1);
    for (int r = n + 1; r <= regions.used; ++r) region_materials[r] = 0;
  }
  // A table not filled yet treats every region alike.
  auto flag = [&](int v, int r) { return r <= active[v].length() ? active[v][r] : 1; };
  const paramtable& params = f.param_table;
  // Activity is looked up by region number but parameters by base and layer, so regions with equal
  // base and layer can differ only in their activity.
  auto same = [&](const regionrec& a, const regionrec& b) {
    for (int v = 1; v <= active.length(); ++v)
      if (flag(v, a.number) != flag(v, b.number)) return false;
    for (int p = 1; p <= params.used; ++p)
      if (!trees::equal(params.region_layer_tree(p, a.base, a.layer), params.region_layer_tree(p, b.base, b.layer)))
        return false;
    return true;
  };
  int n = 0;
  for (int i = 1; i <= regions.used; ++i) {
    const regionrec& ri = regions(i);
    if (ri.kind != includereg) continue;
    int material = 0;
    // Earlier regions are numbered already, so the first match supplies the number and ends the
    // search.
    for (int j = 1; j < i && !material; ++j)
      if (regions(j).kind == includereg && same(regions(j), ri)) material = region_materials[j];
    if (!material) material = ++n;
    region_materials[i] = material;
  }
  material_count = n;
}

// Must follow tag_edges, which fills the edge lists merged here. A joint where edges with regions
// {1, 0} and {1, 2} meet gets 0, 1 and 2. A fixpoint also adds the region that holds it, as it may
// have no edge to learn it from.
void domain::find_reglist() {
  TRACE("domain::find_reglist");
  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    for (int k = 1; k <= J.edges.length(); ++k) J.regions.merge_unique(edges(J.edges[k]).regions);
    if (J.kind == fixpoint) J.regions.push_unique(find_region(J.position));
  }
}

// A joint is live when a live edge starts or ends at it; being listed in J.edges is not enough.
// Run it after the live bits are settled.
void domain::check_joints() {
  TRACE("domain::check_joints");
  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    J.live = 0;
    for (int k = 1; k <= J.edges.length() && !J.live; ++k) {
      const edgerec& E = edges(J.edges[k]);
      if (E.live() && (E.from_joint == j || E.to_joint == j)) J.live = 1;
    }
    // A NODE POINT on a boundary is a joint of its edges, inside the domain's outline.
    if (J.kind != fixpoint || J.live) continue;
    // A fixpoint without a live edge stands by itself and must lie in a region. Other joints
    // without one stay dead and raise no error.
    if (find_region(J.position) == 0)
      Thrower::parse_error(J.source, domain_text(fixed_outside), domain_text(click_domain));
    J.live = 1;
  }
}

// An edge is marked by a jump condition in its own tag or by a face beside it that has one. Only
// the first kind enters jump_edges.
void domain::map_jumps2() {
  TRACE("domain::map_jumps2");
  const bcvector& table = problem->formulas->bc_table;
  const int n = problem->n_fieldvars;
  for (int i = 1; i <= edges.used; ++i) {
    edgerec& E = edges(i);
    // The mark is cleared first, so a repeated run does not keep one whose condition is gone.
    E.flags &= ~edge_jump;
    if (E.BCTAG > 0) {
      const nvector& tag = table.tags[E.BCTAG];
      // Only the first n_fieldvars entries count, even where the tag's vector is longer.
      for (int v = 1; v <= n && v <= tag.length(); ++v) {
        int bc = tag[v];
        if (bc == 0 || table.items[bc]->kind != jumpbc) continue;
        // A jump needs a region on both sides to tie values across. The test is limited to 2-D
        // domains.
        if (dimension == 2 && (E.left_region == 0 || E.right_region == 0))
          Thrower::parse_error(E.source, domain_text(jump_exterior));
        E.flags |= edge_jump;
        jump_edges.push_unique(i);
      }
    }
    for (int k = 1; k <= E.faces.length(); ++k)
      if (faces(E.faces[k]).jump) E.flags |= edge_jump;
  }
}

// The faces come first because map_jumps2 reads their jump marks to flag the edges beside them.
void domain::map_jumps3() {
  TRACE("domain::map_jumps3");
  const bcvector& table = problem->formulas->bc_table;
  const int n = problem->n_fieldvars;
  for (int i = 1; i <= faces.used; ++i) {
    facerec& F = faces(i);
    F.jump = 0;
    if (F.BCTAG <= 0) continue;
    const nvector& tag = table.tags[F.BCTAG];
    for (int v = 1; v <= n && v <= tag.length(); ++v) {
      int bc = tag[v];
      if (bc == 0 || table.items[bc]->kind != jumpbc) continue;
      F.jump = 1;
      jump_faces.push_unique(i);
    }
  }
  map_jumps2();
}

void domain::check_history_points() {
  TRACE("domain::check_history_points");
  const nvector& histories = problem->plot_lists[pderec::kHistoryItems];
  if (histories.length() == 0) return;
  evaluator& ev = *problem->evals[0];
  for (int k = 1; k <= histories.length(); ++k) {
    const plotrec& h = *problem->plots[histories[k]];
    // An error points at the plot's first argument where there is one, else at the plot itself.
    const textlocator where = h.args.length() >= 1 && h.args[1] ? h.args[1]->loc : h.source;
    for (int i = 1; i <= h.atpoints.length(); ++i) {
      dpoint3 p{0, 0, 0};
      ev.eval_point(p, h.atpoints[i], 2);
      check_history_point(p, where);
    }
  }
}

// Tries the point, then fuzz above and below it, since a point right on a boundary may be found on
// neither side. Failing that, it passes if an edge is near enough: with a gridrange of 20, a
// distance of 0.2 is accepted and 0.25 is an error.
void domain::check_history_point(const dpoint3& p, const textlocator& where) const {
  TRACE("domain::check_history_point");
  const double fuzz = bounds.fuzz;
  dpoint3 q = p;
  if (find_region(q)) return;
  q.y = p.y + fuzz;
  if (find_region(q)) return;
  q.y = p.y - fuzz;
  if (find_region(q)) return;
  double best = 1e37;
  for (int i = 1; i <= edges.used; ++i) {
    dpoint3 near{0, 0, 0};
    best = std::min(best, edges::edge_distance(edges(i), joints, q, near, fuzz));
  }
  if (best > 0.01 * bounds.gridrange) {
    char point[64];
    std::snprintf(point, sizeof point, "\n(%g,%g)", q.x, q.y);
    bstring extra(point);
    extra.append(domain_text(click_domain));
    Thrower::parse_error(where, domain_text(history_outside), extra.c_str());
  }
}

// The table is indexed by variable, then region, and whatever a region does not state counts as
// active. With n_regions 5 and 3 regions in use, columns 4 and 5 are all 1, and a region with two
// flags leaves variable 3 at 1.
void domain::fill_active_table() const {
  TRACE("domain::fill_active_table");
  bvector2& table = problem->var_flags;
  const int nv = problem->n_vars;
  const int nr = std::max(problem->n_regions, regions.used);
  table.resize(nv, -1);
  for (int v = 1; v <= nv; ++v) {
    table[v].resize(nr, -1);
    for (int r = 1; r <= nr; ++r) {
      const bvector* flags = r <= regions.used ? &regions(r).variable_flags : nullptr;
      table[v][r] = flags && v <= flags->length() ? (*flags)[v] : 1;
    }
  }
}
