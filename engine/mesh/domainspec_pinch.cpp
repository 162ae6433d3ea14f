// Layer regions of zero thickness: the top surface mesh made the bottom one there so
// that no volume is meshed; and the periodic top surface laid over the bottom one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"

namespace {

// Gives 0 for a surface or item outside the map, so callers can treat "no such row" and "no face
// or brick" alike.
int row_at(const lvector2& map, int s, int i) {
  return s >= 1 && s <= map.length() && i >= 1 && i <= map[s].length() ? map[s][i] : 0;
}

// The nodes of a surface mesh on the rim of region r (edge nodes of the given edges,
// joint nodes of joints beside r), those inside it, and its triangles, in number order.
void classes(const compmesh& S, const domain& D, int r, const lvector& rim_edges, lvector& rim, lvector& inner,
             lvector& cells) {
  rim.resize(0, -1);
  inner.resize(0, -1);
  cells.resize(0, -1);
  for (int n = 1; n <= S.NODES; ++n) {
    if (!S.node_in_use(n)) continue;
    // The meaning of KINDEX follows the kind: an edge number for edge nodes, a joint number for
    // joint nodes, a region number for interior ones. Only the joint number is range-checked,
    // because it indexes D.joints.
    const int kind = S.NODEKIND[n], k = S.KINDEX[n];
    if (kind == edge_node && rim_edges.find(k)) rim.push(n);
    else if (kind == joint_node && k >= 1 && k <= D.joints.used && D.joints(k).regions.find(r)) rim.push(n);
    else if (kind == interior_node && k == r) inner.push(n);
  }
  for (int c = 1; c <= S.NCELLS; ++c)
    if (S.cell_in_use(c) && S.CELLREG[c] == r) cells.push(c);
}

// An edge counts when r lies on either side of it; edges that are no longer live are left out.
void rim_edges_of(const domain& D, int r, lvector& out) {
  out.resize(0, -1);
  for (int e = 1; e <= D.edges.used; ++e)
    if (D.edges(e).live() && (D.edges(e).left_region == r || D.edges(e).right_region == r)) out.push(e);
}

}  // namespace

// Layer L lies between surfaces L and L+1. pinchout does more than test: when it returns true it
// has already rebuilt the upper mesh, so the region must then be marked pinchedreg, which also
// keeps proximity_pass from reporting crossed surfaces there.
void spec_mesh::check_pinchouts(domainspec& spec, int L) {
  TRACE("domainspec::check_pinchouts");
  domain& LD = *spec.layer_domains[L];
  for (int r = 1; r <= LD.regions.used; ++r) {
    if (LD.regions(r).kind != includereg) continue;
    if (pinchout(spec, L, r)) LD.regions(r).kind = pinchedreg;
  }
}

