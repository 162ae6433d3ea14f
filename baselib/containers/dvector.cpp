// dvector members of its own: reciprocal, extremes and the view type.
#include "baselib/containers/dvector.h"

#include <cstdint>
#include <limits>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/ranfgen.h"

dvector& dvector::reciprocal(const dvector& other) {
  if (len != other.len || capacity() < other.capacity()) resize(other.len, other.capacity());
  for (int i = kBase; i < kBase + other.len; ++i) buf[i] = other.buf[i] == 0 ? numconst::huge : 1 / other.buf[i];
  return *this;
}

dvector& dvector::random_fill(double lo, double hi) {
  for (int i = kBase; i < kBase + len; ++i) {
    double r = ranf();
    buf[i] = lo != 0 ? lo + r * (hi - lo) : hi != 1 ? r * hi : r;
  }
  return *this;
}

std::pair<double, double> dvector::min_max() const {
  double lo = std::numeric_limits<double>::max();
  double hi = -std::numeric_limits<double>::max();
  for (int i = kBase; i < kBase + len; ++i) {
    if (buf[i] < lo) lo = buf[i];
    if (buf[i] > hi) hi = buf[i];
  }
  return {lo, hi};
}

dvectorref::dvectorref(double* p, int n) {
  // Element 1 is p[0]: the buffer starts one element before p.
  buf = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(p) - sizeof(double));
  len = n;
  capflag = (vector_support::checked_capacity(kName, n) << 4) | 1;
}

dvectorref::dvectorref(dvector& v, int n) {
  buf = v.buf;
  len = n;
  capflag = (vector_support::checked_capacity(kName, n) << 4) | 1;
}

// A view lets go of what it views; one that was given storage of its own after
// an empty construction frees it like any vector.
dvectorref::~dvectorref() {
  if (!is_reference()) return;
  buf = nullptr;
  len = 0;
  capflag = 0;
}
