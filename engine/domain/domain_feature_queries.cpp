// Size queries of a finished or growing feature set: mesh controls at a point, the shrink of
// sizes on a sloped surface, the pull of other boundaries, periodic partners, interior sizes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/domain/edge_boxes.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

// Works out how large mesh cells may be at a point or along an edge by taking the least of the
// limits that apply. Mesh controls come from evaluating spacing formulas, and 1e300 means that
// none applied; limits from boundaries come from the size tables stored on the edges and grow
// linearly with distance. bdry_feature and mix_periodics serve the building of those tables, while
// space_feature reads them for a point and gspace_feature adds the controls. A table keeps
// distance, size and point under one index, so shrink_features thins the three together.
// domain_size and aspect have to be set first.
double domain::user_feature(const dpoint3& p, int region, int edge) {
  TRACE("domain::user_feature");
  const treevector& controls = problem->formulas->spacing_trees;
  evaluator& ev = *problem->evals[0];
  const double threshold = 1e-6 * domain_size;
  double result = 1e300;
  auto take = [&](int index) {
    if (index < 1 || index > controls.length() || !controls[index]) return;
    tree* t = controls[index];
    double v = ev.value_at3(t, p);
    if (v < threshold) Thrower::parse_error(t->loc, domain_text(mesh_control_small));
    result = std::min(result, v);
  };
  if (edge > 0) {
    const nvector& spaces = edges(edge).spaces;
    for (int k = 1; k <= spaces.length(); ++k) take(spaces[k]);
  }
  if (spacing_index > 0) take(spacing_index);
  if (region > 0 && region <= regions.used) {
    const nvector& spaces = regions(region).spaces;
    for (int k = 1; k <= spaces.length(); ++k) take(spaces[k]);
  }
  return result;
}

// Returns the ratio of plan length to true length for a step t on the region's surface,
// 1/sqrt(slope^2 + 1). A slope of 1 along t gives about 0.71 and a level step gives 1; the floor
// of 0.01 keeps callers that divide by the result away from zero. Only the x and y of t count.
double domain::threed_feature(const dpoint3& p, const dpoint3& t, int region) {
  TRACE("domain::threed_feature");
  if (region == 0) return 1;
  double t2 = t.x * t.x + t.y * t.y;
  if (region > region_gradients.length() || !region_gradients[region] || t2 == 0) return 1;
  evaluator& ev = *problem->evals[0];
  tree* gradient = region_gradients[region];
  // The gradient may not be computable exactly at p, so the second and third tries move sideways
  // from t by a tenth of its length, once to each side.
  const dpoint3 tries[3] = {
      {p.x, p.y, 0}, {p.x + 0.1 * t.y, p.y - 0.1 * t.x, 0}, {p.x - 0.1 * t.y, p.y + 0.1 * t.x, 0}};
  dpoint3 g{0, 0, 0};
  bool computed = false;
  for (const dpoint3& at : tries) {
    ev.status = 0;
    ev.vector_value_at(g, gradient, at);
    if (ev.status == 0 && std::isfinite(g.x) && std::isfinite(g.y)) {
      computed = true;
      break;
    }
  }
  if (!computed) {
    char text[96];
    std::snprintf(text, sizeof text, "Surface function is not computable\nat (%g,%g)", p.x, p.y);
    tree* surface = region <= region_surfaces.length() ? region_surfaces[region] : nullptr;
    Thrower::parse_error(surface ? surface->loc : textlocator{}, text);
  }
  double h = g.x * t.x + g.y * t.y;
  return std::max(0.01, 1 / std::sqrt(h * h / t2 + 1));
}

// Lowers s, the present size at p, to what the other edges allow: their size at the nearest point
// plus g times the distance. With s = 10, g = 2 and an edge of size 1 at distance 3, the limit is
// 1 + 6 = 7. Edge n itself is skipped, and n = 0 means that p belongs to no edge.
double domain::bdry_feature(const dpoint3& p, int n, double s, double g) const {
  double result = s;
  const int n_from = n > 0 ? edges(n).from_joint : 0, n_to = n > 0 ? edges(n).to_joint : 0;
  auto consider = [&](int i) {
    const edgerec& E = edges(i);
    if (i == n || !E.live() || E.feature_sizes.length() == 0) return;
    // d g below the result is needed, and d is at least the box distance.
    if (g > 0 && edge_boxes::beyond(E, p, result / g)) return;
    dpoint3 q = p;
    double d = edges::edge_distance(E, joints, p, q, bounds.fuzz);
    if (d * g >= result) return;
    bool adjacent = n > 0 && (E.from_joint == n_from || E.from_joint == n_to || E.to_joint == n_from ||
                              E.to_joint == n_to);
    double c = edges::interp_feature(E, joints, q) + d * g;
    // Edges sharing a joint with n are exempt: their distance falls to zero at that joint, and d *
    // aspect would pull the size there down to nothing.
    if (!adjacent) c = std::min(c, d * aspect);
    result = std::min(result, c);
  };
  // The result only falls from s, so edges beyond s / g never count.
  if (!feature_grid_.empty() && g > 0) feature_grid_.near(p, s / g, consider);
  else
    for (int i = 1; i <= edges.used; ++i) consider(i);
  return result;
}

