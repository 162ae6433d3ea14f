// Surface and layer domains of an extrusion: which layout regions each holds, their
// completion and joint heights, the continuity check of the surfaces, and the small
// matching and tracing queries that relate neighbouring surfaces and layers.
#include <cmath>
#include <cstdio>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"

namespace {

// p may be null, in which case the program switch alone decides.
bool review(const pderec* p) { return program_switches.DOMAIN || (p && p->domain_only); }

bool has_bit(const bitvector2& bits, int i, int bit) {
  return i >= 1 && i <= bits.length() && bit >= 0 && bits[i].test(bit);
}

bool listed(const lvector2& lists, int a, int value) {
  return a >= 1 && a <= lists.length() && lists[a].find(value) > 0;
}

int magnitude(int e) { return e < 0 ? -e : e; }

// Region k of the domain takes the three trees of slot `from`; the slot is emptied.
void move_trees(domain& d, int k, int from) {
  for (treevector* v : {&d.region_surfaces, &d.region_gradients, &d.region_curvatures}) {
    if (from > v->length()) continue;
    if (k > v->length()) v->resize(k, -1);
    // The old tree of slot k is destroyed before the pointer is taken over, and the source slot is
    // cleared, so that a moved tree has one owner.
    trees::destruct((*v)[k]);
    (*v)[k] = (*v)[from];
    (*v)[from] = nullptr;
  }
  if (from <= d.tabled_regions.length() && k <= d.tabled_regions.length()) {
    d.tabled_regions[k] = d.tabled_regions[from];
    d.tabled_regions[from] = 0;
  }
}

// Appends layout region i to the target with its loops and edges selected.
int include_region(domainspec& spec, domain& target, int i) {
  const int k = target.regions.copy_region(spec.regions(i));
  // base keeps the layout number after the copy has been renumbered. If layout regions 1 and 3 are
  // taken into an empty domain, region 3 becomes number 2 with base 3, and match_region() relates
  // domains by that base.
  target.regions(k).base = i;
  target.regions(k).name.assign(spec.regions(i).name);
  const lvector& loops = spec.regions(i).loops;
  for (int l = 1; l <= loops.length(); ++l) {
    const int j = loops[l];
    if (j < 1 || j > spec.loops.used) continue;
    target.selected_loops.push_unique(j);
    const lvector& path = spec.loops(j).loop_edges;
    for (int m = 1; m <= path.length(); ++m) spec.include_edge(target, magnitude(path[m]));
  }
  return k;
}

}  // namespace

// The tree evaluates to the negative of the height, hence the minus sign: a value of -2 means
// height 2. A region without a tree of its own, or r = 0, uses the function of the whole surface.
// The result is 0 if the surface number is out of range or nothing can be evaluated.
double domainspec::surface_height(int s, int r, double x, double y) {
  if (s < 1 || s > surface_domains.count) return 0;
  domain& D = *surface_domains[s];
  tree* f = r >= 1 && r <= D.region_surfaces.length() ? D.region_surfaces[r] : nullptr;
  if (!f) f = D.surface_tree;
  if (!f || !problem->evals[0]) return 0;
  return -problem->evals[0]->value_at3(f, dpoint3{x, y, 0});
}

// The end joints come along with the edge, so a selected edge does not lack its ends. Numbers
// outside the layout are ignored.
void domainspec::include_edge(domain& target, int e) {
  if (e < 1 || e > edges.used) return;
  target.selected_edges.push_unique(e);
  target.selected_joints.push_unique(edges(e).from_joint);
  target.selected_joints.push_unique(edges(e).to_joint);
}

