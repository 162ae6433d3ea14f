// textlocvector storage and growth.
#include "baselib/runtime/textlocvector.h"

#include <algorithm>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

// Elements count from 1, so an array of capacity 8 holds 9 locators.
int64_t array_bytes(int cap) { return static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(textlocator)); }

}  // namespace

void textlocvector::create(int len, int c) {
  TRACE("textlocvector::create");
  if (cap > 0) raise_uncle("VECTOR NOT EMPTY");
  if (c < len) c = len;
  items = new textlocator[c + 1]();
  account_bytes(array_bytes(c));
  count = len;
  cap = c;
}

void textlocvector::resize(int len, int c) {
  TRACE("textlocvector::resize");
  if (cap == 0) {
    create(len, c);
    return;
  }
  if (c < len) c = len;
  if (c > cap) {
    textlocator* a = new textlocator[c + 1]();
    std::copy(items, items + cap + 1, a);
    delete[] items;
    // Only the growth is charged, as create has already counted the old array.
    account_bytes(array_bytes(c) - array_bytes(cap));
    items = a;
    cap = c;
  }
  // Shrinking keeps the storage and the old values beyond count.
  count = len;
}

int textlocvector::push(const textlocator& location) {
  // An empty vector gets capacity 8 on the first push, and the ninth push raises it to 16; resize
  // sets the count itself.
  if (cap < count + 1) resize(count + 1, cap + 8);
  else count += 1;
  items[count] = location;
  return count;
}

void textlocvector::release() {
  if (cap > 0) {
    delete[] items;
    account_bytes(-array_bytes(cap));
  }
  // Back in the empty state, the vector can be filled by create again.
  items = nullptr;
  count = 0;
  cap = 0;
}
