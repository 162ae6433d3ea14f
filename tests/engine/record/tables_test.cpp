// Constraint, equation and variable tables, name entries and the list of TABLE records.
#include <gtest/gtest.h>

#include <string>

#include "baselib/numerics/dlintab.h"
#include "baselib/runtime/textfile.h"
#include "engine/expr/constraints.h"
#include "engine/expr/equations.h"
#include "engine/record/idrec.h"
#include "engine/record/table.h"
#include "engine/record/variables.h"
#include "support/raised.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

TEST(RecordTables, ConstraintsGrowByEight) {
  balance bytes;
  constraintvector table;
  EXPECT_EQ(constrn::new_constraint(table), 1);
  EXPECT_EQ(table.capacity, 8);
  for (int i = 2; i <= 8; ++i) constrn::new_constraint(table);
  // The first eight constraints fill the capacity of 8, and the ninth forces the next step to 16.
  // Numbers are handed out from 1.
  EXPECT_EQ(constrn::new_constraint(table), 9);
  EXPECT_EQ(table.capacity, 16);
  constrn::define_constraint(table, 9, num(1));
  int64_t with_one = bytes.change();
  // The table owns the tree it is given and frees the one it replaces. One node goes and three
  // come, for the subtraction and its two operands, so the change is two nodes.
  constrn::define_constraint(table, 9, sub(coord(1), num(2)));
  EXPECT_EQ(bytes.change(), with_one + 2 * static_cast<int64_t>(sizeof(tree)));
  // Fills members of the constraint that hold memory of their own, so that release has more to
  // free than the main tree.
  table.items[9]->row_trees.push(coord(2));
  table.items[9]->volume_regions.resize(40);
  constrn::release(table);
  EXPECT_EQ(table.used, 0);
  EXPECT_EQ(table.capacity, 0);
  // Releasing an empty table must be harmless, since an owner may do it again on its way out.
  constrn::release(table);
  EXPECT_EQ(table.items, nullptr);
}

