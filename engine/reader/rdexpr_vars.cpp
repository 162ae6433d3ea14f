// VARIABLES and GLOBAL VARIABLES: declarations, qualifiers, arrays, complex, vector
// and mesh-moving variables; completing the coordinates, naming them and the time.
#include <cstdint>
#include <string>

#include "baselib/runtime/config.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/reader/metrics.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/truncate.h"
#include "engine/record/meshview.h"

using namespace rdsupport;

namespace {

const char kRangeRefused[] =
    "RANGE is no longer supported.\nUse (THRESHOLD=<smallest meaningful variation>).\nor just (<smallest meaningful "
    "variation>).\nThreshold specification is unnecessary in steady state.";
const char kPairRefused[] =
    "This form is no longer supported.\nUse (THRESHOLD=<smallest meaningful variation>)\nor just (<smallest "
    "meaningful variation>).Threshold specification is unnecessary in steady state.";
const char kScalarNotice[] =
    "\"SCALAR VARIABLES\"\n have been renamed \"GLOBAL VARIABLES\"\nto clarify their function.\nSCALAR will still "
    "be accepted for compatibility.\n(this warning will not be repeated)";

variablerec& latest(parse_pde& p) { return *problem(p).variables.items[problem(p).n_vars]; }

// The variable of an entry: appended to the table, the entry made a Variable of it.
constexpr int kMaxVariables = UINT16_MAX;

int make_variable(parse_pde& p, idrec* e, const textlocator& where) {
  pderec& r = problem(p);
  bool global = p.section == parse_pde::kGlobalVariablesSection;
  int i = r.variables.new_variable(e, where, global ? 1 : 0);
  r.n_vars = i;
  e->set(Variable, i, 0, 0, r.names.placeholder());
  r.var_names.append(e->name);
  if (global)
    ++r.n_globalvars;
  else
    ++r.n_fieldvars;
  return i;
}

// An entry takes over variable i, which keeps its own record and name; the list of
// variable names shows the entry's name from now on.
void take_over(parse_pde& p, idrec* e, int i) {
  e->set(Variable, i, 0, 0, problem(p).names.placeholder());
  problem(p).var_names[i].assign(e->name);
}

// A new name listed in the global scope.
idrec* new_global(parse_pde& p, const parsevalue& v) {
  require_new(v);
  // A name the coordinates took after it was read (DX, the derivative along X, for a
  // vector's component) is the script's clash, not the reader's fault.
  if (global_entry(p, v.entry->name)) fail(v, "Name has already been defined");
  list_entry(global_scope(p), v.entry, v.loc);
  return v.entry;
}

void require_variable(const parsevalue& v) {
  if (!v.entry || v.entry->kind != Variable) fail(v, "Name has already been defined");
}

// VECTOR(c1 [, c2 [, c3]]): each identifier component is a variable of its own.
void vectorvar(parse_pde& p, parsevalue* v, parsevalue* comps[3]) {
  TRACE("rdexpr::vectorvar");
  require_variable(v[0]);
  rdexpr::build_coords(p);
  idrec* vec = v[0].entry;
  const int first = vec->index;
  vec->kind = VectorVariable;
  int previous = 0;
  for (int k = 1; k <= 3; ++k) {
    parsevalue* c = comps[k - 1];
    vec->components[k] = 0;
    if (!c || c->symbol != pdesym::identifier) continue;
    idrec* e = new_global(p, *c);
    int i;
    if (previous == 0) {
      i = first;
      take_over(p, e, i);
    } else {
      i = make_variable(p, e, v[0].loc);
      problem(p).variables.items[i]->threshold = problem(p).variables.items[previous]->threshold;
    }
    vec->components[k] = i;
    problem(p).variables.items[i]->component = k;
    previous = i;
  }
}

}  // namespace

