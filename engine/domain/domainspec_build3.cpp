// The 3-D domain of an extrusion: joints, edges, loops and faces surface by surface,
// the vertical edges and side walls of each layer, and the links, conditions and
// materials of the finished domain.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain_messages.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/record/tree.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/bcvector.h"
#include "engine/record/pderec.h"

namespace {

// Loop and chain entries carry the direction of travel in their sign, so the sign has to come off
// before the number can index an edge table.
int magnitude(int e) { return e < 0 ? -e : e; }

// An index outside the map gives 0, the same value as an entity that was never mapped, so callers
// need to test for 0 only.
int row_at(const lvector2& map, int s, int i) {
  return s >= 1 && s <= map.length() && i >= 1 && i <= map[s].length() ? map[s][i] : 0;
}

// find() gives a 1-based position, so anything above 0 is a hit. A row that does not exist counts
// as not listed.
bool listed(const lvector2& lists, int a, int value) {
  return a >= 1 && a <= lists.length() && lists[a].find(value) > 0;
}

// The spacing tables may have fewer rows than there are surfaces, layers or regions; a missing row
// adds nothing. Repeated calls gather the spacings of several statements in one list.
void merge_spaces(nvector& into, const nvector2& lists, int a) {
  if (a >= 1 && a <= lists.length()) into.merge_unique(lists[a]);
}
void merge_spaces(nvector& into, const nvector3& lists, int a, int b) {
  if (a >= 1 && a <= lists.length() && b >= 1 && b <= lists[a].length()) into.merge_unique(lists[a][b]);
}

// The zero fill matters: the loops that follow skip dead or excluded entities, and those must read
// as 0, meaning no 3-D counterpart.
void sized_row(lvector2& map, int s, int n) {
  map[s].resize(n, -1);
  map[s].fill(0);
}

// An axis distance of zero or less counts as not given, and the general merge distance stands in
// for it.
double axis_merge(double axis, const boundsrec& b) { return axis > 0 ? axis : b.merge_distance(); }

bool reads_table(const domain& d) {
  for (int r = 1; r <= d.tabled_regions.length(); ++r)
    if (d.tabled_regions[r]) return true;
  return false;
}

// Returns 0 when no entry is positive; surface_height() takes region 0 as the surface's own
// function, so the result can be passed on unchecked.
int first_positive(const lvector& list) {
  for (int i = 1; i <= list.length(); ++i)
    if (list[i] > 0) return list[i];
  return 0;
}

}  // namespace

