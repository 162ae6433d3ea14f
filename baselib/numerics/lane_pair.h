// Two doubles in the processor's vector lanes. Each lane does the plain operation on
// its own double, so a loop over pairs gives the very values of a loop over doubles.
#pragma once
#include <cstring>

namespace lanes {

typedef double pair __attribute__((vector_size(16)));

inline pair load(const double* p) {
  pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(double* p, pair v) { std::memcpy(p, &v, sizeof v); }

inline pair both(double x) { return pair{x, x}; }

}  // namespace lanes
