// Calls in expressions: built-in functions by argument shape, the integrals and other
// fit records, VAL and EVAL at a point, and calls of the script's own functions.
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/truncate.h"

using namespace rdsupport;

namespace {

// The highest order of BESSJ, BESSY, BESSI and BESSK a script may ask for.
constexpr int kMostBesselOrder = 10000;

// The selectors of an integral: two numbers and up to three names.
struct selectors {
  int n1 = 0;
  int n2 = 0;
  int names = 0;  // 1: the one-name form; 2 or 3: the list forms
  bstring name[3];
};

treeops op_of(const parsevalue& f) { return static_cast<treeops>(f.entry->index); }
fitting& fits(parse_pde& p) { return p.forms->fit_table; }

// A fit record is computed once over the mesh, by an evaluator of its own: a SUM index
// standing in its expression had no value there, and the run ended at the fit as
// "Invalid FIT Reference".
void refuse_sum_index(parse_pde& p, tree* t) {
  if (const tree* index = treemods::find_op(*p.mod, t, sumvar))
    Thrower::parse_error(index->loc, "A SUM index cannot stand inside VAL, INTEGRAL or another fit operator");
}

void check_count(const parsevalue* v, int count, int closing) {
  if (!(v[0].entry->argmask & (1u << (count - 1)))) fail(v[closing], "Wrong Number of Arguments");
}

// The selector a plain argument gives: its literal number, truncated.
int selector_of(parsevalue& v) {
  int n = rdexpr::truncate_to<int32_t>(v.number);
  tree* t = v.take_tree();
  trees::destruct(t);
  return n;
}

// A call node at the function name: its operator, the operator code as value.
tree* call_node(const parsevalue& f, treeops op, int arity, tree* a, tree* b = nullptr, tree* c = nullptr) {
  tree* t = leaf(op, f.entry->index, f.loc);
  t->arity = static_cast<uint8_t>(arity);
  t->child1 = a;
  t->child2 = b;
  t->child3 = c;
  return t;
}

tree* named_call(const parsevalue& f, treeops op, int arity, tree* a, tree* b = nullptr, tree* c = nullptr) {
  tree* t = call_node(f, op, arity, a, b, c);
  t->name = &f.entry->name;
  return t;
}

void odd_function(const char* text) { frontend().infomsg(nullptr, text); }

// A string is an argument only of the integrals and the boundary positions: on any other
// built-in the node was built and no later check refused it, so a string in a numeric
// function ended the run in an internal error, or took no part in a result reported as
// good (DIFF(f, 'a'), MAX(u, 2, 'a')).
[[noreturn]] void string_argument(const char* odd, const parsevalue& string) {
  odd_function(odd);
  fail(string, "String Parameter is Illegal");
}

// Built-ins whose node stands for a record of the fit table, its value the record's index.
bool fit_operator(treeops op) {
  switch (op) {
    case fitfun: case SAVE: case LUMP: case globalmin: case globalmax: case timemin: case timemax:
    case minspot: case maxspot: case jelem: case timeint: case bxposop: case byposop: case bzposop:
      return true;
    default:
      return false;
  }
}

// A call shape that makes no fit record for such a built-in would leave a node whose value
// is no fit index: the run then failed only when it evaluated it, after the solve, as an
// invalid fit or an illegal operator (or took another record's value). A boundary position
// needs the boundary's name; the others take no further arguments in this shape.
void refuse_fitless(const parsevalue* v, int closing) {
  const treeops op = op_of(v[0]);
  if (op == bxposop || op == byposop || op == bzposop) fail(v[2], "Illegal Function Call");
  if (fit_operator(op)) fail(v[closing], "Wrong Number of Arguments");
}

void result(parsevalue* v, tree* t, int closing) {
  v[0].tree = t;
  v[0].number = 0;
  v[0].loc = v[closing].loc;
}

// The integration factor of the coordinates times the integrand.
void apply_factor(parse_pde& p, parsevalue& f) {
  const tree* factor = problem(p).metric.vfactor;
  if (!factor || !f.tree) return;
  tree* t = leaf(mulop, 0, f.loc);
  t->child1 = f.tree;
  t->child2 = trees::copy(factor);
  f.tree = t;
}

// The integrand settled, the fit made or shared; a node of the operator at the integrand.
tree* make_fitint(parse_pde& p, parsevalue& f, const selectors& s, treeops op) {
  TRACE("rdexpr::make_fitint");
  modifier& m = *p.mod;
  refuse_sum_index(p, f.tree);
  treesimp::simplify_in_place(m, f.tree);
  treeclas::classify_rhs(m, f.tree);
  treeclas::classify_value(m, f.tree);
  bool arguments = treemods::find_op(m, f.tree, fargop) != nullptr;
  tree* t = f.take_tree();
  int k;
  if (s.names <= 1) {
    k = fits(p).make_fit(t, s.n1, s.name[0], op);
  } else {
    bstringvector list;
    for (int i = 0; i < s.names; ++i) list.append(s.name[i]);
    k = fits(p).make_fit(t, s.n1, s.n2, list, op);
  }
  fitrec* r = fits(p).record(k);
  r->loc = f.loc;
  if (arguments) r->uses_arguments = 1;
  return leaf(op, k, f.loc);
}

// One of the integral built-ins with its selectors; `count` plain and string
// arguments in all; `one_name` the form whose second argument is a name.
tree* integral_fit(parse_pde& p, parsevalue* v, parsevalue& f, const selectors& s, int count, bool one_name) {
  treeops op = op_of(v[0]);
  int dim = problem(p).dimension;
  switch (op) {
    case areaint:
      if (count >= 3) fail(v[count * 2 + 1], "Wrong Number of Arguments");
      return make_fitint(p, f, s, volint);
    case volint:
      apply_factor(p, f);
      return make_fitint(p, f, s, volint);
    case surfint:
      apply_factor(p, f);
      return make_fitint(p, f, s, dim == 3 ? surfint : bdryint);
    case bdryint:
      if (one_name && dim == 3) fail(f, "A Surface Specification is Required");
      if (count <= 2 && !one_name && dim != 2) fail(f, "Allowed in 2D Only");
      return make_fitint(p, f, s, bdryint);
    default: {
      tree* t = make_fitint(p, f, s, timeint);
      problem(p).time_integrals.push_unique(static_cast<uint16_t>(t->ivalue));
      return t;
    }
  }
}

// The three constants of a point tree (a lone expression is the first coordinate).
tree* constant_point(parse_pde& p, const tree* point, const textlocator& where) {
  const tree* c[3] = {point, nullptr, nullptr};
  if (point && point->op == pointval) c[0] = point->child1, c[1] = point->child2, c[2] = point->child3;
  double x[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    if (c[i]) x[i] = rdexpr::constize(p, trees::copy(c[i]), where);
  tree* t = leaf(pointval, 0, where);
  textlocator at = where;
  t->child1 = new tree(x[0], at);
  t->child2 = new tree(x[1], at);
  t->child3 = new tree(x[2], at);
  return t;
}

// A POINT name: a copy of its definition, and its parameter index (0: no label).
tree* named_point(parse_pde& p, parsevalue& v, int& index) {
  idrec* e = v.entry;
  index = e ? e->index : 0;
  if (index <= 0) return nullptr;
  return trees::copy(p.forms->param_table.record(index)->global);
}

// The boundary position forms: a point whose coordinates the built-in does not solve for.
tree* position_point(treeops op, tree* a, tree* b, const textlocator& where) {
  tree* t = leaf(pointval, 0, where);
  tree* c[3] = {nullptr, nullptr, nullptr};
  if (!b) {
    c[op == bxposop ? 1 : 0] = a;
  } else {
    int skip = op == bxposop ? 0 : op == byposop ? 1 : 2;
    tree* given[2] = {a, b};
    for (int i = 0, j = 0; i < 3; ++i)
      if (i != skip) c[i] = given[j++];
  }
  for (int i = 0; i < 3; ++i)
    if (!c[i]) c[i] = leaf(realzero, 0, where);
  t->child1 = c[0];
  t->child2 = c[1];
  t->child3 = c[2];
  return t;
}

tree* boundary_position(parse_pde& p, parsevalue* v, parsevalue& s, tree* point, const textlocator& where) {
  parsevalue f;
  f.tree = point;
  f.loc = where;
  selectors sel;
  sel.names = 1;
  sel.name[0].assign(s.text);
  return make_fitint(p, f, sel, op_of(v[0]));
}

treeops base_extreme(const idrec* e) {
  bool time = e->selector == 4;
  return e->index == minspot ? (time ? timemin : globalmin) : (time ? timemax : globalmax);
}

treeops two_argument_op(treeops op) {
  switch (op) {
    case cexpf: return cexpf2;
    case cargf: return cargf2;
    case clogf: return clog2;
    case cabsf: return cabs2;
    case csqrtf: return csqrtf2;
    default: return op;
  }
}

bool is_variable_leaf(const tree* t) { return t && t->op == varble; }

// The four-argument surface integrals: f, then a number or a name, then two names.
void surface_integral4(parse_pde& p, parsevalue* v, selectors& s) {
  check_count(v, 4, 9);
  if (op_of(v[0]) != surfint) fail(v[6], "Illegal Function Call");
  apply_factor(p, v[2]);
  if (problem(p).dimension != 3) fail(v[2], "Allowed in 3D Only");
  s.names = 3;
  s.name[1].assign(v[6].text);
  s.name[2].assign(v[8].text);
  result(v, make_fitint(p, v[2], s, surfint), 9);
}


// A fit record of the function's body that holds the function's argument: it is one
// record for every call, computed over the mesh where no call's arguments exist (the
// run ended in an internal error, or at an illegal operator in an equation).
bool fit_takes_argument(parse_pde& p, tree* body) {
  if (!body) return false;
  nvector found;
  treemods::find_fits(*p.mod, found, body);
  for (int i = 1; i <= found.length(); ++i)
    if (treemods::find_op(*p.mod, fits(p).record(found[i])->argument, fargop)) return true;
  return false;
}

bool body_fit_takes_argument(parse_pde& p, int function) {
  const paramrec* r = p.forms->param_table.record(function);
  if (fit_takes_argument(p, r->global)) return true;
  for (const treevector* list : {&r->by_region, &r->by_layer, &r->by_compartment})
    for (int i = 1; i <= list->length(); ++i)
      if (fit_takes_argument(p, (*list)[i])) return true;
  for (int i = 1; i <= r->by_layer_region.length(); ++i)
    for (int j = 1; j <= r->by_layer_region[i].length(); ++j)
      if (fit_takes_argument(p, r->by_layer_region[i][j])) return true;
  return false;
}

void value_at(parse_pde& p, parsevalue* v, tree* given, const textlocator& point_loc, int point_index) {
  // Held until it is filed: a coordinate that is no constant, or an argument that folds
  // to a divide by zero, raises on the way.
  held_tree point(given);
  parsevalue& f = v[2];
  if (v[0].symbol == pdesym::kw_eval) {
    if (point_index == 0) treesimp::simplify_in_place(*p.mod, f.tree);
    tree* t = leaf(evalop, 0, v[0].loc);
    t->child1 = f.take_tree();
    t->child2 = point_index == 0 ? point.release() : named_leaf(param, point_index, v[4].entry, v[4].loc);
    result(v, t, 5);
    return;
  }
  if (treemods::find_op(*p.mod, f.tree, fargop)) fail(f, "Use EVAL here");
  refuse_sum_index(p, f.tree);
  // The point is fixed when the script is read, before any SUM runs.
  refuse_sum_index(p, point.get());
  treesimp::simplify_in_place(*p.mod, f.tree);
  tree* fixed = constant_point(p, point.get(), point_loc);
  // A named point stays named: on a joint of a moving mesh it goes where the joint's node goes.
  if (point_index > 0) {
    trees::destruct(fixed);
    fixed = named_leaf(param, point_index, v[4].entry, v[4].loc);
  }
  int rhs = treeclas::classify_rhs(*p.mod, f.tree);
  int value = treeclas::classify_value(*p.mod, f.tree);
  int k = fits(p).make_fit(f.take_tree(), fixed, valop);
  fits(p).record(k)->loc = f.loc;
  tree* t = leaf(valop, k, v[0].loc);
  t->rhsclass = static_cast<uint8_t>(rhs);
  t->valueclass = static_cast<uint8_t>(value);
  result(v, t, 5);
}

}  // namespace

namespace rdexpr {

void fcall1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall1");
  check_count(v, 1, 3);
  treeops op = op_of(v[0]);
  parsevalue& a = v[2];
  tree* t = nullptr;
  switch (op) {
    case expint:
      t = call_node(v[0], eifun, 1, a.take_tree());
      break;
    case fitfun: case SAVE: case LUMP: case globalmin: case globalmax: case timemin: case timemax:
      refuse_sum_index(p, a.tree);
      t = leaf(op, fits(p).make_fit(a.take_tree(), 0, 0.0, op), v[0].loc);
      if (op == timemin || op == timemax) problem(p).time_integrals.push_unique(static_cast<uint16_t>(t->ivalue));
      break;
    case minspot: case maxspot: {
      refuse_sum_index(p, a.tree);
      const treeops base = base_extreme(v[0].entry);
      t = leaf(op, fits(p).make_fit(a.take_tree(), 0, 0.0, base), v[0].loc);
      t->dsel1 = v[0].entry->selector;
      if (base == timemin || base == timemax) problem(p).time_integrals.push_unique(static_cast<uint16_t>(t->ivalue));
      break;
    }
    case areaint: case volint: case surfint: case bdryint: case timeint:
      t = integral_fit(p, v, a, selectors(), 1, false);
      break;
    case timerrop:
      if (!is_variable_leaf(a.tree)) fail(v[0], "Variable Name required");
      t = a.take_tree();
      t->set_op(timerrop);
      break;
    case bzposop: {
      if (problem(p).dimension != 3) fail(v[0], "Allowed in 3D only");
      int surface = truncate_to<int32_t>(a.number);
      trees::destruct(a.tree);
      t = leaf(bzposop, fits(p).make_fit(leaf(realzero, 0, a.loc), surface, bstring(), bzposop), v[0].loc);
      break;
    }
    case deriv:
      // A time derivative the problem cannot take is refused before its node is made,
      // while its argument still stands on the stack to be freed with it.
      if (v[0].entry->selector == 4) {
        set_timedep(p, v[0].loc);
        p.time_derivative = 1;
      }
      t = call_node(v[0], deriv, 1, a.take_tree());
      t->dsel1 = v[0].entry->selector;
      t->dsel2 = v[0].entry->selector2;
      break;
    case cexpf: case cargf: case conjg: case clogf:
      if (treeclas::classify_value(*p.mod, a.tree) != Complex) fail(v[0], "Complex argument required");
      t = call_node(v[0], op, 1, a.take_tree());
      break;
    case vlength: {
      int c = treeclas::classify_value(*p.mod, a.tree);
      if (c != Complex && c != Vector) fail(v[0], "Illegal argument type");
      t = call_node(v[0], c == Complex ? cabsf : vlength, 1, a.take_tree());
      break;
    }
    default:
      refuse_fitless(v, 3);
      t = call_node(v[0], op, 1, a.take_tree());
  }
  result(v, t, 3);
}

void fcall2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall2");
  check_count(v, 2, 5);
  treeops op = op_of(v[0]);
  parsevalue& a = v[2];
  parsevalue& b = v[4];
  tree* t = nullptr;
  if (v[0].entry->vector_args) {
    // Two components, the third zero, as VECTOR(a, b) reads.
    tree* vec = leaf(vector, 0, v[0].loc);
    vec->child1 = a.take_tree();
    vec->child2 = b.take_tree();
    vec->child3 = new tree(0.0);
    result(v, call_node(v[0], op, 1, vec), 5);
    return;
  }
  switch (op) {
    case fitfun:
      refuse_sum_index(p, a.tree);
      refuse_sum_index(p, b.tree);
      t = leaf(fitfun, fits(p).make_fit(a.take_tree(), b.take_tree(), fitfun), v[0].loc);
      break;
    case areaint: case volint: case surfint: case bdryint: {
      selectors s;
      s.n1 = selector_of(b);
      t = integral_fit(p, v, a, s, 2, false);
      break;
    }
    case jelem: {
      if (!is_variable_leaf(a.tree)) fail(a, "The name of a VARIABLE is required");
      if (!is_variable_leaf(b.tree)) fail(b, "The name of a VARIABLE is required");
      int u = a.tree->ivalue, w = b.tree->ivalue;
      trees::destruct(b.tree);
      int k = fits(p).make_fit(a.take_tree(), w, 0.0, jelem);
      problem(p).jacobian_fits.push(static_cast<uint16_t>(k));
      fitrec* r = fits(p).record(k);
      r->var1 = u;
      r->var2 = w;
      t = leaf(jelem, k, v[0].loc);
      break;
    }
    case besjop: case besyop: case besiop: case beskop: case expint: {
      double given = constize(p, a);
      int order = truncate_to<int32_t>(given);
      // Every evaluation recurs through all the orders below (and past) this one, so a
      // huge order ran for minutes at each point without a word; the values there are
      // beyond what a double holds anyway for the arguments a domain has.
      if (op != expint && order > kMostBesselOrder) {
        const char* name = op == besjop ? "BESSJ" : op == besyop ? "BESSY" : op == besiop ? "BESSI" : "BESSK";
        fail(a, format_text("%s order %g is out of range: at most %d", name, given, kMostBesselOrder).c_str());
      }
      t = call_node(v[0], op, 1, b.take_tree());
      t->ivalue = order;
      break;
    }
    case gammaop:
      t = call_node(v[0], gammai, 2, a.take_tree(), b.take_tree());
      break;
    case deriv: {
      if (!is_variable_leaf(b.tree)) fail(a, "The name of a VARIABLE is required");
      int w = b.tree->ivalue;
      trees::destruct(b.tree);
      t = call_node(v[0], deriv, 1, a.take_tree());
      t->dvar = static_cast<uint8_t>(w);
      break;
    }
    default:
      refuse_fitless(v, 5);
      t = named_call(v[0], two_argument_op(op), 2, a.take_tree(), b.take_tree());
  }
  result(v, t, 5);
}

