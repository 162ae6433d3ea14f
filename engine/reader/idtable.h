// Tables of name entries: the built-in functions, operators and constants, and the
// operations that add names to any table of entries.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/runtime/symtable.h"
#include "engine/record/idrec.h"

class name_entries;
struct textlocator;

// A table the adding operations fill owns its new entries unless an owner is given:
// the problem's scopes are filled with entries that the problem record owns.
class idtable : public SYMtable {
 public:
  struct builtin_info {
    const char* name;
    int argmask;  // bit n-1 set: n arguments allowed
    bool differential;
  };
  // The built-in functions and operators in their order (the names add_builtins enters).
  static std::vector<builtin_info> builtin_list();

  idtable() = default;
  // Deletes every entry, and the value trees of the constants it made.
  ~idtable() override;

  // The 100 built-in functions and operators, in their order.
  static void add_builtins(SYMtable& table);
  // PI, 3.141592653589793.
  static void add_pi(SYMtable& table);
  // "DUPLICATE OPERATOR NAME" when the name is in the table already.
  static idrec* add_operator(SYMtable& table, const char* name, int op, int selector, int selector2, int argmask,
                             int vector_args, idkind kind, name_entries* owner = nullptr);
  // A Literal with a new constant tree; "DUPLICATE BUILTIN NAME" when present.
  static idrec* add_constant(SYMtable& table, const char* name, double number);
  // Takes over an absent or Nullid entry; another kind is the script's conflict,
  // raised at `where` when it is given.
  static idrec* add_coordinate(SYMtable& table, const char* name, int number, name_entries* owner = nullptr,
                               const textlocator* where = nullptr);

  static idrec* lookup(const SYMtable& table, const bstring& name);
  // A new entry of the name inserted into the table.
  static idrec* insert_new(SYMtable& table, const bstring& name, name_entries* owner);
};

// How the lexer reads an entry: its symbol class by kind.
bool is_function_kind(idkind k);
