// Sizes across a stack of surfaces: the spacing lists of surface regions and edges, the
// size samples exchanged between neighbouring surfaces, surface meshes made to agree
// along shared edges, and the proximity passes that refine close surfaces.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_print.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"

namespace {

// A result of 0 stands for a missing entry, which callers take as no face or no 3D edge.
int row_at(const lvector2& map, int s, int i) {
  return s >= 1 && s <= map.length() && i >= 1 && i <= map[s].length() ? map[s][i] : 0;
}

// Indices outside the lists add nothing, so callers need not know whether a spacing was given.
void merge_spaces(nvector& into, const nvector3& lists, int a, int b) {
  if (a >= 1 && a <= lists.length() && b >= 1 && b <= lists[a].length()) into.merge_unique(lists[a][b]);
}

// Half the length of the cross product, which holds for a triangle tilted in space: legs of 3 and
// 4 at a right angle give 6.
double triangle_area3(const dpoint3& a, const dpoint3& b, const dpoint3& c) {
  return 0.5 * cross(b - a, c - a).magnitude();
}

}  // namespace

// Gathers the spacings that apply on surface s and returns how many of its regions touch an
// included volume. Regions that touch none become voidreg, and when the count is 0 the edges are
// not visited.
int spec_mesh::surface_density(domainspec& spec, int s) {
  TRACE("domainspec::surface_density");
  domain& D = *spec.surface_domains[s];
  const domain& d3 = *spec.domain3d;
  const int nS = spec.surface_domains.count;
  D.bounds = spec.bounds;
  int count = 0;
  for (int i = 1; i <= D.regions.used; ++i) {
    regionrec& R = D.regions(i);
    if (spec.spacing_index > 0) R.spaces.push_unique(static_cast<uint16_t>(spec.spacing_index));
    const int f = row_at(spec.face_map, s, i);
    if (f == 0) {
      R.kind = voidreg;
      continue;
    }
    const facerec& F = d3.faces(f);
    R.spaces.merge_unique(F.spaces);
    bool volume = false;
    for (int side : {0, 1}) {
      const int b = F.regions[side];
      // An outer side has no volume, and a volume that is not includereg, a pinched one for
      // instance, does not count either.
      if (b < 1 || b > d3.regions.used || d3.regions(b).kind != includereg) continue;
      R.spaces.merge_unique(d3.regions(b).spaces);
      volume = true;
    }
    if (volume) ++count;
    else R.kind = voidreg;
  }
  if (count == 0) return 0;
  for (int e = 1; e <= D.edges.used; ++e) {
    edgerec& E = D.edges(e);
    // The spacing lists are indexed by base number, not by e, and an edge may have several bases.
    for (int k = 1; k <= E.base.length(); ++k) {
      const int b = E.base[k];
      merge_spaces(E.spaces, spec.surface_edge_spacing, s, b);
      // Surface s has layer s above it and layer s - 1 below. With four surfaces, surface 1 draws
      // on layer 1 alone and surface 4 on layer 3 alone.
      if (s < nS) merge_spaces(E.spaces, spec.layer_edge_spacing, s, b);
      if (s > 1) merge_spaces(E.spaces, spec.layer_edge_spacing, s - 1, b);
    }
    const int e3 = row_at(spec.edge_map, s, e);
    if (e3 > 0) spec.domain3d->edges(e3).spaces.merge_unique(E.spaces);
  }
  return count;
}

// Lowers E's sizes in place and never raises one. A sample of size 0.1 at distance 0.5 with g = 2
// allows 0.5 * 2 + 0.1 = 1.1, so a size of 3 drops to 1.1 while 0.8 stays. With g = 0 distance
// plays no part.
void spec_mesh::infer_edge_scale(edgerec& E, const edgerec& O, const jointvec& joints, double g) {
  const bool same = E.base.length() > 0 && O.base.length() > 0 && E.base[1] == O.base[1];
  for (int i = 1; i <= E.feature_sizes.length(); ++i) {
    double& h = E.feature_sizes[i];
    const dpoint3& P = E.feature_points[i];
    for (int j = 1; j <= O.feature_sizes.length(); ++j) h = std::min(h, distance(P, O.feature_points[j]) * g + O.feature_sizes[j]);
    // Edges with the same first base are also compared with the size interpolated along O, so a
    // small size between two samples is not missed.
    if (same && O.feature_sizes.length() > 0) {
      dpoint3 near{0, 0, 0};
      const double size = edges::interp_feature(O, joints, P, near);
      h = std::min(h, distance(P, near) * g + size);
    }
  }
}

