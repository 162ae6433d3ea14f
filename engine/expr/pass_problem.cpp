// The problem as the tree passes see it through their modifier.
#include "engine/expr/pass_problem.h"

#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/record/metricrec.h"
#include "engine/record/pderec.h"
#include "engine/record/table.h"
#include "engine/record/tree.h"

namespace passes {

namespace {

// Answers the passes' questions by following the modifier's problem, formulas and params pointers,
// testing them first, so an unbound modifier yields 0, false or null, yet counts as Cartesian. Fit
// lookups also depend on the modifier's compartment, so the same index can give another answer
// after a rebind. Metric trees are returned as the problem's own, not as copies, whereas
// store_val_derivative takes over the tree it is given.
const metricrec* metric(const modifier& m) { return m.problem ? &m.problem->metric : nullptr; }

const tree* pick(const metricrec* r, tree* const metricrec::*a, tree* const metricrec::*b, tree* const metricrec::*c,
                 int k) {
  // Null comes back both for a k outside 1..3 and for a metric tree that is not set, so a caller
  // cannot tell the two apart.
  if (!r || k < 1 || k > 3) return nullptr;
  return r->*(k == 1 ? a : (k == 2 ? b : c));
}

}  // namespace

int dimension(const modifier& m) { return m.problem ? m.problem->dimension : 0; }
bool moving_mesh(const modifier& m) { return m.problem && m.problem->MOVING; }
bool scalar_equations(const modifier& m) { return m.problem && m.problem->scalar_eq; }
int basis_kind(const modifier& m) { return m.problem ? m.problem->basis_id : 0; }

bool scalar_variable(const modifier& m, int j) {
  // Variables are numbered from 1, so j equal to variables.used is still valid and 0 is not.
  if (!m.problem || j < 1 || j > m.problem->variables.used) return false;
  const variablerec* v = m.problem->variables.items[j];
  return v && v->kind != 0;
}

int problem_stage(const modifier& m) { return m.problem ? m.problem->stage : 0; }
// The leading :: is needed because inside this namespace the plain name means this function, not
// the geometry kind.
bool cartesian(const modifier& m) { return !m.problem || m.problem->metric.geomkind == ::cartesian; }

const tree* metric_h(const modifier& m, int k) { return pick(metric(m), &metricrec::h1, &metricrec::h2, &metricrec::h3, k); }
const tree* metric_m(const modifier& m, int k) { return pick(metric(m), &metricrec::m1, &metricrec::m2, &metricrec::m3, k); }
const tree* metric_J(const modifier& m) { return m.problem ? m.problem->metric.jacobian : nullptr; }

const tree* metric_E(const modifier& m, int i, int k) {
  if (!m.problem || i < 1 || i > 3 || k < 1 || k > 3) return nullptr;
  return m.problem->metric.E[i][k];
}

// Reports only whether the entry is set; it does not hand it out.
bool metric_F(const modifier& m, int k) { return m.problem && k >= 1 && k <= 3 && m.problem->metric.F[k]; }

table* table_record(const modifier& m, int index) {
  if (!m.params || index < 1 || index > m.params->tables.count) return nullptr;
  return &m.params->tables[index];
}

namespace {

fitrec* fit_record(const modifier& m, int index) {
  if (!m.formulas || index < 1 || index > m.formulas->fit_table.used) return nullptr;
  return m.formulas->fit_table[index];
}

}  // namespace

tree* fit_tree(const modifier& m, int index, int part) {
  // The index is passed on without a range check here, unlike in the lookups that go through
  // fit_record.
  return m.formulas ? fitting::find_fit_tree(m.formulas->fit_table, index, m.compartment, part) : nullptr;
}

bool fit_applies(const modifier& m, int index) {
  const fitrec* f = fit_record(m, index);
  return f && f->applies(m.compartment);
}

bool fit_uses_arguments(const modifier& m, int index) {
  const fitrec* f = fit_record(m, index);
  return f && f->uses_arguments;
}

void store_val_derivative(modifier& m, int index, int j, tree* derivative) {
  fitrec* f = fit_record(m, index);
  const int c = m.compartment;
  // The derivative belongs to this function from the call on: when no record, compartment or
  // variable can take it, it is destroyed, so the caller must not use it afterwards.
  if (!f || c < 1 || j < 1) {
    trees::destruct(derivative);
    return;
  }
  // The outer list must reach c before its row is referenced: for j = 3 in compartment 2 it grows
  // to 2 entries, then row 2 grows to 3.
  if (f->part_trees.length() < c) f->part_trees.resize(c, 0);
  treevector& parts = f->part_trees[c];
  if (parts.length() < j) parts.resize(j, 0);
  parts.set(j, derivative);
  f->has_parts = 1;
}

}  // namespace passes
