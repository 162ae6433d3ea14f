// One layer of an extrusion filled with tetrahedra: the nodes along its vertical edges,
// the meshes of its side walls, and one 3-D front per brick; and the layer's volume.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain_messages.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/size_cones.h"
#include "engine/domain/status_view.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/brick_pinch.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/nodefront3.h"
#include "engine/mesh/relax_hooks3.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/tree.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reads the 1-based table at row s, column i, and gives 0 when either index lies outside it.
// Callers take 0 as "no brick here", so a region number of 0 from a failed search can be passed in
// without a test first.
int row_at(const lvector2& map, int s, int i) {
  return s >= 1 && s <= map.length() && i >= 1 && i <= map[s].length() ? map[s][i] : 0;
}

bool review(const pderec* p) { return program_switches.DOMAIN || (p && p->domain_only); }

bool listed(const lvector& list, int v) { return list.find(v) > 0; }

// A size of a mesh control: below 1e-6 of the domain's size (or not a number) the
// nodes along an edge would never end.
double checked_control(tree* t, double v, double threshold) {
  // Written as a negated >= because a comparison with NaN is false: NaN then takes the error
  // branch, where v < threshold would let it through.
  if (!(v >= threshold)) Thrower::parse_error(t->loc, domain_text(mesh_control_small));
  return v;
}

// Splits tetrahedron c at node x, which it holds with barycentric coordinates l. A node
// on the face the cell shares with a neighbour would leave a flat cell on each side:
// both cells are split and the two flat cells on that face go.
void insert_node(compmesh& M, int c, int x, const double* l) {
  int face = 0, zeros = 0;
  for (int k = 1; k <= 4; ++k)
    if (std::fabs(l[k - 1]) < 1e-9) {
      face = k;
      ++zeros;
    }
  // With exactly one zero coordinate, x lies in the face opposite corner number face, and corners
  // receives that face's three nodes. If l is (0.2, 0, 0.5, 0.3), face is 2 and corners holds
  // nodes 1, 3 and 4 of the cell.
  int corners[3] = {0, 0, 0}, m = 0;
  for (int k = 1; k <= 4 && zeros == 1; ++k)
    if (k != face) corners[m++] = M.NODIX(c, k);
  // The cell across that face (the neighbour links are made after the insertion).
  int n = 0;
  if (zeros == 1) {
    // A cell across the face must hold corners[0], so the cells around that one node are enough to
    // search. One that also holds the other two corners shares the whole face; c does too and is
    // passed over.
    const lvector& cells = M.NODECELLS[corners[0]];
    for (int i = 1; i <= cells.length() && n == 0; ++i) {
      const int t = cells[i];
      if (t == c || !M.cell_in_use(t)) continue;
      int shared = 0;
      for (int k = 1; k <= 4; ++k) shared += M.NODIX(t, k) == corners[1] || M.NODIX(t, k) == corners[2];
      if (shared == 2) n = t;
    }
  }
  if (n == 0) {
    M.split_tet_at_node(c, x);
    return;
  }
  M.split_tet_at_node(c, x);
  M.split_tet_at_node(n, x);
  // The flat cells are collected first and removed afterwards, so the walk over NODECELLS[x] has
  // ended before a cell goes.
  lvector flat;
  const lvector& around = M.NODECELLS[x];
  for (int i = 1; i <= around.length(); ++i) {
    const int t = around[i];
    int shared = 0;
    for (int k = 1; k <= 4; ++k)
      for (int corner : corners) shared += M.NODIX(t, k) == corner;
    // A cell around x that also has all three face corners has its four nodes in one plane, hence
    // no volume. The split of c leaves one such cell and the split of n the other.
    if (shared == 3) flat.push(t);
  }
  for (int i = 1; i <= flat.length(); ++i) M.remove_cell(flat[i]);
  M.naborize3(x);
}

}  // namespace

