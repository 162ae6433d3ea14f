// dlintab: the linear data table of doubles that carries a script's TABLE data.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/lintab_model.h"

struct dlintab_types {
  using real = double;
  using vec = dvector;
  using vec2 = dvector2;
  using vec3 = dvector3;
  using point2 = dpoint;
  using point3 = dpoint3;
  static constexpr int kGridDigits = 12;
};

class dlintab : public lintab_model<dlintab_types> {
 public:
  using lintab_model::lintab_model;
};

extern template class lintab_model<dlintab_types>;
