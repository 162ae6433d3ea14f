// The one layout of the problem's record tables: a used count, a capacity and a
// 1-based array of owned record pointers, each record counted while it exists.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>

#include "baselib/runtime/threadrec.h"

// Derive a record from counted<Record> to count its size on the thread's byte counter.
template <class Record>
struct counted {
  counted() { account_bytes(static_cast<int64_t>(sizeof(Record))); }
  ~counted() { account_bytes(-static_cast<int64_t>(sizeof(Record))); }
  counted(const counted&) = delete;
  counted& operator=(const counted&) = delete;
};

// Moves a 1-based pointer array of old_capacity + 1 slots into a new one of
// capacity + 1 slots (the new slots null), moving the byte count with it.
template <class Record>
Record** regrow_slots(Record** items, int old_capacity, int capacity) {
  auto account = [](int cap, int sign) {
    account_bytes(sign * static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(Record*)));
  };
  Record** grown = new Record*[capacity + 1]();
  if (items) {
    std::copy(items, items + old_capacity + 1, grown);
    delete[] items;
    account(old_capacity, -1);
  }
  account(capacity, 1);
  return grown;
}

template <class Record, int Step>
class record_table {
 public:
  static constexpr int kStep = Step;

  record_table() = default;
  ~record_table() { release(); }
  record_table(const record_table&) = delete;
  record_table& operator=(const record_table&) = delete;

  // Appends a record made by make() and returns its index. The record is made
  // before the array grows, so a failing construction leaves the table as it was.
  template <class Make>
  int append(Make&& make) {
    std::unique_ptr<Record> rec(make());
    if (used >= capacity) grow(capacity + Step);
    if (!drop) drop = [](Record* r) { delete r; };
    items[++used] = rec.release();
    return used;
  }

  // Deletes every record and the array; the table is left empty.
  void release() {
    for (int i = 1; i <= used; ++i) {
      drop(items[i]);
      items[i] = nullptr;
    }
    if (items) {
      delete[] items;
      account(capacity, -1);
    }
    items = nullptr;
    used = 0;
    capacity = 0;
  }

  // Deletes record i; the records after it move down one place.
  void remove(int i) {
    drop(items[i]);
    std::copy(items + i + 1, items + used + 1, items + i);
    items[used--] = nullptr;
  }

  Record* operator[](int i) const { return items[i]; }
  int length() const { return used; }

  int32_t used = 0;
  int32_t capacity = 0;
  Record** items = nullptr;
  // Frees one record; set where the records are made, so that a table may be declared
  // (and held by value) where its record type is only named.
  void (*drop)(Record*) = nullptr;

 private:
  static void account(int cap, int sign) {
    account_bytes(sign * static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(Record*)));
  }

  void grow(int cap) {
    items = regrow_slots(items, capacity, cap);
    capacity = cap;
  }
};
