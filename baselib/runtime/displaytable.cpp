// displaytable: the scope stack, grown ten scopes at a time and counted per thread.
#include "baselib/runtime/displaytable.h"

#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {
// Entry 0 is unused, so a capacity of 10 stands for 11 pointers, 88 bytes where a pointer takes 8.
int64_t array_bytes(int capacity) { return static_cast<int64_t>(capacity + 1) * sizeof(SYMtable*); }
}  // namespace

displaytable::~displaytable() { release(true); }

SYMtable* displaytable::nest() {
  TRACE("symtab::nest");
  // Scopes count from 1 and capacity is the highest usable index, so the first nest (0 >= 0)
  // allocates, and the 11th grows the array from 10 to 20.
  if (top >= capacity) {
    // The counts are 16-bit; past that many scopes they would wrap.
    if (capacity > UINT16_MAX - kStep - 1) raise_uncle("Too many nested symbol scopes");
    int grown = capacity + kStep;
    SYMtable** fresh = new SYMtable*[grown + 1]();
    account_bytes(array_bytes(grown));
    if (tables) {
      // Only the pointers move; the tables stay where they are, so a SYMtable* that an earlier
      // nest returned remains valid.
      std::memcpy(fresh, tables, (capacity + 1) * sizeof(SYMtable*));
      delete[] tables;
      account_bytes(-array_bytes(capacity));
    }
    tables = fresh;
    capacity = static_cast<uint16_t>(grown);
  }
  mark = 1;
  ++top;
  tables[top] = new SYMtable;
  return tables[top];
}

SYMtable* displaytable::unnest() {
  if (top > 0) {
    delete tables[top];
    tables[top] = nullptr;
    --top;
  }
  return innermost();
}

// Searching from top down lets an inner name hide an outer one of the same spelling; null means
// that no open scope has it.
SYMnode* displaytable::find(const bstring& name, uint32_t hash) const {
  for (int k = top; k >= 1; --k)
    if (SYMnode* n = tables[k]->find(name, hash)) return n;
  return nullptr;
}

void displaytable::release(bool free_nodes) {
  TRACE("symtab::release");
  if (tables) {
    if (!free_nodes) raise_trap("SYMtable release no-subfree is not implemented");
    for (int k = 1; k <= top; ++k) delete tables[k];
    delete[] tables;
    account_bytes(-array_bytes(capacity));
    tables = nullptr;
  }
  // With both counts back at 0, a later nest allocates afresh.
  top = capacity = 0;
}

void displaytable::resize() {
  TRACE("symtab::resize");
  rt_exception e(1);
  e.set_text("RESIZE SYMtable_nest");
  throw e;
}