int spec_mesh::mix_edge_scale(domainspec& spec, int s) {
  TRACE("domainspec::mix_edge_scale");
  domain& A = *spec.surface_domains[s];
  domain& B = *spec.surface_domains[s + 1];
  const double g = spec.problem->GROFAC;
  for (int i = 1; i <= A.edges.used; ++i) {
    edgerec& E = A.edges(i);
    if (!E.live()) continue;
    // Every live pair is limited in both directions; the second call already sees the sizes
    // lowered by the first.
    for (int k = 1; k <= B.edges.used; ++k) {
      edgerec& O = B.edges(k);
      if (O.live()) {
        infer_edge_scale(E, O, B.joints, g);
        infer_edge_scale(O, E, A.joints, g);
      }
      // O lies directly over edge i, so no growth with distance is granted between the two.
      if (O.below_edge == i) {
        infer_edge_scale(E, O, B.joints, 0);
        infer_edge_scale(O, E, A.joints, 0);
      }
    }
  }
  pdedat::check_interrupt(spec.problem);
  return 0;
}

// Makes the node rows of edges that share one 3D edge agree. The longer row is copied onto the
// shorter, so no node has to be removed; upward decides only when the counts are equal. Rows are
// paired by position and must run the same way.
void spec_mesh::align_edges(domainspec& spec, int s, bool upward) {
  TRACE("domainspec::align_edges");
  if (!spec.surface_meshes || !spec.surface_meshes[s] || !spec.surface_meshes[s + 1]) return;
  compmesh& MA = *spec.surface_meshes[s];
  compmesh& MB = *spec.surface_meshes[s + 1];
  const domain& DA = *spec.surface_domains[s];
  const domain& DB = *spec.surface_domains[s + 1];
  // Inner node w of `to` takes the place and size of node w of `from`; `to` gets new
  // nodes until it has as many as `from`, its end node last.
  auto copy_row = [](compmesh& from_mesh, const lvector& from, compmesh& to_mesh, lvector& to, int kindex) {
    const int a = from.length(), b = to.length();
    const int inner = std::min(a, b);
    // The end nodes are not moved. For rows of 5 and 3 nodes, position 2 is copied here, then
    // positions 3 and 4 get new nodes and the old end moves to 5.
    for (int w = 2; w < inner; ++w) {
      to_mesh.POS[to[w]] = from_mesh.POS[from[w]];
      to_mesh.SCALE[to[w]] = from_mesh.SCALE[from[w]];
    }
    if (b >= a) return;
    // Saved now because the loop below overwrites slot b.
    const int last = to[b];
    to.resize(a, -1);
    for (int w = b; w <= a - 1; ++w) {
      const int n = to_mesh.new_node(from_mesh.POS[from[w]], kindex);
      to_mesh.NODEKIND[n] = edge_node;
      // The receiving mesh's own edge number, since the two surfaces number their edges
      // separately.
      to_mesh.KINDEX[n] = kindex;
      to_mesh.SCALE[n] = from_mesh.SCALE[from[w]];
      to[w] = n;
    }
    to[a] = last;
  };
  for (int i = 1; i <= DA.edges.used; ++i) {
    if (!DA.edges(i).live() || i > MA.blist.length()) continue;
    const int e3 = row_at(spec.edge_map, s, i);
    if (e3 == 0) continue;
    for (int k = 1; k <= DB.edges.used; ++k) {
      if (!DB.edges(k).live() || k > MB.blist.length() || row_at(spec.edge_map, s + 1, k) != e3) continue;
      lvector& A = MA.blist[i];
      lvector& B = MB.blist[k];
      if (A.length() == 0 || B.length() == 0) continue;
      if (B.length() < A.length()) copy_row(MA, A, MB, B, k);
      else if (A.length() < B.length()) copy_row(MB, B, MA, A, i);
      else if (upward) copy_row(MA, A, MB, B, k);
      else copy_row(MB, B, MA, A, i);
    }
  }
}