// Works upward through the surfaces. The joints, edges, loops and faces of each get 3-D numbers
// kept in the maps, and from surface 2 on the layer beneath is closed by sidewalls() and
// find_bricks(), which read the maps of both its surfaces. The order is binding: edges look up
// joints, loops look up edges, faces look up loops. Liveness, wall images, conditions, materials
// and active variables follow at the end, because they need the finished set of bricks.
void domainspec::build_3d_domain() {
  TRACE("domainspec::build_3d_domain");
  pderec* p = problem;
  modifier mod(p, 0, 0);
  const int nS = surface_domains.count;
  // The first four maps are indexed by surface, brick_map and sidewall_map by layer, so row nS of
  // those two is not filled here.
  for (lvector2* m : {&joint_map, &edge_map, &loop_map, &face_map, &brick_map, &sidewall_map}) m->resize(nS, -1);
  const int ngrid = p->NGRID > 0 ? p->NGRID : 1;
  smallest_size = bounds.shortseg;
  domain_size = general_size(p, bounds.gridrange, ngrid);

  domain& d3 = *domain3d;
  d3.aspect = p->ASPECT;
  d3.smallest_size = d3.bounds.shortseg;
  d3.domain_size = general_size(p, d3.bounds.gridrange, ngrid);
  nvector identity(edges.used, edges.used);
  for (int e = 1; e <= edges.used; ++e) identity[e] = static_cast<uint16_t>(e);
  periodic::copy(d3.periodics, periodics, false, identity);
  d3.get_transforms(3);
  // A reference, not a copy: the joints of later surfaces are compared with merge distances that
  // reflect what check_bounds() and adjust_bounds() did for the surfaces before.
  const boundsrec& B3 = d3.bounds;

  for (int s = 1; s <= nS; ++s) {
    domain& D = *surface_domains[s];
    // Joints: one 3-D joint per place; a joint of a MERGE place is the one below.
    sized_row(joint_map, s, D.joints.used);
    for (int n = 1; n <= D.joints.used; ++n) {
      jointrec& J = D.joints(n);
      if (!J.live) continue;
      int j3 = d3.joints.find_joint(J.position, axis_merge(B3.xmergedist, B3), axis_merge(B3.ymergedist, B3),
                                    axis_merge(B3.zmergedist, B3));
      // Runs only when no 3-D joint lies near enough. It may also move J onto the joint below,
      // which is why the bounds check further down reads J.position afterwards.
      if (j3 == 0) j3 = test_merge_joint(s, n);
      if (j3 == 0) {
        j3 = d3.joints.new_joint(J.position);
        d3.joints(j3).base = J.base;
      }
      jointrec& K = d3.joints(j3);
      // A joint shared by several surfaces ends up with the source and kind of the highest one,
      // since the surfaces come in rising order, while its surfaces list gathers them all.
      K.source = J.source;
      K.kind = J.kind;
      K.surfaces.push_unique(static_cast<uint16_t>(s));
      d3.bounds.check_bounds(J.position);
      joint_map[s][n] = j3;
    }
    d3.bounds.adjust_bounds();
    // A pass of its own, because an image can have a higher number than its joint and would not be
    // in joint_map yet during the first pass.
    for (int n = 1; n <= D.joints.used; ++n) {
      const jointrec& J = D.joints(n);
      const int j3 = joint_map[s][n], i3 = row_at(joint_map, s, J.pimage);
      if (!J.live || J.periodic == 0 || j3 == 0 || i3 == 0) continue;
      d3.joints(j3).periodic = J.periodic;
      d3.joints(j3).pimage = i3;
      d3.joints(i3).rimage = j3;
    }

    // Edges: a repeat of an edge below is that edge.
    sized_row(edge_map, s, D.edges.used);
    for (int e = 1; e <= D.edges.used; ++e) {
      const edgerec& E = D.edges(e);
      if (!E.live()) continue;
      // The search compares 3-D joint numbers, so the joints of this surface must be mapped first.
      // Surface 1 has nothing below it to repeat.
      int e3 = s >= 2 ? find_edge_replica(s, e) : 0;
      if (e3 == 0) {
        e3 = d3.edges.copy_edge(E);
        // The copied lists would carry numbers of the plane domain. They are emptied so that the
        // 3-D faces and bricks added later do not mix with them.
        d3.edges(e3).regions.resize(0, -1);
        d3.edges(e3).faces.resize(0, -1);
      }
      edgerec& F = d3.edges(e3);
      // For a replica this rewrites the record shared with the surface below, so its sheet becomes
      // the upper surface's number.
      F.sheet = s;
      F.from_joint = joint_map[s][E.from_joint];
      F.to_joint = joint_map[s][E.to_joint];
      if (F.from_joint > 0) d3.joints(F.from_joint).edges.push_unique(e3);
      if (F.to_joint > 0) d3.joints(F.to_joint).edges.push_unique(e3);
      F.bloops.merge_unique(E.bloops);
      edge_map[s][e] = e3;
    }
    for (int e = 1; e <= D.edges.used; ++e) {
      const edgerec& E = D.edges(e);
      const int e3 = edge_map[s][e], i3 = row_at(edge_map, s, E.pimage);
      if (e3 == 0 || E.periodic == 0 || i3 == 0) continue;
      d3.edges(e3).periodic = E.periodic;
      d3.edges(e3).pimage = i3;
      d3.edges(i3).rimage = e3;
    }

    // Loops, renumbered to 3-D edges.
    sized_row(loop_map, s, D.loops.used);
    for (int l = 1; l <= D.loops.used; ++l) {
      const int l3 = d3.loops.copy_loop(D.loops(l));
      lvector& path = d3.loops(l3).loop_edges;
      for (int k = 1; k <= path.length(); ++k) {
        // The sign is the walking direction and survives the renumbering: an entry of -4 with
        // edge_map[s][4] = 19 becomes -19.
        const int e3 = row_at(edge_map, s, magnitude(path[k]));
        path[k] = path[k] < 0 ? -e3 : e3;
      }
      loop_map[s][l] = l3;
    }

    // One surface face per region.
    sized_row(face_map, s, D.regions.used);
    for (int r = 1; r <= D.regions.used; ++r) {
      const regionrec& R = D.regions(r);
      // Excluded regions get no face and keep their 0 in face_map, which later lookups pass over.
      if (R.kind != includereg) continue;
      const int f = d3.faces.new_face(surface_face);
      facerec& F = d3.faces(f);
      const int b = R.base;
      F.region2d = r;
      F.source_item = b;
      F.level = s;
      merge_spaces(F.spaces, surface_spacing, s);
      merge_spaces(F.spaces, region_spacing, b);
      // An inner surface borders two layers. With nS = 3, surface 2 takes the spacings of layers 1
      // and 2, surface 1 those of layer 1 alone and surface 3 those of layer 2 alone.
      if (s >= 2) merge_spaces(F.spaces, layer_region_spacing, s - 1, b);
      if (s < nS) merge_spaces(F.spaces, layer_region_spacing, s, b);
      merge_spaces(F.spaces, surface_region_spacing, s, b);
      tree* shape = r <= D.region_surfaces.length() ? D.region_surfaces[r] : nullptr;
      tree* slope = r <= D.region_gradients.length() ? D.region_gradients[r] : nullptr;
      // The face gets trees of its own, so it does not share them with the surface domain.
      F.surface = trees::copy(shape);
      F.gradient = trees::copy(slope);
      if (F.gradient) {
        treeclas::classify_rhs(mod, F.gradient);
        // A constant gradient describes a plane, level or tilted, so just a gradient of another
        // class marks the face as curved. The class is read after classify_rhs() has run on the
        // copied tree.
        F.curved = F.gradient->rhsclass != Constex ? 1 : 0;
      }
      if (s <= surface_face_tags.length() && b <= surface_face_tags[s].length()) F.BCTAG = surface_face_tags[s][b];
      for (int k = 1; k <= R.loops.length(); ++k) F.loops.push(row_at(loop_map, s, R.loops[k]));
      face_map[s][r] = f;
    }

    // Has to wait for the last surface, when both the bottom and the top faces have their numbers,
    // and for the plane periodic links set above, which it checks for conflicts.
    if (s == nS && periodic_extrusion != 0) pair_extrusion_faces();

    // The faces beside every edge and its joints.
    for (int e = 1; e <= D.edges.used; ++e) {
      const edgerec& E = D.edges(e);
      const int e3 = edge_map[s][e];
      if (e3 == 0) continue;
      edgerec& F = d3.edges(e3);
      F.from_joint = joint_map[s][E.from_joint];
      F.to_joint = joint_map[s][E.to_joint];
      // E.regions holds plane region numbers, and face_map turns each into a face of this surface.
      // This could not be done when the edges were made, since the faces did not exist then.
      for (int k = 1; k <= E.regions.length(); ++k) {
        const int f = row_at(face_map, s, E.regions[k]);
        if (f == 0) continue;
        F.faces.push_unique(f);
        d3.joints(F.from_joint).faces.push_unique(f);
        d3.joints(F.to_joint).faces.push_unique(f);
      }
    }

    // Layer s - 1 lies between two surfaces that are both mapped by now. The walls come first
    // because find_bricks() attaches its bricks to them.
    if (s >= 2) {
      sidewalls(s, mod);
      find_bricks(s - 1);
    }
    for (int e = 1; e <= d3.edges.used; ++e) {
      edgerec& E = d3.edges(e);
      for (int k = 1; k <= E.faces.length(); ++k) {
        const facerec& F = d3.faces(magnitude(E.faces[k]));
        for (int side : {0, 1}) {
          // A side stays 0 where no brick, or a void one, adjoins. The loop runs over the edges of
          // all surfaces so far, as a new layer also adds bricks beside older edges; push_unique
          // makes the repetition harmless.
          const int r = F.regions[side];
          if (r == 0) continue;
          E.regions.push_unique(r);
          d3.joints(E.from_joint).regions.push_unique(r);
          d3.joints(E.to_joint).regions.push_unique(r);
        }
      }
    }
    pdedat::check_interrupt(p);
  }

  // Points given with a height are joints of their own.
  for (int j = 1; j <= joints.used; ++j) {
    const jointrec& J = joints(j);
    // Points without a height were already carried by the surface domains, so just this kind is
    // added. No search for a joint at the same place is made.
    if (J.kind != fixpoint3) continue;
    const int k = d3.joints.new_joint(J.position);
    d3.joints(k).base = j;
    d3.joints(k).kind = fixpoint3;
    d3.joints(k).source = J.source;
  }
  for (int e = 1; e <= d3.edges.used; ++e) {
    edgerec& E = d3.edges(e);
    lvector& a = d3.joints(E.from_joint).regions;
    lvector& b = d3.joints(E.to_joint).regions;
    // Both ends first learn the bricks of the edge; then the edge takes the bricks its two ends
    // have in common. This can add bricks that touch the edge although none of its faces named
    // them.
    a.merge_unique(E.regions);
    b.merge_unique(E.regions);
    E.regions.intersect(a, b);
  }
  for (int j = 1; j <= d3.joints.used; ++j) {
    jointrec& J = d3.joints(j);
    // A fixed point is live even without a brick around it. Other joints need at least one
    // included brick, and void bricks do not count.
    J.live = J.kind == fixpoint || J.kind == fixpoint3 || check_region_refs(d3, J.regions, "Joint", j, J.source) ? 1 : 0;
  }
  for (int f = 1; f <= d3.faces.used; ++f) {
    facerec& F = d3.faces(f);
    // A face is live when an included brick lies on at least one side. The edge loop below reads
    // this flag through any_face_active(), so the faces must be settled first.
    F.live = 0;
    for (int side : {0, 1}) {
      const int r = F.regions[side];
      if (r >= 1 && r <= d3.regions.used && d3.regions(r).kind == includereg) F.live = 1;
    }
  }
  for (int e = 1; e <= d3.edges.used; ++e) {
    edgerec& E = d3.edges(e);
    // Runs backwards so that removing an entry does not make the loop skip the one after it.
    for (int k = E.regions.length(); k >= 1; --k)
      if (E.regions[k] <= 0 || E.regions[k] > d3.regions.used) E.regions.remove_at(k);
    const bool alive = d3.joints(E.from_joint).kind == fixpoint || any_face_active(d3, E.faces);
    if (alive) E.flags |= edge_live;
    else E.flags &= ~edge_live;
  }
  // Periodic side walls follow their layer edges' images.
  for (int L = 1; L < nS; ++L) {
    const domain& LD = *layer_domains[L];
    for (int i = 1; i <= LD.edges.used && i <= LD.layer_sidewalls.length(); ++i) {
      const int f = LD.layer_sidewalls[i];
      const int image = LD.edges(i).pimage;
      if (f == 0 || d3.faces(f).periodic == 0 || image < 1 || image > LD.layer_sidewalls.length()) continue;
      // pimage numbers a plane edge of the layer, and layer_sidewalls turns that into a wall face.
      // It is done after all layers are built because an image wall can be made later than the
      // wall itself.
      const int g = LD.layer_sidewalls[image];
      if (g == 0) continue;
      d3.faces(f).pimage = g;
      d3.faces(g).rimage = f;
    }
  }

  formulas& fm = *p->formulas;
  d3.edge_bcs(fm, p->n_vars);
  d3.joint_bcs(fm, p->n_vars);
  d3.sort_materials(fm, p->var_flags);
  d3.map_jumps3();

  // Every variable is active in every brick but where the script says otherwise.
  const int nv = p->n_vars;
  for (int r = 1; r <= d3.regions.used; ++r) {
    regionrec& R = d3.regions(r);
    R.variable_flags.resize(nv, -1);
    R.variable_flags.fill(1);
    const int b = R.base;
    // Switches off the listed variables and ignores numbers outside 1 to nv. With nv = 3, a list
    // of 2 and 5 leaves the flags 1, 0, 1.
    auto off = [&](const nvector& list) {
      for (int k = 1; k <= list.length(); ++k)
        if (list[k] >= 1 && list[k] <= nv) R.variable_flags[list[k]] = 0;
    };
    if (b >= 1 && b <= region_inactive.length()) off(region_inactive[b]);
    // The layer's list comes on top of the region-wide one. Both can only switch variables off, so
    // their order does not matter and a layer cannot bring a variable back.
    if (R.layer >= 1 && R.layer <= layer_region_inactive.length() && b >= 1 &&
        b <= layer_region_inactive[R.layer].length())
      off(layer_region_inactive[R.layer][b]);
  }
  p->n_regions = d3.regions.used;
  d3.fill_active_table();
}