// Selects the layout parts of surface s and, from s = 2 on, of layer s - 1 beneath it. The layer
// takes only regions present in that layer, while the surface also takes those of layer s and
// those set for the surface itself.
void domainspec::domain_inclusions(int s) {
  TRACE("domainspec::domain_inclusions");
  domain& D = *surface_domains[s];
  domain* LD = s >= 2 ? layer_domains[s - 1] : nullptr;
  D.dimension = 2;
  D.selected_loops.resize(0, -1);
  D.selected_edges.resize(0, -1);
  D.selected_joints.resize(0, -1);
  if (LD) {
    LD->dimension = 2;
    LD->selected_loops.resize(0, -1);
    LD->selected_edges.resize(0, -1);
    LD->selected_joints.resize(0, -1);
  }
  for (int i = 1; i <= regions.used; ++i) {
    const bool in_layer = s >= 2 && has_bit(region_layers, i, s - 1);
    // A region touches both surfaces of its layer: one present in layer 2 alone is found on
    // surface 2 through the second test and on surface 3 through in_layer.
    const bool present = in_layer || has_bit(region_layers, i, s) || has_bit(region_surfaces, i, s);
    if (!present) continue;
    const int k = include_region(*this, D, i);
    // The trees still sit in the slots of the layout numbers, while the copy has number k. If the
    // domain started empty, k does not exceed i, so a move goes down into a slot already dealt
    // with.
    if (k != i) move_trees(D, k, i);
    if (in_layer) include_region(*this, *LD, i);
  }
  for (int j = 1; j <= joints.used; ++j) {
    // Fixed points are selected whether or not a region around them is present, on the surface as
    // well as in the layer.
    if (joints(j).kind != fixpoint) continue;
    D.selected_joints.push_unique(j);
    if (LD) LD->selected_joints.push_unique(j);
  }
}

void domainspec::mix_domains(int s) {
  TRACE("domainspec::mix_domains");
  if (s < 1 || s + 1 > surface_domains.count) return;
  const domain& A = *surface_domains[s];
  const domain& B = *surface_domains[s + 1];
  // The lookups decide nothing; the joints are only found on both surfaces.
  for (int j = 1; j <= joints.used; ++j) {
    (void)A.selected_joints.find(j);
    (void)B.selected_joints.find(j);
  }
}

// Completes the plane domain of layer s - 1 and then that of surface s; in both, the periodic
// edges follow the analysis. After that the surface's joints get their heights, and the regions
// aligned or merged with the surface below are listed. That last step needs surface s - 1 and the
// layer, so the surfaces must be taken in rising order.
void domainspec::domain_surface(int s) {
  TRACE("domainspec::domain_surface");
  const int a = s - 1;
  domain& D = *surface_domains[s];
  const bool shown = review(problem);
  D.dimension = 2;
  if (s >= 2) {
    domain& LD = *layer_domains[a];
    LD.dimension = 2;
    domain_copy(LD, a, 0);
    const bstring& name = (*surface_domains[a]).layer_name;
    if (shown) show_dbdomain(LD, "Raw Layer", a, name, false);
    LD.domain_analysis2();
    LD.periodic_edges();
    if (shown) show_dbdomain(LD, "Layer", a, name, true);
  }
  domain_copy(D, 0, s);
  if (shown) show_dbdomain(D, "Raw Surface", s, D.surface_name, false);
  D.domain_analysis2();
  D.periodic_edges();
  if (shown) show_dbdomain(D, "Surface", s, D.surface_name, true);

  const bool merges = s >= 2 && a <= merge_regions.length() && merge_regions[a].length() > 0;
  for (int j = 1; j <= D.joints.used; ++j) {
    jointrec& J = D.joints(j);
    if (!J.live) continue;
    int region = 0;
    // The first region beside the joint supplies its height unless a MERGE region is found below,
    // which then takes precedence. With several MERGE regions the last in the list wins.
    for (int k = 1; k <= J.regions.length() && region == 0; ++k)
      if (J.regions[k] > 0) region = J.regions[k];
    J.surface_region = 0;
    if (merges)
      for (int k = 1; k <= J.regions.length(); ++k) {
        const int r = J.regions[k];
        if (r >= 1 && r <= D.regions.used && merge_regions[a].find(D.regions(r).base)) {
          region = r;
          // Marks the joint as governed by a MERGE, and sheet_continuity() leaves such joints out.
          J.surface_region = r;
        }
      }
    J.position.z = surface_height(s, region, J.position.x, J.position.y);
    bounds.check_bounds(J.position);
  }

  if (s < 2) return;
  const bool align_any = align_all || (a <= align_regions.length() && align_regions[a].length() > 0);
  if (!align_any && !merges) return;
  const domain& below = *surface_domains[a];
  const domain& LD = *layer_domains[a];
  D.aligned_regions.resize(0, -1);
  D.merged_regions.resize(0, -1);
  for (int r = 1; r <= D.regions.used; ++r) {
    const regionrec& R = D.regions(r);
    if (R.kind != includereg) continue;
    // Aligning or merging relates two surfaces across a layer, so the region has to be present on
    // the surface below and in the layer between.
    if (!match_region(below.regions, R) || !match_region(LD.regions, R)) continue;
    if (align_all || listed(align_regions, a, R.base)) D.aligned_regions.push(r);
    if (listed(merge_regions, a, R.base)) D.merged_regions.push(r);
  }
}

