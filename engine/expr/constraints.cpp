// Constraint records: appending, setting the formula and releasing.
#include "engine/expr/constraints.h"

#include "baselib/runtime/exception.h"
#include "engine/record/tree.h"

// Manages constraint records that own their trees: new_constraint appends an empty record and
// returns its number, which define_constraint then uses to attach a formula.
constraintrec::~constraintrec() {
  trees::destruct(formula);
  trees::destruct(second);
}

namespace constrn {

int new_constraint(constraintvector& table) {
  return table.append([] { return new constraintrec(); });
}

void define_constraint(constraintvector& table, int index, tree* t) {
  if (index < 1 || index > table.used) index_error(index, table.used, "constrn::define_constraint");
  constraintrec* rec = table.items[index];
  // The old formula is freed first, so t must not be the tree this record already holds.
  trees::destruct(rec->formula);
  rec->formula = t;
}

void release(constraintvector& table) { table.release(); }

}  // namespace constrn
