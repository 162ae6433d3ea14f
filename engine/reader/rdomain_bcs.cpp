// Boundary conditions: the BC statements, point conditions, the pending tags per layer and
// surface, and the logging of every path edge with its conditions, spacing and map.
#include <algorithm>
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdomain_state.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

using rdomain::dom;
using rdomain::spec;

bool is_variable(const idrec* e) {
  return e && (e->kind == Variable || e->kind == VariableArray || e->kind == ComplexVariable ||
               e->kind == VectorVariable);
}

// The variable that the condition names, with its coordinate moved (0: none).
int mover_of(parse_pde& p, int var) {
  const variablevector& vars = p.problem->variables;
  return var >= 1 && var <= vars.used ? vars.items[var]->mover : 0;
}

void statement(parse_pde& p, parsevalue& var, int kind, const textlocator& where) {
  boundary_state& b = p.bdry;
  b.bc_variable = rdomain::varnum(p, var);
  b.bc_kind = kind;
  b.bc_loc = where;
}

// VELOCITY and the time derivative: only a mesh mover has one.
void velocity(parse_pde& p, parsevalue& var, const textlocator& where) {
  int index = rdomain::varnum(p, var);
  if (mover_of(p, index) <= 0) Thrower::parse_error(var.loc, "Variable is not a Mesh Mover");
  boundary_state& b = p.bdry;
  b.bc_variable = index;
  b.bc_kind = velocitybc;
  b.bc_loc = where;
  p.problem->variables.items[index]->velocity = 1;
}

// A part of a complex or vector value: a scalar, also when it folds to a number.
tree* scalar_part(tree* t, treeops part) {
  tree* w = trees::wrap(t, part);
  w->valueclass = Scalar;
  return w;
}

// One condition record (shared with equal ones) stored for the variable.
void file(parse_pde& p, tree* t, int var) {
  boundary_state& b = p.bdry;
  bcvector& table = p.forms->bc_table;
  int k = bcs::unique_bc(table, t, b.bc_kind, var, b.priority);
  if (table.items[k]->formula != t) trees::destruct(t);
  rdomain::setbc(p, var, k, b.bc_loc);
}

// The value of a condition on the variable of the given name kind, split into the
// scalar conditions of its parts (the real and imaginary part, the vector components),
// each handed to file_one(tree, variable); a value of the wrong class is refused.
template <class FileOne>
void file_parts(parse_pde& p, tree* t, int var, const textlocator& value_at, const textlocator& bc_at,
                const FileOne& file_one) {
  int value_class = Scalar;
  // The value is this function's from here: a value that cannot be classified (a matrix
  // inverse of two scalars) goes with the error.
  try {
    if (t) value_class = treeclas::classify_value(*p.mod, t);
  } catch (...) {
    trees::destruct(t);
    throw;
  }
  const idrec& e = *p.bc_var_entry;
  auto refuse = [&](const char* text, const textlocator& where) {
    trees::destruct(t);
    Thrower::parse_error(where, text);
  };
  switch (p.bc_var_kind) {
    case Variable:
      if (value_class != Scalar) refuse("Scalar value required", value_at);
      file_one(t, var);
      break;
    case ComplexVariable: {
      if (value_class != Complex) refuse("Complex value required", value_at);
      tree* copy = trees::copy(t);
      file_one(scalar_part(t, realpart), var);
      file_one(scalar_part(copy, imagpart), var + 1);
      break;
    }
    case VectorVariable: {
      if (value_class != Vector) refuse("Vector value required", value_at);
      static const treeops kPart[4] = {realzero, vxcomp, vycomp, vzcomp};
      // Every component takes its own copy: filing a component that equals an
      // existing record frees it, so the expression must outlive the loop.
      for (int k = 1; k <= 3; ++k)
        if (e.components[k] > 0) file_one(scalar_part(trees::copy(t), kPart[k]), e.components[k]);
      trees::destruct(t);
      break;
    }
    default:
      refuse("Cannot generate BC for this variable type", bc_at);
  }
}