// Samples the wanted cell size along vertical edge v, from its lower to its upper node, into the
// three parallel feature vectors. mix_vedge_scale then lowers those sizes and spreadout turns them
// into nodes. An edge lacking an end node, or of zero length, gets no samples here.
void spec_mesh::vedge_scale(domainspec& spec, compmesh& M, int v, double largest) {
  TRACE("domainspec::vedge_scale");
  domain& d3 = *spec.domain3d;
  edgerec& V = d3.edges(v);
  const int n0 = row_at_joint(M, V.from_joint), n1 = row_at_joint(M, V.to_joint);
  if (n0 == 0 || n1 == 0) return;
  const dpoint3 P0 = M.POS[n0], P1 = M.POS[n1];
  const double d = distance(P0, P1);
  if (!(d > 0)) return;
  const double s0 = M.SCALE[n0], s1 = M.SCALE[n1];
  // The edge obeys the size controls of the regions and faces that touch it, so their lists are
  // united into its own. Face entries carry a sign, which is dropped to get the index.
  for (int k = 1; k <= V.regions.length(); ++k) {
    const int r = V.regions[k];
    if (r >= 1 && r <= d3.regions.used) V.spaces.merge_unique(d3.regions(r).spaces);
  }
  for (int k = 1; k <= V.faces.length(); ++k) {
    const int f = std::abs(V.faces[k]);
    if (f >= 1 && f <= d3.faces.used) V.spaces.merge_unique(d3.faces(f).spaces);
  }
  const double smaller = std::min(s0, s1);
  // Samples lie about as close as the smaller end size, with at least 32 of them. For d = 1 and a
  // smaller size of 0.01, k is 100: 101 samples, 0.01 apart. For 0.1, k is 10: 32 samples, 1/31
  // apart. A smaller size of zero gives k = 0 and takes the second form, so nothing is divided by
  // zero, and the cap of 1e6 bounds the memory.
  const int k = smaller > 0 ? static_cast<int>(std::min(d / smaller, 1e6)) : 0;
  const int count = std::max(k + 1, 32);
  const double spacing = k + 1 >= 32 ? d / k : d / 31;
  const dpoint3 u = (P1 - P0) / d;
  V.feature_points.resize(count, -1);
  V.feature_dists.resize(count, -1);
  V.feature_sizes.resize(count, -1);
  evaluator& ev = *spec.problem->evals[0];
  const treevector& controls = spec.problem->formulas->spacing_trees;
  const double threshold = 1e-6 * (spec.domain_size > 0 ? spec.domain_size : spec.bounds.gridrange);
  const double g = spec.problem->GROFAC;
  for (int i = 1; i <= count; ++i) {
    // Rounding in the product could carry the last sample past the upper node; the minimum holds
    // it at d.
    const double at = std::min((i - 1) * spacing, d);
    const dpoint3 P = P0 + at * u;
    double h = largest;
    for (int j = 1; j <= V.spaces.length(); ++j) {
      const int index = V.spaces[j];
      if (index < 1 || index > controls.length() || !controls[index]) continue;
      h = std::min(h, checked_control(controls[index], ev.value_at3(controls[index], P), threshold));
    }
    // The size may grow by at most g per unit of distance from either end. With g = 0.5 and s0 =
    // 0.1, a sample 0.4 above the lower node is held to 0.3, however coarse the controls allow it
    // to be.
    h = std::min({h, at * g + s0, (d - at) * g + s1});
    V.feature_points[i] = P;
    V.feature_dists[i] = at;
    V.feature_sizes[i] = h;
  }
}

// Gives the mesh node of a joint, or 0 when the joint is out of range or has no node yet.
// grid_layer relies on that 0 to find given points that still have to be placed.
int spec_mesh::row_at_joint(const compmesh& M, int joint) {
  return joint >= 1 && joint <= M.jnodes.length() ? M.jnodes[joint] : 0;
}

