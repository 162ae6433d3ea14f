// DEFINITIONS: declarations, definitions and their regional forms, cascades, named
// strings and points, functions with arguments, STAGED lists, and constant folding.
#include <cmath>
#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treesimp.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/record/name_entries.h"

using namespace rdsupport;

namespace {

paramtable& params_of(parse_pde& p) { return p.forms->param_table; }

// Simplified in its place with the reader's modifier, then classified: RHS class,
// then values.
void settle(parse_pde& p, tree*& t) {
  treesimp::simplify_in_place(*p.mod, t);
  treeclas::classify_rhs(*p.mod, t);
  treeclas::classify_value(*p.mod, t);
}

// The value of a settled constant tree in the current region.
double evaluate(parse_pde& p, tree* t) {
  params::trace_params(params_of(p), t, params_of(p).used_set);
  evaluator& ev = mrvnTLS::of_thread()->evaluators[0];
  if (ev.cur_elem) ev.cur_elem->region = p.region;
  return ev.eval(t);
}

// The entry a definition changes: the global one of that name, else the value's own.
idrec* defined_entry(parse_pde& p, const parsevalue& v) {
  idrec* e = global_entry(p, v.entry->name);
  return e ? e : v.entry;
}

// A new parameter of the entry, listed in the innermost scope; a full table is refused
// at `at` before the name is listed.
int listed_param(parse_pde& p, idrec* e, const textlocator& at) {
  require_param_room(params_of(p), at);
  list_entry(inner_scope(p), e, at);
  return params_of(p).new_param(e);
}

// A new parameter of a new entry, listed in the innermost scope.
int new_parameter(parse_pde& p, const parsevalue& v) {
  require_new(v);
  return listed_param(p, v.entry, v.loc);
}

void outside_regions(parse_pde& p, const parsevalue& v) {
  if (p.region > 0) fail(v, "This definition must appear in the DEFINITIONS section");
}

// name = 'text': a string parameter whose value is a string node.
void name_string(parse_pde& p, parsevalue& name, parsevalue& text) {
  TRACE("rdexpr::namestring");
  outside_regions(p, name);
  int k = new_parameter(p, name);
  tree* t = leaf(treestring, 0, text.loc);
  t->text = problem(p).names.keep_text(text.text);
  name.entry->set(StringParameter, 0, 0, 0, t);
  params::define_param(params_of(p), k, 0, 0, t);
}

// name = POINT (...): the point's dimension travels in its value's flag.
void name_point(parse_pde& p, parsevalue& name, parsevalue& point) {
  TRACE("rdexpr::namepoint");
  outside_regions(p, name);
  int k = new_parameter(p, name);
  tree* t = point.take_tree();
  name.entry->set(PointParameter, k, 0, 0, t);
  name.entry->size = point.flag;
  params::define_param(params_of(p), k, 0, 0, t);
}

// The end of a function definition: its scope closes, its entries live on.
void close_function(parse_pde& p) {
  p.arg_count = 0;
  name_entries::close_scope(problem(p).scopes);
}

void argument(parse_pde& p, parsevalue& header, parsevalue& arg) {
  require_new(arg);
  if (p.arg_count >= parse_pde::kMaxArguments) fail(arg, "Too Many Function Arguments");
  list_entry(inner_scope(p), arg.entry, arg.loc);
  int k = ++p.arg_count;
  p.args[k] = arg.entry;
  arg.entry->set(FunctionArgument, header.integer * 16 + k, 0, 0, nullptr);
}

// The list's value keeps the parameter of its last value; the table holds the tree.
void stage_value(parse_pde& p, parsevalue& list, tree* t) {
  require_param_room(params_of(p), list.loc);
  int k = params_of(p).new_param(list.entry);
  params::define_param(params_of(p), k, 0, 0, t);
  list.integer = k;
  ++p.staged_values;
}

void close_staged(parse_pde& p, const parsevalue& paren) {
  pderec& r = problem(p);
  if (r.STAGES > 0 && p.staged_values < r.STAGES) fail(paren, "Not Enough STAGE Values.");
  if (r.staged_count == 0 || p.staged_values < r.staged_count) r.staged_count = p.staged_values;
}

}  // namespace