void fcall2s(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall2s");
  check_count(v, 2, 5);
  treeops op = op_of(v[0]);
  tree* t;
  if (op == areaint || op == volint || op == surfint || op == bdryint) {
    selectors s;
    s.names = 1;
    s.name[0].assign(v[4].text);
    t = integral_fit(p, v, v[2], s, 2, true);
  } else if (op == vncomp || op == vtcomp) {
    fail(v[4], "String Parameter is Illegal");
  } else {
    refuse_fitless(v, 5);
    string_argument("ODD FUNCTION IN FCALL2s !", v[4]);
  }
  result(v, t, 5);
}

void fcall3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall3");
  check_count(v, 3, 7);
  treeops op = op_of(v[0]);
  tree* t;
  if (v[0].entry->vector_args) {
    tree* vec = leaf(vector, 0, v[0].loc);
    vec->arity = 3;
    vec->child1 = v[2].take_tree();
    vec->child2 = v[4].take_tree();
    vec->child3 = v[6].take_tree();
    t = named_call(v[0], op, 1, vec);
  } else if (op == areaint || op == volint || op == surfint || op == bdryint) {
    selectors s;
    s.n1 = selector_of(v[4]);
    s.n2 = selector_of(v[6]);
    s.names = 2;
    t = integral_fit(p, v, v[2], s, 3, false);
  } else if (op == minop || op == maxop) {
    tree* inner = named_call(v[0], op, 2, v[4].take_tree(), v[6].take_tree());
    t = named_call(v[0], op, 2, v[2].take_tree(), inner);
  } else {
    refuse_fitless(v, 7);
    odd_function("ODD FUNCTION IN FCALL3 !");
    t = named_call(v[0], op, 3, v[2].take_tree(), v[4].take_tree(), v[6].take_tree());
  }
  result(v, t, 7);
}

