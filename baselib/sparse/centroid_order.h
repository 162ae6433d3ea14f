// The order of rows by ascending centroid that the heap sort of the rows gives,
// found without moving the centroids through the heap.
#pragma once
#include <cstdint>
#include <vector>

class centroid_order {
 public:
  // order[1..n] = the rows 1..n by ascending key[1..n], exactly as the index heap
  // sort orders them (rows of equal key in the heap sort's order). Returns whether
  // keys tie. The work space is kept, so repeated calls allocate nothing.
  bool sort(const double* key, int n, int32_t* order);
  // The same order for keys that are each a whole number over a whole number
  // from 1 to max_den, divided once in doubles (the unweighted centroids): they
  // scale to whole-number codes that compare as the keys do, so the heap sort
  // runs on the codes packed with their rows and nothing sorts them first.
  // Keys too large for the codes take sort.
  void sort_fractions(const double* key, int n, int max_den, int32_t* order);

 private:
  // Rows already in ascending order of key: order is the identity.
  static bool ascending(const double* key, int n, int32_t* order);
  // Distinct keys have one ascending order, found by buckets of key range.
  void bucket_sort(const double* key, int n, double lo, double hi);
  // The heap sort over 32-bit codes that compare as the keys do.
  bool heap_sort_codes(int n, int32_t* order);
  void heap_sort_keys(const double* key, int n, int32_t* order);

  struct keyed {
    double key;
    int32_t row;
  };
  std::vector<int32_t> first_;   // first sorted slot of each bucket, then of each slot's group, then its row
  std::vector<int32_t> bucket_;  // each row's bucket
  std::vector<keyed> sorted_;    // rows with their keys by ascending key, ties in any order
  std::vector<uint32_t> codes_;
  std::vector<uint64_t> packed_;  // code above, row below
  std::vector<keyed> items_;
};
