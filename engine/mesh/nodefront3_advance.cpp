// The advance of one 3-D front node: its spacing-node snap, the hits ahead of it, the
// volume, clearance and crossing tests, and the tetrahedra it makes; the crossing
// tests of new faces, and the link check of the debug switch.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/meshmessage.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/program_switches.h"

namespace {

// Whether the distance nearest_point measures from q to the triangle surely exceeds
// `reach`: the triangle's bounding box stands off q by more than reach along an axis,
// by far more than the roundings of a distance to an edge, and the distance to its
// plane, which is taken where q projects inside, is above reach too.
bool surely_beyond(const patchd& t, const dpoint3& q, double reach) {
  if (t.A != 0 && !(std::fabs(t.distance(q)) > reach)) return false;
  auto gap = [](double x, double a, double b, double c) {
    return std::max(std::min({a, b, c}) - x, x - std::max({a, b, c}));
  };
  const double d = std::max({gap(q.x, t.p1.x, t.p2.x, t.p3.x), gap(q.y, t.p1.y, t.p2.y, t.p3.y),
                             gap(q.z, t.p1.z, t.p2.z, t.p3.z)});
  auto big = [](const dpoint3& p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); };
  const double M = std::max({big(q), big(t.p1), big(t.p2), big(t.p3)});
  return d > reach + 1e-9 * (M + reach);
}

}  // namespace

void nodefront3::near_cells(int node) {
  own_cells.resize(0);
  const lvector& cells = front_mesh->NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) own_cells.push_unique(cells[i]);
}

double nodefront3::hit_cell(int c, const dpoint3& origin, const dpoint3& dir, double limit, double tol) {
  return patches[c].ray_hit(origin, dir, limit, tol, true);
}

void nodefront3::mark_clear() {
  const int n = front_mesh->NCELLS;
  if (cell_mark.length() != n) cell_mark.resize(n, front_mesh->cell_capacity);
  cell_mark.clear();
}

void nodefront3::gather_box_cells() {
  const compmesh& f = *front_mesh;
  mark_clear();
  box_nodes_.clear();
  for (const lvector* list : node_boxes.result)
    for (int i = 1; i <= list->length(); ++i) {
      const int w = (*list)[i];
      box_nodes_.push_back(w);
      __builtin_prefetch(&f.NODECELLS[w]);
    }
  for (const int w : box_nodes_) {
    const lvector& cells = f.NODECELLS[w];
    if (cells.length() > 0) __builtin_prefetch(&cells[1]);
  }
  near_cells_.clear();
  for (const int w : box_nodes_) {
    const lvector& cells = f.NODECELLS[w];
    for (int j = 1; j <= cells.length(); ++j) {
      const int c = cells[j];
      if (cell_mark.test(c)) continue;
      cell_mark.set(c);
      if (!f.cell_in_use(c) || own_cells.find(c) > 0) continue;
      near_cells_.push_back(c);
      __builtin_prefetch(&patches[c]);
    }
  }
}

void nodefront3::find_hits(int p) {
  TRACE("nodefront3::find_hits");
  compmesh& f = *front_mesh;
  const double a = advance_len[p];
  near_cells(p);
  hits.resize(0);
  hit_ratio.resize(0);
  node_boxes.neighbourhood(ideal_point[p], true);
  gather_box_cells();
  for (const int c : near_cells_) {
    const double e = hit_cell(c, f.POS[p], advance_dir[p], 3 * a, 0.5);
    if (e < 3 * a) {
      hits.push(c);
      hit_ratio.push(e / a);
    }
  }
}