// POINT conditions: a record of their own each, waiting for a joint. A complex or
// vector variable gets one per part, as a condition on a path does: filed whole under
// the first part's index, the value would leave the other parts free.
void point_condition(parse_pde& p, parsevalue* v, int kind) {
  boundary_state& b = p.bdry;
  rdomain::held_tree value(v[5].tree);
  const int var = rdomain::varnum(p, v[2]);
  bcvector& table = p.forms->bc_table;
  file_parts(p, value.release(), var, v[5].loc, v[0].loc, [&](tree* part, int part_var) {
    const int k = bcs::new_bc(table);
    b.point_tags[1][part_var] = static_cast<uint16_t>(k);
    bcs::set_bc(table, k, part, kind, part_var, 3);
    ++b.pending_points;
  });
}

// Per-layer or per-surface lists of the domain record grown to the edge count.
template <class List>
void grow_edges(List& list, int edges) {
  if (list.length() < edges) list.resize(edges, -1);
}

// The tag list's entry for the edge, grown with zeros.
uint16_t& tag_slot(nvector& tags, int e) {
  int had = tags.length();
  if (had < e) {
    tags.resize(e, -1);
    for (int k = had + 1; k <= e; ++k) tags[k] = 0;
  }
  return tags[e];
}

}  // namespace

namespace rdomain {

void natbc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::natbc");
  statement(p, v[2], naturalbc, v[0].loc);
}

void valbc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::valbc");
  statement(p, v[2], valuebc, v[0].loc);
}

void contactbc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::contactbc");
  statement(p, v[2], jumpbc, v[0].loc);
}

void velocitybc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::velocitybc");
  velocity(p, v[2], v[0].loc);
}

void dtbc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::dtbc");
  const idrec* f = v[0].entry;
  const bool time_derivative = f && f->kind == DifferentialOp && f->index == deriv && f->selector == 4 &&
                               f->selector2 == 0;
  if (!time_derivative || !is_variable(v[2].entry) || mover_of(p, v[2].entry->index) <= 0)
    Thrower::parse_error(v[0].loc, "Illegal Symbol");
  velocity(p, v[2], v[0].loc);
}

void varindex(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::varindex");
  idrec* element = rdexpr::indexed_var(p, v[0], v[2]);
  if (!element) Thrower::parse_error(v[0].loc, "Variable Array name required");
  v[0].entry = element;
  v[0].loc = v[3].loc;
}

void applybc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::applybc");
  boundary_state& b = p.bdry;
  held_tree held(v[2].tree);
  if (problem_dimension(p) == 1)
    Thrower::parse_error(b.bc_loc,
                         "1D scripts support only POINT boundary conditions.\nDid you omit the POINT qualifier?");
  file_parts(p, held.release(), b.bc_variable, v[2].loc, b.bc_loc, [&](tree* part, int var) { file(p, part, var); });
}

void setbc(parse_pde& p, int var, int bc, const textlocator& where) {
  boundary_state& b = p.bdry;
  const uint16_t k = static_cast<uint16_t>(bc);
  const bool in_path = b.current_loop != 0;
  if (in_path && !b.bc_unplaced) {
    b.bc_unplaced = true;
    b.unplaced_loc = where;
  }
  if (b.selected_surface > 0) {
    (in_path ? b.path_surface_tags : b.region_tags)[b.selected_surface][var] = k;
    return;
  }
  if (!in_path)
    Thrower::parse_error(where, "Boundary conditions must be placed\ninside the boundary path\n(after START)");
  if (p.layer > 0) {
    b.segment_tags[p.layer][var] = k;
    return;
  }
  for (int s = 1; s <= b.surface_count; ++s) b.segment_tags[s][var] = k;
}

void bcoff(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::bcoff");
  setbc(p, varnum(p, v[2]), 0, v[0].loc);
}

void bcfreeze(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::bcfreeze");
  const int var = varnum(p, v[2]);
  if (mover_of(p, var) <= 0) Thrower::parse_error(v[2].loc, "Variable is not a Mesh Mover");
  boundary_state& b = p.bdry;
  b.bc_kind = freezebc;
  b.bc_variable = var;
  b.bc_loc = v[0].loc;
  file(p, new tree(realzero, 0), var);
}

void bmerge(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::bmerge");
  // The place is kept so that a MERGE whose surfaces do not meet is refused there.
  domainspec& S = spec(p);
  const int n = S.merge_sources.push(v[0].loc);
  p.bdry.merge_layers.push(static_cast<uint16_t>(p.layer));
  p.bdry.merge_numbers.push(static_cast<uint16_t>(std::min(n, 65535)));
}

