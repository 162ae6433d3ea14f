// Growth and destruction of locator vectors, counted on the calling thread.
#include "engine/expr/locvector.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {
// One slot more than the capacity, because the vector counts from 1 and slot 0 stays null.
int64_t array_bytes(int capacity) { return static_cast<int64_t>(capacity + 1) * sizeof(locator*); }
}  // namespace

void locvector::resize(int new_top, int new_capacity) {
  TRACE("locvector::resize");
  int want = std::max(new_top, new_capacity);
  if (want > capacity) {
    locator** grown = new locator*[want + 1]();
    if (items) {
      // Only pointers move, so references to existing locators survive growth. Growing from 2 to 5
      // copies slots 0 to 2 and makes locators 3 to 5.
      std::copy(items, items + capacity + 1, grown);
      delete[] items;
      account_bytes(-array_bytes(capacity));
    }
    account_bytes(array_bytes(want));
    items = grown;
    for (int i = capacity + 1; i <= want; ++i) {
      items[i] = new locator();
      account_bytes(sizeof(locator));
    }
    capacity = want;
  }
  top = new_top;
}

void locvector::destruct() {
  TRACE("locvector::destruct");
  // Makes a second call harmless, as when the destructor follows an explicit destruct().
  if (!items) return;
  for (int i = 1; i <= capacity; ++i) {
    delete items[i];
    account_bytes(-static_cast<int64_t>(sizeof(locator)));
  }
  delete[] items;
  // Needs the old capacity, so it is reset only afterwards.
  account_bytes(-array_bytes(capacity));
  items = nullptr;
  top = capacity = 0;
}
