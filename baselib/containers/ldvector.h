// ldvector: an ordered list of (integer key, double value) entries, one sparse
// matrix row; and ldvector2, one such list per item.
#pragma once
#include <cstdint>

#include "baselib/containers/lvector.h"
#include "baselib/containers/nested_vector.h"
#include "baselib/containers/pair_list.h"

class ldvector : public pair_list<ldvector, int32_t, double> {
 public:
  static constexpr const char* kName = "ldvector";
  static constexpr const char* kCreateTrace = "ldvector::create";
  static constexpr const char* kResizeTrace = "ldvector::resize";
  static constexpr const char* kReleaseTrace = "ldvector::release";

  int32_t* keys = nullptr;
  double* values = nullptr;

  ldvector() { create(0, 0); }
  ldvector(int n, int c) { create(n, c); }
  // The same shape as other, every entry zero: nothing is copied.
  explicit ldvector(const ldvector& shape) { create(shape.len, shape.cap); }
  ~ldvector() { destroy(); }

  void move(ldvector& other);

  // Into a row ordered by key: an equal key takes the value, else the entry goes
  // before the first greater key (appended when none). Returns its index.
  int store_sorted(int32_t key, double value);
  // Index of the entry with that key (its value kept), else the first entry with
  // key 0 takes the pair, else it is appended.
  int find_or_add(int32_t key, double value);
  int find(int32_t key) const;
  // Removes the first entry with that key; returns the length.
  int remove(int32_t key);

  // this = x * other, keys copied (other may be this list).
  void copy_scaled(const ldvector& other, double x);
  void negate();
  double total() const;
  double mean_abs() const;
  double mean_square() const;
  void sort_by_value();
  // perm becomes 1..len ordered so that the values ascend.
  void sort_index(lvector& perm) const;

  // " (%6d)%s": the key and the value's number text.
  void put_entry(FILE* file, int i, int digits) const;
  void check_slot0();
  int32_t*& array_a() { return keys; }
  double*& array_b() { return values; }
};

NESTED_VECTOR_FAMILY(ldvector2, ldvector);