TEST(RecordTables, FirstVariableCopiesItsNameAndWeighsOne) {
  balance bytes;
  textfile script;
  variablevector vars;
  idrec entry(bstring("temp"));
  // The locator takes the file, then the column, then the line: 11 is the line that is checked
  // below.
  int i = vars.new_variable(&entry, textlocator{&script, 3, 11}, 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(vars.capacity, 32);
  const variablerec& v = *vars.items[1];
  EXPECT_STREQ(v.name.c_str(), "temp");
  // Compares addresses, not text: the variable has its own copy of the name and does not share the
  // characters of the entry.
  EXPECT_NE(v.name.c_str(), entry.name.c_str());
  EXPECT_EQ(v.entry, &entry);
  EXPECT_EQ(v.loc.line, 11);
  EXPECT_EQ(v.kind, 1);
  EXPECT_EQ(v.velocity, 0);
  EXPECT_EQ(v.mover, 0);
  EXPECT_EQ(v.threshold, 0.0);
  EXPECT_EQ(v.error_weight, 1.0);
}

TEST(RecordTables, EquationsOwnTheirTrees) {
  balance bytes;
  eqnvector eqs;
  EXPECT_EQ(eqns::new_equation(eqs), 1);
  EXPECT_EQ(eqs.capacity, 8);
  eqns::set_equation_pair(eqs, 1, coord(1), coord(2));
  // A single equation replaces the whole pair: both old trees are freed and the companion becomes
  // null.
  eqns::set_equation(eqs, 1, num(3));
  EXPECT_EQ(eqs.items[1]->companion, nullptr);
  // What remains is one equation record, the one new tree node and an array of nine pointers,
  // since a capacity of 8 counted from 1 also needs slot 0.
  EXPECT_EQ(bytes.change(), static_cast<int64_t>(sizeof(equationrec) + sizeof(tree) + 9 * sizeof(equationrec*)));
  eqs.items[1]->region_eqs.resize(2, 0);
  eqs.items[1]->region_eqs[2] = coord(3);
  eqs.items[1]->volume_jacobian.resize(2, 0);
  eqs.items[1]->volume_jacobian[2].push(coord(1));
  // Selector 0 asks for the general equation and a larger one for that region's own. Region 1 has
  // none, and the answer is null, not the general equation, so a caller has to handle that case
  // itself.
  EXPECT_EQ(eqns::get_equation(eqs, 1, 0)->rvalue, 3.0);
  EXPECT_EQ(eqns::get_equation(eqs, 1, 2)->op, zcoord);
  EXPECT_EQ(eqns::get_equation(eqs, 1, 1), nullptr);
  eqs.destruct();
  // The second call finds an empty vector and must not free anything twice.
  eqs.destruct();
}

TEST(RecordTables, InitialValuesGrowInStepsOfEight) {
  balance bytes;
  treevector initial;
  // Setting entry 11 of an empty list extends it to 11 and rounds the capacity up to 16. The
  // entries skipped on the way are null.
  eqns::set_initial(initial, 11, num(1));
  EXPECT_EQ(initial.length(), 11);
  EXPECT_EQ(initial.capacity(), 16);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(initial[i], nullptr);
  eqns::set_initial(initial, 11, num(2));
  // Writing to a lower entry fills a gap and does not shorten the list. The call before it
  // replaces an entry in use, whose old tree has to be freed.
  eqns::set_initial(initial, 3, num(3));
  EXPECT_EQ(initial.length(), 11);
  EXPECT_EQ(initial[11]->rvalue, 2.0);
  // Entries count from 1, so 0 is refused with an index error.
  EXPECT_NE(raised_text([&] { eqns::set_initial(initial, 0, nullptr); }).find("Index Error [0]"), std::string::npos);
}

TEST(NameEntries, KindsAndTheirNames) {
  EXPECT_EQ(kIdKinds, 23);
  EXPECT_STREQ(idkind_name(Coordinate), "Coordinate");
  EXPECT_STREQ(idkind_name(FunctionArgument), "Function Argument");
  EXPECT_STREQ(idkind_name(VectorVariable), "VectorVariable");
  // Numbers beyond the 23 kinds get a printable name too, so a message about a damaged entry can
  // still be written.
  EXPECT_STREQ(idkind_name(40), "Illegal");
  idrec e(bstring("SIN"));
  EXPECT_EQ(e.hash, bstring("SIN").hash());
  EXPECT_EQ(e.kind, Nullid);
  EXPECT_EQ(e.value, nullptr);
  tree v(realzero, 0);
  e.set(Variable, 4, 1, 2, &v);
  EXPECT_EQ(e.kind, Variable);
  EXPECT_EQ(e.index, 4);
  EXPECT_EQ(e.selector2, 2);
  // The entry stores the address it was given, not a copy of the tree.
  EXPECT_EQ(e.value, &v);
}

TEST(TableRecords, PushGrowsByEightAndDestructFreesTheData) {
  balance bytes;
  {
    Tablevec list;
    // This reference points into the list's array. It must not be used after the ninth push below,
    // which moves the records to a larger array; the later checks go through list[1] instead.
    table& first = list.push(bstring("heat.tbl"));
    EXPECT_EQ(first.index, 1);
    EXPECT_STREQ(first.name.c_str(), "heat.tbl");
    EXPECT_EQ(list.capacity, 8);
    first.codes[2] = 104;
    first.linear = new dlintab();
    // The plain new above is not counted, so its size is entered by hand. Otherwise the counter
    // would end too low once the list frees the object.
    account_bytes(static_cast<int64_t>(sizeof(dlintab)));
    for (int i = 2; i <= 9; ++i) list.push(bstring("more"));
    EXPECT_EQ(list.capacity, 16);
    EXPECT_EQ(list.count, 9);
    EXPECT_EQ(list[9].index, 9);
    // The records moved into the larger array with everything they hold.
    EXPECT_NE(list[1].linear, nullptr);
    EXPECT_EQ(list[1].parameter(), 4);
    tables::destruct(list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.items, nullptr);
  }
}

TEST(TableRecords, TheListHoldsAtMost65535) {
  balance bytes;
  Tablevec list;
  // Sets the length directly instead of pushing 65535 names. One more push must fail and leave the
  // count as it was.
  tables::resize(list, 65535, 65535);
  EXPECT_NE(raised_text([&] { list.push(bstring("one too many")); }).find("Too Many Tables"), std::string::npos);
  EXPECT_EQ(list.count, 65535);
}

}  // namespace
