// The built-in name table and the adding of names: kinds, operators, argument masks,
// PI, duplicates and coordinate conflicts; name entries owned by the problem.
#include <gtest/gtest.h>

#include "baselib/runtime/displaytable.h"
#include "engine/reader/idtable.h"
#include "engine/record/name_entries.h"
#include "engine/record/tree.h"
#include "support/capture_log.h"
#include "support/raised.h"

namespace {

// Checks the table of built-in names and the rules for adding others. add_builtins and add_pi fill
// a table, and this helper finds entries by exact spelling. Problem names go through insert_new or
// add_coordinate into a scope's table, while a name_entries owner keeps the entries themselves.
// Closing a scope therefore ends the lookup but not the life of an entry, and pointers to it stay
// good until the owner frees it.
idrec* builtin(const idtable& t, const char* name) { return idtable::lookup(t, bstring(name)); }

TEST(NameTable, BuiltInsHaveTheirOperatorsAndArgumentCounts) {
  idtable t;
  idtable::add_builtins(t);
  idtable::add_pi(t);
  struct row {
    const char* name;
    idkind kind;
    treeops op;
    int argmask, selector, selector2, vector_args;
  };
  // The argument mask has one bit for each permitted count: 1 is one argument, 8 is four, and MAX
  // with 14 = 2 + 4 + 8 takes two to four. For GLOBALMAX_Y and TIMEMIN_T the selector is the
  // coordinate number, 2 for y and 4 for time.
  const row rows[] = {
      {"SIN", Function, sinop, 1, 0, 0, 0},          {"MAX", Function, maxop, 14, 0, 0, 0},
      {"SWAGE", Function, swageif, 8, 0, 0, 0},      {"ZBOUNDARY", Function, bzposop, 5, 0, 0, 0},
      {"SURF_INTEGRAL", Function, surfint, 15, 0, 0, 0}, {"FIT", Function, fitfun, 3, 0, 0, 0},
      {"DEL2", DifferentialOp, del2, 1, 1, 1, 0},   {"CURL", DifferentialOp, vcurl, 7, 1, 0, 1},
      {"GLOBALMAX_Y", Function, maxspot, 1, 2, 0, 0}, {"TIMEMIN_T", Function, minspot, 1, 4, 0, 0},
      {"XXCOMP", Function, txxcomp, 7, 0, 0, 1},    {"SQRT", Function, sqrtop, 1, 0, 0, 0},
      {"TIME_ERROR", Function, timerrop, 1, 0, 0, 0},
  };
  for (const row& r : rows) {
    idrec* e = builtin(t, r.name);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->kind, r.kind) << r.name;
    EXPECT_EQ(e->index, r.op) << r.name;
    EXPECT_EQ(e->argmask, r.argmask) << r.name;
    EXPECT_EQ(e->selector, r.selector) << r.name;
    EXPECT_EQ(e->selector2, r.selector2) << r.name;
    EXPECT_EQ(e->vector_args, r.vector_args) << r.name;
    // Operators carry no value tree. PI, checked below, is a literal and must have one.
    EXPECT_EQ(e->value, nullptr) << r.name;
  }
  idrec* pi = builtin(t, "PI");
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(pi->kind, Literal);
  ASSERT_NE(pi->value, nullptr);
  EXPECT_EQ(pi->value->op, realval);
  EXPECT_EQ(pi->value->rvalue, 3.141592653589793);
  EXPECT_EQ(builtin(t, "sin"), nullptr);  // names are upper-cased before the lookup
}

TEST(NameTable, DuplicatesAndCoordinateConflictsAreRefused) {
  CaptureLog log;
  idtable t;
  idtable::add_builtins(t);
  // The name alone decides: even the same operator under the same name is refused.
  rt_exception e = raised([&] { idtable::add_operator(t, "SIN", sinop, 0, 0, 1, 0, Function); });
  EXPECT_EQ(e.kind, 1);
  EXPECT_NE(std::string(e.text()).find("DUPLICATE OPERATOR NAME"), std::string::npos);
  idtable::add_pi(t);
  e = raised([&] { idtable::add_pi(t); });
  EXPECT_NE(std::string(e.text()).find("DUPLICATE BUILTIN NAME"), std::string::npos);

  displaytable scopes;
  name_entries owner;
  SYMtable& global = *scopes.nest();
  idrec* x = idtable::add_coordinate(global, "X", 1, &owner);
  EXPECT_EQ(x->kind, Coordinate);
  EXPECT_EQ(x->index, 1);
  e = raised([&] { idtable::add_coordinate(global, "X", 2, &owner); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "Coordinate name 'X' Conflicts with use of the name as a Coordinate");
  // add_coordinate is given no source position, so the error's location names no file.
  EXPECT_EQ(e.location()->file, nullptr);
  idrec* k = idtable::insert_new(global, bstring("K"), &owner);
  // Setting a kind is what makes K declared. R below is left as insert_new made it and can still
  // become a coordinate.
  k->kind = Parameter;
  EXPECT_STREQ(raised_text([&] { idtable::add_coordinate(global, "K", 2, &owner); }).c_str(),
               "Coordinate name 'K' Conflicts with use of the name as a Parameter");
  // A name nobody declared yet is taken over.
  idrec* r = idtable::insert_new(global, bstring("R"), &owner);
  // The same entry comes back, so pointers taken before the name was declared stay valid.
  EXPECT_EQ(idtable::add_coordinate(global, "R", 2, &owner), r);
  EXPECT_EQ(r->kind, Coordinate);
  // The three are X, K and R. Neither the refused additions nor the takeover of R made another
  // entry.
  EXPECT_EQ(owner.count(), 3);
  // owner is declared after scopes and so is destroyed first. The scopes are released here while
  // their entries still exist.
  name_entries::release_scopes(scopes);
}

// Entries outlive the scope that listed them; the owner frees them once.
TEST(NameTable, ClosedScopesLeaveTheirEntriesAlive) {
  displaytable scopes;
  name_entries owner;
  scopes.nest();
  SYMtable& inner = *scopes.nest();
  bstring i("I");
  idrec* e = idtable::insert_new(inner, i, &owner);
  e->kind = RepeatVariable;
  EXPECT_EQ(scopes.find(i, i.hash()), e);
  name_entries::close_scope(scopes);
  // Two scopes were nested, so closing the inner one leaves only the outer one.
  EXPECT_EQ(scopes.top, 1);
  EXPECT_EQ(scopes.find(i, i.hash()), nullptr);
  EXPECT_EQ(e->kind, RepeatVariable);
  EXPECT_STREQ(e->name.c_str(), "I");
  // With true as the last argument, make gives the entry a value tree that starts as realzero.
  idrec* fresh = owner.make(bstring("NEW"), bstring("NEW").hash(), true);
  ASSERT_NE(fresh->value, nullptr);
  EXPECT_EQ(fresh->value->op, realzero);
  name_entries::release_scopes(scopes);
}

// A function argument's number is parameter * 16 + argument, past 16 bits; vector
// components may be any variable.
TEST(NameTable, EntryNumbersHoldMoreThanSixteenBits) {
  idrec e(bstring("ARG"));
  // 5000 * 16 + 3 = 80003. Cut to 16 bits it would come back as 14467.
  e.set(FunctionArgument, 5000 * 16 + 3, 0, 0, nullptr);
  EXPECT_EQ(e.index, 80003);
  e.size = 70000;
  // 300 is more than a single byte can hold.
  e.components[1] = 300;
  EXPECT_EQ(e.size, 70000);
  EXPECT_EQ(e.components[1], 300);
}

}  // namespace