namespace rdexpr {

// ---- constant folding ----

double constize(parse_pde& p, tree* t, const textlocator& where) {
  TRACE("rdexpr::constize");
  held_tree held(t);
  settle(p, held.get());
  if (!held.get() || held.get()->rhsclass != Constex) Thrower::parse_error(where, "A Constant value is required");
  return evaluate(p, held.get());
}

double constize(parse_pde& p, parsevalue& v) {
  tree* t = v.tree;
  v.tree = nullptr;
  return constize(p, t, v.loc);
}

bool if_constant(parse_pde& p, const tree* t, double& out) {
  TRACE("rdexpr::if_constant");
  tree* c = trees::copy(t);
  held_tree held(c);
  settle(p, held.get());
  bool constant = held.get() && held.get()->rhsclass == Constex;
  if (constant) out = evaluate(p, held.get());
  return constant;
}

// ---- the section ----

void startdef(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::startdef");
  build_coords(p);
  p.region = 0;
  p.mod->compartment = 0;
  p.section = parse_pde::kDefinitionsSection;
}

void declare(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::declare");
  tree* t = leaf(undef, 0, v[0].loc);
  idrec* e = defined_entry(p, v[0]);
  if (e->kind != Nullid) {
    trees::destruct(t);
    fail(v[0], "Name has already been defined");
  }
  int k = listed_param(p, e, v[0].loc);
  e->set(Parameter, k, 0, 0, t);
  params::define_param(params_of(p), k, 0, 0, t);
  problem(p).decl_list.push(static_cast<uint16_t>(k));
}

void define(parse_pde& p, parsevalue& name, parsevalue& expr) {
  TRACE("rdexpr::define");
  idrec* e = defined_entry(p, name);
  treeclas::classify_value(*p.mod, expr.tree);
  settle(p, expr.tree);
  tree* t = expr.tree;
  paramtable& table = params_of(p);
  if (p.region > 0) {
    if (e->kind == Nullid) fail(name, format_text("Undefined Name: %s\n", e->name.c_str()).c_str());
    if (e->kind != Parameter) fail(name, "This name cannot be redefined");
    expr.tree = nullptr;
    bool had = params::define_param(table, e->index, p.region, p.layer, t);
    e->value = t;
    if (had) fail(name, "Name has already been defined");
  } else {
    int k;
    if (e->kind != Nullid) {
      if (e->kind != Parameter || !e->value || e->value->op != undef) fail(name, "Name has already been defined");
      k = e->index;
      problem(p).decl_list.remove(static_cast<uint16_t>(k));
    } else {
      k = listed_param(p, e, name.loc);
    }
    idkind kind = Parameter;
    if (t && t->valueclass == Array) kind = ArrayName;
    if (t && t->valueclass == Matrix) kind = MatrixName;
    expr.tree = nullptr;
    e->set(kind, k, 0, 0, t);
    params::define_param(table, k, 0, 0, t);
  }
  e->value = t;
  // The definition's value keeps the entry, whose value is the filed tree.
  name.move(expr);
  name.entry = e;
  name.integer = 0;
}

void define(parse_pde& p, parsevalue* v, int) { define(p, v[0], v[2]); }

void namestring(parse_pde& p, parsevalue* v, int) {
  name_string(p, v[0], v[2]);
  v[0].move(v[2]);
  v[0].integer = 2;
}

void namepoint(parse_pde& p, parsevalue* v, int) {
  idrec* e = v[0].entry;
  name_point(p, v[0], v[3]);
  v[0].move(v[3]);
  v[0].entry = e;
  v[0].integer = 1;
}

// a = b = ...: the inner definition is filed; the outer one gets a tree of its own.
void cascade(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::cascade");
  parsevalue& inner = v[2];
  int kind = inner.integer;
  if (kind < 0 || kind > 2) fail(inner, "This definition cannot be cascaded.");
  if (kind == 0) {
    inner.tree = inner.entry ? trees::copy(inner.entry->value) : nullptr;
    define(p, v[0], inner);
  } else if (kind == 1) {
    idrec* e = v[0].entry;
    inner.tree = trees::copy(inner.entry->value);
    name_point(p, v[0], inner);
    v[0].move(inner);
    v[0].entry = e;
  } else {
    name_string(p, v[0], inner);
    v[0].move(inner);
  }
  v[0].integer = kind;
}

void redefbuiltin(parse_pde&, parsevalue* v, int) {
  fail(v[0], "Attempting to redefine a built-in function name.");
}

// ---- functions with arguments ----

void deffunc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::deffunc");
  int k = new_parameter(p, v[0]);
  v[0].entry->set(FunctionParameter, k, 0, 0, nullptr);
  v[0].integer = k;
  // The arguments are looked up in the function's own scope only, so that they may
  // reuse names defined outside.
  displaytable& scopes = problem(p).scopes;
  scopes.nest();
  scopes.set_mark(scopes.top);
  p.arg_count = 0;
}