void fcall3ss(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall3ss");
  check_count(v, 3, 7);
  treeops op = op_of(v[0]);
  if (op == areaint || op == vncomp) fail(v[7], "Wrong Number of Arguments");
  tree* t;
  if (op == volint || op == surfint || op == bdryint) {
    selectors s;
    s.names = 2;
    s.name[0].assign(v[4].text);
    s.name[1].assign(v[6].text);
    t = integral_fit(p, v, v[2], s, 3, false);
  } else {
    refuse_fitless(v, 7);
    string_argument("ODD FUNCTION IN FCALL3s !", v[4]);
  }
  result(v, t, 7);
}

void fcall3si(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall3si");
  check_count(v, 3, 7);
  treeops op = op_of(v[0]);
  if (op == areaint) fail(v[7], "Wrong Number of Arguments");
  tree* t;
  if (op == volint || op == surfint || op == bdryint) {
    selectors s;
    s.n2 = selector_of(v[6]);
    s.names = 2;
    s.name[0].assign(v[4].text);
    t = integral_fit(p, v, v[2], s, 3, false);
  } else {
    refuse_fitless(v, 7);
    string_argument("ODD FUNCTION IN FCALL3si !", v[4]);
  }
  result(v, t, 7);
}

void fcall3is(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall3is");
  check_count(v, 3, 7);
  treeops op = op_of(v[0]);
  if (op == areaint) fail(v[7], "Wrong Number of Arguments");
  if (op == bdryint) fail(v[6], "Illegal argument");
  tree* t;
  if (op == volint || op == surfint) {
    selectors s;
    s.n1 = selector_of(v[4]);
    s.names = 2;
    s.name[1].assign(v[6].text);
    t = integral_fit(p, v, v[2], s, 3, false);
  } else {
    refuse_fitless(v, 7);
    string_argument("ODD FUNCTION IN FCALL3is !", v[6]);
  }
  result(v, t, 7);
}

