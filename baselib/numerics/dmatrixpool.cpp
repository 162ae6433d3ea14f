// Life of the matrix-header vector dmatrix2.
#include "baselib/numerics/dmatrixpool.h"

#include <algorithm>

#include "baselib/containers/vector_support.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

// Keeps an array of cap + 1 matrix headers, slot 0 included, and its byte account in step: every
// allocation adds the header bytes and free_items subtracts them. Growth in resize moves the
// headers to a new array, and the shaping methods build on resize or Create.
void account_headers(int cap, int sign) {
  account_bytes(sign * static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(dmatrix)));
}

}  // namespace

void dmatrix2::Create(int n, int c) {
  TRACE("dmatrix2::Create");
  int k = vector_support::checked_capacity("dmatrix2", std::max<int64_t>(n, c));
  len = n;
  cap = k;
  items = nullptr;
  if (k <= 0) return;
  items = new dmatrix[k + 1];
  account_headers(k, 1);
}

void dmatrix2::Release(bool all) {
  TRACE("dmatrix2::Release");
  if (cap > 0) {
    if (all)
      for (int i = 1; i <= cap; ++i)
        if (items[i].size > 0) items[i].Release();
    for (int i = cap; i >= 0; --i) items[i].Release();
    free_items();
  }
  len = 0;
  cap = 0;
  items = nullptr;
}

// The bytes subtracted are computed from cap, so cap must still describe the old array when this
// is called.
void dmatrix2::free_items() {
  if (!items) return;
  delete[] items;
  account_headers(cap, -1);
  items = nullptr;
}

void dmatrix2::resize(int n, int c) {
  int64_t want = std::max<int64_t>(n, c);
  if (cap == 0) {
    Create(n, static_cast<int>(want));
    return;
  }
  // Capacity never shrinks here; a smaller n only lowers len, and the matrices beyond it keep
  // their storage.
  if (want > cap) {
    int k = vector_support::checked_capacity("dmatrix2", want);
    dmatrix* grown = new dmatrix[k + 1];
    account_headers(k, 1);
    for (int i = 0; i <= cap; ++i) grown[i].Move(items[i]);
    free_items();
    items = grown;
    // Set only after free_items has used the old value.
    cap = k;
  }
  len = n;
}

void dmatrix2::resize_all(int n, int m) {
  resize(n, -1);
  for (int i = 1; i <= len; ++i)
    if (items[i].rows != m || items[i].cols != m) items[i].Resize(m, m, 0);
}

void dmatrix2::create_like(const dmatrix2& other) {
  Create(other.len, other.cap);
  // Runs to cap rather than len, so spare slots are shaped too.
  for (int i = 1; i <= cap; ++i) items[i].Create(other[i].rows, other[i].cols, other[i].row_slots());
}
