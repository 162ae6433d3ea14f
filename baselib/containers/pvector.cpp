// pvector: traced life cycle, the slot-0 check and the subexpression numbering.
#include "baselib/containers/pvector.h"

#include <cstdint>

#include "baselib/runtime/exception.h"

pvector::~pvector() {
  try {
    Release();
  } catch (const rt_exception&) {
    free_storage();
  }
}

void pvector::Resize(int n, int c) {
  TRACE("pvector::Resize");
  model::resize(n, c);
}

void pvector::Release() {
  TRACE("pvector::Release");
  // Only the lowest-order byte of slot 0 is examined; it is cleared so that a
  // corrupt slot is reported once and a later release frees the array.
  if (capacity() >= 1 && (reinterpret_cast<uintptr_t>(buf[0]) & 0xff) != 0) {
    buf[0] = nullptr;
    raise_uncle("pvector zero store!");
  }
  free_storage();
}

int pvector::push(tree* p) {
  if (len + 1 > capacity())
    Resize(len, vector_support::grown_capacity(kName, capacity(), len + 1, kGrowRatio, kGrowMin));
  return model::push(p);
}

int pvector::find_or_add(tree* p) {
  if (!p) return 0;
  for (int i = kBase; i < kBase + len; ++i)
    if (buf[i] == p) return i;
  for (int i = kBase; i < kBase + len; ++i)
    if (!buf[i]) {
      buf[i] = p;
      return i;
    }
  return push(p);
}

void pvector::print(FILE* file, const char* label, int perline) const {
  vector_support::print_heading(file, label);
  print_values(file, label, 0, perline, vector_support::row_style::indexed, true);
}

void pvector::print_labelled(FILE* file, const char* label, int perline) const {
  model::print_labelled(file, label, 0, perline);
}

void pvector::put_value(FILE* file, tree* const& p, int) { std::fprintf(file, "%8p ", static_cast<void*>(p)); }