void fcall4sss(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall4sss");
  selectors s;
  s.name[0].assign(v[4].text);
  surface_integral4(p, v, s);
}

void fcall4iss(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall4iss");
  selectors s;
  s.n1 = selector_of(v[4]);
  surface_integral4(p, v, s);
}

void fcall4(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::fcall4");
  check_count(v, 4, 9);
  treeops op = op_of(v[0]);
  tree* t;
  if (op == swageif || op == rampif) {
    tree* ratio = leaf(divop, 0, v[0].loc);
    ratio->child1 = v[2].take_tree();
    ratio->child2 = v[8].take_tree();
    tree* fuzz = leaf(fuzzop, op == swageif ? 1 : 0, v[0].loc);
    fuzz->child1 = ratio;
    t = call_node(v[0], op, 3, v[4].take_tree(), v[6].take_tree(), fuzz);
  } else if (op == minop || op == maxop) {
    tree* left = named_call(v[0], op, 2, v[2].take_tree(), v[4].take_tree());
    tree* right = named_call(v[0], op, 2, v[6].take_tree(), v[8].take_tree());
    t = named_call(v[0], op, 2, left, right);
  } else {
    fail(v[0], "Undecipherable Input");
  }
  result(v, t, 9);
}

// ---- boundary positions and point components ----