bool nodefront3::advance(int p) {
  TRACE("nodefront3::advance");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  if (solid_angle[p] > 0.667 || f.NODECELLS[p].length() == 0) return false;
  const dpoint3 P = f.POS[p];
  dpoint3& d = advance_dir[p];
  dpoint3& Q = ideal_point[p];
  double& a = advance_len[p];
  double b = a;

  // A spacing node near the way snaps the step onto itself. Measured in advance lengths,
  // so the snap does not depend on the model's units.
  lvector* spacing = domain ? &domain->spacing_nodes : nullptr;
  int s = 0, s_at = 0;
  double nearest = 1e300;
  for (int k = 1; spacing && k <= spacing->length(); ++k) {
    const dpoint3& X = t.POS[(*spacing)[k]];
    const double e = distance(P, X) + distance(Q, X);
    if (e < nearest) nearest = e, s = (*spacing)[k], s_at = k;
  }
  const bool snap = s > 0 && nearest < 1.4 * a;
  double g = 1e300;
  if (snap) {
    Q = t.POS[s];
    d = Q - P;
    d.normalize();
    g = nearest / a;
  }

  find_hits(p);
  double h = snap ? std::min(2.0, 1.25 * g) : 2.0;
  for (int j = 1; j <= hits.length(); ++j) {
    const double r = hit_ratio[j];
    if (!(r < h)) continue;
    if (!(r > hit_factor) || snap) return false;
    b = 0.5 * r * a;
    Q = P + b * d;
    a = bspace_feature(P);
    h = r;
  }

  const lvector& cells = f.NODECELLS[p];
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    const double v = ::tet_volume(t.POS[mesh_node[f.NODIX(c, 1)]], t.POS[mesh_node[f.NODIX(c, 2)]],
                                  t.POS[mesh_node[f.NODIX(c, 3)]], Q);
    if (0.11785 * a * a * a * 0.01 > v) return false;
  }

  // Clearance from the triangles near the ideal point, through the boxes of the hits:
  // the distance to the whole triangle, its sides included, so that no apex lands
  // against a front edge beside which it does not project.
  // These are the live cells of those boxes off the node, as find_hits met them.
  const double reach = b * clearance;
  for (const int C : near_cells_) {
    if (surely_beyond(patches[C], Q, reach)) continue;
    dpoint3 nearest_point;
    if (reach > patches[C].nearest_point(nearest_point, Q, true, true)) return false;
  }
  if (ring_faces_cut(p, Q)) return false;

  int apex;
  if (snap) {
    apex = s;
    spacing->remove_at(s_at);
  } else {
    apex = t.new_node(Q, region);
  }
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    const int T = t.new_tet(mesh_node[f.NODIX(c, 1)], mesh_node[f.NODIX(c, 2)], mesh_node[f.NODIX(c, 3)], apex, region);
    set_face_bdid(T, 4, f.CELLREG[c]);
    f.CELLREG[c] = 0;
  }
  f.POS[p] = Q;
  f.SCALE[p] = bspace_feature(Q);
  t.SCALE[apex] = f.SCALE[p];
  mesh_node[p] = apex;
  node_box.set(p, node_boxes.move(p, node_box.get(p), Q));
  if (program_switches.LINKCHECK) link_check("ADVANCE", p);
  nodal_face_data(p);
  vertex_data(p, true);
  for (int i = 1; i <= ring[p].length(); ++i) vertex_data(ring[p][i], true);
  return true;
}

nodefront3::crossing_test::crossing_test(const dpoint3& a, const dpoint3& b, const dpoint3& c, bool tight)
    : A(a), B(b), C(c), G((a + b + c) / 3), K(a, b, c), tol(tight ? 0.01 : 0.1), strict(tight) {
  R2 = std::max({distance2(G, A), distance2(G, B), distance2(G, C)});
  reach = std::sqrt(R2) * (1 + 1e-6);
}

namespace {

// Whether an edge with ends at w and u along an axis, stretched by a tenth of its length
// at each end (where a crossing of the plane is still taken), stays wholly beyond reach
// of g along that axis; the slack lies far above the rounding of a crossing point.
bool beyond(double w, double u, double g, double reach) {
  const double d = std::fabs(w - u), lo = std::min(w, u) - 0.1 * d, hi = std::max(w, u) + 0.1 * d;
  const double slack = 1e-12 * (std::fabs(w) + std::fabs(u) + std::fabs(g) + reach);
  return lo > g + reach + slack || hi < g - reach - slack;
}

}  // namespace

