// Size features along an edge: interpolation in the edge's feature table, its dump, and the
// chord points that show an edge in a 3-D picture.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/edges.h"
#include "engine/domain/record_print.h"

namespace {

// Interpolates the table at distance f; the last entry when no interval holds f.
double interpolate(const edgerec& e, double f, dpoint3* out) {
  int n = e.feature_dists.length();
  if (n < 1 || e.feature_sizes.length() < n || e.feature_points.length() < n)
    Thrower::internal_error("EMPTY FEATURE TABLE");
  const dvector& D = e.feature_dists;
  const dvector& S = e.feature_sizes;
  const dpoint3vector& P = e.feature_points;
  for (int i = 1; i < n; ++i) {
    if (D[i] <= f && f <= D[i + 1]) {
      double width = D[i + 1] - D[i];
      // Two entries at one distance: the first of them.
      double t = width > 0 ? (f - D[i]) / width : 0;
      if (out) *out = (1 - t) * P[i] + t * P[i + 1];
      return (1 - t) * S[i] + t * S[i + 1];
    }
  }
  if (out) *out = P[n];
  return S[n];
}

double table_parameter(const edgerec& e, const jointvec& joints, const dpoint3& p) {
  if (e.type == line_curve && e.feature_points.length() > 0) return e.feature_points[1].distance(dpoint{p.x, p.y});
  double d = edges::get_dist(e, joints, p);
  return d < 0 ? -d : d;
}

}  // namespace

double edges::interp_feature(const edgerec& e, const jointvec& joints, const dpoint3& p, dpoint3& out) {
  TRACE("edges::interp_feature");
  return interpolate(e, table_parameter(e, joints, p), &out);
}

double edges::interp_feature(const edgerec& e, const jointvec& joints, const dpoint3& p) {
  return interpolate(e, table_parameter(e, joints, p), nullptr);
}

double edges::interp_feature(const edgerec& e, double x) {
  TRACE("edges::interp_feature");
  return interpolate(e, x, nullptr);
}

void edges::show_featuretable(const edgerec& e) {
  TRACE("edges::show_featuretable");
  FILE* log = thread_out();
  std::fprintf(log, "EDGE %d FEATURE TABLE:\n", e.number);
  for (int i = 1; i <= e.feature_dists.length(); ++i) {
    std::fprintf(log, "%6d: (", i);
    print_number(log, "%10s,", e.feature_points[i].x);
    print_number(log, "%10s,", e.feature_points[i].y);
    print_number(log, "%10s)", e.feature_points[i].z);
    print_number(log, " D=%s", e.feature_dists[i]);
    print_number(log, "  S=%s\n", e.feature_sizes[i]);
  }
}

int edges::chord_points(const edgerec& e, const jointvec& joints, dpoint3 (&points)[22]) {
  double L = e.length;
  if (!(L > 0)) return 0;
  const dpoint3& S = joints(e.from_joint).position;
  points[0] = S;
  // A vertical edge joins its joints straight up; it has no plane curve to follow.
  if (e.type == vline_curve) {
    points[1] = joints(e.to_joint).position;
    return 2;
  }
  int n = 1;
  for (int k = 0; k * L / 20.01 < L && n < 22; ++k) {
    dpoint3 p = S;
    move_dist(e, joints, k * L / 20.01, p);
    p.z = S.z;
    points[n++] = p;
  }
  return n;
}