// The top surface of a periodic extrusion is the image of the bottom one: each top
// face, its loops' edges and their joints point at the bottom entity of the same place.
void domainspec::pair_extrusion_faces() {
  TRACE("domainspec::pair_extrusion_faces");
  static const char* mismatch = "Periodic top and bottom surfaces don't match!";
  domain& d3 = *domain3d;
  const int nS = surface_domains.count;
  const domain& D1 = *surface_domains[1];
  const domain& DN = *surface_domains[nS];
  // Faces are paired by equal region number r, which makes sense only if both surfaces hold the
  // same number of regions.
  if (D1.regions.used != DN.regions.used) Thrower::internal_error(mismatch);
  auto first_base = [](const edgerec& E) { return E.base.length() > 0 ? E.base[1] : 0; };
  // A top entity that a side wall's map already sends elsewhere would have two images,
  // one across the extrusion and one across the wall; a node keeps only one partner, so
  // this is refused at the wall's PERIODIC statement, as a point with two images is in a
  // plane domain.
  auto refuse_second_image = [&](int side_map, const dpoint3* at) {
    const periodrec& side = d3.periodics(side_map);
    const textlocator where = side.PMAP ? side.PMAP->loc : textlocator{};
    if (!at) Thrower::parse_error(where, domain_text(multiple_segment_images), domain_text(click_domain));
    char point[64];
    std::snprintf(point, sizeof point, "(%g,%g)\n", at->x, at->y);
    Thrower::parse_error(where, domain_text(multiple_point_images), point, domain_text(click_domain));
  };
  auto check_joint = [&](int m, int top, int bottom) {
    // Where the surfaces share a joint, top and bottom are the same number, and a joint must not
    // become its own image.
    if (top == 0 || bottom == 0 || top == bottom) return;
    const jointrec& J = d3.joints(top);
    // Refused only if another map already leads to another partner. The same map, or the same
    // partner under a different map, passes.
    if (J.periodic != 0 && J.periodic != m && J.pimage != bottom) refuse_second_image(J.periodic, &J.position);
  };
  auto pair_joint = [&](int m, int top, int bottom) {
    if (top == 0 || bottom == 0 || top == bottom) return;
    d3.joints(top).periodic = m;
    d3.joints(top).pimage = bottom;
    d3.joints(bottom).rimage = top;
  };
  for (int r = 1; r <= DN.regions.used; ++r) {
    const int top = row_at(face_map, nS, r), bottom = row_at(face_map, 1, r);
    // A region excluded on both surfaces has no face on either and is passed over; one excluded on
    // a single surface is a mismatch.
    if (top == 0 || bottom == 0) {
      if (top != bottom) Thrower::internal_error(mismatch);
      continue;
    }
    facerec& T = d3.faces(top);
    facerec& B = d3.faces(bottom);
    if (T.source_item != B.source_item) {
      std::fprintf(thread_out(),
                   "Periodic top and bottom surfaces don't match!\nBottom region %d derives from base region "
                   "%d\nTop region %d derives from base region %d\n",
                   r, B.source_item, r, T.source_item);
      Thrower::internal_error(mismatch);
    }
    for (int m = 1; m <= d3.periodics.count; ++m) {
      // If several maps are of kind 1, each is processed in turn and the last one stays in the
      // periodic fields.
      if (d3.periodics(m).kind != 1) continue;
      T.periodic = m;
      T.pimage = bottom;
      B.rimage = top;
      if (T.loops.length() != B.loops.length()) Thrower::internal_error(mismatch);
      // Loops and their edges are paired by position, not searched for: edge k of loop l on top
      // goes with edge k of loop l below. Both surfaces must therefore list them in the same
      // order, which the lengths and the base edges are used to confirm.
      for (int l = 1; l <= T.loops.length(); ++l) {
        const lvector& tl = d3.loops(T.loops[l]).loop_edges;
        const lvector& bl = d3.loops(B.loops[l]).loop_edges;
        if (tl.length() != bl.length()) Thrower::internal_error(mismatch);
        for (int k = 1; k <= tl.length(); ++k) {
          const int te = magnitude(tl[k]), be = magnitude(bl[k]);
          if (te == 0 || be == 0 || te == be) continue;
          edgerec& TE = d3.edges(te);
          edgerec& BE = d3.edges(be);
          if (first_base(TE) != first_base(BE)) {
            std::fprintf(thread_out(),
                         "Periodic top and bottom surfaces don't match!\nBottom edge %d derives from base "
                         "edge %d\nTop edge %d derives from base edge %d",
                         be, first_base(BE), te, first_base(TE));
            Thrower::internal_error(mismatch);
          }
          // The checks precede the pairing of this edge, since pair_joint() overwrites periodic
          // and pimage and would erase the earlier link that a check has to see.
          check_joint(m, TE.from_joint, BE.from_joint);
          check_joint(m, TE.to_joint, BE.to_joint);
          if (TE.periodic != 0 && TE.periodic != m && TE.pimage != be) refuse_second_image(TE.periodic, nullptr);
          TE.periodic = m;
          TE.pimage = be;
          BE.rimage = te;
          pair_joint(m, TE.from_joint, BE.from_joint);
          pair_joint(m, TE.to_joint, BE.to_joint);
        }
      }
    }
    pdedat::check_interrupt(problem);
  }
}

