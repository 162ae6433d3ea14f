// The tetrahedral mesh of an extrusion: surface meshes bound to their surface domains,
// their nodes copied into the 3-D mesh, every layer filled, and the finished mesh's
// boundary ids, nodes, materials, basis and report.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/status_view.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/compmesh3.h"
#include "engine/mesh/mesh_status.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"

namespace {

int row_at(const lvector2& map, int s, int i) {
  return s >= 1 && s <= map.length() && i >= 1 && i <= map[s].length() ? map[s][i] : 0;
}

void drop_mesh(compmesh*& m) {
  if (!m) return;
  delete m;
  account_bytes(-static_cast<int64_t>(sizeof(compmesh)));
  m = nullptr;
}

}  // namespace

compmesh* spec_mesh::new_face_mesh(domainspec& spec) {
  auto* m = new compmesh(*spec.problem, tri3, true, true);
  account_bytes(static_cast<int64_t>(sizeof(compmesh)));
  m->coord_dim = 3;
  return m;
}

namespace {

// The surface meshes and the face meshes are freed whatever way the mesh ends.
void release_meshes(domainspec& spec) {
  if (spec.surface_meshes) {
    for (int s = 0; s <= spec.surface_domains.count; ++s) drop_mesh(spec.surface_meshes[s]);
    delete[] spec.surface_meshes;
    spec.surface_meshes = nullptr;
  }
  if (domain* d3 = spec.domain3d)
    for (int f = 1; f <= d3->faces.used; ++f) drop_mesh(d3->faces(f).surface_mesh);
}

struct mesh_guard {
  domainspec& spec;
  ~mesh_guard() { release_meshes(spec); }
};

// The first of the nodes 1..n of a mesh strictly within tol of p and no farther than
// cap on every axis (the joints' own test), found through the nodes sorted by x; 0 when none.
class node_index {
 public:
  void build(const coremesh& m, int n) {
    keyed_.clear();
    keyed_.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) keyed_.emplace_back(m.POS[i].x, i);
    std::sort(keyed_.begin(), keyed_.end());
  }
  int find(const coremesh& m, const dpoint3& p, double tol, double cap) const {
    const double reach = std::min(tol, cap);
    auto it = std::lower_bound(keyed_.begin(), keyed_.end(), std::make_pair(p.x - reach, 0));
    auto near = [&](double a, double b) { return std::fabs(a - b) < tol && std::fabs(a - b) <= cap; };
    int best = 0;
    for (; it != keyed_.end() && it->first <= p.x + reach; ++it) {
      const dpoint3& q = m.POS[it->second];
      if (near(q.x, p.x) && near(q.y, p.y) && near(q.z, p.z) && (best == 0 || it->second < best)) best = it->second;
    }
    return best;
  }

 private:
  std::vector<std::pair<double, int>> keyed_;
};

}  // namespace