// Lowers the sizes of vertical edge v where a nearby edge asks for finer cells; it can't raise
// one. The changes are made in place, so edges handled later in the same pass already see them.
void spec_mesh::mix_vedge_scale(domainspec& spec, compmesh& M, int v) {
  (void)M;
  domain& d3 = *spec.domain3d;
  edgerec& V = d3.edges(v);
  const int c = V.layer;
  const double g = spec.problem->GROFAC;
  size_cones cones;
  for (int x = 1; x <= d3.edges.used; ++x) {
    if (x == v) continue;
    const edgerec& X = d3.edges(x);
    // An edge without samples says nothing about size, which covers the vertical edges that
    // vedge_scale left early.
    if (!X.live() || X.feature_sizes.length() == 0) continue;
    const bool vertical = X.type == vline_curve;
    // A vertical edge counts if it is in the same layer, any other if it lies on sheet c or c + 1,
    // the numbers of the surfaces that bound layer c.
    if (vertical ? X.layer != c : (X.sheet != c && X.sheet != c + 1)) continue;
    const bool image = V.pimage == x || V.rimage == x;
    // Every sample against every sample of a tall edge took minutes: the box tree
    // skips the runs of X that cannot lower a size, and finds the same least size.
    const bool graded = !image && g >= 0;
    if (graded) cones.build(X.feature_points, X.feature_sizes, X.feature_sizes.length());
    for (int j = 1; j <= V.feature_sizes.length(); ++j) {
      double& h = V.feature_sizes[j];
      // Paired edges are compared at equal distance along their length, not through space. Their
      // sizes thus draw together, which they need to do to receive the same number of nodes.
      if (image) {
        h = std::min(h, edges::interp_feature(X, V.feature_dists[j]));
        continue;
      }
      const dpoint3& P = V.feature_points[j];
      auto term = [&](int k) { return distance(P, X.feature_points[k]) * g + X.feature_sizes[k]; };
      if (graded) {
        h = cones.smallest(P, g, h, term);
        continue;
      }
      // Reached when g is not at least zero: the plain search over all samples gives the least
      // size without the box tree.
      for (int k = 1; k <= X.feature_sizes.length(); ++k) h = std::min(h, term(k));
    }
  }
}

// Places the inner nodes of edge e so that the spacing follows its sampled sizes. It needs the
// final samples, since the nodes are not moved afterwards when sizes change.
void spec_mesh::spreadout(domainspec& spec, compmesh& M, int e) {
  TRACE("domainspec::spreadout");
  domain& d3 = *spec.domain3d;
  edgerec& E = d3.edges(e);
  const int P0 = row_at_joint(M, E.from_joint), P1 = row_at_joint(M, E.to_joint);
  if (P0 == 0 || P1 == 0 || P0 == P1) return;
  const dpoint3 A = M.POS[P0], B = M.POS[P1];
  const double d = distance(A, B);
  if (!(d > 0)) return;
  const dvector& t = E.feature_dists;
  const dvector& h = E.feature_sizes;
  const int n = t.length();
  if (n < 2) return;
  dvector I(n, n);
  I[1] = 0;
  for (int k = 2; k <= n; ++k) I[k] = I[k - 1] + (t[k] - t[k - 1]) / ((h[k] + h[k - 1]) / 2);
  const double total = I[n];
  long N = std::lround(total);
  // At least one cell is kept: an edge shorter than its wanted size then gets no inner node, just
  // its two ends.
  if (N < 1) N = 1;
  if (N > 1000000) N = 1000000;
  const int count = static_cast<int>(N) + 1;
  dvector pos(count, count), size(count, count);
  int bracket = 2;
  for (int j = 1; j <= count; ++j) {
    // Equal shares of the total put the rounding error evenly on all cells. For the total of 3.33,
    // N is 3, the shares are 1.11, and the nodes fall at 1/3 and 2/3 of the edge. As want grows
    // with j, bracket moves forward and need not restart.
    const double want = (j - 1) * total / static_cast<double>(N);
    while (bracket < n && I[bracket] < want) ++bracket;
    const double span = I[bracket] - I[bracket - 1];
    // The clamp keeps a rounded want inside its interval, and an interval with no span uses its
    // lower end.
    const double w = span > 0 ? std::clamp((want - I[bracket - 1]) / span, 0.0, 1.0) : 0;
    pos[j] = t[bracket - 1] + w * (t[bracket] - t[bracket - 1]);
    size[j] = h[bracket - 1] + w * (h[bracket] - h[bracket - 1]);
  }
  pos[1] = 0;
  pos[count] = d;
  if (count >= 2) {
    size[1] = std::min(size[1], pos[2] - pos[1]);
    size[count] = std::min(size[count], pos[count] - pos[count - 1]);
  }
  // A node's size may not exceed the mean of the gaps on its two sides: gaps of 0.2 and 0.4 hold
  // it to 0.3.
  for (int j = 2; j < count; ++j) size[j] = std::min(size[j], 0.5 * (pos[j + 1] - pos[j - 1]));
  const dpoint3 u = (B - A) / d;
  lvector& list = M.blist[e];
  // The loop leaves out the first and last positions because the joints' own nodes already stand
  // there.
  for (int j = 2; j < count; ++j) {
    const int m = M.new_node(A + pos[j] * u, e);
    M.NODEKIND[m] = edge_node;
    M.KINDEX[m] = e;
    M.SCALE[m] = size[j];
    list.push(m);
  }
  // The list can already hold the edge's end nodes, put there by copy_surface_nodes, and the inner
  // nodes were appended behind them. It is therefore put in order once all are in.
  compmesh2::order_bnodes(M, e, list);
}