// A joint got its height from one region in domain_surface(), so a different height from another
// region around it is a jump in the surface. With Z = 1 at the joint, a neighbour giving 1.2 and a
// tolerance of 0.01, the error is 0.2 and is reported. The heights must have been set before.
void domainspec::sheet_continuity() {
  TRACE("domainspec::sheet_continuity");
  const double tol = bounds.zmergedist > 0 ? bounds.zmergedist : bounds.merge_distance();
  for (int s = 1; s <= surface_domains.count; ++s) {
    domain& D = *surface_domains[s];
    for (int j = 1; j <= D.joints.used; ++j) {
      const jointrec& J = D.joints(j);
      if (!J.live || J.surface_region > 0) continue;
      for (int k = 1; k <= J.regions.length(); ++k) {
        const int r = J.regions[k];
        if (r < 1 || r > D.regions.used) continue;
        const dpoint3& P = J.position;
        const double f = surface_height(s, r, P.x, P.y);
        const double err = std::fabs(f - P.z);
        if (!(err > tol)) continue;
        char text[400];
        std::snprintf(text, sizeof text, "Surface %d is discontinuous at (%g,%g,%g)\nJoint Z=%g Region %d Z=%g, Err=%g",
                      s, P.x, P.y, P.z, P.z, r, f, err);
        show_sheets(P);
        std::fprintf(thread_out(), "%s\n", text);
        pdedat::pause_quit(problem, text, 0);
      }
    }
  }
}

void domainspec::check_plan_scale(double plan_fuzz) {
  TRACE("domainspec::check_plan_scale");
  // The fuzz grows with the largest extent, the layers' height too. Once it nears the
  // plan's shortest side the plan's corners are taken as one and its walls cannot be
  // traced (a unit square under a layer 1e8 thick ended in an internal error).
  const double plan = bounds.shortseg, fuzz = bounds.fuzz;
  // Returns while the layers have not raised the fuzz above the plan's own, or while the shortest
  // side is at least ten times the fuzz. With a side of 1, a raised fuzz of 0.05 passes and one of
  // 0.2 is an error.
  if (!(fuzz > plan_fuzz) || !(plan < 1e300) || !(plan < 10 * fuzz)) return;
  int far = 1;
  // Starts below zero so that the first joint counts even at height 0. The surface lying farthest
  // from zero is the one named in the error.
  double reach = -1;
  for (int s = 1; s <= surface_domains.count; ++s) {
    const domain& D = *surface_domains[s];
    for (int j = 1; j <= D.joints.used; ++j)
      if (std::fabs(D.joints(j).position.z) > reach) {
        reach = std::fabs(D.joints(j).position.z);
        far = s;
      }
  }
  char text[400];
  std::snprintf(text, sizeof text,
                "The layers are too thick for their plan: over a height of %g, points closer than %g are one point, "
                "and the shortest side of the plan is %g long.\nMake the layers thinner or the plan larger "
                "(or measure both in other units).",
                bounds.RANGE.z, fuzz, plan);
  const textlocator where = far <= surface_locations.count ? surface_locations[far] : textlocator{};
  Thrower::parse_error(where, text);
}