double spec_mesh::now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool spec_mesh::newmesh3(domainspec& spec) {
  TRACE("domainspec::newmesh3");
  pderec* p = spec.problem;
  domain& d3 = *spec.domain3d;
  compmesh& M = problem_mesh(p);
  const int nS = spec.surface_domains.count;
  mesh_guard guard{*&spec};
  mesh_status::restart(*p);

  spec.volume_counts.resize(nS, -1);
  for (int s = 1; s <= nS; ++s) {
    spec.volume_counts[s] = surface_density(spec, s);
    spec.surface_domains[s]->build_features(p->NGRID);
  }
  for (int s = 1; s < nS; ++s) mix_edge_scale(spec, s);
  for (int s = nS - 1; s >= 1; --s) mix_edge_scale(spec, s);
  if (p->REGULAR_MESH) table_sheets(spec);

  spec.surface_meshes = new compmesh*[nS + 1];
  for (int s = 0; s <= nS; ++s) spec.surface_meshes[s] = nullptr;
  for (int s = 1; s <= nS; ++s) spec.surface_meshes[s] = new_face_mesh(spec);
  for (int s = 1; s <= nS; ++s) {
    surface_domain(spec, s);
    if (spec.volume_counts[s] == 0) continue;
    compmesh1::joint_nodes(*spec.surface_meshes[s]);
    compmesh1::grid_edges(*spec.surface_meshes[s], s);
  }
  for (int s = 1; s < nS; ++s) align_edges(spec, s, true);
  for (int s = nS - 1; s >= 1; --s) align_edges(spec, s, false);
  if (p->domain_only) {
    p->views[1] = p->views[0];
    p->views[1].place(d3.bounds, true);
    status_pane().whole_domain(&d3, "Domain", 0, 0, nullptr);
    pdedat::pause_quit(p, "Domain", 1);
  }

  char caption[64];
  const double surfaces_start = now_ms();
  for (int s = 1; s <= nS; ++s) {
    if (spec.volume_counts[s] == 0) continue;
    compmesh& S = *spec.surface_meshes[s];
    // The caption of the front's pictures and pauses names the surface as the script does.
    const bstring& name = spec.surface_domains[s]->surface_name;
    if (name.length() > 0)
      std::snprintf(caption, sizeof caption, "Surface '%.48s' Mesh", name.c_str());
    else
      std::snprintf(caption, sizeof caption, "Surface %d Mesh", s);
    if (!compmesh2::newmesh(S, false, caption, p->RELAX2, 1, s)) return false;
    // The smoothing moves nodes without their surface: every inner node is put back at
    // its region's height there.
    for (int n = 1; n <= S.NODES; ++n)
      if (S.node_in_use(n) && S.NODEKIND[n] == interior_node)
        S.POS[n].z = spec.surface_height(s, S.KINDEX[n], S.POS[n].x, S.POS[n].y);
    if (p->domain_only || program_switches.GRID[0]) {
      std::fprintf(thread_out(), "GRID_SURFACE Domainonly=%d db=%d\n", p->domain_only ? 1 : 0,
                   program_switches.GRID[0] ? 1 : 0);
      // A run page shows the surface and stops on it; the console has no picture to stop on.
      if (p->sidepanel) {
        status_pane().mesh(&S, 0, caption, 0, 0, 0, 0);
        pdedat::pause_quit(p, caption, 1);
      }
    }
    if (s == 1 && spec.align_all && M.CURVEGRID) broken_sheets(spec);
    spec.bounds.check_bounds(spec.surface_domains[s]->bounds);
  }
  spec.mesh_times.surfaces = now_ms() - surfaces_start;
  double volume = 0;
  for (int L = 1; L < nS; ++L) volume += layer_volume(spec, L);
  M.expected_measure = volume;
  for (int L = 1; L < nS; ++L) check_pinchouts(spec, L);
  for (int L = nS - 1; L >= 1; --L) check_pinchouts(spec, L);
  if (p->PROXIMITY && !spec.align_all) {
    proximity(spec, nS, p->GROW3);
    for (int s = 1; s < nS; ++s) align_edges(spec, s);
    for (int s = nS - 1; s >= 1; --s) align_edges(spec, s);
  }
  // A periodic top must pair with the bottom node for node: it is laid over the bottom
  // mesh once the bottom is final (the proximity passes split both meshes apart).
  if (spec.periodic_extrusion != 0 && spec.volume_counts[1] > 0 && spec.volume_counts[nS] > 0) {
    periodic_top_mesh(spec);
    zperiodic(spec, M);
  }
  for (int s = 1; s <= nS; ++s) {
    if (spec.volume_counts[s] == 0) continue;
    copy_surface_nodes(spec, M, s);
    pdedat::check_interrupt(p);
  }
  compmesh2::order_bnodes(M, M.blist);
  d3.bounds = spec.bounds;
  const double size = spec.general_size(p, spec.bounds.gridrange, p->NGRID);
  spec.domain_size = size;
  d3.domain_size = size;

  // The fronts report the share of the volume they have filled.
  if (p->progress) p->progress->start("Volume Mesh", 100, 1);
  mesh_status::clear(*p);
  spec.mesh_times.walls = spec.mesh_times.fronts = spec.mesh_times.smoothing = 0;
  for (int L = 1; L < nS; ++L)
    if (!grid_layer(spec, M, L)) return false;
  release_meshes(*&spec);

  // A side between two recorded faces takes the id of the one with a condition.
  if (M.matched_tags.length() > 0)
    for (int c = 1; c <= M.NCELLS; ++c) {
      if (!M.cell_in_use(c)) continue;
      for (int k = 1; k <= 4; ++k) {
        const int J = M.BDID(c, k), n = M.NABOR(c, k);
        if (J <= 0 || n <= 0) continue;
        const int back = M.face_of_triple_any(n, M.NODIX(c, tet_face_nodes[1][k][1]), M.NODIX(c, tet_face_nodes[1][k][3]),
                                              M.NODIX(c, tet_face_nodes[1][k][2]));
        if (back <= 0) continue;
        const int G = M.BDID(n, back);
        if (G == J || (!M.matched_tags.find(J, G) && !M.matched_tags.find(G, J))) continue;
        if (J <= d3.faces.used && d3.faces(J).BCTAG == 0) M.BDID(c, k) = G;
        else if (G > 0 && G <= d3.faces.used && d3.faces(G).BCTAG == 0) M.BDID(n, back) = J;
      }
    }

  bool unused = false;
  for (int n = 1; n <= M.NODES; ++n)
    if (M.node_in_use(n) && M.NODECELLS[n].length() == 0) {
      M.drop_node(n);
      unused = true;
    }
  if (unused) M.node_compress();

  lvector around;
  for (int n = 1; n <= M.NODES; ++n) {
    if (!M.node_in_use(n)) continue;
    M.node_nabors(around, n);
    if (around.length() == 0) continue;
    double mean = 0;
    for (int j = 1; j <= around.length(); ++j) mean += distance(M.POS[n], M.POS[around[j]]);
    const double tol = 1e-6 * mean / around.length();
    for (int j = 1; j <= around.length(); ++j)
      if (distance(M.POS[n], M.POS[around[j]]) < tol) pdedat::pause_quit(p, "EMPTY CELL", 0);
  }

  for (int c = 1; c <= M.NCELLS; ++c) {
    const int r = M.CELLREG[c];
    M.CELLMAT[c] = r >= 1 && r <= d3.region_materials.length() ? d3.region_materials[r] : 0;
  }
  if (p->basis_id != tet4 && p->basis_id != 0) compmesh3::midsides3(M, p->basis_id);
  if (d3.periodics.count > 0) M.match_periodics();
  for (int c = 1; c <= M.NCELLS; ++c)
    if (M.cell_in_use(c)) compmesh3::set_cell_basis(M, c);
  if (p->PRINT_GRID || program_switches.GRID3[0]) {
    FILE* out = thread_out();
    M.print(out, "MESHER3", 0);
    bcs::print_tags(p->formulas->bc_table, out, p->var_names);
  }
  status_pane().mesh(&M, 0, "Final 3D Mesh", 0, 0, 0, 0);
  return true;
}

