// dpoint3vector2, dpoint4vector2: vectors of lists of 3-D and 4-D points (the
// control nets of point-valued and weighted spline surfaces).
#pragma once
#include "baselib/containers/dpointvector2.h"

class dpoint3vector2 : public point_vector_nest<dpoint3vector2, dpoint3vector> {
 public:
  static constexpr const char* kName = "dpoint3vector2";
  static constexpr const char* kCreateTrace = "dpoint3vector2::Create";
  static constexpr const char* kReleaseTrace = "dpoint3vector2::Release";
  using point_vector_nest::point_vector_nest;
};

class dpoint4vector2 : public point_vector_nest<dpoint4vector2, dpoint4vector> {
 public:
  static constexpr const char* kName = "dpoint4vector2";
  static constexpr const char* kCreateTrace = "dpoint4vector2::Create";
  static constexpr const char* kReleaseTrace = "dpoint4vector2::Release";
  using point_vector_nest::point_vector_nest;
};
