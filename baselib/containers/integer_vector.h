// The layer of the integer families (32-, 16- and 8-bit): what they share beyond the arithmetic.
#pragma once
#include "baselib/containers/vector_arith.h"

template <class Derived, class T>
class integer_vector : public vector_arith<Derived, T> {
  using arith = vector_arith<Derived, T>;

 public:
  using arith::arith;

  // Drops the zero elements; the count kept is the new length.
  Derived& compact() {
    arith::compact();
    return static_cast<Derived&>(*this);
  }

 protected:
  // 1 when the lengths agree and every element of other occurs here
  // (multiplicities not compared). Public in the families that offer it.
  int same_set(const Derived& other) const {
    if (this->len != other.len) return 0;
    for (int i = this->kBase; i < this->kBase + other.len; ++i)
      if (!this->find(other.buf[i])) return 0;
    return 1;
  }
};
