// Contour lines of one level on a linear triangle plotting mesh: lines from the
// boundary first, then from interface links, then the closed ones; each cell is crossed by at most one line of a level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "engine/plot/plotmesh.h"

namespace {

// +1 when the value is at or above the level; a value within round-off of the level
// counts as on it, so that a field constant up to round-off draws no rings.
int side_sign(double v, double level, double tolerance) { return level - tolerance <= v ? 1 : -1; }

// Round-off of the field's values: a few units in the last place of the largest.
double roundoff(const dvector& v) {
  double largest = 0;
  for (int i = 1; i <= v.length(); ++i) largest = std::max(largest, std::fabs(v[i]));
  return 1e-12 * largest;
}

int next_side(int k) { return k % 3 + 1; }

}  // namespace

void plotmesh::flush_contour(drawing& d, dpointvector& labels, const char* label, FILE* print) {
  if (points_.length() == 0) return;
  if (print) points_.print(print, header_, 12);
  d.curve(points_, labels, label);
  points_.resize(0);
}

void plotmesh::start_contour(drawing& d, const dvector& values, double level, dpointvector& labels, const char* label,
                             FILE* print) {
  TRACE("plotmesh::start_contour");
  visited_.resize(NCELLS, NCELLS);
  visited_.fill(0);
  if (points_.capacity() < 500) points_.resize(0, 500);
  points_.resize(0);
  if (print) std::snprintf(header_, sizeof header_, "CONTOUR %c %g\n", label && label[0] ? label[0] : ' ', level);
  const double tolerance = roundoff(values);
  // Pass 1 boundary sides, pass 2 boundary sides and interface links, pass 3 every side.
  auto starts = [](int pass, int nabor) {
    if (pass == 1) return nabor == 0;
    if (pass == 2) return nabor <= 0 && nabor >= -2000000;
    return true;
  };
  for (int pass = 1; pass <= 3; ++pass) {
    for (int c = 1; c <= NCELLS; ++c) {
      poll(c);
      if (!cell_in_use(c)) continue;
      for (int k = 1; k <= 3 && !visited_[c]; ++k) {
        if (!starts(pass, NABOR(c, k))) continue;
        if (trace_contour(c, k, level, tolerance, values)) flush_contour(d, labels, label, print);
      }
    }
  }
}

bool plotmesh::trace_contour(int c, int k, double level, double tolerance, const dvector& v) {
  points_.resize(0);
  int A = NODIX(c, next_side(k)), B = NODIX(c, next_side(next_side(k)));
  if (visited_[c] || side_sign(v[A], level, tolerance) == side_sign(v[B], level, tolerance)) return false;
  auto add = [&](int a, int b, double t) {
    const dpoint3 &p = POS[a], &q = POS[b];
    points_.push(dpoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
  };
  // A node on the level by the tolerance may lie a hair past it: the point stays on the side.
  add(A, B, std::clamp((level - v[A]) / (v[B] - v[A]), 0.0, 1.0));
  // A stays on the starting node's side of the level, B on the other.
  const int kept = side_sign(v[A], level, tolerance);
  while (!visited_[c]) {
    const int C = NODIX(c, k);
    // The new side lies opposite the node it replaces.
    if (side_sign(v[C], level, tolerance) == kept) {
      k = nodix_index(c, A);
      A = C;
    } else {
      k = nodix_index(c, B);
      B = C;
    }
    double t = v[B] == v[A] ? 0.5 : (level - v[A]) / (v[B] - v[A]);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    add(A, B, t);
    visited_[c] = 1;
    const int n = NABOR(c, k);
    if (n > 0) {
      if (n > NCELLS || !cell_in_use(n)) break;
      const int back = nabor_index(n, c);
      if (back <= 0) break;
      c = n;
      k = back;
    } else if (n < 0) {
      // A link to a cell whose nodes were doubled: the line goes on only where
      // the neighbour's own values straddle the level too.
      const int m = -n;
      if (m > NCELLS || !cell_in_use(m)) break;
      const int back = nabor_index(m, -c);
      if (back <= 0) break;
      int a = NODIX(m, next_side(back)), b = NODIX(m, next_side(next_side(back)));
      // Match the neighbour's nodes to A and B by place.
      if (distance2(POS[a], POS[A]) > distance2(POS[b], POS[A])) std::swap(a, b);
      double s;
      if (v[a] == v[b]) {
        s = 0.5;
      } else {
        s = (level - v[a]) / (v[b] - v[a]);
        if (!(s > 0 && s < 1)) break;
      }
      add(A, B, s);
      if (side_sign(v[a], level, tolerance) != kept) std::swap(a, b);
      A = a;
      B = b;
      c = m;
      k = back;
    } else {
      break;
    }
  }
  return points_.length() > 0;
}