// Works in two halves. Up to the height test on the inner nodes every way out returns false with
// both meshes untouched; after it the region of surface L+1 is remade from surface L, and the 3D
// faces are joined.
bool spec_mesh::pinchout(domainspec& spec, int L, int r) {
  TRACE("domainspec::pinchout");
  if (!spec.surface_meshes || !spec.surface_meshes[L] || !spec.surface_meshes[L + 1]) return false;
  domain& LD = *spec.layer_domains[L];
  domain& DL = *spec.surface_domains[L];
  domain& DU = *spec.surface_domains[L + 1];
  compmesh& SL = *spec.surface_meshes[L];
  compmesh& SU = *spec.surface_meshes[L + 1];
  const double tol = spec.bounds.merge_distance();
  // The layer and its two surfaces number their regions separately, so r is matched into each
  // surface; 0 means the region is absent there and nothing can be pinched.
  const int rl = spec.match_region(DL.regions, LD.regions(r)), ru = spec.match_region(DU.regions, LD.regions(r));
  if (rl == 0 || ru == 0) return false;
  lvector edges_l, edges_u;
  rim_edges_of(DL, rl, edges_l);
  rim_edges_of(DU, ru, edges_u);
  // One upper rim edge that is not merged is enough to show that the layer has thickness at its
  // border.
  for (int k = 1; k <= edges_u.length(); ++k)
    if (DU.edges(edges_u[k]).merge == 0) return false;
  lvector rim_l, in_l, cells_l, rim_u, in_u, cells_u;
  classes(SL, DL, rl, edges_l, rim_l, in_l, cells_l);
  classes(SU, DU, ru, edges_u, rim_u, in_u, cells_u);
  // The pairing below is one to one, so unequal rims cannot be matched.
  if (rim_l.length() != rim_u.length()) return false;
  // A lower surface that holds no mesh of the region (nothing lies below a layer merged
  // away at the bottom) has no layout to give: the upper mesh, made on the lower
  // surface there, stays as it is, or the layer above would lose its floor.
  if (cells_l.length() == 0) return false;

  // Pairs by place: each rim node below takes the nearest unpaired one above, found
  // through the upper nodes sorted by x.
  const int n = rim_l.length();
  // Each entry holds x and the position in rim_u, not the node number itself.
  std::vector<std::pair<double, int>> sorted;
  for (int k = 1; k <= n; ++k) sorted.emplace_back(SU.POS[rim_u[k]].x, k);
  std::sort(sorted.begin(), sorted.end());
  // Slot 0 is unused, so that positions count from 1 like the lvector lists.
  std::vector<int> partner(static_cast<size_t>(n) + 1, 0);
  std::vector<bool> taken(static_cast<size_t>(n) + 1, false);
  for (int k = 1; k <= n; ++k) {
    const dpoint3& P = SL.POS[rim_l[k]];
    double best = 1e300;
    int at = 0;
    // Positions start at 1, so the pair (P.x, 0) sorts before every entry with the same x, and
    // start is the first entry whose x is not below P.x.
    auto start = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(P.x, 0));
    // Outward from P's x in both directions while the x gap alone could still win.
    for (auto it = start; it != sorted.end() && it->first - P.x < best; ++it)
      if (!taken[static_cast<size_t>(it->second)]) {
        const double d = distance(P, SU.POS[rim_u[it->second]]);
        // The x gap never exceeds the true distance, which is why the scan may stop on it: with
        // best at 0.1, an entry 0.3 away in x cannot win. Of two nodes met at equal distance the
        // lower position is kept.
        if (d < best || (d == best && it->second < at)) best = d, at = it->second;
      }
    for (auto it = start; it != sorted.begin();) {
      --it;
      if (P.x - it->first >= best) break;
      if (!taken[static_cast<size_t>(it->second)]) {
        const double d = distance(P, SU.POS[rim_u[it->second]]);
        if (d < best || (d == best && it->second < at)) best = d, at = it->second;
      }
    }
    if (at == 0) return false;
    taken[static_cast<size_t>(at)] = true;
    partner[static_cast<size_t>(k)] = at;
  }
  // Both surfaces are evaluated at the same x and y, region by region, so this measures thickness
  // rather than the distance between mesh nodes. A single inner node thicker than tol keeps the
  // layer.
  for (int k = 1; k <= in_u.length(); ++k) {
    const dpoint3& P = SU.POS[in_u[k]];
    if (std::fabs(spec.surface_height(L + 1, ru, P.x, P.y) - spec.surface_height(L, rl, P.x, P.y)) > tol) return false;
  }
  // A pair within tol is left alone. A wider gap is closed by moving the upper node, if it is
  // under 5% of both local sizes; with sizes 0.4 and 0.3 the limits are 0.02 and 0.015, so a gap
  // of 0.012 is closed and one of 0.018 is reported.
  for (int k = 1; k <= n; ++k) {
    const int a = rim_l[k], b = rim_u[partner[static_cast<size_t>(k)]];
    const double d = distance(SL.POS[a], SU.POS[b]);
    if (d <= tol) continue;
    if (d < 0.05 * SL.SCALE[a] && d < 0.05 * SU.SCALE[b]) {
      SU.POS[b] = SL.POS[a];
    } else {
      char text[300];
      std::snprintf(text, sizeof text, "Boundary Node Pinchout Mismatch\nin Layer %d\nat (%g,%g,%g)", L, SL.POS[a].x,
                    SL.POS[a].y, SL.POS[a].z);
      pdedat::pause_quit(spec.problem, text, 0);
    }
  }

  // The upper mesh takes the lower one's layout in the region.
  const bool differ = in_l.length() != in_u.length() || cells_l.length() != cells_u.length();
  // Maps lower node numbers to upper ones. Rim pairs and inner nodes must all be entered before
  // the triangles are copied, since each corner is looked up here; nodes outside the region stay
  // 0.
  lvector map(SL.NODES, SL.NODES);
  map.fill(0);
  for (int k = 1; k <= n; ++k) map[rim_l[k]] = rim_u[partner[static_cast<size_t>(k)]];
  for (int k = 1; k <= in_l.length(); ++k) {
    int m;
    // Existing upper inner nodes are reused first. With 5 below and 3 above, three are moved and
    // two made; with 3 below and 5 above, the last two are dropped after the loop.
    if (k <= in_u.length()) {
      m = in_u[k];
      SU.POS[m] = SL.POS[in_l[k]];
    } else {
      m = SU.new_node(SL.POS[in_l[k]], ru);
      SU.NODEKIND[m] = interior_node;
      SU.KINDEX[m] = ru;
    }
    SU.SCALE[m] = SL.SCALE[in_l[k]];
    map[in_l[k]] = m;
  }
  for (int k = in_l.length() + 1; k <= in_u.length(); ++k) SU.drop_node(in_u[k]);
  // The old triangles lose their in-use bit first, because the clean-up of the rim lists
  // recognises them by it.
  for (int k = 1; k <= cells_u.length(); ++k) SU.CELLFLAGS[cells_u[k]] &= static_cast<uint16_t>(~kInUse);
  // Rim nodes also serve triangles of neighbouring regions, so only dead cells leave their lists.
  // The loop runs backwards because a removal shifts the entries behind it.
  for (int k = 1; k <= rim_u.length(); ++k) {
    lvector& list = SU.NODECELLS[rim_u[k]];
    for (int i = list.length(); i >= 1; --i)
      if (!SU.cell_in_use(list[i])) list.remove_at(i);
  }
  for (int k = 1; k <= in_u.length(); ++k) SU.NODECELLS[in_u[k]].resize(0, -1);
  for (int k = 1; k <= cells_l.length(); ++k) {
    const int c = cells_l[k];
    // Corners keep their order, so each upper triangle is oriented like the one below.
    SU.new_tri(map[SL.NODIX(c, 1)], map[SL.NODIX(c, 2)], map[SL.NODIX(c, 3)], ru);
  }
  for (int k = 1; k <= rim_u.length(); ++k) SU.naborize2(rim_u[k]);
  for (int k = 1; k <= in_l.length(); ++k) SU.naborize2(map[in_l[k]]);

  // The region's top face is its bottom face.
  domain& d3 = *spec.domain3d;
  // A 0 means no 3D face on that surface, and equal numbers mean that the face is shared already;
  // either way there is nothing to join.
  const int top = row_at(spec.face_map, L + 1, ru), bottom = row_at(spec.face_map, L, rl);
  if (top && bottom && top != bottom) {
    spec.face_map[L + 1][ru] = bottom;
    const int brick = row_at(spec.brick_map, L, r);
    // Face numbers in these lists may carry a sign, which must survive the swap: with top 12 and
    // bottom 7, an entry of -12 becomes -7.
    auto swap_in = [&](lvector& list) {
      for (int i = 1; i <= list.length(); ++i)
        if (std::abs(list[i]) == top) list[i] = list[i] < 0 ? -bottom : bottom;
    };
    if (brick) swap_in(d3.regions(brick).faces);
    for (int e = 1; e <= d3.edges.used; ++e) swap_in(d3.edges(e).faces);
    for (int j = 1; j <= d3.joints.used; ++j) swap_in(d3.joints(j).faces);
    // The surviving face keeps its own slot 0 and takes slot 1 from the top face, so that it
    // borders what the top face bordered there.
    d3.faces(bottom).regions[1] = d3.faces(top).regions[1];
    // Records which face replaced the top one; its boundary tag is combined into the survivor's so
    // that neither face's condition is dropped.
    d3.faces(top).merge = bottom;
    d3.faces(bottom).BCTAG =
        bcs::combine_tags(spec.problem->formulas->bc_table, d3.faces(bottom).BCTAG, d3.faces(top).BCTAG);
  }
  // Comes last, after the final use of the node and cell numbers gathered above.
  if (differ) {
    SU.compress_cells();
    SU.node_compress();
    SU.build_blist(SU.blist);
  }
  return true;
}

