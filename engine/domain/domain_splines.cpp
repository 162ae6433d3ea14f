// Spline paths: a natural cubic spline by arc length through a path's joints, one segment per edge.
#include <cmath>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/record/pderec.h"

namespace {

constexpr int kPasses = 10;
constexpr int kSteps = 40;

// Curve length up to each knot of the spline fitted over the knots s.
void measure(const dvector& x, const dvector& y, const dvector& x2, const dvector& y2, const dvector& s,
             dvector& lengths) {
  int n = s.length();
  lengths.resize(n, -1);
  lengths[1] = 0;
  double px = x[1], py = y[1], total = 0, u = 0;
  int hint = 1;
  for (int i = 2; i <= n; ++i) {
    double step = (s[i] - s[i - 1]) / kSteps;
    for (int k = 0; k < kSteps; ++k) {
      u += step;
      double qx = x.spline_eval(u, x2, s, &hint), qy = y.spline_eval(u, y2, s, &hint);
      total += std::hypot(qx - px, qy - py);
      px = qx;
      py = qy;
    }
    lengths[i] = total;
  }
}

}  // namespace

void domain::make_spline_edges(const lvector& path_joints, const lvector& path_edges) {
  TRACE("domain::make_spline_edges");
  int n = path_joints.length();
  if (n < 2 || path_edges.length() != n - 1) Thrower::internal_error("Spline Path Mismatch");
  for (int i = 2; i <= n; ++i) {
    const jointrec& a = joints(path_joints[i - 1]);
    const jointrec& b = joints(path_joints[i]);
    // Equal knots would divide the fit by zero.
    if (a.position.x == b.position.x && a.position.y == b.position.y)
      Thrower::parse_error(b.source, "Spline points must be distinct");
  }
  for (int i = 2; i < n; ++i) joints(path_joints[i]).kind = spline_joint;
  dvector x(n, n), y(n, n), s(n, n), x2, y2, lengths;
  for (int i = 1; i <= n; ++i) {
    x[i] = joints(path_joints[i]).position.x;
    y[i] = joints(path_joints[i]).position.y;
    s[i] = i == 1 ? 0 : s[i - 1] + std::hypot(x[i] - x[i - 1], y[i] - y[i - 1]);
  }
  bool converged = false;
  for (int pass = 1; pass <= kPasses && !converged; ++pass) {
    x.spline_setup(x2, s);
    y.spline_setup(y2, s);
    measure(x, y, x2, y2, s, lengths);
    double previous = s[n];
    s.copy(lengths);
    converged = std::fabs(previous - s[n]) <= 1e-6 * previous;
  }
  if (!converged) {
    if (problem) pdedat::pause_quit(problem, "Build_Spline Can't Converge on Length", 0);
    else std::fputs("Build_Spline Can't Converge on Length\n", thread_out());
  }
  for (int k = 1; k < n; ++k) {
    edgerec& e = edges(path_edges[k]);
    double h = s[k + 1] - s[k];
    e.type = cubic_curve;
    e.length = h;
    spline_init(e.spline, {x[k], y[k]}, {x[k + 1], y[k + 1]}, {x2[k], y2[k]}, {x2[k + 1], y2[k + 1]}, h);
    edges::bound_edge(e, joints, bounds);
    // The curve bulges past its joints: the domain's bounds (plot windows, table
    // ranges) must hold it, as they hold an arc's.
    dbox box;
    box.xmin = e.box.xmin;
    box.ymin = e.box.ymin;
    box.xmax = e.box.xmax;
    box.ymax = e.box.ymax;
    bounds.check_bounds(box);
  }
}