void spec_mesh::surface_domain(domainspec& spec, int s) {
  TRACE("domainspec::surface_domain");
  domain& D = *spec.surface_domains[s];
  compmesh& S = *spec.surface_meshes[s];
  S.domain = &D;
  S.surface_trees = &D.region_surfaces;
  S.surface_gradients = &D.region_gradients;
  S.surface_curvatures = &D.region_curvatures;
  D.bounds = spec.bounds;
  for (int e = 1; e <= D.edges.used; ++e) {
    edgerec& E = D.edges(e);
    if (!E.live()) continue;
    if (!spec.check_region_refs(D, E.regions, "Edge", e, E.source)) E.flags &= ~edge_live;
  }
  for (int j = 1; j <= D.joints.used; ++j) {
    jointrec& J = D.joints(j);
    if (!J.live || J.kind == fixpoint) continue;
    if (!spec.check_region_refs(D, J.regions, "Joint", j, J.source)) J.live = 0;
  }
  if (s < 2) return;
  const domain& below = *spec.surface_domains[s - 1];
  for (int e = 1; e <= D.edges.used; ++e) {
    edgerec& E = D.edges(e);
    if (!E.live()) continue;
    auto aligned = [&](int r) { return r > 0 && (D.aligned_regions.find(r) || D.merged_regions.find(r)); };
    const int A = aligned(E.left_region) ? E.left_region : 0;
    const int Bv = aligned(E.right_region) ? E.right_region : 0;
    if (A || Bv) {
      const int k = spec.match_edge(below, D, e);
      if (k == 0) {
        align_edge_error(spec, D, e, s - 1);
      } else {
        E.below_edge = k;
        // The edge keeps its merge target (the 3-D edge it repeats): the pinch-out test
        // reads it later.
        for (int r : {A, Bv})
          if (r != 0) D.regions(r).match = spec.match_region(below.regions, D.regions(r));
      }
    }
    if (spec.align_all && E.below_edge == 0) align_edge_error(spec, D, e, s - 1);
  }
}

void spec_mesh::align_edge_error(domainspec& spec, const domain& D, int e, int layer) {
  const edgerec& E = D.edges(e);
  const dpoint3& a = D.joints(E.from_joint).position;
  const dpoint3& b = D.joints(E.to_joint).position;
  char text[400];
  std::snprintf(text, sizeof text, "Can't Align Edge %d in Layer %d\n(%g,%g) to (%g,%g)\nClick 'Domain' to examine boundaries.",
                E.base.length() > 0 ? E.base[E.base.length()] : e, layer, a.x, a.y, b.x, b.y);
  spec.show_sheets(a);
  pdedat::pause_quit(spec.problem, text, 0);
}

