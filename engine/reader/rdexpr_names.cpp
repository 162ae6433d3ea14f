// Names in expressions: the node of each kind of name, the names defined on first use,
// old time levels, indexed names, the solver's special symbols, JUMP, SIZEOF and CONST.
#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/forloops.h"
#include "engine/expr/modifier.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/treeclas.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/truncate.h"

using namespace rdsupport;

namespace {

// The number that the name VERSION evaluates to.
constexpr double kMajorVersion = 6;

// The name a variable leaf shows: the entry under which the variable list names it.
bstring* variable_name(parse_pde& p, int i) {
  pderec& r = problem(p);
  // Variable numbers start at 1. A listed name without a global entry falls through to the
  // variable record's own name, and a number outside both lists gives null, which leaves the leaf
  // unnamed.
  if (i >= 1 && i <= r.var_names.length())
    if (idrec* e = global_entry(p, r.var_names[i])) return &e->name;
  return i >= 1 && i <= r.variables.used ? &r.variables.items[i]->name : nullptr;
}

// With MODES above zero, references to variables become eigvec leaves with the same index. The old
// time levels made by oldvar do not ask here and stay varble.
treeops variable_op(parse_pde& p) { return problem(p).MODES > 0 ? eigvec : varble; }

tree* variable_leaf(parse_pde& p, int i, const textlocator& where) {
  tree* t = leaf(variable_op(p), i, where);
  t->name = variable_name(p, i);
  return t;
}

// A coordinate leaf named by the coordinate's own entry.
tree* coordinate_leaf(parse_pde& p, int k, const textlocator& where) {
  // k runs from 1 to 3 and the table starts at 0, while coord_names is read with k itself: k = 2
  // takes ops[1], ycoord, and coord_names[2].
  static const treeops ops[] = {xcoord, ycoord, zcoord};
  tree* t = leaf(ops[k - 1], 0, where);
  if (idrec* e = global_entry(p, problem(p).coord_names[k])) t->name = &e->name;
  return t;
}

// The definition tree of a name defined on first use; null when the name is none of them.
tree* default_definition(parse_pde& p, parsevalue& v) {
  pderec& r = problem(p);
  const char* name = v.entry->name.c_str();
  const textlocator& at = v.loc;
  // Puts the constant in v.number as well as in the node. The number is copied now, so a later
  // change in the record does not reach the finished definition.
  auto value = [&](double x) {
    v.number = x;
    textlocator here = at;
    return new tree(x, here);
  };
  if (std::strcmp(name, "R") == 0) {
    tree* vec = leaf(vector, 0, at);
    // The arity has to agree with the children set below: in two dimensions it is 2, child3 stays
    // unset, and R is the length of the vector (x, y).
    vec->arity = static_cast<uint8_t>(r.dimension);
    vec->child1 = coordinate_leaf(p, 1, at);
    if (r.dimension > 1) vec->child2 = coordinate_leaf(p, 2, at);
    if (r.dimension > 2) vec->child3 = coordinate_leaf(p, 3, at);
    tree* t = leaf(vlength, 0, at);
    t->child1 = vec;
    return t;
  }
  if (std::strcmp(name, "THETA") == 0) {
    tree* t = leaf(atan2op, 0, at);
    // The second coordinate comes first, in the argument order of atan2: the point (0, 1) gives
    // atan2(1, 0), a quarter turn.
    t->child1 = coordinate_leaf(p, 2, at);
    t->child2 = coordinate_leaf(p, 1, at);
    return t;
  }
  if (std::strcmp(name, "STARTTIME") == 0) {
    rdexpr::tcheck(p, at);
    return value(r.STARTTIME);
  }
  if (std::strcmp(name, "ENDTIME") == 0) {
    rdexpr::tcheck(p, at);
    return value(r.ENDTIME);
  }
  // The limits as the record holds them: the default until their expressions are read.
  if (std::strcmp(name, "ERRLIM") == 0) return value(r.time_params[1] > 0 ? r.time_params[1] : r.time_params[0]);
  if (std::strcmp(name, "XERRLIM") == 0 || std::strcmp(name, "TERRLIM") == 0) {
    // Must run before the two slots are read below; the first letter then picks slot 3 for XERRLIM
    // or slot 2 for TERRLIM.
    mrvnTLS::of_thread()->evaluators[0].eval_time_params();
    return value(name[0] == 'X' ? r.time_params[3] : r.time_params[2]);
  }
  if (std::strcmp(name, "ERROR") == 0) {
    // Set while parsing, at the first use; later uses find the parameter and do not come through
    // here.
    r.nodal_error_used = 1;
    return leaf(error, 0, at);
  }
  if (std::strcmp(name, "VERSION") == 0) return value(kMajorVersion);
  return nullptr;
}

// The node of a name by the kind of its entry.
void resolve(parse_pde& p, parsevalue& v) {
  // The entry must not be null. Apart from names with a constant value, the branches leave
  // v.number alone, so callers clear it beforehand.
  idrec* e = v.entry;
  const textlocator& at = v.loc;
  tree* t = nullptr;
  switch (e->kind) {
    case Nullid:
      // default_names stores the tree in v itself; leaving the switch normally would overwrite it
      // with the null t.
      rdexpr::default_names(p, v);
      return;
    case Literal:
      // The entry keeps its own tree for the next use of the name, so this expression gets a
      // separate one.
      t = trees::copy(e->value);
      break;
    case Coordinate: {
      static const treeops ops[] = {realzero, xcoord, ycoord, zcoord, tcoord, stageval};
      // An index outside 0 to 5 is read as 0, which makes a realzero leaf.
      int k = e->index >= 0 && e->index <= 5 ? e->index : 0;
      // Refused before the leaf is made: nothing holds it yet.
      if (k == 4) rdexpr::set_timedep(p, at);
      t = named_leaf(ops[k], 0, e, at);
      break;
    }
    case Variable:
      t = named_leaf(variable_op(p), e->index, e, at);
      break;
    case Parameter:
      t = named_leaf(param, e->index, e, at);
      break;
    case StagedParameter:
      t = named_leaf(stageparam, e->index, e, at);
      break;
    case FunctionArgument:
      t = named_leaf(fargop, e->index, e, at);
      break;
    case ArrayName:
      t = named_leaf(arrayref, e->index, e, at);
      break;
    case MatrixName:
      t = named_leaf(matrixref, e->index, e, at);
      break;
    case RepeatVariable: {
      const forloops& loops = p.forms->loop_stack;
      // The loop's present value is frozen into a constant node. ENDREPEAT has the body read
      // again, so each pass builds new nodes: in a loop from 1 by 2, the second pass gets 3. An
      // index beyond the loop stack gives 0.
      double x = e->index >= 1 && e->index <= loops.top ? loops.items[e->index]->current : 0;
      textlocator here = at;
      t = new tree(x, here);
      t->ivalue = e->index;
      t->name = &e->name;
      v.number = x;
      break;
    }
    case SumVariable:
      // No value is known while parsing; the leaf carries the number sumheader also gave its sumop
      // node, which ties the two together.
      t = leaf(sumvar, e->index, at);
      break;
    case VariableArray:
      t = named_leaf(varrayref, e->index, e, at);
      t->child2_word = e->size;
      break;
    case ComplexVariable:
      t = leaf(complexval, 0, at);
      // The two parts are neighbouring variables: an entry with index 3 gives leaves for variables
      // 3 and 4.
      t->child1 = variable_leaf(p, e->index, at);
      t->child2 = variable_leaf(p, e->index + 1, at);
      break;
    case VectorVariable: {
      t = leaf(vector, 0, at);
      // Components are numbered from 1, the slots from 0. A component number of 0 means there is
      // none, and its slot is left as it was.
      tree** slots[3] = {&t->child1, &t->child2, &t->child3};
      for (int k = 1; k <= 3; ++k)
        if (e->components[k] != 0) *slots[k - 1] = variable_leaf(p, e->components[k], at);
      break;
    }
    default:
      fail(v, "Bad Identifier Class");
  }
  v.tree = t;
}

void special(parsevalue* v, treeops op) { v[0].tree = leaf(op, 0, v[0].loc); }

// The time level k of name#k or DELTAT#k; levels above 3 do not exist.
int time_level(const parsevalue& literal) {
  int k = rdexpr::truncate_to<int32_t>(literal.number);
  if (k > 3) fail(literal, "Illegal time index");
  return k;
}

}  // namespace

