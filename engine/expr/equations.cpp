// Equation records and the list of initial values.
#include "engine/expr/equations.h"

#include "baselib/runtime/exception.h"
#include "engine/record/tree.h"

// Stores equation trees in 1-based records and initial values in a 1-based list. The setters take
// over the tree they are given and free the one it replaces, and the destructor frees the two
// trees held by plain pointer. Access by equation index goes through record, which rejects an
// index outside the table.
equationrec::~equationrec() {
  trees::destruct(equation);
  trees::destruct(companion);
}

namespace eqns {

namespace {

equationrec* record(const eqnvector& table, int index) {
  if (index < 1 || index > table.used) index_error(index, table.used, "eqns");
  return table.items[index];
}

constexpr int kInitialStep = 8;

}  // namespace

int new_equation(eqnvector& table) {
  return table.append([] { return new equationrec(); });
}

void set_equation(eqnvector& table, int index, tree* t) { set_equation_pair(table, index, t, nullptr); }

// The record owns its companion as it owns the equation, so one replaced goes too.
void set_equation_pair(eqnvector& table, int index, tree* t, tree* companion) {
  equationrec* rec = record(table, index);
  // The old trees are freed before the new ones are stored, so t must not be the stored tree or
  // part of it.
  trees::destruct(rec->equation);
  trees::destruct(rec->companion);
  rec->equation = t;
  rec->companion = companion;
}

tree* get_equation(const eqnvector& table, int index, int region) {
  const equationrec* rec = record(table, index);
  if (region == 0) return rec->equation;
  // A region without an entry gives null, not an index error.
  return region >= 1 && region <= rec->region_eqs.length() ? rec->region_eqs[region] : nullptr;
}

void set_initial(treevector& list, int index, tree* t) {
  if (index < 1) index_error(index, list.length(), "eqns::set_initial");
  // With capacity 8 and index 20 the loop gives 24.
  int cap = list.capacity();
  while (cap < index) cap += kInitialStep;
  if (list.length() < index) list.resize(index, cap);
  trees::destruct(list[index]);
  list[index] = t;
}

}  // namespace eqns
