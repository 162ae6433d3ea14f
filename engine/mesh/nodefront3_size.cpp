// The target cell size of the 3-D front: the feature nodes' sizes graded by distance,
// looked up through the border boxes once they exist, under the shared spacing limit;
// the sizes of the front and the measuring of one size along a direction.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"

bool grid3_timing() { return program_switches.GRID3[0] || program_switches.GRID3[1]; }

double nodefront3::bspace_feature(const dpoint3& P) {
  TRACE("nodefront3::bspace_feature");
  double s = max_size;
  const double grow = problem ? problem->GROW3 : 0;
  if (feature_nodes.length() >= 1) {
    const lvector& nodes = feature_nodes[1];
    const dvector& sizes = feature_sizes[1];
    auto feature = [&](int i) { s = std::min(s, sizes[i] + grow * distance(target_mesh->POS[nodes[i]], P)); };
    if (border_boxes.nx > 0) {
      // The border grid is laid without reach: a point's neighbourhood is its own
      // clamped box, read straight from the grid.
      const lvector* list = nullptr;
      if (border_boxes.radius == 0) {
        list = &border_boxes.items(border_boxes.clamped_box(P));
      } else {
        border_boxes.neighbourhood(P, true);
        if (border_boxes.result.size() != 1) Thrower::internal_error("Too Many Border Boxes");
        list = border_boxes.result[0];
      }
      for (int k = 1; k <= list->length(); ++k) feature((*list)[k]);
    } else if (size_grid.built() && grow >= 0) {
      s = size_grid.smallest(P, grow, s, [&](int i) { return sizes[i] + grow * distance(target_mesh->POS[nodes[i]], P); });
    } else {
      for (int i = 1; i <= nodes.length(); ++i) feature(i);
    }
  }
  return std::min(s, spacing_limit(P));
}

void nodefront3::build_scales() {
  TRACE("nodefront3::build_scales");
  // Without border boxes every size would look at every feature node: a grid of them
  // finds the same least size looking only where it can lie. Sizes only fall here.
  if (feature_nodes.length() >= 1 && border_boxes.nx == 0) {
    const lvector& nodes = feature_nodes[1];
    const dvector& sizes = feature_sizes[1];
    double least = 1e300;
    for (int i = 1; i <= nodes.length(); ++i) least = std::min(least, sizes[i]);
    size_grid.build(nodes, target_mesh->POS, least, true);
  }
  if (feature_nodes.length() >= 1) {
    const lvector& nodes = feature_nodes[1];
    dvector& sizes = feature_sizes[1];
    // Later entries see the sizes already lowered in the same pass.
    for (int pass = 0; pass < 3; ++pass)
      for (int i = 1; i <= nodes.length(); ++i) {
        sizes[i] = bspace_feature(target_mesh->POS[nodes[i]]);
        size_grid.lower(sizes[i]);
      }
  }
  compmesh& f = *front_mesh;
  for (int i = 1; i <= f.NODES; ++i)
    if (f.node_in_use(i)) f.SCALE[i] = bspace_feature(f.POS[i]);
  size_grid.clear();
}

double nodefront3::integrate_scale(dpoint3& X, const dpoint3& S, const dpoint3& u, double s0) {
  TRACE("nodefront3::integrate_scale");
  // With positive sizes each step adds about 0.05 to t; the cap only guards against a
  // size field gone wrong (zero or NaN sizes), which would never end the walk.
  constexpr int kStepLimit = 100000;
  X = S;
  double s = s0, t = 0;
  for (int step = 0; step < kStepLimit; ++step) {
    const dpoint3 prev = X;
    X = prev + (0.05 * s) * u;
    const double s_new = bspace_feature(X);
    t += distance(X, prev) / ((s + s_new) / 2);
    if (!(t < 1)) break;
    s = s_new;
  }
  return distance(X, S);
}

double nodefront3::iterate_scale(dpoint3& X, const dpoint3& S, const dpoint3& u, double x) {
  TRACE("nodefront3::iterate_scale");
  double a = x, next = x, r = 0;
  for (int k = 1;; ++k) {
    r = std::sqrt(x * a);
    X = S + r * u;
    next = (bspace_feature(X) + a) / 2;
    if (!(std::fabs(next - a) > 0.1 * r) || k >= 200) break;
    a = next;
  }
  r = std::sqrt(next * x);
  X = S + r * u;
  return r;
}