void spec_mesh::copy_surface_nodes(domainspec& spec, compmesh& M, int s) {
  TRACE("domainspec::copy_surface_nodes");
  compmesh& S = *spec.surface_meshes[s];
  domain& D = *spec.surface_domains[s];
  domain& d3 = *spec.domain3d;
  const int before = M.NODES;
  const double merge = spec.bounds.merge_distance();
  node_index index;
  index.build(M, before);
  S.target_nodes.resize(S.NODES, -1);
  S.target_nodes.fill(0);
  if (M.jnodes.length() < d3.joints.used) {
    const int n = M.jnodes.length();
    M.jnodes.resize(d3.joints.used, -1);
    for (int j = n + 1; j <= d3.joints.used; ++j) M.jnodes[j] = 0;
  }
  if (M.blist.length() < d3.edges.used) M.blist.resize(d3.edges.used, -1);
  lvector& keys = S.CELLREG;

  // Per region of D: 1 an unmerged node seen, 2 a merged one, with its place.
  lvector seen(D.regions.used, D.regions.used);
  seen.fill(0);
  std::vector<dpoint3> merged_at(static_cast<size_t>(D.regions.used) + 1);

  for (int j = 1; j <= S.NODES; ++j) {
    if (!S.node_in_use(j)) continue;
    const dpoint3& P = S.POS[j];
    double e = 1e300;
    const lvector& cells = S.NODECELLS[j];
    for (int k = 1; k <= cells.length(); ++k)
      for (int v = 1; v <= 3; ++v) {
        const int o = S.NODIX(cells[k], v);
        if (o != j) e = std::min(e, distance(P, S.POS[o]));
      }
    if (e >= 1e300) e = S.SCALE[j];
    // Nodes of two surfaces are one where the surfaces are: within the distance that
    // decides whether their joints and edges merge. A thousandth of the cells alone took the nodes
    // of a layer 1e-4 thick as one while its edges stayed apart, and broke its boundary.
    int m = index.find(M, P, 0.001 * e, merge);
    const bool reused = m > 0;
    const int kind = S.NODEKIND[j], h = S.KINDEX[j];
    if (!reused) {
      m = M.new_node(P, 0);
      switch (kind) {
        case joint_node: {
          const int j3 = row_at(spec.joint_map, s, h);
          M.NODEKIND[m] = joint_node;
          M.KINDEX[m] = j3;
          if (j3 >= 1) {
            M.jnodes[j3] = m;
            const lvector& list = d3.joints(j3).edges;
            for (int k = 1; k <= list.length(); ++k)
              if (d3.edges(list[k]).live()) M.blist[list[k]].push_unique(m);
            if (S.ring_is_broken(j, keys))
              for (int k = 1; k <= list.length(); ++k) {
                edgerec& V = d3.edges(list[k]);
                if (V.type == vline_curve && V.layer == s) {
                  V.flags |= edge_marked;
                  d3.vedge_marked = 1;
                }
              }
          }
          break;
        }
        case edge_node: {
          const int e3 = row_at(spec.edge_map, s, h);
          M.NODEKIND[m] = edge_node;
          M.KINDEX[m] = e3;
          if (e3 >= 1) M.blist[e3].push_unique(m);
          if (h >= 1 && h <= D.edges.used && (D.edges(h).flags & edge_feature)) {
            const int r = D.edges(h).left_region;
            if (r >= 1 && r <= D.regions.used) seen[r] |= 1;
          }
          break;
        }
        default:
          M.NODEKIND[m] = face_node;
          M.KINDEX[m] = row_at(spec.face_map, s, h);
          if (h >= 1 && h <= D.regions.used) seen[h] |= 1;
          break;
      }
    } else if (kind == interior_node && h >= 1 && h <= D.regions.used) {
      seen[h] |= 2;
      merged_at[static_cast<size_t>(h)] = M.POS[m];
    }
    M.SCALE[m] = S.SCALE[j];
    // A node taken as one with a node of a surface below moves onto it: the layer's
    // front joins its faces by their nodes' places, and a layer that closes within the
    // merge distance, but not exactly, left its shell open there.
    if (reused) S.POS[j] = M.POS[m];
    S.target_nodes[j] = m;
  }
  for (int r = 1; r <= D.regions.used; ++r)
    if (seen[r] == 3)
      spec.cross_layers(s - 1, merged_at[static_cast<size_t>(r)], "are partially merged",
                        "You should split this region into merged and unmerged subregions");

  // The size samples of every 3-D edge, no larger than its nodes allow.
  const double g = spec.problem->GROW3;
  for (int e = 1; e <= D.edges.used; ++e) {
    const int e3 = row_at(spec.edge_map, s, e);
    if (e3 == 0) continue;
    const edgerec& E = D.edges(e);
    edgerec& F = d3.edges(e3);
    F.feature_points.copy(E.feature_points);
    F.feature_dists.copy(E.feature_dists);
    F.feature_sizes.copy(E.feature_sizes);
    const lvector& nodes = M.blist[e3];
    for (int i = 1; i <= F.feature_sizes.length(); ++i)
      for (int k = 1; k <= nodes.length(); ++k)
        F.feature_sizes[i] =
            std::min(F.feature_sizes[i], M.SCALE[nodes[k]] + g * distance(M.POS[nodes[k]], F.feature_points[i]));
  }
  pdedat::check_interrupt(spec.problem);
}
