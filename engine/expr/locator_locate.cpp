// Inversion of the geometric map: closed form for straight cells, damped Newton
// iteration with a backtracking line search for curved ones.
#include <cmath>

#include "baselib/numerics/dmatrix.h"
#include "engine/expr/locator.h"

namespace {

// Coordinates within about 6e-8 of 0 (where 1 + v rounds to 1 in single precision)
// become exactly 0, so points on a side lie exactly on it; all others keep their full
// precision, so values interpolated inside a cell keep theirs.
double snap(double v) {
  const float one = 1.0f;
  return one + static_cast<float>(v) == one ? 0.0 : v;
}

}  // namespace

int locator::locate(const dpoint& p) { return locate(dpoint3{p.x, p.y, 0}); }

int locator::locate(const dpoint3& p) {
  element& e = *elem;
  point = p;
  int iterations = 0;
  switch (e.dim) {
    case 1:
      local = lcoords{{0.5, 0.5, 0, 0}};
      jacobian();
      local.L[0] = (p.x - e.coords[2].x) * grad[0].x;
      local.L[1] = 1 - local.L[0];
      // A line whose inner nodes have left their even places (as a moving mesh leaves
      // them) maps by a polynomial: the straight guess is then corrected to the point.
      if (e.xbasis != lin2) iterations = newton_locate_line();
      break;
    case 2: {
      const double third = 0.3333333333333333;
      local = lcoords{{third, third, third, 0}};
      if (e.xbasis != tri3) {
        iterations = newton_locate(2);
        break;
      }
      jacobian();
      double dx = p.x - e.coords[3].x, dy = p.y - e.coords[3].y;
      local.L[0] = snap(dx * grad[0].x + dy * grad[0].y);
      local.L[1] = snap(dx * grad[1].x + dy * grad[1].y);
      local.L[2] = 1 - local.L[0] - local.L[1];
      local.L[3] = 0;
      break;
    }
    case 3: {
      local = lcoords{{0.25, 0.25, 0.25, 0.25}};
      if (e.xbasis != tet4) {
        iterations = newton_locate(3);
        break;
      }
      jacobian();
      dpoint3 off = p - e.coords[4];
      for (int k = 0; k < 3; ++k) local.L[k] = dot(off, grad[k]);
      local.L[3] = 1 - local.L[0] - local.L[1] - local.L[2];
      break;
    }
    default:
      break;
  }
  normal_valid = tangent_valid = on_boundary = values_valid = kernels_valid = 0;
  return iterations;
}

int locator::newton_locate_line() {
  element& e = *elem;
  const double x = point.x;
  const double length = std::fabs(e.coords[2].x - e.coords[1].x);
  // Rounding of the map's own sums, about the coordinates' size.
  const double tolerance = 1e-14 * (length + std::fabs(e.coords[1].x) + std::fabs(e.coords[2].x));
  int iter = 0;
  for (; iter < 20; ++iter) {
    dpoint3 image;
    e.interpolate_point(image, local);
    const double r = x - image.x;
    if (!(std::fabs(r) > tolerance)) break;
    double J[3][3] = {};
    map_jacobian(local, J);
    if (J[0][0] == 0) break;
    const double step = r / J[0][0];
    if (!std::isfinite(step)) break;
    local.L[0] += step;
    local.L[1] = 1 - local.L[0];
  }
  // The derivatives at the point, as on curved triangles; a line at its even places
  // keeps the Jacobian of its middle.
  if (iter > 0) jacobian();
  return iter;
}

int locator::newton_locate(int d) {
  element& e = *elem;
  const dpoint3 target = point;
  const int limit = d == 2 ? 11 : 21;
  const int mean_from = d == 2 ? 6 : 11;
  const double search_factor = d == 2 ? 1e-6 : 1e-9;
  const double scale = 1e-12 * (e.coords[1].magnitude2() + e.coords[2].magnitude2() + e.coords[3].magnitude2());

  // Squared residual of the map at a local point, in the first d components.
  auto residual2 = [&](const lcoords& at, double (&r)[3]) {
    dpoint3 image;
    e.interpolate_point(image, at);
    r[0] = target.x - image.x;
    r[1] = target.y - image.y;
    r[2] = d == 3 ? target.z - image.z : 0;
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  };
  // `at` moved by lambda times the step, the last coordinate 1 minus the others.
  auto moved = [&](const lcoords& at, const double (&step)[3], double lambda) {
    lcoords out;
    double sum = 0;
    for (int k = 0; k < d; ++k) {
      out.L[k] = at.L[k] + lambda * step[k];
      sum += out.L[k];
    }
    out.L[d] = 1 - sum;
    return out;
  };

  double step[3] = {0, 0, 0};
  int iter = 0;
  for (;;) {
    ++iter;
    double r[3];
    double rr = residual2(local, r);
    double J[3][3] = {};
    map_jacobian(local, J);
    double previous[3] = {step[0], step[1], step[2]};
    if (d == 2)
      solve_2x2(step[0], step[1], J[0][0], J[0][1], J[1][0], J[1][1], r[0], r[1]);
    else
      solve_3x3(step[0], step[1], step[2], J[0][0], J[0][1], J[0][2], J[1][0], J[1][1], J[1][2], J[2][0], J[2][1],
                J[2][2], r[0], r[1], r[2]);
    if (std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]) < 1e-6) break;
    if (iter >= mean_from)
      for (int k = 0; k < 3; ++k) step[k] = (step[k] + previous[k]) / 2;

    // Shorter steps only while they cut the residual's length by more than 0.1 %.
    const double goal = search_factor * rr;
    double lambda = 1, accepted = 1, best = rr, prev = rr;
    for (int trial = 0; best > goal && trial < 12; ++trial) {
      double rt[3];
      double u = residual2(moved(local, step, lambda), rt);
      if (lambda != 1 && !(u < 0.998001 * best)) {
        prev = best;
        break;
      }
      prev = best;
      accepted = lambda;
      best = u;
      lambda *= 2.0 / 3.0;
    }
    local = moved(local, step, accepted);

    double norm2 = 0;
    for (double v : local.L) norm2 += v * v;
    if (!(prev > scale) || iter >= limit || !(norm2 < 100)) break;
  }
  jacobian();
  return iter;
}
