// dvector: the 1-based vector of doubles with its pool kernels and table operations,
// and dvectorref, a view of another vector's or a caller's storage.
#pragma once
#include <utility>

#include "baselib/containers/lvector.h"
#include "baselib/containers/real_vector.h"
#include "baselib/containers/vector_tables.h"

class dvector : public real_vector<dvector, double, long double>, public vector_tables<dvector, double, double> {
 public:
  static constexpr const char* kName = "dvector";
  static constexpr const char* kCreateTrace = "dvector::create";
  using real_vector::real_vector;

  // this[i] = 1 / other[i]; a zero element gives the huge value 1e300.
  dvector& reciprocal(const dvector& other);
  // (minimum, maximum); an empty vector gives (+max double, -max double).
  std::pair<double, double> min_max() const;
  // Every element from successive uniform deviates r of the program-wide
  // generator: lo + r(hi-lo); r hi when lo is 0 and hi is not 1; else r.
  dvector& random_fill(double lo, double hi);

  // Integrals of this vector's values over the ascending knots xs.
  double trapezoid(const dvector& xs) const;
  dvector& cumulative_trapezoid(const dvector& y, const dvector& xs);
};

// A view: element 1 is p[0] (or v's element 1); it may be written but never
// resized or freed. Constructed from (int, int) it is an ordinary empty vector.
class dvectorref : public dvector {
 public:
  dvectorref(double* p, int n);
  dvectorref(dvector& v, int n);
  dvectorref(int, int) {}
  ~dvectorref();
};
