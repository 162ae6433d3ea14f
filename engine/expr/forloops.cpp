// REPEAT loop records and their stack.
#include "engine/expr/forloops.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"

// Keeps the open REPEAT loops on a growing stack: new_forloop pushes a record, end_pass steps the
// innermost one and tells whether it has finished, and pop drops it. Records and slot arrays are
// both charged to the thread's byte counter and taken off it when freed.
forlooprec::forlooprec() { account_bytes(static_cast<int64_t>(sizeof(forlooprec))); }

forlooprec::~forlooprec() { account_bytes(-static_cast<int64_t>(sizeof(forlooprec))); }

namespace {

// Slot 0 stays unused, so an array for capacity loops holds capacity + 1 pointers.
void account_slots(int capacity, int sign) {
  account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(forlooprec*)));
}

}  // namespace

int forloops::new_forloop(const bstring& name, double start, double step, double limit,
                          const textlocator& location) {
  if (top >= capacity) {
    int grown = capacity + kGrowth;
    forlooprec** slots = new forlooprec*[grown + 1]();
    if (items) std::copy(items, items + capacity + 1, slots);
    delete[] items;
    if (capacity > 0) account_slots(capacity, -1);
    account_slots(grown, 1);
    items = slots;
    capacity = grown;
  }
  forlooprec* rec = new forlooprec();
  rec->name.assign(name);
  rec->current = start;
  rec->start = start;
  rec->step = step;
  rec->limit = limit;
  rec->location = location;
  items[++top] = rec;
  return top;
}

bool forloops::end_pass() {
  forlooprec* rec = innermost();
  if (!rec) return true;
  rec->current += rec->step;
  // With start 1, step 1 and limit 3 the passes see 1, 2 and 3; stepping to 4 ends the loop.
  return rec->step > 0 ? rec->current > rec->limit : rec->current < rec->limit;
}

void forloops::pop() {
  if (top < 1) return;
  delete items[top];
  items[top--] = nullptr;
}

void forloops::destruct() {
  while (top > 0) pop();
  if (items) {
    delete[] items;
    account_slots(capacity, -1);
  }
  items = nullptr;
  capacity = 0;
}