namespace rdexpr {

void default_names(parse_pde& p, parsevalue& v) {
  TRACE("rdexpr::default_names");
  // Has to come first, since the names in coord_names are compared just below.
  build_coords(p);
  pderec& r = problem(p);
  idrec* e = v.entry;
  // Slot 4 holds the name of time. It becomes a tcoord leaf and makes the problem time-dependent,
  // without taking a parameter number.
  if (r.coord_names.length() >= 4 && e->name.compare(r.coord_names[4]) == 0) {
    set_timedep(p, v.loc);
    idrec* time = global_entry(p, r.coord_names[4]);
    v.tree = named_leaf(tcoord, 0, time ? time : e, v.loc);
    return;
  }
  tree* def = default_definition(p, v);
  if (!def) fail(v, format_text("Undefined Name: %s\n", e->name.c_str()).c_str());
  paramtable& table = p.forms->param_table;
  if (table.full()) {
    // Nothing else holds the definition yet, and the next call leaves by an error, so the tree is
    // freed first.
    trees::destruct(def);
    require_param_room(table, v.loc);
  }
  // Defined once for the problem: later uses find the parameter.
  list_entry(global_scope(p), e, v.loc);
  int k = table.new_param(e);
  // From here on resolve takes the Parameter branch for this name. The entry and the parameter
  // table point to the same definition tree.
  e->set(Parameter, k, 0, 0, def);
  params::define_param(table, k, 0, 0, def);
  treeclas::classify_rhs(*p.mod, def);
  treeclas::classify_value(*p.mod, def);
  // The first use also yields a reference to the parameter, not the definition itself, so it looks
  // like every later use.
  v.tree = named_leaf(param, k, e, v.loc);
}

void identifier(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::identifier");
  v[0].number = 0;
  resolve(p, v[0]);
}

void oldvar(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::oldvar");
  idrec* e = v[0].entry;
  if (!e || e->kind != Variable) fail(v[0], "The name of a VARIABLE is required");
  if (!problem(p).timedep) fail(v[1], "This form is allowed only in time-dependent problems.");
  int k = time_level(v[2]);
  tree* t = named_leaf(varble, e->index, e, v[2].loc);
  // The leaf's own value already holds the variable's index, so the time level goes into
  // child1_word.
  t->child1_word = k;
  v[0].tree = t;
  v[0].number = 0;
  v[0].loc = v[2].loc;
}

void olddtvar(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::olddtvar");
  // Here the level is the leaf's value; plain DELTAT, made by dtvar, is the same leaf with level
  // 0.
  v[0].tree = leaf(deltat, time_level(v[2]), v[2].loc);
  v[0].loc = v[2].loc;
}

void indexed(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::indexed");
  idrec* e = v[0].entry;
  if (e && e->kind == ArrayName) {
    // Named, so that an error at an element (a circle of definitions) can say whose.
    tree* t = named_leaf(arrayix, e->index, e, v[0].loc);
    t->child1 = v[2].tree;
    // The subscript now belongs to the new node, so the parse value lets go of it.
    v[2].tree = nullptr;
    v[0].tree = t;
  } else if (e && e->kind == VariableArray) {
    // An element of a variable array is settled while parsing: resolve then builds the node from
    // the entry v[0] holds after this call. An ARRAY element instead keeps its subscript as a
    // child tree.
    indexed_var(p, v[0], v[2]);
    v[0].number = 0;
    resolve(p, v[0]);
  } else {
    fail(v[1], "Name is not an ARRAY");
  }
  v[0].loc = v[3].loc;
}

void mindexed(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::mindexed");
  idrec* e = v[0].entry;
  if (!e || e->kind != MatrixName) fail(v[1], "Name is not a MATRIX");
  tree* t = named_leaf(matrixix, e->index, e, v[0].loc);
  t->child1 = v[2].tree;
  // The second subscript is in v[3] with no comma slot between, as commex has already moved the
  // value over its comma.
  t->child2 = v[3].tree;
  v[2].tree = v[3].tree = nullptr;
  v[0].tree = t;
  v[0].loc = v[4].loc;
}

// A whole column or row of a matrix has no tree form that later stages read.
void matrixcol(parse_pde&, parsevalue* v, int) { fail(v[1], "This construct is not yet implemented."); }
void matrixrow(parse_pde&, parsevalue* v, int) { fail(v[1], "This construct is not yet implemented."); }

void lambdavar(parse_pde&, parsevalue* v, int) { special(v, lambda); }
void modevar(parse_pde&, parsevalue* v, int) { special(v, mode); }
void stagevar(parse_pde&, parsevalue* v, int) { special(v, stageval); }
void dtvar(parse_pde&, parsevalue* v, int) { special(v, deltat); }
void voljvar(parse_pde&, parsevalue* v, int) { special(v, voljac); }
void gridsizevar(parse_pde&, parsevalue* v, int) { special(v, cellsize); }

void jumper(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::jumper");
  // varnum refuses a null entry, so it must run before named_leaf takes the entry's name.
  int i = rdomain::varnum(p, v[2]);
  tree* t = named_leaf(jump, i, v[2].entry, v[0].loc);
  t->rhsclass = Varex;
  t->valueclass = Scalar;
  v[0].tree = t;
  v[0].loc = v[3].loc;
}

void arraylength(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::arraylength");
  idrec* e = v[2].entry;
  if (!e || (e->kind != ArrayName && e->kind != MatrixName)) fail(v[2], "Illegal Argument");
  int count = 0;
  // An index of 0 has no parameter record to ask, and the count stays 0.
  if (e->index > 0) {
    paramrec* r = p.forms->param_table.record(e->index);
    // An array computed from others (b = 2*a) has its elements only once it is fixed.
    if (!r->element_list) {
      if (e->kind == ArrayName) p.forms->lock_array_param(*r);
      else p.forms->lock_matrix_param(*r);
    }
    // A matrix is measured by its rows: one of 2 rows and 5 columns gives 2.
    count = e->kind == ArrayName ? r->elements.length() : r->rows.length();
  }
  v[0].tree = new tree(static_cast<double>(count), v[3].loc);
  v[0].number = count;
  v[0].loc = v[3].loc;
}

void constfun(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::constfun");
  // The argument is reduced to a number once, while parsing, and only that number enters the tree.
  double x = constize(p, v[2]);
  v[0].tree = new tree(x, v[3].loc);
  v[0].number = x;
  v[0].loc = v[3].loc;
}

}  // namespace rdexpr

namespace rdomain {

int varnum(parse_pde& p, parsevalue& v) {
  TRACE("rdomain::varnum");
  idrec* e = v.entry;
  if (!e || (e->kind != Variable && e->kind != VariableArray && e->kind != ComplexVariable &&
             e->kind != VectorVariable))
    fail(v, "The name of a VARIABLE is required");
  // The index alone does not tell a plain variable from an array, complex or vector one, so kind
  // and entry are left in the parser. Each call overwrites them, including the one made for JUMP.
  p.bc_var_kind = e->kind;
  p.bc_var_entry = e;
  return e->index;
}

}  // namespace rdomain