// Finds the first edge where a merged region meets an unmerged one at a different height. The
// output arguments are written only when it returns true.
bool spec_mesh::merge_step(domainspec& spec, int L, textlocator& place, int& surface, double& height, dpoint& at) {
  TRACE("domainspec::merge_step");
  const double tol = spec.bounds.merge_distance();
  for (int s : {L, L + 1}) {
    // Merges of surface s are stored under s - 1, so surface 1 has none; for L = 1 only surface 2
    // is searched.
    if (s < 2 || s > spec.surface_domains.count || s - 1 > spec.merge_regions.length()) continue;
    const domain& D = *spec.surface_domains[s];
    for (int e = 1; e <= D.edges.used; ++e) {
      const edgerec& E = D.edges(e);
      if (!E.live() || E.left_region <= 0 || E.right_region <= 0) continue;
      const bool left = D.merged_regions.find(E.left_region) > 0, right = D.merged_regions.find(E.right_region) > 0;
      // Two merged or two unmerged neighbours do not count as a step.
      if (left == right) continue;
      const int merged = left ? E.left_region : E.right_region, other = left ? E.right_region : E.left_region;
      // This is the middle of the straight line between the end joints, which on a curved edge is
      // not a point of the edge.
      const dpoint3 mid = 0.5 * (D.joints(E.from_joint).position + D.joints(E.to_joint).position);
      const double step = spec.surface_height(s, other, mid.x, mid.y) - spec.surface_height(s, merged, mid.x, mid.y);
      // Written as a negated test so that a height that is not a number is skipped too.
      if (!(std::fabs(step) > tol)) continue;
      // The position k found here also indexes merge_region_sources, so the two lists must stay
      // parallel.
      const int k = spec.merge_regions[s - 1].find(D.regions(merged).base);
      if (k < 1 || s - 1 > spec.merge_region_sources.length() || k > spec.merge_region_sources[s - 1].length())
        continue;
      const int source = spec.merge_region_sources[s - 1][k];
      if (source < 1 || source > spec.merge_sources.count) continue;
      place = spec.merge_sources[source];
      surface = s;
      height = std::fabs(step);
      at = dpoint{mid.x, mid.y};
      return true;
    }
  }
  return false;
}