// Brings the rows together by splitting cells rather than copying nodes. Position w advances once
// both nodes lie within 1% of the longer segment ending there.
void spec_mesh::align_edges(domainspec& spec, int s) {
  TRACE("domainspec::align_edges");
  if (!spec.surface_meshes || !spec.surface_meshes[s] || !spec.surface_meshes[s + 1]) return;
  compmesh& MA = *spec.surface_meshes[s];
  compmesh& MB = *spec.surface_meshes[s + 1];
  const domain& DA = *spec.surface_domains[s];
  const domain& DB = *spec.surface_domains[s + 1];
  for (int i = 1; i <= DA.edges.used; ++i) {
    const int e3 = row_at(spec.edge_map, s, i);
    if (e3 == 0 || i > MA.blist.length()) continue;
    for (int k = 1; k <= DB.edges.used; ++k) {
      if (row_at(spec.edge_map, s + 1, k) != e3 || k > MB.blist.length()) continue;
      lvector& A = MA.blist[i];
      lvector& B = MB.blist[k];
      int guard = 0;
      // A split leaves w where it is, so the guard bounds the number of steps for one pair of
      // edges.
      for (int w = 2; w <= A.length() && w <= B.length() && guard < 100000; ++guard) {
        const double e = distance(MA.POS[A[w]], MB.POS[B[w]]);
        const double dA = distance(MA.POS[A[w - 1]], MA.POS[A[w]]), dB = distance(MB.POS[B[w - 1]], MB.POS[B[w]]);
        const double D = std::max(dA, dB);
        if (e < 0.01 * D) {
          ++w;
          continue;
        }
        // The longer side is split; its new node snaps onto the other list's node.
        compmesh& M = dB < 0.99 * dA ? MA : MB;
        lvector& mine = dB < 0.99 * dA ? A : B;
        const lvector& other = dB < 0.99 * dA ? B : A;
        const compmesh& O = dB < 0.99 * dA ? MB : MA;
        const int before = M.NODES;
        const int c = M.common_cell(mine[w - 1], mine[w]);
        if (c <= 0) {
          ++w;
          continue;
        }
        M.split_cell(c);
        // Without a new node another try at the same w would change nothing, so the walk moves on.
        if (M.NODES == before) {
          ++w;
          continue;
        }
        const int n = M.NODES;
        // The new node takes position w and pushes the old one to w + 1, so the next round
        // compares the new node first.
        mine.insert_at(w, n);
        // A snapped node coincides with its partner, which lets the next round pass the 1% test.
        if (distance(M.POS[n], O.POS[other[w]]) < 0.1 * D) M.POS[n] = O.POS[other[w]];
      }
    }
  }
}

// Sweeps upward through the layers until a whole sweep splits nothing, at most five times. A finer
// surface affects the layer above in the same sweep, but the layer below only in the next.
void spec_mesh::proximity(domainspec& spec, int nS, double g) {
  TRACE("domainspec::proximity");
  for (int sweep = 1; sweep <= 5; ++sweep) {
    int splits = 0;
    for (int j = 1; j < nS; ++j) {
      splits += proximity_pass(spec, g, j);
      evaluator& ev = *spec.problem->evals[0];
      for (int s : {j, j + 1})
        if (spec.surface_meshes && spec.surface_meshes[s]) compmesh2::fix_boundaries(*spec.surface_meshes[s], 0, ev);
    }
    if (splits == 0) break;
  }
}