namespace rdexpr {

int newvar(parse_pde& p, parsevalue& v, const textlocator& where) {
  TRACE("rdexpr::newvar");
  return make_variable(p, v.entry, where);
}

void build_coords(parse_pde& p) {
  TRACE("rdexpr::build_coords");
  pderec& r = problem(p);
  if (!r.metric.built) {
    // Names given in COORDINATES that clash are its error at the system's name.
    metrics::coords(r.metric, global_scope(p), r.coord_names, &r.names,
                    r.coordinates_loc.file ? &r.coordinates_loc : nullptr);
    r.dimension = r.metric.dimension;
    if (p.current_domain) p.current_domain->dimension = static_cast<uint8_t>(r.dimension);
    p.to_time_given = 0;
  }
  if (r.STAGES == 0) r.STAGES = r.staged_count;
}

void set_coordname(parse_pde& p, int k, parsevalue& v) {
  TRACE("rdexpr::set_coordname");
  bstringvector& names = problem(p).coord_names;
  if (names.length() < 7) names.resize(7);
  if (v.symbol == pdesym::identifier && v.entry) {
    names[k].assign(v.entry->name);
  } else {
    names[k].assign(v.text);
    names[k].upper();
  }
}

void set_timedep(parse_pde& p, const textlocator& where) {
  TRACE("rdexpr::set_timedep");
  pderec& r = problem(p);
  if (r.STAGES > 0 || r.staged_count > 0) Thrower::parse_error(where, "Staged Problems Cannot Be Time Dependent.");
  // The run takes one kind: a time axis would silently override the MODES asked for.
  if (r.eigen) Thrower::parse_error(where, "Eigenvalue Problems Cannot Be Time Dependent.");
  if (r.timedep) return;
  r.timedep = 1;
  if (r.coord_names.length() < 4) build_coords(p);
  if (global_entry(p, r.coord_names[4]) && !r.metric.time_entered)
    Thrower::parse_error(where, format_text("Duplicate use of time variable %s", r.coord_names[4].c_str()).c_str());
  metrics::timecoord(r.metric, global_scope(p), r.coord_names, &r.names);
}

void tcheck(parse_pde& p, const textlocator& where) {
  if (problem(p).timedep && !p.to_time_given) Thrower::parse_error(where, "No Time Range Has been Specified");
}

idrec* indexed_var(parse_pde& p, parsevalue& v, parsevalue& index) {
  TRACE("rdexpr::indexed_var");
  if (!v.entry || v.entry->kind != VariableArray) return nullptr;
  int i = truncate_to<int32_t>(constize(p, index));
  bstring name(format_text("%s_%d", v.entry->name.c_str(), i).c_str());
  idrec* e = global_entry(p, name);
  if (!e) fail(v, "Undefined Name");
  v.entry = e;
  return e;
}

// ---- section starts ----

void endvar(parse_pde&, parsevalue*, int) {}

void startvar(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::startvar");
  if (problem(p).n_vars > 0) fail(v[0], "This SECTION may not be duplicated");
  p.section = parse_pde::kVariablesSection;
}

void scalarvar(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::scalarvar");
  if (v[0].symbol == pdesym::kw_scalar && !program_settings.scalar_notice_shown) {
    // Shown once per user: the settings remember it before the parse ends.
    program_settings.scalar_notice_shown = 1;
    config::write_config(program_settings);
    fail(v[0], kScalarNotice);
  }
  if (p.section != parse_pde::kVariablesSection) fail(v[1], "Section Must follow VARIABLES");
  p.section = parse_pde::kGlobalVariablesSection;
}

// ---- declarations and qualifiers ----

void newvar1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newvar1");
  require_new(v[0]);
  list_entry(inner_scope(p), v[0].entry, v[0].loc);
  newvar(p, v[0], v[0].loc);
}

void newvarmin(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newvarmin");
  // The literal number is the threshold; the tree is not needed.
  latest(p).threshold = v[3].number;
  trees::destruct(v[3].tree);
}

void newvarex1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newvarex1");
  latest(p).threshold = constize(p, v[2]);
}

void buggervar(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::buggervar");
  latest(p).simplex = 1;
  problem(p).simplex = 1;
}

void errwtvar(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::errwtvar");
  latest(p).error_weight = v[3].number;
  trees::destruct(v[3].tree);
}

void newvarrg1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newvarrg1");
  constize(p, v[3]);
  fail(v[2], kRangeRefused);
}

void newvarrg2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newvarrg2");
  constize(p, v[4]);
  constize(p, v[3]);
  fail(v[2], kRangeRefused);
}

void newvarex2(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::newvarex2");
  fail(v[3], kPairRefused);
}

// ---- groups of variables ----

void newvarry(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newvarry");
  require_variable(v[0]);
  const double size = constize(p, v[4]);
  // The reader's lists hold a variable's number in 16 bits: past them an ARRAY [1e9] of
  // variables was made one by one for ever.
  if (!(problem(p).n_vars - 1 + size <= kMaxVariables))
    fail(v[4], format_text("Variable ARRAY size %g is out of range: at most %d variables in all", size, kMaxVariables)
                   .c_str());
  int n = truncate_to<int32_t>(size);
  idrec* array = v[0].entry;
  const int first = array->index;
  array->kind = VariableArray;
  array->size = n;
  for (int i = 1; i <= n; ++i) {
    bstring name(format_text("%s_%d", array->name.c_str(), i).c_str());
    if (global_entry(p, name)) fail(v[0], "Name has already been defined");
    idrec* e = problem(p).names.make(name, name.hash(), false);
    list_entry(global_scope(p), e, v[0].loc);
    if (i == 1) {
      take_over(p, e, first);
      e->size = n;
    } else {
      int k = make_variable(p, e, v[0].loc);
      problem(p).variables.items[k]->threshold = problem(p).variables.items[k - 1]->threshold;
    }
  }
}

void complexvar2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::complexvars");
  require_variable(v[0]);
  idrec* c = v[0].entry;
  c->kind = ComplexVariable;
  const int i = c->index;
  take_over(p, new_global(p, v[4]), i);
  int k = make_variable(p, new_global(p, v[6]), v[0].loc);
  problem(p).variables.items[k]->threshold = problem(p).variables.items[i]->threshold;
}

void vectorvar2(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdexpr::vectorvar2");
  parsevalue* comps[3] = {&v[4], n > 7 ? &v[6] : nullptr, nullptr};
  vectorvar(p, v, comps);
}

void vectorvar3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::vectorvar3");
  parsevalue* comps[3] = {&v[4], &v[6], &v[8]};
  vectorvar(p, v, comps);
}

void movewarning(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::movewarning");
  build_coords(p);
}

void newmover(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::newmover");
  if (!v[4].entry || v[4].entry->kind != Coordinate) fail(v[4], "Coordinate Name Required");
  pderec& r = problem(p);
  int k = v[4].entry->index;
  latest(p).mover = k;
  if (r.movers.length() < k) r.movers.resize(k);
  r.movers[k] = static_cast<uint16_t>(r.n_vars);
  r.MOVING = 1;
  // Moving nodes bend the cells: every cell takes the mesh's full basis as its geometry.
  if (r.mesh) {
    r.mesh->moving[0] = r.mesh->moving[1] = 1;
    r.mesh->CURVEALL = 1;
  }
}

}  // namespace rdexpr
