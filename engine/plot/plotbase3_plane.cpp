// The cut plane of a 3-D plot: its normalised equation, the in-plane axes it is
// drawn with, and the projections between space and plot coordinates.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/plot/plotbase.h"

void plotbase::infer_cutplane() {
  TRACE("plotbase3::infer_cutplane");
  evaluator& ev = plot_evaluator();
  std::fill(pcoef, pcoef + 5, 0.0);
  double n[3] = {0, 0, 0};
  for (int i = 1; i <= 3 && i <= cutplanenormal.length(); ++i)
    if (cutplanenormal[i]) n[i - 1] = ev.eval(cutplanenormal[i]);
  // The plane's expression is linear: its value at the origin is its constant term.
  ev.cur_loc->point = dpoint3{0, 0, 0};
  double k = cutplanetree ? ev.eval(cutplanetree) : 0;
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Coefficients that evaluate to zero (or overflow) describe no plane at all.
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(k))
    Thrower::parse_error(source, "Planar Surface Required");
  double a = n[0] / length, b = n[1] / length, c = n[2] / length, e = k / length;
  cutplane.N = dpoint3{a, b, c};
  cutplane.D0 = -e;
  cutplane.valid = 1;
  dpoint3 U;
  if (std::fabs(a) >= std::fabs(b) && std::fabs(a) >= std::fabs(c)) {
    U = dpoint3{-a * b, 1 - b * b, -b * c};
    normaltag = 1;
  } else {
    if (std::fabs(b) > std::fabs(c)) {
      a = -a, b = -b, c = -c, e = -e;
      normaltag = 2;
    } else {
      normaltag = 3;
    }
    U = dpoint3{1 - a * a, -a * b, -a * c};
  }
  U = U / U.magnitude();
  pcoef[1] = a, pcoef[2] = b, pcoef[3] = c, pcoef[4] = e;
  const dpoint3 V{b * U.z - c * U.y, c * U.x - a * U.z, a * U.y - b * U.x};
  pmatrix[1] = U.x, pmatrix[2] = U.y, pmatrix[3] = U.z;
  pmatrix[4] = V.x, pmatrix[5] = V.y, pmatrix[6] = V.z;
  // The first two columns of the inverse of the matrix with rows U, V, N, by cofactors.
  const double m[3][3] = {{U.x, U.y, U.z}, {V.x, V.y, V.z}, {a, b, c}};
  auto cof = [&](int r, int s) {
    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, s1 = (s + 1) % 3, s2 = (s + 2) % 3;
    return m[r1][s1] * m[r2][s2] - m[r1][s2] * m[r2][s1];
  };
  const double det = m[0][0] * cof(0, 0) + m[0][1] * cof(0, 1) + m[0][2] * cof(0, 2);
  // inverse(i, j) = cofactor(j, i) / det; rows x, y, z and columns u, v.
  for (int i = 0; i < 3; ++i) {
    bmatrix[2 * i + 1] = cof(0, i) / det;
    bmatrix[2 * i + 2] = cof(1, i) / det;
  }
}

void plotbase::project(dpoint& out, const dpoint3& p) const {
  out.x = pmatrix[1] * p.x + pmatrix[2] * p.y + pmatrix[3] * p.z;
  out.y = pmatrix[4] * p.x + pmatrix[5] * p.y + pmatrix[6] * p.z;
}

void plotbase::unproject(dpoint3& out, const dpoint& q) const {
  dpoint3 p{bmatrix[1] * q.x + bmatrix[2] * q.y, bmatrix[3] * q.x + bmatrix[4] * q.y,
            bmatrix[5] * q.x + bmatrix[6] * q.y};
  const double d = pcoef[1] * p.x + pcoef[2] * p.y + pcoef[3] * p.z + pcoef[4];
  out = p - d * dpoint3{pcoef[1], pcoef[2], pcoef[3]};
}

void plotbase::project_corner(double x, double y, double z) {
  dpoint q;
  project(q, dpoint3{x, y, z});
  zoombox.xmin = std::min(zoombox.xmin, q.x);
  zoombox.xmax = std::max(zoombox.xmax, q.x);
  zoombox.ymin = std::min(zoombox.ymin, q.y);
  zoombox.ymax = std::max(zoombox.ymax, q.y);
}

void plotbase::project_box(const dbox3& b) {
  zoombox.xmin = zoombox.ymin = 1e37;
  zoombox.xmax = zoombox.ymax = -1e37;
  for (double x : {b.xmin, b.xmax})
    for (double y : {b.ymin, b.ymax})
      for (double z : {b.zmin, b.zmax}) project_corner(x, y, z);
}
