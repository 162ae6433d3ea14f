// TABLE data records and their list: growth, hand-over and destruction.
#include "engine/record/table.h"

#include <algorithm>
#include <cstdio>

#include "baselib/numerics/dlintab.h"
#include "baselib/numerics/dnurbcurve.h"
#include "baselib/numerics/dnurbsurf.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"

namespace {

// The 16-bit capacity of the list bounds the number of tables.
constexpr int kMaxTables = 65535;

// Uncounts the bytes only when there was an object, and clears the pointer, so a second destruct
// of the same record does nothing.
template <class T>
void delete_counted(T*& p) {
  if (!p) return;
  delete p;
  p = nullptr;
  account_bytes(-static_cast<int64_t>(sizeof(T)));
}

// Counts capacity + 1 records because element 0 is allocated too: a list of capacity 8 counts 9.
void account_records(int capacity, int sign) {
  account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(table)));
}

}  // namespace

void table::destruct() {
  delete_counted(curve);
  delete_counted(surface);
  delete_counted(linear);
}

void table::take(table& other) {
  // Frees what this record held before its pointers are overwritten; nulling the other's pointers
  // below keeps the two from deleting the same data.
  destruct();
  index = other.index;
  spline = other.spline;
  dimension = other.dimension;
  std::copy(other.codes, other.codes + 3, codes);
  name.move(other.name);
  linear = other.linear;
  curve = other.curve;
  surface = other.surface;
  owner = other.owner;
  other.index = other.spline = other.dimension = 0;
  std::fill(other.codes, other.codes + 3, 0);
  other.linear = nullptr;
  other.curve = nullptr;
  other.surface = nullptr;
  other.owner = nullptr;
}

int table::parameter() const {
  // Scans from the last axis down, so codes {102, 1, 105} give parameter 5 and {1, 2, 4} give 0.
  for (int axis = 2; axis >= 0; --axis)
    if (codes[axis] > 100) return codes[axis] - 100;
  return 0;
}

Tablevec::~Tablevec() { tables::destruct(*this); }

table& Tablevec::push(const bstring& name) {
  if (count >= capacity) {
    // Grown from empty in steps of 8, the capacity stops at 65528; one more table raises the
    // error.
    if (capacity + kGrowth > kMaxTables) raise_uncle("Too Many Tables");
    tables::resize(*this, count, capacity + kGrowth);
  }
  table& rec = items[++count];
  rec.index = count;
  rec.name.assign(name);
  return rec;
}

namespace tables {

void resize(Tablevec& list, int count, int capacity) {
  if (capacity > kMaxTables || count > capacity) raise_uncle("Too Many Tables");
  table* fresh = new table[capacity + 1];
  if (list.items) {
    int keep = std::min<int>(list.capacity, capacity);
    // Element 0 moves as well; records above a smaller new capacity stay behind and are destroyed
    // with the old array.
    for (int i = 0; i <= keep; ++i) fresh[i].take(list.items[i]);
    delete[] list.items;
    account_records(list.capacity, -1);
  }
  account_records(capacity, 1);
  list.items = fresh;
  list.count = static_cast<uint16_t>(count);
  list.capacity = static_cast<uint16_t>(capacity);
}

void destruct(Tablevec& list) {
  if (!list.items) return;
  // Runs to the capacity, not the count: after a resize to a smaller count, records past it may
  // still hold data.
  for (int i = 1; i <= list.capacity; ++i) {
    try {
      list.items[i].destruct();
    } catch (const rt_exception& e) {
      if (e.text()) std::printf("~Tablevec: %s\n", e.text());
      else std::printf("~Tablevec exception!\n");
    }
  }
  delete[] list.items;
  account_records(list.capacity, -1);
  list.items = nullptr;
  list.count = 0;
  list.capacity = 0;
}

}  // namespace tables