// Returns the 3-D number of the edge below that edge e coincides with, or 0. A candidate must run
// between the same 3-D joints; a MERGE, equal surface functions or a sampled gap then decides. If
// no candidate exists, the last loop samples the gap only for its reports of crossing or partly
// touching surfaces. Where a candidate was found, the answer is also kept in the edge's merge
// field.
int domainspec::find_edge_replica(int s, int e) {
  TRACE("domainspec::find_edge_replica");
  domain& D = *surface_domains[s];
  const domain& below = *surface_domains[s - 1];
  edgerec& E = D.edges(e);
  const int j1 = row_at(joint_map, s, E.from_joint), j2 = row_at(joint_map, s, E.to_joint);
  const double tol = bounds.merge_distance();
  const bool tables = reads_table(D) || reads_table(below);

  // The thickness of the layer along e; 0 when the surfaces part somewhere.
  auto sampled = [&](int f_below, const char* extra) {
    const int rb = first_positive(below.edges(f_below).regions), re = first_positive(E.regions);
    bool apart = false, was_apart = false;
    // Takes the 31 interior points at k/32 of the length and leaves out the ends. An edge of
    // length 8 is sampled at 0.25, 0.5 and so on up to 7.75.
    for (int k = 1; k <= 31; ++k) {
      dpoint3 at{0, 0, 0};
      edges::move_dist(E, D.joints, k * E.length / 32, at);
      // Positive when the upper surface is above the lower one. Values from -tol to tol count as
      // touching, and anything lower is reported as a crossing.
      const double t = surface_height(s, re, at.x, at.y) - surface_height(s - 1, rb, at.x, at.y);
      if (t < -tol) cross_layers(s - 1, at, "are crossed", extra);
      const bool now = std::fabs(t) > tol;
      // A change between touching and apart from one sample to the next means the surfaces meet
      // part way along the edge. The test starts at k = 2, the first sample with a predecessor.
      // Surfaces read from tables are exempt, and there a single sample apart is enough to keep
      // the edges separate.
      if (k >= 2 && now != was_apart && !tables) cross_layers(s - 1, at, "merge mid-segment", extra);
      apart = apart || now;
      was_apart = now;
    }
    return apart;
  };

  for (int f = 1; f <= below.edges.used; ++f) {
    const edgerec& F = below.edges(f);
    if (!F.live()) continue;
    // Direction counts: from must match from and to must match to. An edge running the other way
    // between the same joints is not a replica here.
    if (row_at(joint_map, s - 1, F.from_joint) != j1 || row_at(joint_map, s - 1, F.to_joint) != j2) continue;
    const int R = row_at(edge_map, s - 1, f);
    int result = 0;
    int source = 0;
    // A piece of edge may stem from several layout edges. The first one with a MERGE on layer s -
    // 1 supplies the source, which path_merge_meets() uses to find the statement.
    for (int b = 1; b <= F.base.length() && source == 0; ++b) {
      const int be = F.base[b];
      if (s - 1 <= layer_edge_merges.length() && be >= 1 && be <= layer_edge_merges[s - 1].length())
        source = layer_edge_merges[s - 1][be];
    }
    // Comes before the merge is accepted, because it raises an error if the surfaces stay apart
    // along the edge.
    if (source > 0) path_merge_meets(s, e, f, source);
    bool merged = source > 0;
    for (int k = 1; k <= E.regions.length() && !merged; ++k) {
      const int r = E.regions[k];
      merged = r >= 1 && r <= D.regions.used && listed(merge_regions, s - 1, D.regions(r).base);
    }
    if (merged) {
      result = R;
    } else {
      const int rb = first_positive(F.regions), re = first_positive(E.regions);
      tree* fb = rb >= 1 && rb <= below.region_surfaces.length() ? below.region_surfaces[rb] : nullptr;
      tree* fe = re >= 1 && re <= D.region_surfaces.length() ? D.region_surfaces[re] : nullptr;
      // Equal functions give equal heights everywhere, so the sampling can be spared.
      if (fb && fe && trees::equal(fb, fe)) result = R;
      else result = sampled(f, nullptr) ? 0 : R;
    }
    E.merge = result;
    return result;
  }
  // Edges between the same layout joints that map elsewhere: the surfaces part there.
  for (int f = 1; f <= below.edges.used; ++f) {
    const edgerec& F = below.edges(f);
    if (!F.live()) continue;
    const int a = below.joints(F.from_joint).base, b = below.joints(F.to_joint).base;
    // These are layout joint numbers, compared in both directions, as the 3-D joints are known to
    // differ by now.
    const int c = D.joints(E.from_joint).base, d = D.joints(E.to_joint).base;
    if ((a == c && b == d) || (a == d && b == c))
      sampled(f, "You should split this region into merged and unmerged subregions");
  }
  return 0;
}