// Compares x and y only, so the same corner is found on surfaces of different height. Returns the
// first joint nearer than the fuzz, or 0.
int domainspec::match_joint(const jointvec& table, const jointrec& q) const {
  const double fuzz = bounds.fuzz;
  for (int i = 1; i <= table.used; ++i) {
    const dpoint3& p = table(i).position;
    if (std::hypot(p.x - q.position.x, p.y - q.position.y) < fuzz) return i;
  }
  return 0;
}

// Joints of T are first translated to joints of E by their place in the plan, as the two domains
// number them separately. The edge must run in the same direction.
int domainspec::match_edge(const domain& T, const domain& E, int e) const {
  const edgerec& edge = E.edges(e);
  for (int i = 1; i <= T.edges.used; ++i) {
    const edgerec& t = T.edges(i);
    if (match_joint(E.joints, T.joints(t.from_joint)) == edge.from_joint &&
        match_joint(E.joints, T.joints(t.to_joint)) == edge.to_joint)
      return i;
  }
  return 0;
}

int domainspec::match_region(const regionvec& table, const regionrec& q) {
  for (int i = 1; i <= table.used; ++i)
    if (table(i).base == q.base) return i;
  return 0;
}

namespace {

int edge_from_to(const domain& d, int a, int b) {
  for (int i = 1; i <= d.edges.used; ++i)
    if (d.edges(i).from_joint == a && d.edges(i).to_joint == b) return i;
  return 0;
}

}  // namespace

// True only when both edges exist in the given direction and carry the same merge number; an unset
// merge of 0 does not match another 0.
bool domainspec::same_edge(const domain& lower, int a1, int a2, const domain& upper, int b1, int b2) const {
  const int l = edge_from_to(lower, a1, a2), u = edge_from_to(upper, b1, b2);
  if (l == 0 || u == 0) return false;
  const int ml = lower.edges(l).merge, mu = upper.edges(u).merge;
  return ml != 0 && mu != 0 && ml == mu;
}

// Finds the 3-D joint below for a joint that a MERGE governs, through a region beside it or
// through the layout edge of an edge that meets it. Row s - 1 of joint_map must be filled. A
// result of 0 tells the caller to make a new joint.
int domainspec::test_merge_joint(int s, int j) {
  if (!has_merges || s < 2) return 0;
  domain& D = *surface_domains[s];
  jointrec& J = D.joints(j);
  bool merges = false;
  for (int k = 1; k <= J.regions.length() && !merges; ++k) {
    const int r = J.regions[k];
    if (r >= 1 && r <= D.regions.used && listed(merge_regions, s - 1, D.regions(r).base)) merges = true;
  }
  for (int k = 1; k <= J.edges.length() && !merges; ++k) {
    const int e = J.edges[k];
    if (e < 1 || e > D.edges.used) continue;
    const lvector& base = D.edges(e).base;
    for (int b = 1; b <= base.length() && !merges; ++b) {
      const int be = base[b];
      if (s - 1 <= layer_edge_merges.length() && be >= 1 && be <= layer_edge_merges[s - 1].length() &&
          layer_edge_merges[s - 1][be])
        merges = true;
    }
  }
  if (!merges) return 0;
  const domain& below = *surface_domains[s - 1];
  const int m = match_joint(below.joints, J);
  if (m == 0 || m > joint_map[s - 1].length()) return 0;
  const int j3 = joint_map[s - 1][m];
  // The joint moves onto the one it merges with, so that later height comparisons on this surface
  // start from the shared position.
  if (j3 >= 1 && domain3d && j3 <= domain3d->joints.used) J.position = domain3d->joints(j3).position;
  return j3;
}

bool domainspec::wander(lvector& chain, int u, int v, const domain& d, const lvector& candidates) {
  for (int i = 1; i <= candidates.length(); ++i) {
    const int c = candidates[i];
    // An edge already in the chain, in either direction, is not used again; this is what ends the
    // recursion.
    if (chain.find(c) || chain.find(-c) || !d.edges(c).live()) continue;
    const edgerec& E = d.edges(c);
    if (E.from_joint == u) {
      chain.push(c);
      if (E.to_joint == v || wander(chain, E.to_joint, v, d, candidates)) return true;
      // Takes back the trial edge after a dead end, so the chain holds just the path from the
      // start to the current joint.
      chain.resize(chain.length() - 1);
    }
    if (E.to_joint == u) {
      chain.push(-c);
      if (E.from_joint == v || wander(chain, E.from_joint, v, d, candidates)) return true;
      chain.resize(chain.length() - 1);
    }
  }
  return false;
}