// Copies the bottom mesh whole and then only renumbers what its nodes and cells refer to. Node n
// of the top therefore answers to node n of the bottom, which zperiodic relies on when it sets the
// heights.
void spec_mesh::periodic_top_mesh(domainspec& spec) {
  TRACE("domainspec::periodic_top_mesh");
  const int nS = spec.surface_domains.count;
  if (spec.periodic_extrusion == 0 || nS < 2 || !spec.surface_meshes || !spec.surface_meshes[1] ||
      !spec.surface_meshes[nS])
    return;
  const domain& D1 = *spec.surface_domains[1];
  domain& DN = *spec.surface_domains[nS];
  compmesh& S1 = *spec.surface_meshes[1];
  compmesh& SN = *spec.surface_meshes[nS];
  // The top's own numbers for the bottom's joints, edges and regions, by place.
  lvector joints(D1.joints.used, D1.joints.used), edges(D1.edges.used, D1.edges.used),
      regions(D1.regions.used, D1.regions.used);
  for (int j = 1; j <= D1.joints.used; ++j) joints[j] = spec.match_joint(DN.joints, D1.joints(j));
  for (int e = 1; e <= D1.edges.used; ++e) edges[e] = spec.match_edge(DN, D1, e);
  for (int r = 1; r <= D1.regions.used; ++r) regions[r] = spec.match_region(DN.regions, D1.regions(r));
  // An index outside the map gives 0, the same as an item without a partner.
  auto mapped = [](const lvector& map, int k) { return k >= 1 && k <= map.length() ? map[k] : 0; };
  SN.copy_mesh(S1, 0);
  SN.domain = &DN;
  SN.jnodes.resize(DN.joints.used, -1);
  // The list is indexed by the top's joint numbers, while the node numbers in it carry over
  // unchanged from the copy.
  SN.jnodes.fill(0);
  for (int j = 1; j <= D1.joints.used && j <= S1.jnodes.length(); ++j)
    if (joints[j] > 0) SN.jnodes[joints[j]] = S1.jnodes[j];
  for (int n = 1; n <= SN.NODES; ++n) {
    const int k = SN.KINDEX[n];
    switch (SN.NODEKIND[n]) {
      case joint_node: SN.KINDEX[n] = mapped(joints, k); break;
      case edge_node: SN.KINDEX[n] = mapped(edges, k); break;
      case interior_node: SN.KINDEX[n] = mapped(regions, k); break;
      default: break;
    }
  }
  for (int c = 1; c <= SN.NCELLS; ++c) {
    SN.CELLREG[c] = mapped(regions, SN.CELLREG[c]);
    // Only positive entries are edge numbers to translate; the others stay as copied.
    for (int k = 1; k <= 3; ++k)
      if (SN.BDID(c, k) > 0) SN.BDID(c, k) = mapped(edges, SN.BDID(c, k));
  }
  // The lists are kept by edge number, so they are rebuilt once the edges have been renumbered.
  SN.build_blist(SN.blist);
}

