// The box tree of the graded-size search.
#include "engine/domain/size_cones.h"

// Arranges sized points into a binary tree of bounding boxes, each with its points' extent and
// least size, so that a search can skip whole boxes. Both halves are filed before their parent's
// box is joined from them. The root takes index 0, which leaves 0 free to mark a box without
// halves.
void size_cones::build(const dpoint3vector& points, const dvector& sizes, int n) {
  boxes_.clear();
  if (n < 1) return;
  boxes_.reserve(static_cast<size_t>(2 * (n / kRun + 1)));
  file(points, sizes, 1, n);
}

int size_cones::file(const dpoint3vector& points, const dvector& sizes, int first, int last) {
  // Kept as an index because the recursive calls push boxes and may move the vector's storage.
  const int at = static_cast<int>(boxes_.size());
  boxes_.push_back(box{points[first], points[first], sizes[first], first, last, 0, 0});
  if (last - first + 1 > kRun) {
    // Points 1..40 split into 1..20 and 21..40, then into four runs of 10.
    const int middle = first + (last - first) / 2;
    const int low = file(points, sizes, first, middle);
    const int high = file(points, sizes, middle + 1, last);
    box& b = boxes_[at];
    b.low = low;
    b.high = high;
    const box &l = boxes_[low], &h = boxes_[high];
    b.lo = dpoint3{std::min(l.lo.x, h.lo.x), std::min(l.lo.y, h.lo.y), std::min(l.lo.z, h.lo.z)};
    b.hi = dpoint3{std::max(l.hi.x, h.hi.x), std::max(l.hi.y, h.hi.y), std::max(l.hi.z, h.hi.z)};
    // NaN stays: such a box is never ruled out.
    b.least = std::isnan(l.least) || std::isnan(h.least) ? l.least + h.least : std::min(l.least, h.least);
    return at;
  }
  box& b = boxes_[at];
  for (int k = first; k <= last; ++k) {
    const dpoint3& q = points[k];
    b.lo = dpoint3{std::min(b.lo.x, q.x), std::min(b.lo.y, q.y), std::min(b.lo.z, q.z)};
    b.hi = dpoint3{std::max(b.hi.x, q.x), std::max(b.hi.y, q.y), std::max(b.hi.z, q.z)};
    // Adding carries a NaN forward, where std::min could drop it.
    b.least = std::isnan(b.least) || std::isnan(sizes[k]) ? b.least + sizes[k] : std::min(b.least, sizes[k]);
  }
  return at;
}