// An edge qualifies if its base holds every base edge of the layer edge: for a layer edge from 4,
// one from 4 and 9 qualifies and one from 9 alone does not. wander() then links the candidates
// from end to end. False means that an end was not found or no path joins the ends.
bool domainspec::list_fragments(lvector& chain, const domain& D, const domain& LD, int k) const {
  const edgerec& K = LD.edges(k);
  lvector candidates;
  for (int i = 1; i <= D.edges.used; ++i) {
    const edgerec& E = D.edges(i);
    if (!E.live()) continue;
    bool all = true;
    for (int b = 1; b <= K.base.length() && all; ++b) all = E.base.find(K.base[b]) > 0;
    if (all) candidates.push(i);
  }
  chain.resize(0);
  const int u = match_joint(D.joints, LD.joints(K.from_joint));
  const int v = match_joint(D.joints, LD.joints(K.to_joint));
  if (u == 0 || v == 0) return false;
  return wander(chain, u, v, D, candidates);
}

int domainspec::cross_layers(int L, const dpoint3& at, const char* message, const char* extra) {
  TRACE("domainspec::cross_layers");
  FILE* out = thread_out();
  if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  std::string text = extra && *extra
                         ? format_text("Surfaces %d and %d %s at (%g,%g)\n%s\n", L, L + 1, message, at.x, at.y, extra)
                         : format_text("Surfaces %d and %d %s at (%g,%g)\n", L, L + 1, message, at.x, at.y);
  // The upper surface of the pair is where the script says what crosses: its item of the
  // EXTRUSION list is named as every script error is, in the file it stands in.
  const textlocator where = L + 1 >= 1 && L + 1 <= surface_locations.count ? surface_locations[L + 1] : textlocator{};
  // Without a known line the message goes out with no place in front. The file's name is added
  // only if the file is marked to be named in errors.
  if (where.line > 0)
    text = where.file && where.file->named_in_errors
               ? format_text("Line %d Col %d of %s: %s", where.line, where.column, where.file->name.c_str(), text.c_str())
               : format_text("Line %d Col %d: %s", where.line, where.column, text.c_str());
  std::fprintf(out, "%s", text.c_str());
  // The layer's picture comes with the plot layer; the question is asked now.
  pdedat::pause_quit(problem, text.c_str(), 0, where);
  return 0;
}

// Stops at the first included region, so numbers after it are not checked. Zero and negative
// entries are passed over, and a void region does not count as included.
bool domainspec::check_region_refs(const domain& d, const lvector& list, const char* kind, int number,
                                   const textlocator& where) const {
  for (int i = 1; i <= list.length(); ++i) {
    const int r = list[i];
    if (r > d.regions.used) {
      char text[300];
      std::snprintf(text, sizeof text,
                    "%s %d has referenced an illegal Region number.\nThis may indicate improper overlaying of regions.",
                    kind, number);
      Thrower::parse_error(where, text);
    }
    if (r >= 1 && d.regions(r).kind == includereg) return true;
  }
  return false;
}

// Relies on the live flags of the faces, so it has meaning only after they have been set. The sign
// of a face number is ignored.
bool domainspec::any_face_active(const domain& d, const lvector& faces) {
  for (int i = 1; i <= faces.length(); ++i) {
    const int f = magnitude(faces[i]);
    if (f >= 1 && f <= d.faces.used && d.faces(f).live) return true;
  }
  return false;
}

void domainspec::sidewall_trace_error(int layer, int surface, int segment) {
  char text[300];
  std::snprintf(text, sizeof text, "Failed Tracing Boundary of Sidewall\non Layer %d Surface %d Segment %d\n", layer,
                surface, segment);
  pdedat::pause_quit(problem, text, 1);
  // Reached if the question above returns, so that sidewalls() does not go on to read the first
  // entry of a chain that was never traced.
  Thrower::internal_error(text);
}
