// dpointvector2, dpointvector3: vectors of point lists, and vectors of those.
#pragma once
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/nested_vector.h"

// The nested point families: a caller opens lists one at a time with extend and
// takes back an empty last one with drop_last; lists beyond the length keep
// their points and come back with them.
template <class Derived, class Inner>
class point_vector_nest : public nested_vector<Derived, Inner> {
  using nest = nested_vector<Derived, Inner>;

 public:
  static constexpr int kGrowMin = 8;
  using nest::cap;
  using nest::items;
  using nest::len;
  using nest::nest;
  using nest::resize;

  // Brings one more inner vector into use, as it was left; returns the new length.
  int extend() {
    if (len >= cap) resize(len, cap + kGrowMin);
    return ++len;
  }
  // The last inner vector leaves use with its storage and contents.
  int drop_last() { return --len; }

  // Each inner vector under "<label>[i]"; no count line.
  void print(FILE* file, const char* label, int digits) const {
    nest::each_label(label, [&](const Inner& v, const char* l) { v.print(file, l, digits); });
  }
};

NESTED_FAMILY_ON(point_vector_nest, dpointvector2, dpointvector);
NESTED_FAMILY_ON(point_vector_nest, dpointvector3, dpointvector2);
