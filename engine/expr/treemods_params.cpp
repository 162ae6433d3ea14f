// Substitution of parameter, array, matrix and function definitions, fill
// arguments, and the small rewriting passes of the analysis.
#include <vector>

#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/treesimp_support.h"
#include "engine/record/idrec.h"

using namespace simp;

namespace treemods {

namespace {

// Replaces references in a tree by copies of their definitions, recursively, and offers small
// passes that swap operators, fill slots or drop directions. During expansion a list of open
// definitions catches recursion, and a stack of call frames resolves function arguments, which are
// expanded at each use and not at the call. Selected names can be intercepted: they become
// argument leaves of the pseudo function 2047, which arg_substitute fills later. Each step returns
// the tree that takes the place of its input, and the replaced node is dropped only once its
// successor stands.
constexpr int kFillFunction = 2047;

// One function call being expanded: its index, every actual argument, and how
// many definitions were open when it was made (its arguments belong there).
struct frame {
  int function;
  // Borrowed pointers: the trees still belong to the call node, which therefore has to outlive the
  // frame.
  std::vector<tree*> args;
  size_t open_at;
};

// A definition being expanded: a parameter (index > 0) or a function (index < 0).
struct open_definition {
  // Array and matrix elements use 0x40000000 plus their index, which keeps them apart from both
  // parameters and functions.
  int key;
  const bstring* name;
};

// The state of one expansion; frames grow with the nesting of calls.
struct expansion {
  modifier& m;
  std::vector<frame> frames;
  std::vector<open_definition> open;
  // Definitions past this count do not enclose the tree being expanded.
  size_t visible;
};

tree* expand(expansion& x, tree* t);

void check_recursion(expansion& x, tree* at, int key) {
  // Looks only at the first visible entries. In f(f(x)) the inner call is an argument, expanded
  // with the count from before the outer f was opened, so it is not taken for recursion.
  for (size_t i = 0; i < x.visible && i < x.open.size(); ++i)
    if (x.open[i].key == key)
      Thrower::tree_error(at, format_text("Recursive Definition of %s", at->name ? at->name->c_str() : "").c_str());
}

// A copy of the definition at the reference's position, itself expanded.
tree* expand_definition(expansion& x, tree* at, const tree* def, int key) {
  check_recursion(x, at, key);
  // The stored definition serves other references too, so only a copy is expanded; it takes the
  // position of the reference so that errors point to the place of use.
  tree* c = trees::copy(def);
  c->loc = at->loc;
  const size_t saved = x.visible;
  x.open.push_back({key, at->name});
  x.visible = x.open.size();
  tree* r;
  try {
    r = expand(x, c);
  } catch (...) {
    // Every node of the copy is still reachable from it: nothing is freed
    // before its replacement stands.
    trees::destruct(c);
    // The entry in open is not removed on this path. That is harmless because the expansion state
    // is local to copy_params and is given up with the exception.
    throw;
  }
  x.open.pop_back();
  x.visible = saved;
  return r;
}

tree* fill_leaf(tree* t, int j) {
  // The low 4 bits hold the slot and the rest the function: slot 2 gives 2047 * 16 + 2 = 32754,
  // which still fits a short.
  tree* f = new tree(fargop, static_cast<short>(kFillFunction * 16 + j));
  f->loc = t->loc;
  f->name = t->name;
  drop(t);
  return f;
}

tree* parameter_leaf(expansion& x, tree* t) {
  modifier& m = x.m;
  int i = t->ivalue;
  // Stages lie in consecutive records: index 5 at stage 3 reads record 7, and stage 1 reads record
  // 5 itself.
  if (t->op == stageparam && passes::problem_stage(m) > 0) i += passes::problem_stage(m) - 1;
  if (!m.params) return t;
  if (m.mark_used) m.params->record(i)->used_mark = 1;
  tree* d = m.params->compartment_tree(i, m.compartment);
  // Without a definition for this compartment the reference stays in the tree as it is.
  if (!d) return t;
  int intercepted = 0;
  // The scan runs to the end, so if a parameter was listed twice the highest slot wins. An
  // intercepted parameter is not expanded.
  for (int j = 1; j <= m.nintercept; ++j)
    if (m.iparams[j] == i) intercepted = j;
  if (intercepted) return fill_leaf(t, intercepted);
  tree* r = expand_definition(x, t, d, i);
  drop(t);
  return r;
}

tree* argument_leaf(expansion& x, tree* t) {
  // Undoes the packing: an ivalue of 35 means function 2, argument 3.
  const int f = t->ivalue >> 4, j = t->ivalue & 15;
  // Searches from the innermost call outwards, so with nested calls of one function the latest
  // arguments apply.
  for (size_t k = x.frames.size(); k-- > 0;) {
    frame& fr = x.frames[k];
    if (fr.function != f) continue;
    if (j < 1 || j > static_cast<int>(fr.args.size())) return t;
    // The argument is expanded where the call stands, not inside the body.
    tree* c = trees::copy(fr.args[j - 1]);
    c->loc = t->loc;
    const size_t saved = x.visible;
    // Recursion is judged as of the moment of the call, so definitions opened since then, the
    // function body among them, do not count against the argument.
    x.visible = fr.open_at;
    tree* r = expand(x, c);
    x.visible = saved;
    drop(t);
    return r;
  }
  // No open call belongs to this argument, as with slots made by fill_leaf, so the leaf stays for
  // a later pass.
  return t;
}

tree* leaf(expansion& x, tree* t) {
  modifier& m = x.m;
  if (t->op == param || t->op == stageparam) return parameter_leaf(x, t);
  if (t->op == fargop) return argument_leaf(x, t);
  // A zero entry means that the slot intercepts no variable or coordinate, so it is tested before
  // the comparison. Going downwards gives the highest slot precedence, as for parameters.
  for (int j = m.nintercept; j >= 1; --j) {
    if ((t->op == varble && m.ivars[j] && t->ivalue == m.ivars[j]) || (m.icoords[j] && t->op == m.icoords[j]))
      return fill_leaf(t, j);
  }
  return t;
}

// The element list of an ARRAY or MATRIX for the compartment.
bool regional_list(const modifier& m, const paramrec* p) { return p->regional && m.compartment != 0; }

tree* array_element(expansion& x, tree* t) {
  modifier& m = x.m;
  tree* index = t->child1;
  // The index has just been expanded, so its class is determined again. Only a constant number
  // selects an element; with any other index the reference is kept.
  treeclas::classify_rhs(m, index);
  if (!is_realval(index) || index->rhsclass != Constex || !m.params) return t;
  paramrec* p = m.params->record(t->ivalue);
  if (m.mark_used) p->used_mark = 1;
  // The conversion cuts off the fraction, so an index of 2.7 selects element 2.
  const int i = static_cast<int>(index->rvalue);
  const treevector* list = &p->elements;
  if (regional_list(m, p)) list = m.compartment <= p->region_elements.length() ? &p->region_elements[m.compartment] : nullptr;
  // An index outside the list leaves the reference, as an empty element does.
  if (!list || i < 1 || i > list->length() || !(*list)[i]) return t;
  // The key stands for the whole array, not the element. An element whose definition refers to
  // another element of the same array is therefore reported as recursive.
  tree* r = expand_definition(x, t, (*list)[i], 0x40000000 + t->ivalue);
  drop(t);
  return r;
}

tree* matrix_element(expansion& x, tree* t) {
  modifier& m = x.m;
  treeclas::classify_rhs(m, t->child1);
  treeclas::classify_rhs(m, t->child2);
  const tree* row = t->child1;
  const tree* col = t->child2;
  if (!is_realval(row) || !is_realval(col) || row->rhsclass != Constex || col->rhsclass != Constex || !m.params)
    return t;
  paramrec* p = m.params->record(t->ivalue);
  if (m.mark_used) p->used_mark = 1;
  const int i = static_cast<int>(row->rvalue), j = static_cast<int>(col->rvalue);
  const treevector2* rows = &p->rows;
  if (regional_list(m, p)) rows = m.compartment <= p->region_rows.length() ? &p->region_rows[m.compartment] : nullptr;
  if (!rows || i < 1 || i > rows->length()) return t;
  const treevector& r = (*rows)[i];
  // The column is checked against its own row, since rows may differ in length; a missing element
  // leaves the reference.
  if (j < 1 || j > r.length() || !r[j]) return t;
  tree* e = expand_definition(x, t, r[j], 0x40000000 + t->ivalue);
  drop(t);
  return e;
}

tree* function_call(expansion& x, tree* t) {
  modifier& m = x.m;
  const int f = t->ivalue;
  tree* d = m.params ? m.params->compartment_tree(f, m.compartment) : nullptr;
  if (!d) Thrower::internal_error("Missing FPARAM definition");
  // The worklist belongs to the modifier and is reused, so earlier entries have to go before
  // find_fits adds those of this body.
  m.worklist.resize(0);
  find_fits(m, m.worklist, d);
  // A fit that depends on the arguments keeps the call whole: it is returned untouched, with its
  // arguments unexpanded.
  for (int i = 1; i <= m.worklist.length(); ++i)
    if (passes::fit_uses_arguments(m, m.worklist[i])) return t;
  // Takes the visible count before the body is opened, which is the context that argument_leaf
  // restores for the arguments.
  frame fr{f, {}, x.visible};
  passes::each_argument(t, [&](tree* a) { fr.args.push_back(a); });
  x.frames.push_back(std::move(fr));
  // The negative key separates function f from a parameter with the same index.
  tree* r = expand_definition(x, t, d, -f);
  x.frames.pop_back();
  // The frame pointed into the argument trees of t, so t can go only after the body is expanded
  // and the frame popped.
  drop(t);
  return r;
}

void expand_children(expansion& x, tree* t, std::initializer_list<int> order) {
  // Slots beyond the arity are skipped, so callers may name more children than a node has.
  for (int i : order)
    if (i <= t->arity) passes::child_slot(t, i) = expand(x, passes::child_slot(t, i));
}

tree* expand(expansion& x, tree* t) {
  trees::check_stack_room(t);
  if (!t) return t;
  switch (t->opclass) {
    case leafop: return leaf(x, t);
    case unop:
      t->child1 = expand(x, t->child1);
      // The child comes first, because an index given by a parameter becomes a number only through
      // its expansion.
      return t->op == arrayix ? array_element(x, t) : t;
    case binop:
      expand_children(x, t, {1, 2});
      return t->op == matrixix ? matrix_element(x, t) : t;
    case complexop:
      if (t->op != complex0) expand_children(x, t, {1, 2});
      return t;
    case vectorop:
      if (t->op != nullvector && t->op != unormop) expand_children(x, t, {1, 2, 3});
      return t;
    case weirdop:
      switch (t->op) {
        case ifthen:
        case swageif:
        case rampif: expand_children(x, t, {3, 1, 2}); return t;
        case pointval:
        case sumop: expand_children(x, t, {1, 2, 3}); return t;
        case nodexyz: t->child1 = expand(x, t->child1); return t;
        case evalop:
          t->child1 = expand(x, t->child1);
          // A bare parameter as second child remains a reference; anything else in that place is
          // expanded.
          if (!is_op(t->child2, param)) t->child2 = expand(x, t->child2);
          return t;
        case function: return function_call(x, t);
        default: trees::illegal_op(t);
      }
    case integrop:
    case derivop: t->child1 = expand(x, t->child1); return t;
    default: trees::illegal_op(t);
  }
}

tree* fill(modifier& m, tree* t, const tree* a1, const tree* a2) {
  if (!t) return t;
  if (t->op == fargop) {
    const int f = t->ivalue >> 4, j = t->ivalue & 15;
    if (f != kFillFunction) {
      drop(t);
      return nullptr;
    }
    // There are only two trees to fill in, so a slot above 2, which interception can create, is an
    // error here.
    if (j != 1 && j != 2) Thrower::tree_error(t, "Illegal argument index");
    tree* c = trees::copy(j == 1 ? a1 : a2);
    drop(t);
    return c;
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i) passes::child_slot(t, i) = fill(m, passes::child_slot(t, i), a1, a2);
  // Children are filled before their parent is simplified, so the simplifier sees the final
  // operands.
  return treesimp::simplify(m, t);
}

tree* replace_op(modifier& m, tree* t, int op, bool by_value, double value, int new_op) {
  if (!t) return t;
  if (t->op == op) {
    if (by_value) {
      // The number is built from t before t is dropped, and the whole subtree below the match goes
      // with it.
      tree* r = number(value, t);
      drop(t);
      return r;
    }
    // Only the operator changes. The children are kept and are not searched for further matches.
    t->set_op(static_cast<treeops>(new_op));
  } else {
    for (int i = 1; i <= t->arity && i <= 3; ++i)
      passes::child_slot(t, i) = replace_op(m, passes::child_slot(t, i), op, by_value, value, new_op);
  }
  return treesimp::simplify(m, t);
}

// Compares the selector modulo 4. With d = 2, selectors 3 and 7 are beyond, while 4 gives 0 and is
// not beyond any dimension.
bool beyond(int selector, int d) { return selector % 4 > d; }

}  // namespace

// Expands t itself in spite of the name; only the definitions are copied. The caller must go on
// with the returned tree.
tree* copy_params(modifier& m, tree* t) {
  TRACE("treemods::copy_params");
  expansion x{m, {}, {}, 0};
  return expand(x, t);
}

tree* intercept_params(modifier& m, tree* t, idrec* const* names, int n) {
  m.nintercept = n;
  for (int j = 1; j <= n; ++j) {
    // Clears all three tables for the slot, since the leaves compare against each of them and an
    // old entry would still match. At most one is set again below.
    m.iparams[j] = m.ivars[j] = m.icoords[j] = 0;
    const idrec* e = names[j];
    if (!e) continue;
    switch (e->kind) {
      case Parameter:
      case StagedParameter: m.iparams[j] = e->index; break;
      case Variable: m.ivars[j] = e->index; break;
      case Coordinate:
        // Coordinates 1 to 4 map to the consecutive operators from xcoord to xcoord + 3; other
        // indices leave the slot empty.
        if (e->index >= 1 && e->index <= 4) m.icoords[j] = xcoord + e->index - 1;
        break;
      default: break;
    }
  }
  // The destructor also runs when expansion throws. Otherwise a later copy_params with the same
  // modifier would go on intercepting these names.
  struct reset {
    modifier& m;
    ~reset() { m.nintercept = 0; }
  } guard{m};
  return copy_params(m, t);
}

tree* arg_substitute(modifier& m, tree* t, const tree* a1, const tree* a2) {
  passes::check_own_trace("TBTable error in arg_substitute!");
  return fill(m, t, a1, a2);
}

tree* substitute(modifier& m, tree* t, int op, double value) { return replace_op(m, t, op, true, value, 0); }
tree* substitute(modifier& m, tree* t, int op, int new_op) { return replace_op(m, t, op, false, 0, new_op); }

// Retypes matching nodes in place without simplifying, so the root pointer never changes. The name
// pointer is stored as given, so the string has to outlive the nodes.
tree* substitute(modifier& m, tree* t, int op, int new_op, int ivalue, bstring* name) {
  trees::check_stack_room(t);
  if (!t) return t;
  if (t->op == op) {
    t->set_op(static_cast<treeops>(new_op));
    t->ivalue = static_cast<int16_t>(ivalue);
    t->name = name;
    return t;
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    passes::child_slot(t, i) = substitute(m, passes::child_slot(t, i), op, new_op, ivalue, name);
  return t;
}

tree* copy_substitute(modifier& m, const tree* t, int op, double value) {
  return substitute(m, trees::copy(t), op, value);
}

tree* floatdt(modifier& m, tree* t, int j, const tree* r) {
  if (!t) return t;
  if (t->op == deriv && t->dsel1 == 4 && is_op(t->child1, varble) && t->child1->ivalue == j) {
    drop(t);
    // Each match receives its own copy of r, and that copy is not searched again.
    return trees::copy(r);
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i) passes::child_slot(t, i) = floatdt(m, passes::child_slot(t, i), j, r);
  return t;
}

tree* dimensionalize(modifier& m, tree* t, int d) {
  if (!t) return t;
  const bool derivative_leaf = t->op == varble || t->op == eigvec || t->op == deriv;
  // A derivative in a direction that d dimensions do not have is zero: with d = 2, a variable
  // whose dsel1 is 3 becomes the number 0.
  if (derivative_leaf && (beyond(t->dsel1, d) || beyond(t->dsel2, d))) {
    tree* z = number(0, t);
    z->op = realval;
    drop(t);
    return z;
  }
  if (d == 2 && t->op == vector && t->arity == 3 && t->child3) {
    // In two dimensions a vector of three components is reduced to its third. It is taken out
    // first, so dropping t frees only the rest.
    tree* third = take(t, 3);
    drop(t);
    return dimensionalize(m, third, d);
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    passes::child_slot(t, i) = dimensionalize(m, passes::child_slot(t, i), d);
  return t;
}

void motion_convert(modifier& m, tree* t, const nvector& links, bstringvector& names) {
  for (int k = 1; k <= 3 && k <= links.length(); ++k) {
    const int v = links[k];
    if (v == 0) continue;
    bstring* name = v <= names.length() ? &names[v] : nullptr;
    // The result can be ignored because this overload works in place. With links (0, 5) the first
    // coordinate stays and the second becomes variable 5; a converted node is no longer a
    // coordinate, so later rounds pass over it.
    substitute(m, t, xcoord + k - 1, varble, v, name);
  }
}

tree* complex_branch(modifier& m, tree* t) {
  // Tells the caller whether a branch was chosen, and is reset first so that an early return
  // reports no change.
  m.changed = 0;
  if (!t || (t->op != realpart && t->op != imagpart) || !is_op(t->child1, complexval)) return t;
  tree* c = t->child1;
  // The kept part is detached before the rest is dropped: the realpart of complexval(a, b) returns
  // a and frees b.
  tree* kept = take(c, t->op == realpart ? 1 : 2);
  drop(t);
  m.changed = 1;
  return kept;
}

}  // namespace treemods
