// The order of rows by ascending centroid that the heap sort of the rows gives.
// The heap sort decides the order of equal keys only, but only by running in
// full; it runs on whole-number codes that compare as the keys do: for
// fractions, the scaled keys packed with their rows; otherwise 4-byte codes of
// the keys' places, and only when keys tie, the ascending order of distinct
// keys being unique and found by buckets.
#include "baselib/sparse/centroid_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "baselib/containers/index_heap_sort.h"

bool centroid_order::ascending(const double* key, int n, int32_t* order) {
  bool up = true;  // rows in centroid order already: the common last pass
  for (int i = 2; i <= n && up; ++i) up = key[i - 1] < key[i];
  if (up)
    for (int k = 1; k <= n; ++k) order[k] = k;
  return up;
}

bool centroid_order::sort(const double* key, int n, int32_t* order) {
  if (ascending(key, n, order)) return false;
  // The key range for the buckets, and any NaN, in one pass.
  double lo = key[1], hi = key[1];
  bool unordered = false;
  for (int i = 1; i <= n; ++i) {
    const double k = key[i];
    unordered |= std::isnan(k);
    lo = k < lo ? k : lo;
    hi = k > hi ? k : hi;
  }
  if (unordered) {  // no order to bucket by: the heap sort as it is
    heap_sort_keys(key, n, order);
    return true;
  }
  bucket_sort(key, n, lo, hi);
  bool ties = false;
  for (int p = 2; p <= n && !ties; ++p) ties = sorted_[p].key == sorted_[p - 1].key;
  if (!ties) {
    for (int k = 1; k <= n; ++k) order[k] = sorted_[k].row;
    return false;
  }
  if (!heap_sort_codes(n, order)) heap_sort_keys(key, n, order);
  return true;
}

void centroid_order::sort_fractions(const double* key, int n, int max_den, int32_t* order) {
  if (ascending(key, n, order)) return;
  // Two different fractions over denominators up to max_den differ by at least
  // 1/max_den^2, so scaled by 2 max_den^2 by at least 2; each key's division and
  // its scaling round it by under 1/4 while it stays below 2^51. The codes
  // (scaled keys cut to whole numbers) of different keys thus differ, in the
  // keys' order, and equal keys have one code: they compare as the keys do.
  int shift = 0;
  while ((1L << shift) <= n) ++shift;
  const double scale = 2.0 * max_den * max_den;
  const double top = std::ldexp(1.0, std::min(51, 64 - shift));
  packed_.resize(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const double code = key[i] * scale;
    if (!(code >= 0 && code < top)) {  // too large (or no fraction): the codes of sort
      sort(key, n, order);
      return;
    }
    packed_[i] = static_cast<uint64_t>(code) << shift | static_cast<uint64_t>(i);
  }
  const uint64_t row = (uint64_t{1} << shift) - 1;
  // x's code is below y's exactly when y is above every item of x's code.
  heap_sort_items_bottom_up(packed_.data(), n, [row](uint64_t x, uint64_t y) { return (x | row) < y; });
  for (int k = 1; k <= n; ++k) order[k] = static_cast<int32_t>(packed_[k] & row);
}

void centroid_order::bucket_sort(const double* key, int n, double lo, double hi) {
  // Bucket b holds keys with floor((key - lo) * scale) = b: a rounded map that
  // never decreases as the key grows, so the buckets follow the key order.
  double scale = hi > lo ? n / (hi - lo) : 0;
  if (!std::isfinite(scale)) scale = 0;
  first_.assign(static_cast<size_t>(n) + 1, 0);
  bucket_.resize(static_cast<size_t>(n) + 1);
  sorted_.resize(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const int b = std::min(n - 1, static_cast<int>((key[i] - lo) * scale));
    bucket_[i] = b;
    ++first_[b + 1];
  }
  first_[0] = 1;
  int fullest = 0;
  for (int b = 1; b <= n; ++b) {
    fullest = std::max(fullest, first_[b]);
    first_[b] += first_[b - 1];
  }
  // first_[b] is now the slot after bucket b - 1; fill.
  for (int i = 1; i <= n; ++i) sorted_[first_[bucket_[i]]++] = {key[i], i};
  // A bucket's keys are all below the next bucket's, so one insertion pass over
  // every slot sorts each bucket within its own slots; the few buckets too full
  // for it are sorted first, and the pass finds them in order.
  const auto less = [](const keyed& a, const keyed& b) { return a.key < b.key; };
  if (fullest > 16) {
    int begin = 1;
    for (int b = 0; b < n; ++b) {
      const int end = first_[b];  // one past bucket b
      if (end - begin > 16) std::sort(sorted_.begin() + begin, sorted_.begin() + end, less);
      begin = end;
    }
  }
  sorted_[0] = {-std::numeric_limits<double>::infinity(), 0};  // below every key: the pass stops at slot 1
  for (int p = 2; p <= n; ++p) {
    const keyed v = sorted_[p];
    if (!(v.key < sorted_[p - 1].key)) continue;
    int q = p;
    do {
      sorted_[q] = sorted_[q - 1];
    } while (v.key < sorted_[--q - 1].key);
    sorted_[q] = v;
  }
}

bool centroid_order::heap_sort_codes(int n, int32_t* order) {
  // Code of the row in sorted slot p: the group's first slot f (shifted) and
  // p - f, so codes compare by their shifted part exactly as the keys do and
  // decode to the slot.
  // first_[p] becomes slot p's group's first slot.
  int widest = 0;
  first_.resize(static_cast<size_t>(n) + 1);
  first_[1] = 1;
  for (int p = 2, f = 1; p <= n; ++p) {
    if (sorted_[p].key != sorted_[p - 1].key) f = p;
    first_[p] = f;
    widest = std::max(widest, p - f);
  }
  int shift = 0;
  while ((1L << shift) <= widest) ++shift;
  if ((static_cast<uint64_t>(n) << shift) + ((1u << shift) - 1) > UINT32_MAX) return false;
  // Each slot's row takes its first_ entry as its code is made (read for the last
  // time there): a quarter of the sorted keys' room, which the codes decode
  // through with fewer misses.
  codes_.resize(static_cast<size_t>(n) + 1);
  for (int p = 1; p <= n; ++p) {
    const int f = first_[p];
    const int32_t row = sorted_[p].row;
    codes_[row] = (static_cast<uint32_t>(f) << shift) | static_cast<uint32_t>(p - f);
    first_[p] = row;
  }
  // x's group is below y's exactly when y is above the last code of x's group.
  const uint32_t mask = (1u << shift) - 1;
  heap_sort_items_bottom_up(codes_.data(), n, [mask](uint32_t x, uint32_t y) { return (x | mask) < y; });
  const int32_t* row_at = first_.data();
  for (int k = 1; k <= n; ++k) order[k] = row_at[(codes_[k] >> shift) + (codes_[k] & mask)];
  return true;
}

void centroid_order::heap_sort_keys(const double* key, int n, int32_t* order) {
  items_.resize(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) items_[i] = {key[i], i};
  heap_sort_items(items_.data(), n, [](const keyed& x, const keyed& y) { return x.key < y.key; });
  for (int k = 1; k <= n; ++k) order[k] = items_[k].row;
}
