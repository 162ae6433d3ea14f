// Boundary node layout: the joint nodes and the node row of every domain edge, spaced
// so that the cells along each edge follow its size features, or on the lines of a table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/mesh/node_ceiling.h"
#include "engine/record/pderec.h"

namespace {

// The edge's first adjacent region; an outer edge lists 0 for the outside first.
int first_region(const edgerec& e) {
  for (int i = 1; i <= e.regions.length(); ++i)
    if (e.regions[i] > 0) return e.regions[i];
  return 0;
}

int checked_region(const edgerec& e, int edge) {
  const int r = first_region(e);
  if (r <= 0) {
    std::fprintf(thread_out(), "EDGE %d LREGION=%d (%d,%d)\n", edge, 0, e.left_region, e.right_region);
    Thrower::internal_error("No Region Attached to Edge");
  }
  return r;
}

// The joint's node, taken off the domain's pending list of joint nodes.
int take_joint_node(compmesh& m, int joint) {
  m.domain->joint_nodes.remove(m.jnodes[joint]);
  return m.jnodes[joint];
}

// The height of a surface domain's region at (x, y): -F there with z = 0; 0 when flat.
double surface_height(compmesh& m, int region, double x, double y) {
  domain& d = *m.domain;
  if (region > d.region_surfaces.length() || !d.region_surfaces[region]) return 0;
  evaluator* ev = m.problem ? m.problem->evals[0] : nullptr;
  if (!ev) return 0;
  return -ev->value_at3(d.region_surfaces[region], dpoint3{x, y, 0});
}

// Whether another live edge runs between the same two joints as this one (an arc and
// its chord, say).
bool shares_both_joints(const domain& d, int edge) {
  const edgerec& E = d.edges(edge);
  const lvector& around = d.joints(E.from_joint).edges;
  for (int i = 1; i <= around.length(); ++i) {
    const int k = around[i];
    if (k == edge || k < 1 || k > d.edges.used || !d.edges(k).live()) continue;
    if (d.edges(k).joins(E.from_joint, E.to_joint)) return true;
  }
  return false;
}

}  // namespace

