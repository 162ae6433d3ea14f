// Target cell size of the 2-D front: the sizing law at a point, the sizes of the
// front's interior nodes, and the walk of one target size along a direction.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A size the fronts can step by: positive and finite.
bool usable_size(double s) { return std::isfinite(s) && s > 0; }

}  // namespace

double nodefront2::bspace_feature(const dpoint3& P) {
  TRACE("nodefront2::bspace_feature");
  const pderec& p = *problem;
  evaluator& ev = *problem->evals[0];
  // The two nearest feature distances, kept in single precision as the proximity test expects.
  float d1 = 1e37f, d2 = 1e37f;
  double g = max_size;
  if (feature_grid_.built() && !curved_surface && p.GROFAC >= 0) {
    // Without the turning-angle limit only the smallest graded size is wanted.
    g = feature_grid_.smallest(P, p.GROFAC, max_size, feature_nodes[region], target_mesh->POS, target_mesh->SCALE);
  } else if (region >= 1 && region <= feature_nodes.length()) {
    const lvector& list = feature_nodes[region];
    for (int i = 1; i <= list.length(); ++i) {
      int n = list[i];
      double delta = distance(target_mesh->POS[n], P);
      if (delta < d2) {
        if (delta < d1) {
          d2 = d1;
          d1 = static_cast<float>(delta);
        } else {
          d2 = static_cast<float>(delta);
        }
      }
      g = std::min(g, target_mesh->SCALE[n] + p.GROFAC * delta);
    }
  }

  double R = max_size;
  if (surface_bend && p.CURVEFACTOR > 0) {
    dpoint3 slope, bend;
    ev.vector_value_at(slope, surface_slope, P);
    ev.vector_value_at(bend, surface_bend, P);
    double kx = std::fabs(bend.x) / std::sqrt(std::pow(1 + slope.x * slope.x, 3));
    double ky = std::fabs(bend.z) / std::sqrt(std::pow(1 + slope.y * slope.y, 3));
    double kappa = std::max(kx, ky);
    if (kappa > 0) {
      R = 1 / kappa;
      double c = p.CURVEFACTOR;
      if (g > R) g = (c + 1) / (1 / g + c / R);
    }
  }

  if (curved_surface && (static_cast<double>(d1) + d2) * 0.5 > 0.55 * g) {
    double h = 0.01 * g, theta = p.CURVATURE * kPi / 180;
    ev.status = 0;
    double A = ev.value_at2(surface, dpoint{P.x, P.y});
    dpoint3 Q{P.x, P.y, -A};
    dpoint3 n;
    ev.vector_value_at(n, surface_slope, Q);
    if (ev.status == 0) {
      n.normalize();
      double B = 0;
      for (int k = 0; k < 4; ++k) {
        double phi = k * kPi / 4, c = std::cos(phi), s = std::sin(phi);
        double H = ev.value_at2(surface, dpoint{P.x - h * c, P.y - h * s});
        double I = ev.value_at2(surface, dpoint{P.x + h * c, P.y + h * s});
        double m = (H - I) / (2 * h);
        double k_bend = std::fabs(2 * A - H - I) / (h * h) / std::sqrt(std::pow(1 + m * m, 3)) *
                        std::sqrt(n.z * n.z + (c * n.x + s * n.y) * (c * n.x + s * n.y));
        B = std::max(B, k_bend);
      }
      if (B > theta / R) g = std::min(g, theta / B);
    }
  }

  double size = std::min(g, spacing_limit(P));
  if (!usable_size(size)) Thrower::internal_error(domain_text(mesh_control_small));
  return size;
}

void nodefront2::size_features() {
  TRACE("nodefront2::size_features");
  if (region < 1 || region > feature_nodes.length()) return;
  compmesh& t = *target_mesh;
  const lvector& list = feature_nodes[region];
  // The grid reads each size as it stands; a size set below all those it was built
  // with is told to it, so every answer stays the full scan's.
  feature_grid_.build(list, t.POS, t.SCALE);
  for (int j = 1; j <= list.length(); ++j) {
    const double size = bspace_feature(t.POS[list[j]]);
    t.SCALE[list[j]] = size;
    feature_grid_.lower(size);
  }
  feature_grid_.clear();
}

void nodefront2::build_scales() {
  TRACE("nodefront2::build_scales");
  compmesh& f = *front_mesh;
  for (int i = 1; i <= f.NODES; ++i)
    if (f.node_in_use(i) && f.NODEKIND[i] == interior_node && f.KINDEX[i] == region)
      f.SCALE[i] = bspace_feature(f.POS[i]);
}

double nodefront2::integrate_scale(const dpoint3& S, const dpoint3& u, double s0, dpoint3& end) {
  TRACE("nodefront2::integrate_scale");
  if (!usable_size(s0)) Thrower::internal_error(domain_text(mesh_control_small));
  // Positive sizes below the largest add at least 0.05 s / max_size per step, and every
  // step after the first about 0.05: the cap only guards against a field gone wrong.
  constexpr int kStepLimit = 1000;
  dpoint3 X = S;
  double s = s0, t = 0;
  for (int step = 0; step < kStepLimit; ++step) {
    dpoint3 prev = X;
    X = prev + (0.05 * s) * u;
    double s_new = bspace_feature(X);
    push_point(X, s_new);
    t += distance(X, prev) / ((s + s_new) / 2);
    if (!(t < 1)) break;
    s = s_new;
  }
  end = X;
  return distance(X, S);
}
