// The least graded size s_k + g |p - q_k| over a set of sized points, by a tree of
// bounding boxes over runs of them taken in their order: points laid along a line or a
// boundary fall in tight boxes, and a box whose bound cannot lower the size is skipped
// whole. The least found is the one every point gives, to the last bit.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"

class size_cones {
 public:
  // Files points 1..n with their sizes, in the order given.
  void build(const dpoint3vector& points, const dvector& sizes, int n);
  // The least of `cap` and term(k) over the points, where term(k) is at least
  // sizes[k] + grading * |p - points[k]| (grading >= 0).
  template <class Term>
  double smallest(const dpoint3& p, double grading, double cap, Term term) const;

 private:
  struct box {
    dpoint3 lo, hi;
    double least;      // the least size in the box
    int first, last;   // its points
    int low, high;     // its two halves; 0 for a run of points
  };
  int file(const dpoint3vector& points, const dvector& sizes, int first, int last);
  // Below every term of the box's points: the rounding of the terms is far smaller
  // than the margin; NaN sizes are never ruled out.
  double bound(const box& b, const dpoint3& p, double grading) const {
    if (!(b.least >= 0)) return -1;
    const double dx = std::max({b.lo.x - p.x, 0.0, p.x - b.hi.x});
    const double dy = std::max({b.lo.y - p.y, 0.0, p.y - b.hi.y});
    const double dz = std::max({b.lo.z - p.z, 0.0, p.z - b.hi.z});
    return (std::sqrt(dx * dx + dy * dy + dz * dz) * grading + b.least) * (1 - 1e-9);
  }
  static constexpr int kRun = 16;
  std::vector<box> boxes_;
};

template <class Term>
double size_cones::smallest(const dpoint3& p, double grading, double cap, Term term) const {
  double best = cap;
  if (boxes_.empty()) return best;
  // Depth-first, the nearer half first; the tree is balanced, so 64 entries hold any.
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const box& b = boxes_[stack[--top]];
    if (bound(b, p, grading) >= best) continue;
    if (b.low == 0) {
      for (int k = b.first; k <= b.last; ++k) best = std::min(best, term(k));
      continue;
    }
    const bool low_first = bound(boxes_[b.low], p, grading) <= bound(boxes_[b.high], p, grading);
    stack[top++] = low_first ? b.high : b.low;
    stack[top++] = low_first ? b.low : b.high;
  }
  return best;
}
