// Lp mean norm accumulator: the p-th root of the mean of |x|^p, kept clear of overflow.
#pragma once
#include <cstdint>

class lpnorm {
 public:
  // Sets p (not checked here), empties the sums and sets the guard.
  void init(int p);
  void clear();
  // Adds |x|^p; a value past the guard saturates the sum at 1e300. A selector
  // outside 1..16 raises "Bad Norm Selector" on a value within the guard.
  void add(double x);
  // |x|^p by products only; 1e300 past the guard.
  double power(double x) const;
  // x^(1/p).
  double root(double x) const;
  // root(sum / count), 0 when empty.
  double norm() const;
  // sum / count, the sum itself when empty.
  double mean() const;
  void merge(const lpnorm& other);

  int32_t p = 0;
  int32_t count = 0;
  double guard = 0;  // 1e300^(1/p): larger magnitudes would overflow |x|^p past 1e300
  double sum = 0;
};