void defarg1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::defarg1");
  p.arg_count = 0;
  argument(p, v[0], v[1]);
}

void defarg2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::defarg2");
  argument(p, v[0], v[2]);
}

void lastarg(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::lastarg");
  v[0].entry->selector = static_cast<uint8_t>(p.arg_count);
  problem(p).scopes.set_mark(1);
}

void fdefine(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::fdefine");
  idrec* f = v[0].entry;
  settle(p, v[2].tree);
  tree* body = v[2].take_tree();
  f->argmask = static_cast<uint8_t>(1u << (p.arg_count - 1));
  params::define_param(params_of(p), f->index, p.region, p.layer, body);
  f->value = body;
  v[0].loc = v[2].loc;
  close_function(p);
}

void sdefine(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::sdefine");
  idrec* f = v[0].entry;
  f->argmask = static_cast<uint8_t>(1u << (p.arg_count - 1));
  if (params::define_string_param(params_of(p), f->index, p.region, p.layer, v[2].text))
    fail(v[0], "Name has already been defined");
  f->kind = String;
  v[0].loc = v[2].loc;
  close_function(p);
}

// ---- STAGED lists ----

void stage1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::stage1");
  if (problem(p).timedep) fail(v[2], "Time Dependent Problems Cannot Be Staged.");
  if (p.section != parse_pde::kSelectSection && p.section != parse_pde::kDefinitionsSection)
    fail(v[2], "This Construct is not allowed here.");
  require_new(v[0]);
  if (p.section == parse_pde::kSelectSection) {
    const char* n = v[0].entry->name.c_str();
    if (std::strcmp(n, "ERRLIM") != 0 && std::strcmp(n, "XERRLIM") != 0 && std::strcmp(n, "TERRLIM") != 0)
      fail(v[0], "This Selector cannot be staged");
  }
  int k = listed_param(p, v[0].entry, v[0].loc);
  tree* t = v[4].tree;
  v[4].tree = nullptr;
  v[0].entry->set(StagedParameter, k, 0, 0, t);
  params::define_param(params_of(p), k, 0, 0, t);
  v[0].integer = k;
  p.staged_values = 1;
}

void stage2a(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::stage2a");
  tree* t = v[1].tree;
  v[1].tree = nullptr;
  stage_value(p, v[0], t);
}

void stage2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::stage2");
  tree* t = v[2].tree;
  v[2].tree = nullptr;
  stage_value(p, v[0], t);
}

void stage3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::stage3");
  double x = 0;
  const tree* last = params_of(p).record(v[0].integer)->global;
  if (!last || !if_constant(p, last, x)) x = 0;
  double step = constize(p, v[2]);
  double limit = constize(p, v[4]);
  if (step == 0) return;
  // Counted before the first value: a step that is tiny beside the range's width added
  // values for ever.
  if (x + step == x) fail(v[2], "Loop Increment is ZERO");
  const double count = std::floor((limit - x) / step);
  if (!(count <= parse_pde::kMaxStages))
    fail(v[4], format_text("STAGED list of %g values is out of range: at most %g values", count, parse_pde::kMaxStages)
                   .c_str());
  for (;;) {
    double next = x + step;
    // A step lost in the value's rounding would add values for ever.
    if (next == x) fail(v[2], "Loop Increment is ZERO");
    x = next;
    if (step > 0 ? x > limit + step / 10 : x < limit + step / 10) break;
    stage_value(p, v[0], new tree(x, v[4].loc));
  }
}

void stagex(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::stagex");
  close_staged(p, v[1]);
}

void stagex1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::stagex1");
  close_staged(p, v[2]);
}

}  // namespace rdexpr