namespace compmesh1 {

void joint_nodes(compmesh& m) {
  TRACE("compmesh1::joint_nodes");
  domain& d = *m.domain;
  m.jnodes.resize(d.joints.used);
  for (int j = 1; j <= d.joints.used; ++j) m.jnodes[j] = 0;
  d.joint_nodes.resize(0);
  for (int j = 1; j <= d.joints.used; ++j) {
    const jointrec& J = d.joints(j);
    if (!J.live) continue;
    const int n = m.new_node(J.position, 0);
    m.NODEKIND[n] = joint_node;
    m.KINDEX[n] = j;
    if (m.scale_on) m.SCALE[n] = J.size;
    m.jnodes[j] = n;
    // The front reads mesh nodes from the list; new nodes come in increasing order, so
    // it stays sorted.
    d.joint_nodes.push(n);
  }
  if (d.periodics.count == 0 || !m.image_on) return;
  for (int j = 1; j <= d.joints.used; ++j) {
    const jointrec& J = d.joints(j);
    const int i = J.pimage;
    if (!J.live || i <= 0 || i > d.joints.used) continue;
    const int a = m.jnodes[j], b = m.jnodes[i];
    if (a <= 0 || b <= 0) continue;
    m.IMAGE[a] = b;
    m.IMAGE[b] = a;
  }
}

namespace {

// The cumulative count of cells along the layout points of the edge, in the mesh's
// layout counts; returns the edge's whole count, and adds to `at_largest` the count
// the edge would have with every size the largest, the domain's extent over NGRID.
double layout_count(compmesh& m, int edge, double* at_largest = nullptr) {
  domain& d = *m.domain;
  const edgerec& E = d.edges(edge);
  const int r = checked_region(E, edge);
  const int n = E.feature_dists.length();
  dvector& N = m.layout_counts;
  N.resize(n > 0 ? n : 1);
  N[1] = 0;
  for (int j = 2; j <= n; ++j) {
    const dpoint3& p = E.feature_points[j - 1];
    const dpoint3& q = E.feature_points[j];
    const double ds = E.feature_dists[j] - E.feature_dists[j - 1];
    const double h = 0.5 * (E.feature_sizes[j - 1] + E.feature_sizes[j]);
    const double f = d.threed_feature(0.5 * (p + q), q - p, r);
    N[j] = N[j - 1] + ds / (f * h);
    if (at_largest && d.domain_size > 0) *at_largest += ds / (f * d.domain_size);
  }
  return n > 0 ? N[n] : 0;
}

}  // namespace

void grid_edges(compmesh& m, int surface) {
  TRACE("compmesh1::grid_edges");
  domain& d = *m.domain;
  m.blist.resize(d.edges.used);
  for (int e = 1; e <= d.edges.used; ++e) m.blist[e].resize(0);
  // The boundary's count first, as a double: past the node ceiling it is refused before
  // a node is laid, and a count past an int's range never reaches a cast. Past it even
  // at the largest size, the NGRID the script set is what asks too much.
  if (!d.tabled_sheets) {
    double count = m.NODES, at_largest = m.NODES;
    for (int e = 1; e <= d.edges.used; ++e) {
      const edgerec& E = d.edges(e);
      if (E.live() && E.below_edge <= 0 && E.pimage <= 0) count += layout_count(m, e, &at_largest);
    }
    if (m.problem) node_ceiling::check(at_largest, m.problem->ngrid_loc);
    node_ceiling::check(count);
  }
  for (int e = 1; e <= d.edges.used; ++e) {
    const edgerec& E = d.edges(e);
    if (!E.live()) continue;
    if (E.below_edge > 0) {
      // The edge repeats one of the surface below: its row is that one lifted here.
      const domainspec* spec = m.problem ? m.problem->domainspec : nullptr;
      compmesh* below = surface > 1 && spec && spec->surface_meshes ? spec->surface_meshes[surface - 1] : nullptr;
      if (!below) Thrower::internal_error("Illegal Sheet Unification");
      // A region whose layer below is merged away has no edge nodes there to repeat.
      if (E.below_edge <= below->blist.length() && below->blist[E.below_edge].length() > 0) {
        m.copy_blist(e, *below, E.below_edge);
        continue;
      }
    }
    if (E.pimage > 0) continue;  // laid out from its source edge by copy_periodics
    if (d.tabled_sheets) edge_table(m, e);
    else edge_layout(m, e);
    if (surface > 0 && m.problem && m.problem->BREAKS) find_breaks(m, e);
    m.test_interrupt();
  }
  copy_periodics(m);
}

void edge_layout(compmesh& m, int edge) {
  TRACE("compmesh1::edge_layout");
  domain& d = *m.domain;
  const edgerec& E = d.edges(edge);
  checked_region(E, edge);
  const int lies_on = d.edge_surface_region(E);
  const int n = E.feature_dists.length();
  lvector& row = m.blist[edge];
  row.resize(0);
  const double total = layout_count(m, edge);
  const dvector& N = m.layout_counts;
  const int a = take_joint_node(m, E.from_joint);
  if (m.scale_on && n > 0) m.SCALE[a] = E.feature_sizes[1];
  m.NODEKIND[a] = joint_node;
  m.KINDEX[a] = E.from_joint;
  row.push(a);
  int c = static_cast<int>(std::lround(total));
  // Two edges between the same joints, one cell each, would lay the same straight
  // segment twice: a loop with no area between them that no front can close.
  if (c < 2 && E.from_joint != E.to_joint && shares_both_joints(d, edge)) c = 2;
  if (c > 0) {
    const double step = total / c;
    int j = 1;
    for (int b = 1; b < c; ++b) {
      const double t = b * step;
      while (j < n - 1 && N[j + 1] <= t) ++j;
      const double q = N[j + 1] > N[j] ? (t - N[j]) / (N[j + 1] - N[j]) : 0;
      const double s = E.feature_dists[j] + q * (E.feature_dists[j + 1] - E.feature_dists[j]);
      dpoint3 at;
      edges::move_dist(E, d.joints, s, at);
      at.z = surface_height(m, lies_on, at.x, at.y);
      const int node = m.new_node(at, edge);
      m.NODEKIND[node] = edge_node;
      if (m.scale_on) m.SCALE[node] = E.feature_sizes[j] + q * (E.feature_sizes[j + 1] - E.feature_sizes[j]);
      row.push(node);
    }
  }
  const int z = take_joint_node(m, E.to_joint);
  if (m.scale_on && n > 0) m.SCALE[z] = E.feature_sizes[n];
  row.push(z);
}

double table_interval(const dvector& axis, int i) {
  const int n = axis.length();
  if (n < 2 || i < 1 || i > n) return 0;
  if (i == 1) return axis[2] - axis[1];
  if (i == n) return axis[n] - axis[n - 1];
  return 0.5 * (axis[i + 1] - axis[i - 1]);
}

void edge_table(compmesh& m, int edge) {
  TRACE("compmesh1::edge_table");
  domain& d = *m.domain;
  const edgerec& E = d.edges(edge);
  checked_region(E, edge);
  dlintab& T = d.sheet_table;
  const dvector& X = T.X;
  const dvector& Y = T.Y;
  const int nx = X.length(), ny = Y.length();
  // A point of the row: its arc position and the x and y lines it lies on (0 none).
  struct crossing {
    double s;
    dpoint3 at;
    int ix, iy;
  };
  std::vector<crossing> points;
  points.reserve(static_cast<size_t>(nx + ny + 2));
  points.push_back({0, d.joints(E.from_joint).position, 0, 0});
  // Each line runs a tenth of its end interval past the table, so an edge on the
  // table's rim still meets the lines across it.
  auto beyond = [](const dvector& A, bool low) {
    const int n = A.length();
    if (n < 2) return n == 1 ? A[1] : 0.0;
    return low ? 1.1 * A[1] - 0.1 * A[2] : 1.1 * A[n] - 0.1 * A[n - 1];
  };
  dpointvector hits;
  auto cross = [&](const dpoint3& p, const dpoint3& q, int ix, int iy) {
    const int found = edges::cross_edge(E, hits, d.joints, p, q, 1e-6);
    for (int k = 1; k <= found; ++k) {
      const dpoint3 at{hits[k].x, hits[k].y, 0};
      points.push_back({edges::get_dist(E, d.joints, at), at, ix, iy});
    }
  };
  for (int i = 1; i <= nx; ++i) cross({X[i], beyond(Y, true), 0}, {X[i], beyond(Y, false), 0}, i, 0);
  for (int k = 1; k <= ny; ++k) cross({beyond(X, true), Y[k], 0}, {beyond(X, false), Y[k], 0}, 0, k);
  points.push_back({E.length, d.joints(E.to_joint).position, 0, 0});
  std::stable_sort(points.begin() + 1, points.end() - 1,
                   [](const crossing& a, const crossing& b) { return a.s < b.s; });

  double w = 1e300;
  for (int i = 1; i < nx; ++i) w = std::min(w, X[i + 1] - X[i]);
  for (int k = 1; k < ny; ++k) w = std::min(w, Y[k + 1] - Y[k]);
  // An x crossing and a y crossing next to each other near a table corner are one
  // point there: an edge through the corner gets one node, not two.
  size_t kept = 1;
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const crossing a = points[i];
    const crossing& b = points[i + 1];
    const bool across = (a.ix && b.iy) || (a.iy && b.ix);
    if (i + 2 < points.size() && across && b.s - a.s < 0.05 * w) {
      const int ix = a.ix ? a.ix : b.ix, iy = a.iy ? a.iy : b.iy;
      const dpoint3 corner{X[ix], Y[iy], 0};
      const double near = 0.1 * std::min(table_interval(X, ix), table_interval(Y, iy));
      if (corner.distance(a.at) < near && corner.distance(b.at) < near) {
        points[kept++] = {edges::get_dist(E, d.joints, corner), corner, ix, iy};
        ++i;
        continue;
      }
    }
    points[kept++] = a;
  }
  points[kept++] = points.back();
  points.resize(kept);

