// svector: the 1-based vector of 32-bit floats, single-precision twin of dvector,
// and its nested forms svector2 and svector3.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/nested_vector.h"
#include "baselib/containers/real_vector.h"
#include "baselib/containers/vector_tables.h"

// Element-wise results are single precision; sums accumulate in double and are
// returned as doubles; zaxpy and zaxpby form each value in double and round it
// once. Table evaluations form their interval terms in single precision and
// their cubic terms in double.
class svector : public real_vector<svector, float, double>, public vector_tables<svector, float, double> {
 public:
  static constexpr const char* kName = "svector";
  static constexpr const char* kCreateTrace = "svector::create";
  using real_vector::real_vector;
  using real_vector::selfdot;

  // Squares formed in double precision.
  double selfdot(int n = 0) const { return real_vector::selfdot(kBase, n ? n : len); }
  // Squares formed in single precision, then summed in double: also each
  // worker's part of the pool form, which may so differ from the plain form.
  double selfdot(int first, int last) const;

  // first, then each value the previous one plus step in single precision, and last.
  int ramp(float first, float step, float last);
  // this[i] = d[i] rounded to single precision (overflow to infinities).
  svector& from_dvector(const dvector& d);
  double trapezoid(const svector& xs) const;
  svector& cumulative_trapezoid(const svector& y, const svector& xs);
};

NESTED_VECTOR_FAMILY(svector2, svector);
NESTED_VECTOR_FAMILY(svector3, svector2);