bool nodefront3::crossing_test::operator()(const dpoint3& W, const dpoint3& U) const {
  // A crossing beyond reach of G along an axis fails the sphere test below: such an edge
  // is passed over before its plane distances are measured.
  if (beyond(W.x, U.x, G.x, reach) || beyond(W.y, U.y, G.y, reach) || beyond(W.z, U.z, G.z, reach)) return false;
  const double sw = K.distance(W), su = K.distance(U);
  dpoint3 X;
  if (strict) {
    // Only an edge whose ends lie strictly on both sides of the plane counts.
    if (!(sw * su < 0)) return false;
    X = (std::fabs(su) * W + std::fabs(sw) * U) / (std::fabs(sw) + std::fabs(su));
  } else if (std::fabs(sw - su) > 0) {
    const double t = -su / (sw - su);
    if (!(t > -0.1 && t < 1.1)) return false;
    X = t * W + (1 - t) * U;
  } else {
    if (sw != 0) return false;
    X = 0.5 * (W + U);
  }
  return distance2(X, G) < R2 && intri_patch(A, B, C, X, K, tol) != 0;
}

bool nodefront3::crossed(const dpoint3& A, const dpoint3& B, const dpoint3& C, int m1, int m2, int m3, bool strict) {
  compmesh& f = *front_mesh;
  const crossing_test cuts(A, B, C, strict);
  auto ours = [&](int x) { return x == m1 || x == m2 || x == m3; };
  return any_near_edge(ours, [&](int w, int u) { return cuts(f.POS[w], f.POS[u]); });
}

bool nodefront3::front_mesh_live(int node) const { return front_mesh->node_in_use(node); }

void nodefront3::gather_near_nodes() {
  const compmesh& f = *front_mesh;
  box_nodes_.clear();
  near_node_box_.clear();
  const std::vector<lvector*>& lists = node_boxes.result;
  const size_t n = lists.size();
  // The lists a few boxes on are asked for ahead: their heads, then their items.
  for (size_t b = 0; b < n; ++b) {
    if (b + 8 < n) __builtin_prefetch(lists[b + 8]);
    if (b + 4 < n && lists[b + 4]->length() > 0) __builtin_prefetch(&(*lists[b + 4])[1]);
    const lvector& list = *lists[b];
    for (int i = 1; i <= list.length(); ++i) {
      const int w = list[i];
      box_nodes_.push_back(w);
      near_node_box_.push_back(static_cast<int>(b));
      __builtin_prefetch(&f.NODEFLAGS[w]);
      __builtin_prefetch(&ring[w]);
      __builtin_prefetch(&mesh_node[w]);
    }
  }
  near_nodes_.clear();
  size_t kept = 0;
  for (size_t k = 0; k < box_nodes_.size(); ++k) {
    const int w = box_nodes_[k];
    if (!f.node_in_use(w)) continue;
    near_nodes_.push_back(w);
    near_node_box_[kept++] = near_node_box_[k];
    const lvector& r = ring[w];
    if (r.length() > 0) __builtin_prefetch(&r[1]);
    __builtin_prefetch(&f.POS[w]);
  }
  near_node_box_.resize(kept);
}