void pointvalue1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::pointvalue1");
  point_condition(p, v, valuept);
}
void pointload1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::pointload1");
  point_condition(p, v, loadpt);
}
void pointvelocity1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::pointvelocity1");
  point_condition(p, v, velocitypt);
}
void pointcontact1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::pointcontact1");
  point_condition(p, v, jumpbc);
}
// POINT VALUE and the other two-keyword forms: one value later than the joined keyword.
void pointvalue(parse_pde& p, parsevalue* v, int n) { pointvalue1(p, v + 1, n - 1); }
void pointload(parse_pde& p, parsevalue* v, int n) { pointload1(p, v + 1, n - 1); }
void pointvelocity(parse_pde& p, parsevalue* v, int n) { pointvelocity1(p, v + 1, n - 1); }
void pointcontact(parse_pde& p, parsevalue* v, int n) { pointcontact1(p, v + 1, n - 1); }

void apply_pointbcs(parse_pde& p, int joint) {
  boundary_state& b = p.bdry;
  if (b.pending_points <= 0) return;
  if (joint > 0) dom(p).joints(joint).BCTAG = bcs::add_tag(p.forms->bc_table, b.point_tags[1]);
  b.point_tags[1].fill(0);
  b.pending_points = 0;
}

void pointbcs(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::pointbcs");
  apply_pointbcs(p, v[0].integer);
  v[0].loc = v[1].loc;
}

void log_seg(parse_pde& p, int k, const textlocator& where) {
  TRACE("rdomain::log_seg");
  domain& d = dom(p);
  boundary_state& b = p.bdry;
  const int e = std::abs(k);
  d.loops.add_edge(b.current_loop, k);
  b.bc_unplaced = false;
  edgerec& E = d.edges(e);
  E.bloops.push_unique(b.current_loop);
  if (b.feature) E.flags |= edge_feature;
  E.source = where;
  if (b.current_map > 0) {
    periodrec& map = d.periodics(b.current_map);
    if (map.point) Thrower::parse_error(where, "1D PERIODIC MISHANDLED.");
    E.periodic = b.current_map;
    map.ToEdge.push(static_cast<uint16_t>(e));
  }
  if (b.surface_count <= 1) {
    E.sheet = 1;
    E.BCTAG = merged_tag(p, E.BCTAG, b.segment_tags[1], where);
    if (b.path_spacing > 0) E.spaces.push_unique(static_cast<uint16_t>(b.path_spacing));
    return;
  }
  domainspec& S = spec(p);
  const int n = d.edges.used;
  for (int i = 1; i <= b.surface_count; ++i) {
    grow_edges(S.layer_edge_spacing[i], n);
    grow_edges(S.surface_edge_spacing[i], n);
    int layer_spacing = b.layer_path_spacing[i] > 0 ? b.layer_path_spacing[i] : b.path_spacing;
    int surface_spacing = b.surface_path_spacing[i] > 0 ? b.surface_path_spacing[i] : b.path_spacing;
    if (layer_spacing > 0) S.layer_edge_spacing[i][e].push_unique(static_cast<uint16_t>(layer_spacing));
    if (surface_spacing > 0) S.surface_edge_spacing[i][e].push_unique(static_cast<uint16_t>(surface_spacing));
    uint16_t& layer_tag = tag_slot(S.layer_edge_tags[i], e);
    layer_tag = static_cast<uint16_t>(merged_tag(p, layer_tag, b.segment_tags[i], where));
    uint16_t& surface_tag = tag_slot(S.surface_edge_tags[i], e);
    surface_tag = static_cast<uint16_t>(merged_tag(p, surface_tag, b.path_surface_tags[i], where));
    tag_slot(S.layer_edge_merges[i], n);
  }
  for (int k2 = 1; k2 <= b.merge_layers.length(); ++k2) {
    const int L = b.merge_layers[k2];
    if (L < 1 || L > b.surface_count) continue;
    tag_slot(S.layer_edge_merges[L], e) = b.merge_numbers[k2];
    S.has_merges = 1;
  }
}

}  // namespace rdomain