int spec_mesh::proximity_pass(domainspec& spec, double g, int L) {
  TRACE("domainspec::proximity_pass");
  if (!spec.surface_meshes || !spec.surface_meshes[L] || !spec.surface_meshes[L + 1]) return 0;
  const domain& LD = *spec.layer_domains[L];
  const double fuzz = spec.bounds.fuzz;
  int splits = 0;
  // The lower surface is handled first, so the upper one is measured against sizes already
  // reduced.
  for (int side : {0, 1}) {
    const int s = side == 0 ? L : L + 1, o = side == 0 ? L + 1 : L;
    compmesh& S = *spec.surface_meshes[s];
    const compmesh& O = *spec.surface_meshes[o];
    const domain& DO = *spec.surface_domains[o];
    for (int n = 1; n <= S.NODES; ++n) {
      if (!S.node_in_use(n) || S.NODEKIND[n] != interior_node) continue;
      dpoint3& P = S.POS[n];
      // The node is put on its surface first, because both the thickness and the distances below
      // use its height.
      P.z = spec.surface_height(s, S.KINDEX[n], P.x, P.y);
      const int ro = DO.find_region(P);
      if (ro > 0) {
        const double other = spec.surface_height(o, ro, P.x, P.y);
        // Thickness is upper minus lower from either side, so a negative value means that the
        // surfaces cross.
        const double dz = side == 0 ? other - P.z : P.z - other;
        const int lr = LD.find_region(P);
        if (dz < -fuzz && lr > 0 && LD.regions(lr).kind != pinchedreg) {
          FILE* out = thread_out();
          if (side == 0)
            std::fprintf(out, "NODE %d (%g,%g,%g) Z2=%g DZ=%g\n", n, P.x, P.y, P.z, other, dz);
          else
            std::fprintf(out, "NODE %d (%g,%g,%g) Z2=%g DZ=%g\n", n, P.x, P.y, other, P.z, dz);
          std::fprintf(out, side == 0 ? "D1.REG=%d DLAYER.REG=%d DLAYER.KIND=%d\n" : "D2.REG=%d DLAYER.REG=%d DLAYER.KIND=%d\n",
                       S.KINDEX[n], lr, LD.regions(lr).kind);
          std::fprintf(out, "FUZZ=%g\n", fuzz);
          trees::print_tree(DO.region_surfaces[ro], out, "SHEETFUN");
          spec.cross_layers(L, P, "are crossed", nullptr);
        }
      }
      double nearest = 1e300, size = 0;
      for (int m = 1; m <= O.NODES; ++m) {
        if (!O.node_in_use(m)) continue;
        const double d = distance(P, O.POS[m]);
        if (d < nearest) {
          nearest = d;
          size = O.SCALE[m];
        }
      }
      // The same growth rule as for edges: a nearest node 0.2 away with size 0.1 and g = 1.5 caps
      // the size at 0.4.
      if (nearest < 1e300) S.SCALE[n] = std::min(S.SCALE[n], nearest * g + size);
    }
    // A cell is measured on its region's own surface: beside a layer merged away the
    // region's rim lies on the surface below, and the cells at the rim stand up the
    // step; measured as they stand they would be split again and again towards it.
    const auto lifted = [&](int n, int r, double h) {
      dpoint3 at = S.POS[n];
      // Inner nodes were already placed on their surface in the loop above; only rim nodes may
      // need lifting, and only in this copy.
      if (S.NODEKIND[n] == interior_node) return at;
      const double z = spec.surface_height(s, r, at.x, at.y);
      if (std::fabs(z - at.z) > 0.01 * h) at.z = z;
      return at;
    };
    // Fixed before the loop, so that cells numbered beyond it by the splits wait for a later pass.
    const int cells = S.NCELLS;
    for (int c = 1; c <= cells; ++c) {
      if (!S.cell_in_use(c)) continue;
      const int a = S.NODIX(c, 1), b = S.NODIX(c, 2), d = S.NODIX(c, 3);
      const double h = (S.SCALE[a] + S.SCALE[b] + S.SCALE[d]) / 3;
      const int r = S.CELLREG[c];
      // An equilateral triangle of side h has area 0.433 * h * h, so a cell is split once it
      // exceeds twice that.
      if (triangle_area3(lifted(a, r, h), lifted(b, r, h), lifted(d, r, h)) > 0.866 * h * h) {
        S.split_cell(c);
        ++splits;
      }
    }
  }
  pdedat::check_interrupt(spec.problem);
  return splits;
}