bool nodefront3::ring_faces_cut(int p, const dpoint3& Q) {
  compmesh& f = *front_mesh;
  const lvector& r = ring[p];
  const int n = r.length();
  if (n == 0) return false;
  if (n > 64) {
    // Beyond the sides one mask holds, each side has its own walk.
    for (int i = 1; i <= n; ++i) {
      const int A = r[i], B = r[i == n ? 1 : i + 1];
      node_boxes.neighbourhood(f.POS[A], true);
      node_boxes.neighbourhood(f.POS[B], false);
      if (cut_cellp(A, B, Q)) return true;
    }
    return false;
  }
  side_tests_.clear();
  side_ends_.clear();
  reach_box fan;
  end_boxes_.clear();
  for (int i = 1; i <= n; ++i) {
    const int A = r[i], B = r[i == n ? 1 : i + 1];
    side_tests_.emplace_back(f.POS[A], f.POS[B], Q, true);
    fan.add(side_tests_.back().G, side_tests_.back().reach);
    side_ends_.push_back(mesh_node[A]);
    end_boxes_.push_back(node_boxes.neighbourhood(f.POS[A], i == 1));
  }
  // Side i (from 0) joins ring nodes i and i + 1: it takes the boxes near either end.
  auto sides_of = [n](uint64_t ends) {
    const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    return (ends | ends >> 1 | (ends & 1) << (n - 1)) & all;
  };
  box_sides_.clear();
  for (const int id : node_boxes.result_ids) {
    uint64_t ends = 0;
    for (int i = 0; i < n; ++i)
      if (node_boxes.near(id, end_boxes_[i])) ends |= uint64_t{1} << i;
    box_sides_.push_back(sides_of(ends));
  }
  gather_near_nodes();
  for (size_t k = 0; k < near_nodes_.size(); ++k) {
    const int w = near_nodes_[k], mw = mesh_node[w];
    const uint64_t sides = box_sides_[near_node_box_[k]];
    const lvector& around = ring[w];
    for (int j = 1; j <= around.length(); ++j) {
      const int u = around[j];
      if (u <= w) continue;
      const int mu = mesh_node[u];
      if (fan.outside(f.POS[w], f.POS[u])) continue;
      for (uint64_t left = sides; left; left &= left - 1) {
        const int i = __builtin_ctzll(left);
        const int ma = side_ends_[i], mb = side_ends_[i + 1 == n ? 0 : i + 1];
        if (mw == ma || mw == mb || mu == ma || mu == mb) continue;
        if (side_tests_[i](f.POS[w], f.POS[u])) return true;
      }
    }
  }
  return false;
}

bool nodefront3::cut_cell(int a, int b, int c) {
  const compmesh& f = *front_mesh;
  return crossed(f.POS[a], f.POS[b], f.POS[c], mesh_node[a], mesh_node[b], mesh_node[c], false);
}

bool nodefront3::cut_cellp(int a, int b, const dpoint3& Q) {
  const compmesh& f = *front_mesh;
  return crossed(f.POS[a], f.POS[b], Q, mesh_node[a], mesh_node[b], mesh_node[a], true);
}

void nodefront3::link_check(const char* label, int node) {
  TRACE("nodefront3::link_check");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  FILE* out = thread_out();
  for (int T = 1; T <= t.NCELLS; ++T) {
    if (!t.cell_in_use(T) || t.CELLREG[T] != region) continue;
    const int t1 = t.NODIX(T, 1), t2 = t.NODIX(T, 2), t3 = t.NODIX(T, 3), t4 = t.NODIX(T, 4);
    const dpoint3 &p1 = t.POS[t1], &p2 = t.POS[t2], &p3 = t.POS[t3], &p4 = t.POS[t4];
    const double L = (distance(p1, p2) + distance(p1, p3) + distance(p1, p4) + distance(p2, p3) + distance(p2, p4) +
                      distance(p3, p4)) /
                     6 * 0.001;
    const patchd faces[4] = {patchd(p2, p4, p3), patchd(p3, p4, p1), patchd(p1, p4, p2), patchd(p1, p2, p3)};
    for (int j = 1; j <= f.NODES; ++j) {
      if (!f.node_in_use(j)) continue;
      const int m = mesh_node[j];
      if (m == t1 || m == t2 || m == t3 || m == t4) continue;
      const dpoint3& X = f.POS[j];
      if (!(L > coremesh::intet_planes(faces, X)) || bad_links.find(j, T) > 0) continue;
      char* message = thread_message("%s ILLEGAL LINK!\nNODE %d(P%d) IS INSIDE CELL %d\n(%d,%d,%d,%d)", label, j, m, T,
                                     t1, t2, t3, t4);
      std::fprintf(out, "\n%s\nPLANE DISTANCES=(%g,%g,%g,%g)\n", message, faces[0].distance(X), faces[1].distance(X),
                   faces[2].distance(X), faces[3].distance(X));
      std::fprintf(out, " %5d(%g,%g,%g)", t1, p1.x, p1.y, p1.z);
      std::fprintf(out, " %5d(%g,%g,%g)", t2, p2.x, p2.y, p2.z);
      std::fprintf(out, " %5d(%g,%g,%g)", t3, p3.x, p3.y, p3.z);
      std::fprintf(out, " %5d(%g,%g,%g)\n", t4, p4.x, p4.y, p4.z);
      show_debug(j, message, true);
      bad_links.push_unique(j, T);
    }
  }
  (void)node;
}