// Sums a prism for each triangle of the layer's upper surface mesh: its area times the layer's
// thickness at its centroid. This is exact where both surfaces are planar over the triangle.
// newmesh3 adds the layers up as the expected volume, before the surface meshes are freed.
double spec_mesh::layer_volume(domainspec& spec, int L) {
  TRACE("domainspec::layer_volume");
  if (!spec.surface_meshes || !spec.surface_meshes[L + 1]) return 0;
  const compmesh& SU = *spec.surface_meshes[L + 1];
  const domain& LD = *spec.layer_domains[L];
  const domain& Dl = *spec.surface_domains[L];
  double sum = 0;
  for (int c = 1; c <= SU.NCELLS; ++c) {
    if (!SU.cell_in_use(c)) continue;
    const dpoint3 &a = SU.POS[SU.NODIX(c, 1)], &b = SU.POS[SU.NODIX(c, 2)], &q = SU.POS[SU.NODIX(c, 3)];
    const dpoint3 m{(a.x + b.x + q.x) / 3, (a.y + b.y + q.y) / 3, 0};
    // The layer and its two surfaces number their regions separately, so the centroid is looked up
    // in the layer and in the lower surface, while the upper region comes from the cell itself.
    const int r = LD.find_region(m);
    const int brick = row_at(spec.brick_map, L, r);
    if (brick == 0 || spec.domain3d->regions(brick).kind != includereg) continue;
    const double top = spec.surface_height(L + 1, SU.CELLREG[c], m.x, m.y);
    const double bottom = spec.surface_height(L, Dl.find_region(m), m.x, m.y);
    // The area is signed, positive for counterclockwise corners. Corners (0,0), (1,0), (0,1) give
    // 0.5, and a thickness of 2 there adds 1 to the sum.
    const double area = 0.5 * ((b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y));
    sum += (top - bottom) * area;
  }
  return sum;
}

