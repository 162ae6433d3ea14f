// The fit table: records, tree lookup and the closures of dependency lists.
#include "engine/expr/fitting.h"

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

// Keeps one numbered record for each distinct fit request, so that equal requests share a result.
// The make_fit forms search for a record of the same kind, argument and selectors, and append a
// new one only when there is none. Either way they take over the trees offered: a new record holds
// them until its destructor destroys them, and a match destroys them at once. The returned numbers
// serve find_fit_tree for lookup, and fit_closure and notints for walking lists of dependencies.
fitrec::~fitrec() {
  trees::destruct(argument);
  trees::destruct(second);
}

// The record stores its own number, which make_fit returns for new records and callers use from
// then on.
int fitting::new_fit() {
  const int i = append([] { return new fitrec(); });
  items[i]->index = i;
  return i;
}

// Numbers run from 1 to used. A bad one is an internal error here, whereas the lookup and the list
// walks below pass over it.
fitrec* fitting::record(int index) const {
  if (index < 1 || index > used)
    Thrower::internal_error(format_text("Index Error [%d] of %d in %s", index, used, "fitting").c_str());
  return items[index];
}

namespace {

// Order counts: the names A, B and B, A make two different records.
bool same_names(const bstringvector& a, const bstringvector& b) {
  if (a.length() != b.length()) return false;
  for (int i = 1; i <= a.length(); ++i)
    if (a[i].compare(b[i]) != 0) return false;
  return true;
}

// The first record of the kind with an equal argument that the test accepts, or 0.
template <class Same>
int find_equal(const fitting& table, int kind, const tree* t, Same&& same) {
  for (int i = 1; i <= table.used; ++i) {
    const fitrec* f = table.items[i];
    // The tree comparison comes last, so it runs only for records that already agree in kind and
    // selectors.
    if (f->kind == kind && same(*f) && trees::equal(f->argument, t)) return i;
  }
  return 0;
}

// A shared record: the trees offered go.
int reuse(int index, tree* t, tree* second) {
  // The caller's pointers are dead after this; only the returned number may be used.
  trees::destruct(t);
  trees::destruct(second);
  return index;
}

// The new record owns t from here on. The kind is stored in eight bits but searched for as an int,
// so it must lie in 0..255 to be found again.
fitrec* fresh(fitting& table, tree* t, int kind) {
  fitrec* f = table.record(table.new_fit());
  f->kind = static_cast<uint8_t>(kind);
  f->argument = t;
  return f;
}

}  // namespace

int fitting::make_fit(tree* t, int number, double value, int kind) {
  TRACE("fitting::make_fit");
  int i = find_equal(*this, kind, t, [&](const fitrec& f) {
    // A record that holds a second tree is not shared by this form, even when all else matches.
    return f.int_param == number && static_cast<double>(f.float_param) == value && !f.second;
  });
  if (i) return reuse(i, t, nullptr);
  fitrec* f = fresh(*this, t, kind);
  f->int_param = number;
  f->float_param = static_cast<float>(value);
  return f->index;
}

int fitting::make_fit(tree* t, int number, const bstring& name, int kind) {
  TRACE("fitting::make_fit");
  int i = find_equal(*this, kind, t, [&](const fitrec& f) {
    return f.selector1 == number && f.selector_names.length() == 1 && f.selector_names[1].compare(name) == 0 &&
           !f.second;
  });
  if (i) return reuse(i, t, nullptr);
  fitrec* f = fresh(*this, t, kind);
  f->selector1 = number;
  f->selector_names.append(name);
  return f->index;
}

int fitting::make_fit(tree* t, int number1, int number2, const bstringvector& names, int kind) {
  TRACE("fitting::make_fit");
  int i = find_equal(*this, kind, t, [&](const fitrec& f) {
    return f.selector1 == number1 && f.selector2 == number2 && same_names(f.selector_names, names) && !f.second;
  });
  if (i) return reuse(i, t, nullptr);
  fitrec* f = fresh(*this, t, kind);
  f->selector1 = number1;
  f->selector2 = number2;
  f->selector_names.assign(names);
  return f->index;
}

// Both trees pass to the table, and both must be equal for a record to be shared.
int fitting::make_fit(tree* t, tree* second, int kind) {
  TRACE("fitting::make_fit");
  int i = find_equal(*this, kind, t, [&](const fitrec& f) { return trees::equal(f.second, second); });
  if (i) return reuse(i, t, second);
  fitrec* f = fresh(*this, t, kind);
  f->second = second;
  return f->index;
}

// Takes the most specific tree there is: for region 2 and part 1, part_trees[2][1], else
// region_trees[2], else the argument. Region 0 goes straight to the argument. The tree stays the
// record's own, so callers must not destroy it.
tree* fitting::find_fit_tree(const fitting& table, int index, int region, int part) {
  if (index < 1 || index > table.used) return nullptr;
  const fitrec* f = table.items[index];
  if (region >= 1 && region <= f->region_trees.length()) {
    if (part > 0 && region <= f->part_trees.length() && part <= f->part_trees[region].length() &&
        f->part_trees[region][part])
      return f->part_trees[region][part];
    if (f->region_trees[region]) return f->region_trees[region];
  }
  return f->argument;
}

void fitting::fit_closure(pderec* problem, nvector& list) {
  if (!problem || !problem->formulas) return;
  const fitting& table = problem->formulas->fit_table;
  // The list is its own work queue: the length is read again on each pass, so numbers pushed below
  // are visited in turn. From {3}, where 3 depends on 5, and 5 on 3 and 7, it grows to {3, 5, 7}.
  // Pushing only absent numbers is what ends the loop when records depend on each other.
  for (int k = 1; k <= list.length(); ++k) {
    const int f = list[k];
    if (f < 1 || f > table.used) continue;
    const nvector& deps = table.items[f]->fit_deps;
    for (int d = 1; d <= deps.length(); ++d)
      if (!list.find(deps[d])) list.push(deps[d]);
  }
}

// Looks only at the numbers given, without following their dependencies; an indirect TIME_INTEGRAL
// is noticed only if fit_closure has already added it to the list.
void fitting::notints(pderec* problem, const nvector& list) {
  if (!problem || !problem->formulas) return;
  const fitting& table = problem->formulas->fit_table;
  for (int k = 1; k <= list.length(); ++k) {
    const int f = list[k];
    if (f < 1 || f > table.used || table.items[f]->kind != timeint) continue;
    // The error points at the argument's place in the script, or at a default location when the
    // record has no argument.
    const tree* a = table.items[f]->argument;
    Thrower::parse_error(a ? a->loc : textlocator{},
                         "Implicit dependences of variables\nin TIME_INTEGRALs are illegal.\nUse a GLOBAL VARIABLE.");
  }
}
