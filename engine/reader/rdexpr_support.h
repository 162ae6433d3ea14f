// Small helpers the section actions share: the problem's scopes, entries placed in
// them, named leaves and the parse errors at a value.
#pragma once
#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/paramtable.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/parsevalue.h"
#include "engine/record/idrec.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace rdsupport {

inline pderec& problem(parse_pde& p) { return *p.problem; }
inline SYMtable& global_scope(parse_pde& p) { return *p.problem->scopes.tables[1]; }
inline SYMtable& inner_scope(parse_pde& p) { return *p.problem->scopes.innermost(); }

// The entry of that name in the global scope, or null.
inline idrec* global_entry(parse_pde& p, const bstring& name) {
  return static_cast<idrec*>(global_scope(p).find(name, name.hash()));
}

// Lists the entry in the table. The problem record owns it; a table that already
// held the name would delete the entry offered, so that is refused before it happens.
// It does happen in a script: the name of a definition that follows one of the same
// name at once was read ahead, as a new name, before the first was listed.
inline void list_entry(SYMtable& table, idrec* e, const textlocator& where) {
  if (table.find(e->name, e->hash)) Thrower::parse_error(where, "Name has already been defined");
  table.insert(e);
}

[[noreturn]] inline void fail(const parsevalue& v, const char* message) { Thrower::parse_error(v.loc, message); }

// Room for one more parameter: past the table's last number the script is refused at
// `where`, before the new name is listed anywhere.
inline void require_param_room(const paramtable& table, const textlocator& where) {
  if (table.full())
    Thrower::parse_error(where, format_text("Too Many Definitions: at most %d", paramtable::kMostParams).c_str());
}

// The entry must be new (kind Nullid): "Name has already been defined" otherwise.
inline void require_new(const parsevalue& v) {
  if (!v.entry || v.entry->kind != Nullid) fail(v, "Name has already been defined");
}

// A leaf of the operator standing at `where`, with a 32-bit value.
inline tree* leaf(treeops op, int value, const textlocator& where) {
  textlocator at = where;
  tree* t = new tree(op, at);
  t->ivalue = value;
  return t;
}

// A leaf named by the entry (the node keeps a pointer to the entry's name).
inline tree* named_leaf(treeops op, int value, idrec* e, const textlocator& where) {
  tree* t = leaf(op, value, where);
  t->name = &e->name;
  return t;
}

}  // namespace rdsupport
