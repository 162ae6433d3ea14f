// Name entries owned by the problem record, and scopes closed without deleting them.
#include "engine/record/name_entries.h"

#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/tree.h"
#include "engine/record/idrec.h"

namespace {

// The scope's table forgets its entries, so deleting the table deletes none of them.
void detach(SYMtable* table) {
  if (table) table->root = nullptr;
}

}  // namespace

name_entries::~name_entries() {
  for (idrec* e : entries_) delete e;
  account_bytes(-static_cast<int64_t>(entries_.size() * sizeof(idrec)));
  for (tree*& t : placeholders_) trees::destruct(t);
}

idrec* name_entries::make(const bstring& name, uint32_t hash, bool placeholder) {
  entries_.reserve(entries_.size() + 1);
  idrec* e = new idrec(name, hash);
  entries_.push_back(e);
  account_bytes(static_cast<int64_t>(sizeof(idrec)));
  if (placeholder) {
    placeholders_.reserve(placeholders_.size() + 1);
    e->value = new tree(realzero, 0);
    placeholders_.push_back(e->value);
  }
  return e;
}

void name_entries::close_scope(displaytable& scopes) {
  TRACE("symtab::close_scope");
  if (scopes.top == 0) return;
  detach(scopes.tables[scopes.top]);
  scopes.unnest();
}

void name_entries::release_scopes(displaytable& scopes) {
  TRACE("symtab::release_scopes");
  for (int k = 1; k <= scopes.top; ++k) detach(scopes.tables[k]);
  scopes.release(true);
}
