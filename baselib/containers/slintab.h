// slintab: the single-precision linear data table, the float twin of dlintab.
#pragma once
#include "baselib/containers/spoint.h"
#include "baselib/containers/svector.h"
#include "baselib/numerics/lintab_model.h"

// Values and intermediate results are single precision; curvatures double and
// divide their slope differences in double, and the insertion test compares
// distances in double.
struct slintab_types {
  using real = float;
  using vec = svector;
  using vec2 = svector2;
  using vec3 = svector3;
  using point2 = spoint;
  using point3 = spoint3;
  static constexpr int kGridDigits = 7;
};

class slintab : public lintab_model<slintab_types> {
 public:
  using lintab_model::lintab_model;
};

extern template class lintab_model<slintab_types>;
