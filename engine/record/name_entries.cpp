// Name entries owned by the problem record, and scopes closed without deleting them.
#include "engine/record/name_entries.h"

#include <memory>

#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

// The scope's table forgets its entries, so deleting the table deletes none of them.
void detach(SYMtable* table) {
  if (table) table->root = nullptr;
}

}  // namespace

name_entries::~name_entries() {
  for (idrec* e : entries_) delete e;
  // Gives back exactly what make counted, one sizeof(idrec) for each entry; placeholders and texts
  // were never added to the account.
  account_bytes(-static_cast<int64_t>(entries_.size() * sizeof(idrec)));
  for (tree*& t : placeholders_) trees::destruct(t);
  for (bstring* s : texts_) delete s;
}

idrec* name_entries::make(const bstring& name, uint32_t hash, bool placeholder) {
  auto e = std::make_unique<idrec>(name, hash);
  entries_.push_back(e.get());
  account_bytes(static_cast<int64_t>(sizeof(idrec)));
  if (placeholder) e->value = this->placeholder();
  return e.release();
}

bstring* name_entries::keep_text(const bstring& text) {
  auto s = std::make_unique<bstring>(text);
  // If the list cannot grow, the unique_ptr still frees the copy; it lets go only after the list
  // holds the pointer.
  texts_.push_back(s.get());
  return s.release();
}

tree* name_entries::placeholder() {
  auto t = std::make_unique<tree>(realzero, 0);
  placeholders_.push_back(t.get());
  return t.release();
}

void name_entries::close_scope(displaytable& scopes) {
  TRACE("symtab::close_scope");
  if (scopes.top == 0) return;
  // Detaching comes before unnest: a table deleted with its root still set would take along
  // entries that entries_ deletes later.
  detach(scopes.tables[scopes.top]);
  scopes.unnest();
}

void name_entries::release_scopes(displaytable& scopes) {
  TRACE("symtab::release_scopes");
  // Scopes count from 1, so with top at 3 the tables 1, 2 and 3 are all emptied before release.
  for (int k = 1; k <= scopes.top; ++k) detach(scopes.tables[k]);
  scopes.release(true);
}
