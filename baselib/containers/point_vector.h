// The model of the point-vector families: 1-based vectors of point records with the
// tolerance push, ordering by one axis, interpolation along knots and one point a row.
//
// A family names its point type, whose coordinates point_axes lists in order:
//
//   template <> struct point_axes<dpoint> {
//     static constexpr std::array at{&dpoint::x, &dpoint::y};
//   };
//   class dpointvector : public point_vector<dpointvector, dpoint> { ... kName, kCreateTrace ... };
//
// Points have no order and no arithmetic: of the list vocabulary only insert_at and
// remove_at apply (the finding and value-ordering members need an element order and
// do not compile for points).
#pragma once
#include <array>
#include <cmath>
#include <cstdio>

#include "baselib/containers/index_heap_sort.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/vector_list.h"
#include "baselib/numerics/dpoint.h"

template <class P>
struct point_axes;

template <class Derived, class P>
class point_vector : public vector_list<Derived, P> {
  using list = vector_list<Derived, P>;
  static constexpr auto& kAxes = point_axes<P>::at;
  static constexpr int kDims = static_cast<int>(kAxes.size());

 public:
  using list::buf;
  using list::kBase;
  using list::len;
  using list::list;
  using list::push;

  // Index of the first point whose every coordinate lies strictly within tol of
  // p's (a box, not a distance); else p is pushed and the new length returned.
  // A tolerance of 0 or less, or a NaN coordinate, never matches.
  int push_near(const P& p, double tol)
    requires(kDims <= 3)
  {
    for (int i = kBase; i < kBase + len; ++i) {
      bool near = true;
      for (auto axis : kAxes) near = near && tol > std::fabs(buf[i].*axis - p.*axis);
      if (near) return i;
    }
    return push(p);
  }

  // perm = 1..len ordered so that the key ascends: x for axis 1, y for any other axis.
  void sort_index(lvector& perm, int axis) const {
    auto key = axis == 1 ? kAxes[0] : kAxes[1];
    index_heap_sort(perm, len, [this, key](int a, int b) { return buf[a].*key < buf[b].*key; });
  }

  // The point at parameter x along the polyline whose points sit at the ascending
  // knots; the end points beyond the knots. The search starts from *hint and updates it.
  template <class Knots>
  P interpolate(double x, const Knots& knots, int* hint) const
    requires(kDims >= 3)
  {
    if (x < knots[1]) return buf[1];
    if (x > knots[len]) return buf[len];
    int i = knots.locate(x, hint);
    double t = (x - knots[i]) / (knots[i + 1] - knots[i]);
    P r;
    for (auto axis : kAxes) r.*axis = t * buf[i + 1].*axis + (1 - t) * buf[i].*axis;
    return r;
  }

  // "\n        <label>\n", then one row a point: "%5u (" and the coordinates
  // separated by commas, ")" and a newline.
  void print(FILE* file, const char* label, int digits) const {
    vector_support::print_heading(file, label);
    for (int i = kBase; i < kBase + len; ++i) {
      std::fprintf(file, "%5u (", static_cast<unsigned>(i));
      for (int k = 0; k < kDims; ++k)
        put_coordinate(file, k + 1 < kDims ? "%s," : "%s)\n", buf[i].*kAxes[k], digits);
    }
  }
};