void fcall1s(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall1s");
  check_count(v, 1, 3);
  treeops op = op_of(v[0]);
  if (op != bxposop && op != byposop && op != bzposop) fail(v[2], "Illegal Function Call");
  int k = fits(p).make_fit(leaf(realzero, 0, v[2].loc), 0, v[2].text, op);
  fits(p).record(k)->loc = v[2].loc;
  result(v, leaf(op, k, v[2].loc), 3);
}

void fcall2si(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall2si");
  check_count(v, 2, 5);
  treeops op = op_of(v[0]);
  if (op != bxposop && op != byposop) fail(v[4], "Illegal Function Call");
  tree* point = position_point(op, v[4].take_tree(), nullptr, v[4].loc);
  result(v, boundary_position(p, v, v[2], point, v[4].loc), 5);
}

void fcall3sii(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall3sii");
  check_count(v, 3, 7);
  treeops op = op_of(v[0]);
  if (op != bxposop && op != byposop && op != bzposop) fail(v[4], "Illegal Function Call");
  tree* point = position_point(op, v[4].take_tree(), v[6].take_tree(), v[6].loc);
  result(v, boundary_position(p, v, v[2], point, v[6].loc), 7);
}

void fcall1p(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fcall1p");
  treeops op = op_of(v[0]);
  if (op != vxcomp && op != vycomp && op != vzcomp) fail(v[2], "Illegal Argument");
  int index = 0;
  tree* point = named_point(p, v[2], index);
  if (index <= 0) fail(v[2], "Unlabeled point name");
  tree* t = leaf(nodexyz, op == vxcomp ? 1 : op == vycomp ? 2 : 3, v[0].loc);
  t->arity = 1;
  t->child1 = point;
  t->child2_word = index;
  result(v, t, 3);
}