void domainspec::path_merge_meets(int s, int e, int f, int source) {
  const domain& D = *surface_domains[s];
  const domain& below = *surface_domains[s - 1];
  const edgerec& E = D.edges(e);
  const lvector& above_regions = E.regions;
  const lvector& below_regions = below.edges(f).regions;
  // The surface above is not moved by a path MERGE: where it stands apart from the one
  // below, the merged edge would lie on one surface and the mesh beside it on the other,
  // and the surface meshes could never be made to agree along it. The edge meets when
  // the surfaces of some region on either side meet all along it.
  double closest = -1;
  dpoint3 where{0, 0, 0};
  // An edge without regions is measured on the surface's own function (region 0).
  const int na = std::max(1, above_regions.length()), nb = std::max(1, below_regions.length());
  for (int i = 1; i <= na; ++i)
    for (int j = 1; j <= nb; ++j) {
      const int re = above_regions.length() > 0 ? above_regions[i] : 0;
      const int rb = below_regions.length() > 0 ? below_regions[j] : 0;
      // Negative region numbers are passed over, while 0 asks for the surface's own function.
      if (re < 0 || rb < 0) continue;
      double widest = 0;
      dpoint3 at_widest{0, 0, 0};
      // Unlike the sampling in find_edge_replica(), this takes in both ends, reading them straight
      // from the joints: 33 points in all.
      for (int k = 0; k <= 32; ++k) {
        dpoint3 at = D.joints(E.from_joint).position;
        if (k == 32) at = D.joints(E.to_joint).position;
        else if (k > 0) edges::move_dist(E, D.joints, k * E.length / 32, at);
        const double gap = std::fabs(surface_height(s, re, at.x, at.y) - surface_height(s - 1, rb, at.x, at.y));
        if (gap > widest) {
          widest = gap;
          at_widest = at;
        }
      }
      // Each pair of regions is judged by its widest gap, and the pair with the smallest one wins.
      // Widest gaps of 0.3 and 0.001 give 0.001, which passes under a merge distance of 0.01.
      if (closest < 0 || widest < closest) {
        closest = widest;
        where = at_widest;
      }
    }
  // closest is still -1 if no pair could be measured, and that returns here without an error too.
  if (!(closest > bounds.merge_distance())) return;
  char text[300];
  std::snprintf(text, sizeof text,
                "Surfaces %d and %d do not meet along this MERGE:\nthey are %g apart at (%g,%g).\n"
                "MERGE a layer only where its two surfaces meet\n(within %g; SELECT MERGEDIST sets that distance).",
                s - 1, s, closest, where.x, where.y, bounds.merge_distance());
  const textlocator place = source <= merge_sources.count ? merge_sources[source] : E.source;
  Thrower::parse_error(place, text);
}

