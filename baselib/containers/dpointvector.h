// dpointvector, dpoint3vector, dpoint4vector: 1-based vectors of 2-D, 3-D and four-double points.
#pragma once
#include "baselib/containers/point_vector.h"
#include "baselib/numerics/dpoint.h"

// Defines three point vector classes that differ only in their point type, and lists the
// coordinates of each point type for generic code. Each class passes itself to point_vector as the
// derived type and supplies its own name strings.
template <>
struct point_axes<dpoint> {
  // These are pointers to members, so p.*at[1] is the y of p; the array size, 2 here, is deduced
  // from the list.
  static constexpr std::array at{&dpoint::x, &dpoint::y};
};
template <>
struct point_axes<dpoint3> {
  static constexpr std::array at{&dpoint3::x, &dpoint3::y, &dpoint3::z};
};
template <>
struct point_axes<dpoint4> {
  static constexpr std::array at{&dpoint4::x, &dpoint4::y, &dpoint4::z, &dpoint4::w};
};

class dpointvector : public point_vector<dpointvector, dpoint> {
 public:
  static constexpr const char* kName = "dpointvector";
  static constexpr const char* kCreateTrace = "dpointvector::create";
  using point_vector::point_vector;
};

class dpoint3vector : public point_vector<dpoint3vector, dpoint3> {
 public:
  static constexpr const char* kName = "dpoint3vector";
  static constexpr const char* kCreateTrace = "dpoint3vector::create";
  using point_vector::point_vector;
};

class dpoint4vector : public point_vector<dpoint4vector, dpoint4> {
 public:
  static constexpr const char* kName = "dpoint4vector";
  static constexpr const char* kCreateTrace = "dpoint4vector::create";
  using point_vector::point_vector;
};