  lvector& row = m.blist[edge];
  row.resize(0);
  auto spacing_at = [&](const dpoint3& p) {
    T.linterp(p);
    return T.local_spacing();
  };
  const int a = take_joint_node(m, E.from_joint);
  if (m.scale_on) m.SCALE[a] = spacing_at(points.front().at);
  m.NODEKIND[a] = joint_node;
  m.KINDEX[a] = E.from_joint;
  row.push(a);
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    dpoint3 at = points[i].at;
    at.z = T.linterp(at);
    const double h = T.local_spacing();
    const int node = m.new_node(at, edge);
    m.NODEKIND[node] = edge_node;
    if (m.scale_on) m.SCALE[node] = 1.4 * h;
    row.push(node);
  }
  const int z = take_joint_node(m, E.to_joint);
  if (m.scale_on) m.SCALE[z] = spacing_at(points.back().at);
  row.push(z);
}

}  // namespace compmesh1

void compmesh::copy_blist(int edge, const compmesh& below, int below_edge) {
  TRACE("compmesh::copy_blist");
  ::domain& d = *domain;
  const edgerec& E = d.edges(edge);
  const int r = std::max(E.left_region, E.right_region);
  lvector& row = blist[edge];
  row.resize(0);
  row.push(take_joint_node(*this, E.from_joint));
  const lvector& source = below.blist[below_edge];
  evaluator* ev = problem ? problem->evals[0] : nullptr;
  tree* F = r >= 1 && r <= d.region_surfaces.length() ? d.region_surfaces[r] : nullptr;
  tree* G = r >= 1 && r <= d.region_gradients.length() ? d.region_gradients[r] : nullptr;
  for (int i = 2; i < source.length(); ++i) {
    const int n0 = source[i];
    dpoint3 at = below.POS[n0];
    // One Newton step onto this surface: z := z - F / Gz.
    if (ev && F && G) {
      const double f = ev->value_at3(F, at);
      dpoint3 g;
      ev->vector_value_at(g, G, at);
      if (g.z != 0) at.z -= f / g.z;
    }
    const int n = new_node(at, edge);
    NODEKIND[n] = edge_node;
    if (scale_on && n0 <= below.SCALE.length()) SCALE[n] = below.SCALE[n0];
    row.push(n);
  }
  row.push(take_joint_node(*this, E.to_joint));
}