// Checks that the two meshes still correspond, by node count, face links and node kinds, before it
// moves a single node.
void spec_mesh::zperiodic(domainspec& spec, compmesh& M) {
  TRACE("domainspec::zperiodic");
  (void)M;
  const int nS = spec.surface_domains.count;
  if (!spec.surface_meshes || !spec.surface_meshes[1] || !spec.surface_meshes[nS]) return;
  compmesh& S1 = *spec.surface_meshes[1];
  compmesh& SN = *spec.surface_meshes[nS];
  if (S1.NODES != SN.NODES) Thrower::internal_error("Periodic top and bottom surfaces don't match!");
  const domain& d3 = *spec.domain3d;
  const domain& DN = *spec.surface_domains[nS];
  for (int r = 1; r <= DN.regions.used; ++r) {
    const int top = row_at(spec.face_map, nS, r), bottom = row_at(spec.face_map, 1, r);
    if (top && d3.faces(top).pimage != bottom) Thrower::internal_error("Jumbled periodic links");
  }
  for (int n = 1; n <= SN.NODES; ++n) {
    if (S1.NODEKIND[n] != SN.NODEKIND[n]) Thrower::internal_error("Jumbled periodic links");
    const int kind = SN.NODEKIND[n];
    if (kind != interior_node && kind != joint_node && kind != edge_node) Thrower::internal_error("Bad Nodekind");
  }
  // Region by region: a node of the region, or on a joint or edge beside it, sits over
  // its bottom node on the region's top surface.
  for (int r = 1; r <= DN.regions.used; ++r)
    for (int n = 1; n <= SN.NODES; ++n) {
      const int k = SN.KINDEX[n];
      bool in = false;
      switch (SN.NODEKIND[n]) {
        case interior_node: in = k == r; break;
        case joint_node: in = k >= 1 && k <= DN.joints.used && DN.joints(k).regions.find(r) > 0; break;
        // Edge nodes are all that is left here, since other kinds were refused above.
        default: in = k >= 1 && k <= DN.edges.used && DN.edges(k).regions.find(r) > 0; break;
      }
      if (!in) continue;
      dpoint3& P = SN.POS[n];
      P.x = S1.POS[n].x;
      P.y = S1.POS[n].y;
      P.z = spec.surface_height(nS, r, P.x, P.y);
    }
}
