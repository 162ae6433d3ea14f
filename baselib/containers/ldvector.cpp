// ldvector: ordered insertion, search, scaling, statistics and printing of sparse rows.
#include "baselib/containers/ldvector.h"

#include <cmath>

#include "baselib/containers/index_heap_sort.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"

// Implements the key lookups, ordered storing, arithmetic and printing of a list held as two
// parallel arrays, keys and values. Searches are linear scans from kBase that return the index of
// the first match, or 0 for none, so index 0 can't name an entry. Storing goes through insert_at
// or push when no present entry is reused. Slot 0 must stay zero, which check_slot0 enforces.
void ldvector::move(ldvector& other) {
  if (&other == this) return;  // taking over itself would empty it
  if (cap > 0) release();
  take_header(other);
}

int ldvector::store_sorted(int32_t key, double value) {
  for (int k = kBase; k < kBase + len; ++k) {
    if (keys[k] == key) {
      values[k] = value;
      return k;
    }
    // Needs ascending keys: with 2, 5, 9 stored, key 7 stops at 9 and goes in at its index.
    if (keys[k] > key) {
      insert_at(k, key, value);
      return k;
    }
  }
  return push(key, value);
}

int ldvector::find_or_add(int32_t key, double value) {
  int k = find(key);
  if (k) return k;
  // An entry with key 0 counts as free and is reused before the list grows.
  k = find(0);
  if (k) {
    keys[k] = key;
    values[k] = value;
    return k;
  }
  return push(key, value);
}

int ldvector::find(int32_t key) const {
  for (int k = kBase; k < kBase + len; ++k)
    if (keys[k] == key) return k;
  return 0;
}

int ldvector::remove(int32_t key) {
  remove_at(find(key));
  return len;
}

void ldvector::copy_scaled(const ldvector& other, double x) {
  // When other is this list, each entry is scaled in place, so no resize is needed.
  if (&other != this && cap < other.len) resize(other.len, other.cap);
  for (int k = kBase; k < kBase + other.len; ++k) {
    keys[k] = other.keys[k];
    values[k] = x * other.values[k];
  }
  len = other.len;
}

void ldvector::negate() {
  for (int k = kBase; k < kBase + len; ++k) values[k] = -values[k];
}

double ldvector::total() const {
  long double s = 0;
  for (int k = kBase; k < kBase + len; ++k) s += values[k];
  return double(s);
}

double ldvector::mean_abs() const {
  long double s = 0;
  for (int k = kBase; k < kBase + len; ++k) s += std::fabs(values[k]);
  // An empty list gives 0/0, a NaN.
  return double(s / len);
}

double ldvector::mean_square() const {
  long double s = 0;
  for (int k = kBase; k < kBase + len; ++k) s += (long double)values[k] * values[k];
  return double(s / len);
}

void ldvector::sort_by_value() { sort_by(values); }

void ldvector::sort_index(lvector& perm) const {
  index_heap_sort(perm, len, [this](int a, int b) { return values[a] < values[b]; });
}

void ldvector::put_entry(FILE* file, int i, int digits) const {
  bstring text;
  text.from_real(values[i], digits, false, false);
  std::fprintf(file, " (%6d)%s", keys[i], text.c_str());
}

void ldvector::check_slot0() {
  // -0.0 counts as zero, NaN does not.
  if (keys[0] == 0 && values[0] == 0.0) return;
  // Cleared first because the raise does not return.
  keys[0] = 0;
  values[0] = 0.0;
  raise_uncle("ldvector[0] corrupt!");
}