void domain::mix_periodics() {
  TRACE("domain::mix_periodics");
  for (int i = 1; i <= periodics.count; ++i) {
    const periodrec& map = periodics(i);
    if (map.kind != 0) continue;
    for (int j = 1; j <= map.ToEdge.length() && j <= map.FromEdge.length(); ++j) {
      // A declared edge without an image has no partner to share its sizes with.
      if (map.FromEdge[j] == 0) continue;
      edgerec& D = edges(map.ToEdge[j]);
      edgerec& I = edges(map.FromEdge[j]);
      if (D.feature_sizes.length() == 0 || I.feature_sizes.length() == 0) continue;
      dpoint3 mapped{0, 0, 0};
      for (int m = 1; m <= D.feature_sizes.length(); ++m) {
        map.warp_to.apply(mapped, D.feature_points[m]);
        D.feature_sizes[m] = std::min(D.feature_sizes[m], edges::interp_feature(I, joints, mapped));
      }
      // The second direction reads sizes of D that the first has already lowered, so a small size
      // on either partner reaches the other in one call.
      for (int m = 1; m <= I.feature_sizes.length(); ++m) {
        map.warp_from.apply(mapped, I.feature_points[m]);
        I.feature_sizes[m] = std::min(I.feature_sizes[m], edges::interp_feature(D, joints, mapped));
      }
    }
  }
}

// Unlike bdry_feature this applies no aspect limit, starts from domain_size and also lets the
// joints listed in joint_nodes spread their sizes.
double domain::space_feature(const dpoint3& p, double g) const {
  double result = domain_size;
  for (int i = 1; i <= edges.used; ++i) {
    const edgerec& E = edges(i);
    if (!E.live() || !edge_boxes::boxed(E) || E.feature_sizes.length() == 0) continue;
    if (g > 0 && edge_boxes::beyond(E, p, result / g)) continue;
    dpoint3 q = p;
    double d = edges::edge_distance(E, joints, p, q, bounds.fuzz);
    result = std::min(result, edges::interp_feature(E, joints, q) + g * d);
  }
  for (int k = 1; k <= joint_nodes.length(); ++k) {
    const jointrec& J = joints(joint_nodes[k]);
    result = std::min(result, J.size + g * distance(J.position, p));
  }
  return result;
}

// Edge 0 leaves out the controls attached to single edges; the general one and those of the region
// still count.
double domain::gspace_feature(const dpoint3& p, int region, double g) {
  return std::min(space_feature(p, g), user_feature(p, region, 0));
}

void domain::shrink_features() {
  TRACE("domain::shrink_features");
  for (int i = 1; i <= edges.used; ++i) {
    edgerec& E = edges(i);
    dvector& D = E.feature_dists;
    dvector& S = E.feature_sizes;
    dpoint3vector& P = E.feature_points;
    for (bool removed = true; removed;) {
      removed = false;
      for (int l = 1; l + 2 <= D.length(); ++l) {
        double lo = std::min(S[l], S[l + 2]), hi = std::max(S[l], S[l + 2]);
        // The middle sample goes when its size lies between its neighbours' sizes and those
        // neighbours are closer than half the smaller size. Sizes 1, 1.5, 2 at distances 0, 0.2,
        // 0.4 lose the middle one, since 0.4 < 0.5. The first and last samples stay, and passes
        // repeat because a removal makes new neighbours.
        if (S[l + 1] < lo || S[l + 1] > hi || D[l + 2] - D[l] >= 0.5 * lo) continue;
        for (int k = l + 1; k < D.length(); ++k) {
          D[k] = D[k + 1];
          S[k] = S[k + 1];
          P[k] = P[k + 1];
        }
        D.resize(D.length() - 1, -1);
        S.resize(S.length() - 1, -1);
        P.resize(P.length() - 1, -1);
        removed = true;
      }
    }
  }
}