// ---- VAL and EVAL ----

void valpoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::valpoint");
  value_at(p, v, v[4].take_tree(), v[4].loc, 0);
}

void valpointid(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::valpointid");
  int index = 0;
  tree* point = named_point(p, v[4], index);
  if (index <= 0) fail(v[4], "Unlabeled point name");
  value_at(p, v, point, v[4].loc, index);
}

// ---- the script's own functions ----

void ucall1(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::ucall1");
  tree* link = leaf(argchain, 0, v[2].loc);
  link->child1 = v[2].take_tree();
  // Named, so that a function that calls itself again can be said by its name.
  tree* t = named_leaf(function, v[0].entry->index, v[0].entry, v[0].loc);
  t->child1 = link;
  v[0].tree = t;
  v[0].integer = 1;
}

void ucall2(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::ucall2");
  tree* link = v[0].tree->child1;
  while (link->child2) link = link->child2;
  tree* next = leaf(argchain, 0, v[2].loc);
  next->child1 = v[2].take_tree();
  link->child2 = next;
  ++v[0].integer;
  v[0].loc = v[2].loc;
}

void ucall(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::ucall");
  if (v[0].integer != v[0].entry->selector) fail(v[1], "Wrong number of arguments");
  if (body_fit_takes_argument(p, v[0].entry->index))
    Thrower::parse_error(v[0].tree->loc,
                         format_text("Function %s takes its argument inside INTEGRAL, VAL or another fit operator:\n"
                                     "those are computed once over the mesh, not for each call; write the operator at the call",
                                     v[0].entry->name.c_str())
                             .c_str());
  v[0].number = 0;
  v[0].loc = v[1].loc;
}

}  // namespace rdexpr