// Fills layer L in a fixed order: vertical edges get nodes, side walls are meshed from them, then
// each included brick is closed into a shell and filled. The surface nodes must already be in M. A
// false result means a brick could not be completed, and newmesh3 stops there.
bool spec_mesh::grid_layer(domainspec& spec, compmesh& M, int L) {
  TRACE("domainspec::grid_layer");
  pderec* p = spec.problem;
  domain& d3 = *spec.domain3d;
  domain& LD = *spec.layer_domains[L];
  const domain& Dl = *spec.surface_domains[L];
  const domain& Du = *spec.surface_domains[L + 1];
  char layer_caption[300];
  if (!Dl.layer_name.empty())
    std::snprintf(layer_caption, sizeof layer_caption, "LAYER %d '%s'", L, Dl.layer_name.c_str());
  else std::snprintf(layer_caption, sizeof layer_caption, "LAYER %d  ", L);
  // A layer whose surface steps beside a region MERGEd away holds cells up the step
  // beside the rim: a region that cannot be closed there is refused at the MERGE.
  textlocator step_place;
  int step_surface = 0;
  double step_height = 0;
  dpoint step_at;
  char step_reason[300] = "";
  // merge_step fills the step's place, surface, height and point, which mean something only when
  // it returns true. They are declared out here because the fronts below keep a pointer to
  // step_place.
  const bool stepped = spec.has_merges && merge_step(spec, L, step_place, step_surface, step_height, step_at);
  if (stepped)
    std::snprintf(step_reason, sizeof step_reason,
                  "Surface %d steps down by %g at the rim of this MERGE, near (%g,%g),\n"
                  "within one row of cells beside the rim",
                  step_surface, step_height, step_at.x, step_at.y);

  // Sizes and nodes along the vertical edges.
  const double arc = p->GRIDARC * kPi / 180;
  lvector verticals;
  for (int i = 1; i <= LD.joints.used && i <= LD.layer_vedges.length(); ++i) {
    const int v = LD.layer_vedges[i];
    if (v == 0 || !d3.edges(v).live()) continue;
    double m = spec.domain_size > 0 ? spec.domain_size : spec.bounds.gridrange;
    const lvector& around = LD.joints(i).edges;
    for (int k = 1; k <= around.length(); ++k) {
      const edgerec& E = LD.edges(around[k]);
      // Short edges at the joint limit the vertical size, so that wall cells don't become too tall
      // for their width: with ASPECT 2 and an edge of 0.1, m is at most 0.2.
      m = std::min(m, p->ASPECT * E.length);
      // On an arc the size is also held to the angle times each radius. A GRIDARC of 30 degrees is
      // 0.5236 radians, so a radius of 2 allows 1.047.
      if (E.is_arc() && arc > 0) m = std::min({m, arc * E.arc.rad[0], arc * E.arc.rad[1]});
    }
    vedge_scale(spec, M, v, m);
    verticals.push(v);
  }
  // All vertical edges must have samples before this starts, since each one reads the others.
  // Repeating the pass lets a small size reach edges that felt it only through another edge.
  for (int pass = 1; pass <= 4; ++pass)
    for (int k = 1; k <= verticals.length(); ++k) mix_vedge_scale(spec, M, verticals[k]);
  for (int k = 1; k <= verticals.length(); ++k) spreadout(spec, M, verticals[k]);
  // The nodes of a periodic vertical edge's image are the images of its nodes.
  if (d3.periodics.count > 0)
    for (int k = 1; k <= verticals.length(); ++k) {
      const edgerec& V = d3.edges(verticals[k]);
      if (V.pimage < 1 || V.periodic < 1 || V.periodic > d3.periodics.count) continue;
      const lvector& mine = M.blist[verticals[k]];
      const lvector& image = M.blist[V.pimage];
      // Nodes are paired by their position in the two lists, so the lists must have equal lengths.
      if (mine.length() != image.length()) Thrower::internal_error("Periodic vertical edge mismatch!");
      for (int n = 1; n <= mine.length(); ++n) d3.periodics(V.periodic).warp_to.apply(M.POS[image[n]], M.POS[mine[n]]);
    }

  // Side wall meshes.
  const double walls_start = now_ms();
  for (int i = 1; i <= LD.edges.used && i <= LD.layer_sidewalls.length(); ++i) {
    const int f = LD.layer_sidewalls[i];
    if (f == 0) continue;
    facerec& F = d3.faces(f);
    // A wall that is the image of another waits for the second loop, when the walls meshed on
    // their own are done. One that already has a mesh is not meshed again.
    if (!F.live || F.pimage > 0 || F.surface_mesh) continue;
    // The face owns this mesh until release_meshes frees it at the end of newmesh3, on failure as
    // well.
    F.surface_mesh = new_face_mesh(spec);
    F.surface_mesh->domain = &d3;
    if (p->REGULAR_MESH) table_face(spec, F, M, L);
    else mesh_face(spec, F, M);
  }
  for (int i = 1; i <= LD.edges.used && i <= LD.layer_sidewalls.length(); ++i) {
    const int f = LD.layer_sidewalls[i];
    if (f == 0 || !d3.faces(f).live || d3.faces(f).pimage == 0 || d3.faces(f).surface_mesh) continue;
    facerec& F = d3.faces(f);
    F.surface_mesh = new_face_mesh(spec);
    F.surface_mesh->domain = &d3;
    mirror_mesh_face(spec, F, d3);
  }
  spec.mesh_times.walls += now_ms() - walls_start;

  for (int r = 1; r <= LD.regions.used; ++r) {
    const regionrec& R = LD.regions(r);
    if (R.kind != includereg || R.void_flag) continue;
    const int b = row_at(spec.brick_map, L, r);
    if (b == 0) continue;
    regionrec& B = d3.regions(b);
    nodefront3 front(p, &M, &d3, 1e36, 4.0);
    if (stepped) {
      front.failure_place = &step_place;
      front.failure_reason = step_reason;
    }
    front.feature_nodes.resize(1);
    front.feature_sizes.resize(1);
    std::fprintf(thread_out(), "MESH GENERATION LAYER %d REGION %d\n", L, B.base);
    for (int k = 1; k <= B.faces.length(); ++k) {
      // The sign of an entry tells on which side of the face the brick lies; it is passed on to
      // activate_face for side walls.
      const int entry = B.faces[k], f = std::abs(entry);
      if (f < 1 || f > d3.faces.used || !d3.faces(f).live) continue;
      const facerec& F = d3.faces(f);
      // A face merged into another has its place taken by that one, so both bricks beside it build
      // their shells from the same mesh and nodes.
      const int fi = F.merge > 0 ? F.merge : f;
      const facerec& G = d3.faces(fi);
      if (G.kind == surface_face) {
        // Whether the face is the brick's top or bottom follows from its level: in layer 2, a face
        // of level 3 is the top and uses surface mesh 3, one of level 2 is the bottom and uses
        // mesh 2.
        const bool upper = L < G.level;
        compmesh* S = spec.surface_meshes[upper ? L + 1 : L];
        if (S) front.activate_face(*S, G.region2d, fi, upper);
      } else if (G.surface_mesh) {
        front.activate_face(*G.surface_mesh, 0, fi, entry > 0);
      }
    }
    if (M.matched_tags.length() > 0) {
      lvector cell_map, node_map;
      front.compress(cell_map, node_map);
    }
    char region_caption[300];
    // The number shown is the region's tag if it has one, else its base number, else the brick's
    // own index.
    const int shown = B.tag >= 1 ? B.tag : B.base >= 1 ? B.base : b;
    if (!B.name.empty()) std::snprintf(region_caption, sizeof region_caption, "REGION %d '%s'", shown, B.name.c_str());
    else std::snprintf(region_caption, sizeof region_caption, "REGION %d", shown);
    // Each part holds at most 299 characters, so with the space and the end mark 600 bytes are
    // enough.
    char caption[620];
    std::snprintf(caption, sizeof caption, "%s %s", layer_caption, region_caption);
    status_pane().mesh(front.front_mesh, 3, caption, B.base, L, d3.regions.used, b);
    if (review(p)) {
      char text[700];
      std::snprintf(text, sizeof text, "%s\nBounding Shell", caption);
      pdedat::pause_quit(p, text, 1);
    }
    front.bifurcate(Du.aligned_regions.find(B.base) > 0);
    // The links are made once the shell has its faces and bifurcate has run; the test for zero
    // neighbours below reads them.
    front.front_mesh->resolve_nabors2();

    // Nodes the front must take in: those along vertical edges of points of the
    // layout, and points given with a height inside this brick.
    lvector& inside = d3.spacing_nodes;
    // inside is the domain's own list, not a copy, so it is emptied for each brick, lest nodes of
    // the one before be carried over.
    inside.resize(0, -1);
    lvector& front_nodes = front.feature_nodes[1];
    for (int v = 1; v <= d3.edges.used; ++v) {
      const edgerec& V = d3.edges(v);
      if (V.type != vline_curve || V.layer != L || d3.joints(V.from_joint).kind != fixpoint) continue;
      const int a = row_at_joint(M, V.from_joint), z = row_at_joint(M, V.to_joint);
      // If both end nodes are on this shell, the edge runs through or along this brick. Nodes
      // already listed belong to a wall and are not added twice.
      if (!listed(front_nodes, a) || !listed(front_nodes, z)) continue;
      const lvector& list = M.blist[v];
      for (int k = 1; k <= list.length(); ++k) {
        if (listed(front_nodes, list[k])) continue;
        front_nodes.push(list[k]);
        front.feature_sizes[1].push(M.SCALE[list[k]]);
        inside.push(list[k]);
      }
    }
    lvector points;
    for (int j = 1; j <= d3.joints.used; ++j) {
      const jointrec& J = d3.joints(j);
      // A point that has its node is passed over. One lying exactly on the surface between two
      // layers is thus taken by the first brick that accepts it and not again by the next.
      if (J.kind != fixpoint3 || row_at_joint(M, j) != 0) continue;
      const dpoint3& P = J.position;
      // The brick whose layer region holds the point's x and y takes it.
      if (LD.find_region(P) != r) continue;
      const double lo = spec.surface_height(L, Dl.find_region(P), P.x, P.y);
      const double hi = spec.surface_height(L + 1, Du.find_region(P), P.x, P.y);
      // The limits are inclusive, and min and max keep the test valid where the upper surface dips
      // below the lower one.
      if (P.z < std::min(lo, hi) || P.z > std::max(lo, hi)) continue;
      const int n = M.new_node(P, j);
      M.NODEKIND[n] = joint_node;
      M.KINDEX[n] = j;
      M.jnodes[j] = n;
      inside.push(n);
      points.push(j);
    }

    compmesh& shell = *front.front_mesh;
    // This comes ahead of the neighbour test so that a pinched brick is refused as such and not as
    // an internal error.
    brick_pinch::refuse_if_pinched(shell, d3, R.base > 0 ? R.base : r);
    shell.check_mesh(tri3, 1);
    for (int c = 1; c <= shell.NCELLS; ++c) {
      if (!shell.cell_in_use(c)) continue;
      for (int k = 1; k <= 3; ++k) {
        // In a closed shell every triangle has a neighbour across each of its three sides. A zero
        // marks a hole, and a front started from an open shell has no inside to fill.
        if (shell.NABOR(c, k) != 0) continue;
        FILE* out = thread_out();
        std::fprintf(out, "Cell %d has a zero nabor!\n", c);
        shell.print_cell(out, c);
        shell.print(out, "Incomplete Bounding Mesh", 0);
        front.show_debug(shell.NODIX(c, 1), "Incomplete Bounding Mesh", false);
        Thrower::internal_error("Incomplete Bounding Mesh");
      }
    }
    // A brick that is not filled leaves the mesh incomplete: no further brick is tried.
    const double front_start = now_ms();
    const bool grown = front.growfront3(caption, b, L);
    spec.mesh_times.fronts += now_ms() - front_start;
    if (!grown) return false;

    for (int k = 1; k <= inside.length(); ++k) {
      const int x = inside[k];
      // Nodes the front used already have cells. The others are put into the finished brick one at
      // a time, and each search sees the cells made by the split before it.
      if (M.NODECELLS[x].length() > 0) continue;
      double l[4];
      for (int c = M.NCELLS; c >= 1; --c) {
        if (!M.cell_in_use(c) || M.CELLREG[c] != b) continue;
        if (M.intet4(c, M.POS[x], l) < 1e-6) {
          insert_node(M, c, x, l);
          break;
        }
      }
    }
    for (int k = 1; k <= points.length(); ++k) {
      const int j = points[k], x = M.jnodes[j];
      // Only points given with a height are an error when they end without a cell. Leftover nodes
      // of vertical edges pass here, and newmesh3 drops them.
      if (M.NODECELLS[x].length() > 0) continue;
      const jointrec& J = d3.joints(j);
      std::fprintf(thread_out(), "UNLINKED FIXED POINT! Node=%d \n ", x);
      char text[200];
      std::snprintf(text, sizeof text, "Unlinked Node at (%g,%g)!\nIs it Outside Domain?", J.position.x, J.position.y);
      Thrower::parse_error(J.source, text);
    }
    inside.resize(0, -1);
    // The splits above changed cells, so the brick's neighbour links are made after them and
    // before the smoothing.
    M.resolve_nabors3(b);
    if (p->RELAX) {
      const double relax_start = now_ms();
      mesh3::relax_hooks3(front, b);
      spec.mesh_times.smoothing += now_ms() - relax_start;
      // The cuts and merges of the smoothing can fold a thin layer onto itself: such a
      // mesh is refused here rather than solved.
      if (p->stoplevel == 0 && front.overlapping_cell() > 0) {
        front.report_failure(L, front.base_region_of(b));
        return false;
      }
    }
    if (review(p)) pdedat::pause_quit(p, caption, 1);
    pdedat::check_interrupt(p);
  }
  if (review(p)) pdedat::pause_quit(p, layer_caption, 1);
  return true;
}
