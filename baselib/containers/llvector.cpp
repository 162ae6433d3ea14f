// llvector: search, ordered insertion and printing of integer pair lists.
#include "baselib/containers/llvector.h"

#include "baselib/runtime/exception.h"

// Keeps integer pairs in two parallel arrays and offers pair-wise and single-member searches,
// unique or ordered insertion, and printing. The searches return 0 for no match, which push_unique
// uses to decide whether to append. Ordered insertion relies on the first members already
// ascending.
int llvector::push_unique(int32_t a, int32_t b) {
  int k = find(a, b);
  return k ? k : push(a, b);
}

int llvector::append(const llvector& other) {
  // The count is fixed up front, so appending a list to itself doubles it once instead of chasing
  // its own growing end.
  int n = other.len;
  for (int k = kBase; k < kBase + n; ++k) push(other.first[k], other.second[k]);
  return len;
}

void llvector::insert_sorted(int32_t a, int32_t b) {
  for (int k = kBase; k < kBase + len; ++k) {
    if (first[k] == a) return;
    // With first members 2 and 5, a 4 goes in before the 5.
    if (first[k] > a) {
      insert_at(k, a, b);
      return;
    }
  }
  push(a, b);
}

int llvector::find(int32_t a, int32_t b) const {
  for (int k = kBase; k < kBase + len; ++k)
    if (first[k] == a && second[k] == b) return k;
  return 0;
}

int llvector::find_first(int32_t a) const {
  for (int k = kBase; k < kBase + len; ++k)
    if (first[k] == a) return k;
  return 0;
}

int llvector::find_second(int32_t b) const {
  for (int k = kBase; k < kBase + len; ++k)
    if (second[k] == b) return k;
  return 0;
}

int llvector::remove(int32_t a, int32_t b) {
  remove_at(find(a, b));
  return len;
}

void llvector::put_entry(FILE* file, int i, int width) const {
  std::fprintf(file, " (%*d)%*d", width, first[i], width, second[i]);
}

void llvector::check_slot0() {
  // Only the lowest-order byte of each slot is examined.
  if ((first[0] & 0xff) == 0 && (second[0] & 0xff) == 0) return;
  first[0] = 0;
  second[0] = 0;
  raise_uncle("llvector zero store!");
}