// The chain holds signed plane edges of one surface and row is that surface's edge_map row. Each
// mapped edge and both its end joints learn of the face; unmapped edges are skipped.
void domainspec::face_tags(domain& d3, const domain& D, const lvector& chain, const lvector& row, int face) {
  (void)D;
  for (int k = 1; k <= chain.length(); ++k) {
    const int i = magnitude(chain[k]);
    const int e3 = i <= row.length() ? row[i] : 0;
    if (e3 == 0) continue;
    edgerec& E = d3.edges(e3);
    E.faces.push_unique(face);
    d3.joints(E.from_joint).faces.push_unique(face);
    d3.joints(E.to_joint).faces.push_unique(face);
  }
}

// Builds the upright parts of layer c = s - 1: vertical edges at the layer's joints first, then a
// wall over each layer edge, bounded by the edges of both surfaces and the verticals at its ends.
// The joint and edge maps of surfaces c and s must be complete. find_bricks() later reads
// layer_sidewalls to hang the bricks on the walls.
void domainspec::sidewalls(int s, modifier& mod) {
  TRACE("domainspec::sidewalls");
  const int c = s - 1;
  domain& d3 = *domain3d;
  domain& LD = *layer_domains[c];
  const domain& Db = *surface_domains[c];
  const domain& Dt = *surface_domains[s];
  bcvector& table = problem->formulas->bc_table;
  LD.layer_vedges.resize(LD.joints.used, -1);
  LD.layer_vedges.fill(0);
  LD.layer_sidewalls.resize(LD.edges.used, -1);
  LD.layer_sidewalls.fill(0);
  sized_row(sidewall_map, c, LD.edges.used);

  for (int i = 1; i <= LD.joints.used; ++i) {
    const jointrec& J = LD.joints(i);
    if (!J.live) continue;
    const int mb = match_joint(Db.joints, J), mt = match_joint(Dt.joints, J);
    const int jb = row_at(joint_map, c, mb), jt = row_at(joint_map, s, mt);
    // Equal numbers mean that the surfaces share this joint, so the layer has no height here and
    // the joint gets no vertical edge.
    if (jb == 0 || jt == 0 || jb == jt) continue;
    if (d3.joints(jb).position.z > d3.joints(jt).position.z) cross_layers(c, d3.joints(jb).position, "are crossed", nullptr);
    const int v = magnitude(d3.edges.make_vline_edge(d3.joints, jb, jt, d3.bounds));
    edgerec& V = d3.edges(v);
    V.layer = c;
    V.flags |= edge_live;
    d3.joints(jb).edges.push_unique(v);
    d3.joints(jt).edges.push_unique(v);
    V.periodic = Dt.joints(mt).periodic;
    if (spacing_index > 0) V.spaces.push_unique(static_cast<uint16_t>(spacing_index));
    LD.layer_vedges[i] = v;
  }

  // The vertical edges at a periodic joint and at its image are images too.
  for (int j = 1; j <= Dt.joints.used; ++j) {
    const jointrec& J = Dt.joints(j);
    if (!J.live || J.periodic == 0 || J.pimage < 1 || J.pimage > Dt.joints.used) continue;
    const int a = match_joint(LD.joints, J), b = match_joint(LD.joints, Dt.joints(J.pimage));
    const int v1 = a >= 1 && a <= LD.layer_vedges.length() ? LD.layer_vedges[a] : 0;
    const int v2 = b >= 1 && b <= LD.layer_vedges.length() ? LD.layer_vedges[b] : 0;
    if (v1 == 0 || v2 == 0) continue;
    d3.edges(v1).periodic = J.periodic;
    d3.edges(v1).pimage = v2;
    d3.edges(v2).rimage = v1;
  }

  lvector bottom, top;
  for (int i = 1; i <= LD.edges.used; ++i) {
    const edgerec& K = LD.edges(i);
    if (!K.live()) continue;
    // A surface can hold regions the layer lacks, and their outlines may cut one layer edge into
    // several pieces. The chain lists those pieces in order from start to end, with signs for
    // direction.
    if (!list_fragments(bottom, Db, LD, i)) sidewall_trace_error(c, c, i);
    if (!list_fragments(top, Dt, LD, i)) sidewall_trace_error(c, s, i);
    const int b3 = row_at(edge_map, c, magnitude(bottom[1])), t3 = row_at(edge_map, s, magnitude(top[1]));
    if (b3 != 0 && b3 == t3) {
      // No height here: the layer edge's condition goes to the edge both surfaces share.
      d3.edges(b3).BCTAG = bcs::combine_tags(table, d3.edges(b3).BCTAG, K.BCTAG);
      continue;
    }
    const int f = d3.faces.new_face(sidewall_face);
    facerec& F = d3.faces(f);
    F.curved = (K.flags & edge_curved) ? 1 : 0;
    F.level = c;
    F.source_item = K.base.length() > 0 ? K.base[1] : 0;
    F.periodic = K.periodic;
    F.bloops.copy(K.bloops);
    mesher3::face_function(F, K, mod);
    if (spacing_index > 0) F.spaces.push_unique(static_cast<uint16_t>(spacing_index));
    merge_spaces(F.spaces, layer_spacing, c);
    for (int b = 1; b <= K.base.length(); ++b) merge_spaces(F.spaces, layer_edge_spacing, c, K.base[b]);
    F.BCTAG = K.BCTAG;
    LD.layer_sidewalls[i] = f;
    sidewall_map[c][i] = f;
    face_tags(d3, Db, bottom, edge_map[c], f);
    face_tags(d3, Dt, top, edge_map[s], f);
    const int v_start = LD.layer_vedges[K.from_joint], v_end = LD.layer_vedges[K.to_joint];
    if (v_start) d3.edges(v_start).faces.push_unique(f);
    if (v_end) d3.edges(v_end).faces.push_unique(f);

    const int l = d3.loops.new_loop();
    lvector& path = d3.loops(l).loop_edges;
    // The loop goes along the bottom, up at the end, back along the top with signs reversed, and
    // down at the start. With bottom edges 11 and 12, top edge 25 and verticals 30 at the start
    // and 31 at the end, the path is 11, 12, 31, -25, -30. A vertical of 0 is left out, so a wall
    // that tapers to nothing has three sides.
    for (int k = 1; k <= bottom.length(); ++k) {
      const int e3 = row_at(edge_map, c, magnitude(bottom[k]));
      path.push(bottom[k] < 0 ? -e3 : e3);
    }
    if (v_end) path.push(v_end);
    for (int k = top.length(); k >= 1; --k) {
      const int e3 = row_at(edge_map, s, magnitude(top[k]));
      path.push(top[k] < 0 ? e3 : -e3);
    }
    if (v_start) path.push(-v_start);
    F.loops.push(l);
  }
}

