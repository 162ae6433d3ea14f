// Vectors of float 2-D and 3-D points (drawing polylines) and their nested forms.
#pragma once
#include <array>

#include "baselib/containers/dpointvector2.h"
#include "baselib/containers/point_vector.h"
#include "baselib/containers/spoint.h"

// Lists the coordinates as member pointers in x, y order: for a point p, p.*at[0] is x and
// p.*at[1] is y.
template <>
struct point_axes<spoint> {
  static constexpr std::array at{&spoint::x, &spoint::y};
};
template <>
struct point_axes<spoint3> {
  static constexpr std::array at{&spoint3::x, &spoint3::y, &spoint3::z};
};

// Hands itself to the base as the derived type and inherits the base's constructors, adding only
// its two name strings.
class spointvector : public point_vector<spointvector, spoint> {
 public:
  static constexpr const char* kName = "spointvector";
  static constexpr const char* kCreateTrace = "spointvector::create";
  using point_vector::point_vector;
};

class spoint3vector : public point_vector<spoint3vector, spoint3> {
 public:
  static constexpr const char* kName = "spoint3vector";
  static constexpr const char* kCreateTrace = "spoint3vector::create";
  using point_vector::point_vector;
};

NESTED_FAMILY_ON(point_vector_nest, spointvector2, spointvector);
// Builds on spointvector2, so it must stay below the line that introduces that name.
NESTED_FAMILY_ON(point_vector_nest, spointvector3, spointvector2);
