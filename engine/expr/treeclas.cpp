// RHS, TIME and ORDER classification, their merge rules and function calls.
#include "engine/expr/treeclas.h"

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/pass_support.h"
#include "engine/expr/treeclas_calls.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/idrec.h"
#include "engine/expr/paramtable.h"
#include "engine/record/table.h"

namespace treeclas {

// Gives tree nodes an RHS, a TIME and an ORDER class in three separate recursive passes. Each pass
// switches on opclass, classifies the operands, stores the result in the node and returns it; the
// classmerge functions combine what the children have stored. The ORDER pass reads stored RHS
// classes, so classify_rhs has to run first on the same tree. Function calls go through
// classify_call, which keeps the argument classes on a stack in the modifier for argument_class to
// read, while parameters lead to definition trees chosen by compartment and stage.
tree* definition_of(modifier& m, tree* leaf) {
  if (!m.params) return nullptr;
  int index = leaf->ivalue;
  // Stages count from 1 and follow each other in the table: ivalue 7 at stage 3 reads entry 9.
  if (leaf->op == stageparam && m.stage > 0) index += m.stage - 1;
  return m.params->compartment_tree(index, m.compartment);
}

// The leaf packs function and argument number, so 35 means function 2, argument 3. The class found
// belongs to whichever pass opened the level, an RHS class under rhs_of and an order under
// order_of. An unknown function or argument gives 0.
int argument_class(modifier& m, tree* leaf) {
  const int f = leaf->ivalue >> 4, a = leaf->ivalue & 15;
  for (int level = m.callstack.length(); level >= 1; --level) {
    if (m.callstack[level] != f) continue;
    const bvector& classes = m.argclasses[level];
    return a >= 1 && a <= classes.length() ? classes[a] : 0;
  }
  return 0;
}

int classify_call(modifier& m, tree* call, int (*fn)(modifier&, tree*)) {
  // The stack holds only functions whose bodies are being classified. A function that reaches
  // itself through its body is rejected, while f(f(x)) passes, because arguments are classified
  // before f is pushed.
  const int f = call->ivalue;
  for (int level = 1; level <= m.callstack.length(); ++level)
    if (m.callstack[level] == f)
      Thrower::tree_error(call, format_text("Recursive Definition of %s", call->name ? call->name->c_str() : "").c_str());
  int n = 0;
  passes::each_argument(call, [&](tree*) { ++n; });
  // The arguments are classified before the level exists: a call inside an
  // argument opens and closes its own level.
  bvector classes(n, n);
  int i = 0;
  passes::each_argument(call, [&](tree* arg) { classes[++i] = static_cast<uint8_t>(fn(m, arg)); });
  const int level = m.callstack.length() + 1;
  m.callstack.push(static_cast<uint16_t>(f));
  m.argclasses.resize(level);
  m.argclasses[level].copy(classes);
  // The destructor closes the level on return and also when an exception leaves the body, so the
  // stack and the argument lists keep equal lengths.
  struct pop_level {
    modifier& m;
    int level;
    ~pop_level() {
      m.callstack.resize(level - 1);
      m.argclasses[level].resize(0);
      m.argclasses.resize(level - 1);
    }
  } pop{m, level};
  // The body is walked again for each call, since its class depends on the arguments. Its nodes
  // therefore keep the classes of the latest call.
  tree* body = m.params ? m.params->compartment_tree(f, m.compartment) : nullptr;
  return body ? fn(m, body) : 0;
}

namespace {

// An unclassified operand makes the whole sum unclassified. Otherwise the larger enumeration value
// wins, except that Varex with Lamdex is Varex whichever is numbered higher; product_rule has no
// such exception.
int sum_rule(int a, int b) {
  if (a == NoRHSclass || b == NoRHSclass) return NoRHSclass;
  if ((a == Varex && b == Lamdex) || (a == Lamdex && b == Varex)) return Varex;
  return a > b ? a : b;
}

int product_rule(int a, int b) {
  if (a == NoRHSclass || b == NoRHSclass) return NoRHSclass;
  return a > b ? a : b;
}

// Deferred values take the class of their record's tree over the whole domain.
int integral_rule(int c) { return c == Constex ? Coordex : c; }

int rhs_of(modifier& m, tree* t);

int fit_class(modifier& m, tree* t, int part) {
  tree* f = passes::fit_tree(m, t->ivalue, part);
  if (!f) return Coordex;
  return integral_rule(f->rhsclass != NoRHSclass ? f->rhsclass : rhs_of(m, f));
}

int leaf_rhs(modifier& m, tree* t) {
  switch (t->op) {
    case undef: return NoRHSclass;
    case realzero:
    case realval:
    case jump1:
    case stageval:
    case treestring:
    case sumvar: return Constex;
    case xcoord:
    case ycoord:
    case zcoord:
    case tcoord:
    case febasis:
    case mode:
    case xferval:
    case deltat:
    case dotwate:
    case cellsize:
    case unormx:
    case unormy:
    case unormz:
    case timerrop: return Coordex;
    case varble:
    case vardot:
    case jump:
    case varrayref:
    case eigvec:
    case error: return Varex;
    case lambda: return Lamdex;
    case voljac: return passes::moving_mesh(m) ? Varex : Coordex;
    case arrayref:
    case matrixref: {
      const paramrec* p = m.params && t->ivalue >= 1 && t->ivalue <= m.params->used ? m.params->record(t->ivalue) : nullptr;
      return p && p->name && p->name->value ? int(p->name->value->rhsclass) : int(NoRHSclass);
    }
    case param:
    case stageparam: {
      tree* d = definition_of(m, t);
      if (!d) return NoRHSclass;
      // A class already stored in the definition is reused, so its tree is walked only while it is
      // still unclassified.
      return d->rhsclass != NoRHSclass ? d->rhsclass : rhs_of(m, d);
    }
    case fargop: return argument_class(m, t);
    case tableval: {
      const table* tab = passes::table_record(m, t->ivalue);
      int c = Constex;
      for (int k = 0; tab && k < 3; ++k) {
        const int a = tableclass(m, tab->codes[k]);
        // The class only rises, from Constex to Coordex to Varex: classes Coordex, Constex, Varex
        // end as Varex, and a later Coordex cannot lower it. Other classes leave c as it is.
        if (a == Varex || (a == Coordex && c == Constex)) c = a;
      }
      return c;
    }
    case valop: return fit_class(m, t, t->dvar);
    default:
      if (passes::is_deferred_fit(t->op)) return fit_class(m, t, 0);
      trees::illegal_op(t);  // lambdar, lambdai, resolfun, partfun, areaint
  }
}

int children_rhs(modifier& m, tree* t) {
  // The returned classes are dropped because the merge below reads them from the children, so this
  // walk has to come first.
  trees::each_child(t, [&](tree* c) { rhs_of(m, c); });
  return classmerge_rhs(m, t);
}

int weird_rhs(modifier& m, tree* t) {
  switch (t->op) {
    case ifthen:
    case swageif:
    case rampif:
    case sumop:
      rhs_of(m, t->child3);
      rhs_of(m, t->child1);
      rhs_of(m, t->child2);
      return classmerge_rhs(m, t);
    case pointval:
    // These are Coordex whatever their operands hold; the operands are not visited and get no
    // class here.
    case nodexyz: return Coordex;
    case function: return classify_call(m, t, rhs_of);
    case evalop:
    case subdef:
    case subref: return rhs_of(m, t->child1);
    default: trees::illegal_op(t);
  }
}

// The literal index held by an index operand, or 0.
int literal_index(const tree* c) {
  if (!c || (c->op != realval && c->op != realzero)) return 0;
  const double x = c->op == realzero ? 0.0 : c->rvalue;
  // The fraction is cut off, so 2.7 picks element 2. The bounds keep the cast within int, and 0
  // can stand for no literal index because elements count from 1.
  return x >= 1 && x < 2147483647.0 ? static_cast<int>(x) : 0;
}

// An element of an array or matrix is as constant as the element it picks, not as its
// index: a literal index picks one stored element; any other index, an array that differs
// by region or an element not classified takes the largest class of the elements (the
// name's node holds it).
int element_rhs(modifier& m, tree* t, int index_class) {
  const paramrec* p = m.params && t->ivalue >= 1 && t->ivalue <= m.params->used ? m.params->record(t->ivalue) : nullptr;
  if (!p || index_class == NoRHSclass) return index_class;
  tree* picked = nullptr;
  if (t->op == arrayix && p->region_elements.length() == 0) {
    const int i = literal_index(t->child1);
    if (i >= 1 && i <= p->elements.length()) picked = p->elements[i];
  } else if (t->op == matrixix && p->region_rows.length() == 0) {
    const int i = literal_index(t->child1), j = literal_index(t->child2);
    if (i >= 1 && i <= p->rows.length() && j >= 1 && j <= p->rows[i].length()) picked = p->rows[i][j];
  }
  // Elements are classified when they are stored; walking one again could go round a
  // cycle of elements that name each other.
  int elements;
  if (picked && picked->rhsclass != NoRHSclass) elements = picked->rhsclass;
  else elements = p->name && p->name->value ? int(p->name->value->rhsclass) : int(NoRHSclass);
  if (elements == NoRHSclass) return index_class;
  return elements > index_class ? elements : index_class;
}

int rhs_of(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return NoRHSclass;
  int c;
  switch (t->opclass) {
    case leafop: c = leaf_rhs(m, t); break;
    case unop:
    case derivop:
      c = rhs_of(m, t->child1);
      if (t->op == arrayix) c = element_rhs(m, t, c);
      break;
    case integrop: c = integral_rule(rhs_of(m, t->child1)); break;
    case binop:
      // Branches that return directly rely on the helper having stored the class; those that break
      // have it stored at the end. For matrixix the merge first stores the index class, which the
      // final store replaces with the element's.
      if (t->op != matrixix) return children_rhs(m, t);
      c = element_rhs(m, t, children_rhs(m, t));
      break;
    case complexop:
      if (t->op == complex0) c = Constex;
      else if (t->arity == 1) c = rhs_of(m, t->child1);
      else return children_rhs(m, t);
      break;
    case vectorop:
      switch (t->op) {
        case nullvector: c = Constex; break;
        case unormop: c = Coordex; break;
        case vxcomp:
        case vycomp:
        case vzcomp: return vcompclass(m, t);
        case txxcomp:
        case txycomp:
        case txzcomp:
        case tyxcomp:
        case tyycomp:
        case tyzcomp:
        case tzxcomp:
        case tzycomp:
        case tzzcomp: return tcompclass(m, t);
        default: return children_rhs(m, t);
      }
      break;
    case weirdop: c = weird_rhs(m, t); break;
    default: trees::illegal_op(t);
  }
  t->rhsclass = static_cast<uint8_t>(c);
  return c;
}

int time_of(modifier& m, tree* t);

int children_time(modifier& m, tree* t) {
  trees::each_child(t, [&](tree* c) { time_of(m, c); });
  return classmerge_time(m, t);
}

int time_of(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return NoTIMEclass;
  int c;
  switch (t->opclass) {
    case leafop: c = t->op == lambda ? Timex : Spacex; break;
    case derivop:
      c = time_of(m, t->child1);
      // Selector 4 is time, so the derivative is Timex even over a purely spatial operand. The
      // operand is still walked first so that its nodes get their classes.
      if (t->dsel1 == 4) c = Timex;
      break;
    case unop: c = time_of(m, t->child1); break;
    case complexop:
      if (t->op == complex0) c = Spacex;
      else if (t->arity == 1) c = time_of(m, t->child1);
      else return children_time(m, t);
      break;
    case binop: return children_time(m, t);
    case vectorop:
      if (t->op == unormop || t->op == nullvector) c = Spacex;
      else return children_time(m, t);
      break;
    case weirdop:
      switch (t->op) {
        case pointval:
        case nodexyz:
        case evalop: c = Spacex; break;
        case ifthen:
        case swageif:
        case rampif:
        case sumop: return children_time(m, t);
        case function: c = classify_call(m, t, time_of); break;
        // subdef and subref end here, although weird_rhs follows them to their child, so this pass
        // needs a tree without such nodes.
        default: trees::illegal_op(t);
      }
      break;
    default: trees::illegal_op(t);
  }
  t->timeclass = static_cast<uint8_t>(c);
  return c;
}

int selector_order(const tree* t) {
  // The highest selector in use decides, which assumes they are filled from dsel1 upward: dsel1
  // and dsel2 set give Order2.
  if (t->dsel3) return Order3;
  if (t->dsel2) return Order2;
  if (t->dsel1) return Order1;
  return Order0;
}

int order_of(modifier& m, tree* t);

int children_order(modifier& m, tree* t) {
  trees::each_child(t, [&](tree* c) { order_of(m, c); });
  return classmerge_order(m, t);
}

int leaf_order(modifier& m, tree* t) {
  switch (t->op) {
    case varble:
    case vardot:
    case varrayref:
    case eigvec:
    case param:
    case stageparam: return selector_order(t);
    case jump: return Order1;
    case fargop: return argument_class(m, t);
    default: return Order0;
  }
}

int derivative_order(modifier& m, tree* t) {
  const int c = order_of(m, t->child1);
  // This reads the operand's RHS class, which order_of does not compute. An operand that
  // classify_rhs has not reached stops the pass here.
  if (!t->child1 || t->child1->rhsclass == NoRHSclass) Thrower::tree_error(t, "UNCLASSIFIABLE EXPRESSION");
  // Only an operand that depends on variables gains order; differentiating a coordinate expression
  // leaves its order as it was.
  if (t->child1->rhsclass != Varex) return c;
  // With dsel1 and dsel2 set, own is 2 and a first-order operand becomes third order. The addition
  // needs the order classes to be numbered consecutively.
  const int own = t->dsel3 ? 3 : (t->dsel2 ? 2 : 1);
  // A fourth or higher derivative is BADORDER; no rule rejects it here.
  return c + own > BADORDER ? BADORDER : c + own;
}

int order_of(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return NoORDERclass;
  int c;
  switch (t->opclass) {
    case leafop: c = leaf_order(m, t); break;
    case derivop: c = derivative_order(m, t); break;
    case unop: c = order_of(m, t->child1); break;
    case complexop:
      if (t->op == complex0) c = Order0;
      else if (t->arity == 1) c = order_of(m, t->child1);
      else return children_order(m, t);
      break;
    case binop: return children_order(m, t);
    case vectorop:
      if (t->op == nullvector || t->op == unormop) c = Order0;
      else if (t->arity == 1) c = order_of(m, t->child1);
      else return children_order(m, t);
      break;
    case weirdop:
      switch (t->op) {
        case ifthen:
        case swageif:
        case rampif: return children_order(m, t);
        case function: c = classify_call(m, t, order_of); break;
        // Only the summed expression in child3 counts; the other operands are not visited by this
        // pass.
        case sumop: c = order_of(m, t->child3); break;
        case evalop: c = Order0; break;
        default: trees::illegal_op(t);
      }
      break;
    default: trees::illegal_op(t);
  }
  t->orderclass = static_cast<uint8_t>(c);
  return c;
}

}  // namespace

int classify_rhs(modifier& m, tree* t) {
  TRACE("treeclas::classify_rhs");
  return rhs_of(m, t);
}

int classify_time(modifier& m, tree* t) {
  TRACE("treeclas::classify_time");
  return time_of(m, t);
}

int classify_order(modifier& m, tree* t) {
  TRACE("treeclas::classify_order");
  return order_of(m, t);
}

int classmerge_rhs(modifier&, tree* t) {
  // The children must hold their classes already. A missing child1 counts as NoRHSclass, which
  // both rules pass on to the result, while a missing child2 or child3 is skipped.
  int c = t->child1 ? int(t->child1->rhsclass) : int(NoRHSclass);
  if (t->arity >= 2 && t->child2)
    c = t->op == mulop ? product_rule(c, t->child2->rhsclass) : sum_rule(c, t->child2->rhsclass);
  if (t->arity >= 3 && t->child3) c = sum_rule(c, t->child3->rhsclass);
  t->rhsclass = static_cast<uint8_t>(c);
  return c;
}

int classmerge_time(modifier&, tree* t) {
  int c = NoTIMEclass;
  int n = 0;
  trees::each_child(t, [&](tree* k) {
    // The first child's class is copied unchanged; from the second on, the result is Timex if
    // either side is, else Spacex. A lone unclassified child thus stays unclassified, and a node
    // without children gets NoTIMEclass.
    c = n++ == 0 ? int(k->timeclass) : int(c == Timex || k->timeclass == Timex ? Timex : Spacex);
  });
  t->timeclass = static_cast<uint8_t>(c);
  return c;
}

int classmerge_order(modifier&, tree* t) {
  int c = Order0;
  trees::each_child(t, [&](tree* k) {
    if (k->orderclass > c) c = k->orderclass;
  });
  t->orderclass = static_cast<uint8_t>(c);
  return c;
}

int tableclass(modifier& m, int code) {
  if (code == 0) return Constex;
  if (code >= 1 && code <= 3) return Coordex;
  // Codes above 100 name a parameter, so 107 reads parameter 7. Its stored class is taken as it
  // stands, without classifying the definition.
  if (code > 100) {
    tree* d = m.params ? m.params->compartment_tree(code - 100, m.compartment) : nullptr;
    return d ? int(d->rhsclass) : int(NoRHSclass);
  }
  return Varex;
}

int vcompclass(modifier& m, tree* t) {
  tree* v = t->child1;
  // For Y or Z of an explicit vector only the picked component is classified, and the vector node
  // takes that class too, not a merge of all its components. A vector too short for the component
  // is an error. Other cases, vxcomp included, use the class of the whole operand.
  if (v && v->op == vector && (t->op == vycomp || t->op == vzcomp)) {
    tree* c = t->op == vycomp ? (v->arity >= 2 ? v->child2 : nullptr) : (v->arity >= 3 ? v->child3 : nullptr);
    if (!c) Thrower::tree_error(v, t->op == vycomp ? "Illegal Y-Component" : "Illegal Z-Component");
    const int k = rhs_of(m, c);
    v->rhsclass = static_cast<uint8_t>(k);
    t->rhsclass = static_cast<uint8_t>(k);
    return k;
  }
  const int k = rhs_of(m, v);
  t->rhsclass = static_cast<uint8_t>(k);
  return k;
}

int tcompclass(modifier& m, tree* t) {
  // Walking the whole tensor first stores a class in its entries, which the lookup below then
  // reads.
  int k = rhs_of(m, t->child1);
  const tree* a = t->child1;
  if (a && a->op == tensor) {
    // The nine component operators must be numbered consecutively, row by row. For tyzcomp the
    // index is 5, giving row 5 / 3 + 1 = 2 and column 5 % 3 + 1 = 3. If the row or entry is
    // absent, the class of the whole tensor stands.
    const int index = t->op - txxcomp;
    const tree* row = passes::child_at(a, index / 3 + 1);
    const tree* entry = row ? passes::child_at(row, index % 3 + 1) : nullptr;
    if (entry) k = entry->rhsclass;
  }
  t->rhsclass = static_cast<uint8_t>(k);
  return k;
}

}  // namespace treeclas