// Makes one 3-D region for each included region of the layer and joins it to its faces;
// sidewalls() must have run for the layer. On a surface face, side 0 is the brick below and side 1
// the brick above; on a wall they are left and right. A brick lists a face as positive when it
// lies on side 0 and as negative on side 1.
void domainspec::find_bricks(int L) {
  TRACE("domainspec::find_bricks");
  domain& d3 = *domain3d;
  domain& LD = *layer_domains[L];
  const domain& Dl = *surface_domains[L];
  const domain& Du = *surface_domains[L + 1];
  sized_row(brick_map, L, LD.regions.used);
  for (int r = 1; r <= LD.regions.used; ++r) {
    regionrec& R = LD.regions(r);
    if (R.kind != includereg) continue;
    const int b = R.base;
    const int n = d3.regions.new_region(includereg, b, L);
    regionrec& Bk = d3.regions(n);
    if (b >= 1 && b <= regions.used) Bk.name.assign(regions(b).name);
    Bk.tag = R.tag;
    // A void keeps its number and its face list, but the faces do not name it as a side. A face
    // between two voids therefore has no side and ends up dead.
    const bool is_void = listed(void_regions, L, b);
    if (is_void) {
      Bk.kind = voidreg;
      Bk.void_flag = 1;
      R.void_flag = 1;
    }
    // Surface and layer domains number their regions separately, so the layout region in base is
    // what relates them.
    const int fl = row_at(face_map, L, match_region(Dl.regions, R));
    const int fu = row_at(face_map, L + 1, match_region(Du.regions, R));
    if (fl) {
      Bk.faces.push_unique(-fl);
      if (!is_void) d3.faces(fl).regions[1] = n;
    }
    if (fu) {
      Bk.faces.push_unique(fu);
      if (!is_void) d3.faces(fu).regions[0] = n;
    }
    if (spacing_index > 0) Bk.spaces.push_unique(static_cast<uint16_t>(spacing_index));
    merge_spaces(Bk.spaces, layer_spacing, L);
    merge_spaces(Bk.spaces, region_spacing, b);
    merge_spaces(Bk.spaces, layer_region_spacing, L, b);
    brick_map[L][r] = n;
  }
  mesher3::face_patches(*this, L, L);
  mesher3::face_patches(*this, L + 1, L);

  for (int i = 1; i <= LD.edges.used && i <= LD.layer_sidewalls.length(); ++i) {
    const edgerec& K = LD.edges(i);
    if (!K.live()) continue;
    const int a1 = match_joint(Dl.joints, LD.joints(K.from_joint)), a2 = match_joint(Dl.joints, LD.joints(K.to_joint));
    const int b1 = match_joint(Du.joints, LD.joints(K.from_joint)), b2 = match_joint(Du.joints, LD.joints(K.to_joint));
    if (same_edge(Dl, a1, a2, Du, b1, b2)) continue;
    const int f = LD.layer_sidewalls[i];
    if (f == 0) continue;
    facerec& F = d3.faces(f);
    if (F.loops.length() != 1) Thrower::internal_error("Multi-loop Sidewall");
    const int corners[4] = {row_at(joint_map, L, a1), row_at(joint_map, L, a2), row_at(joint_map, L + 1, b1),
                            row_at(joint_map, L + 1, b2)};
    for (int side : {0, 1}) {
      const int lr = side == 0 ? K.left_region : K.right_region;
      // The wall's left and right are plane regions of the layer. A side outside the domain has no
      // brick and is passed over.
      const int n = lr >= 1 ? row_at(brick_map, L, lr) : 0;
      if (n == 0) continue;
      regionrec& Bk = d3.regions(n);
      Bk.faces.push_unique(side == 0 ? f : -f);
      if (Bk.kind != voidreg) F.regions[side] = n;
      for (int j : corners)
        if (j > 0) d3.joints(j).regions.push_unique(n);
      // Outside the void test on purpose of effect: the wall gathers the spacings of the bricks on
      // both sides, void ones included.
      F.spaces.merge_unique(Bk.spaces);
    }
  }
}
