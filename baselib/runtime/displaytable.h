// Scope stack of symbol tables: lookups go from the innermost scope outwards.
#pragma once
#include <cstdint>

#include "baselib/runtime/symtable.h"

class displaytable {
 public:
  static constexpr int kStep = 10;

  displaytable() = default;
  // Destroys every open scope with its nodes.
  ~displaytable();
  displaytable(const displaytable&) = delete;
  displaytable& operator=(const displaytable&) = delete;

  // Opens a new innermost scope and returns its table; sets `mark` to 1.
  SYMtable* nest();
  // Destroys the innermost scope; returns the new innermost one, or null.
  SYMtable* unnest();
  SYMnode* find(const bstring& name, uint32_t hash) const;
  void set_mark(int m) { mark = static_cast<int16_t>(m); }
  // free_nodes false is not supported and raises while scopes exist.
  void release(bool free_nodes);
  // Growing other than by nest is not supported: always raises.
  [[noreturn]] void resize();

  SYMtable* innermost() const { return top ? tables[top] : nullptr; }

  uint16_t top = 0;
  uint16_t capacity = 0;
  int16_t mark = 0;
  SYMtable** tables = nullptr;  // capacity + 1 entries, entry 0 unused
};
