// The name entries of one problem: those in its scopes, those the lexer makes for
// names no action declares, and those of closed scopes.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/runtime/bstring.h"

class displaytable;
class idrec;
class tree;

// Variable and parameter records and named tree nodes point at entries, so an entry
// lives until the problem record goes, whatever happens to its scope. Scope tables
// therefore only list entries; this owns them.
class name_entries {
 public:
  name_entries() = default;
  // Deletes every entry and the placeholder values made with them.
  ~name_entries();
  name_entries(const name_entries&) = delete;
  name_entries& operator=(const name_entries&) = delete;

  // A new entry of kind Nullid; with a placeholder its value is a new realzero node,
  // which this owns too (the entry only borrows its value).
  idrec* make(const bstring& name, uint32_t hash, bool placeholder);
  // A new realzero node that this owns, for an entry's value.
  tree* placeholder();
  // A copy of the text that this owns, for the string nodes the reader makes.
  bstring* keep_text(const bstring& text);
  int count() const { return static_cast<int>(entries_.size()); }

  // Closes the innermost scope: its entries leave every lookup but stay alive.
  static void close_scope(displaytable& scopes);
  // Closes every scope, as close_scope does.
  static void release_scopes(displaytable& scopes);

 private:
  std::vector<idrec*> entries_;
  std::vector<tree*> placeholders_;
  std::vector<bstring*> texts_;
};
