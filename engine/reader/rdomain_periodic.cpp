// Periodic boundaries: PERIODIC and ANTIPERIODIC segment maps with their variable maps,
// and POINT PERIODIC joints of a 1-D layout.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdomain_state.h"
#include "engine/record/tree.h"

namespace {


// A new map record over the three mapped coordinates; its number.
int new_map(parse_pde& p, int sign, tree* x, tree* y, tree* z, const textlocator& where, bool point) {
  rdomain::clear_bc(p);
  domain& d = rdomain::dom(p);
  const int m = d.periodics.one_more();
  periodrec& map = d.periodics(m);
  map.kind = 0;
  map.point = point ? 1 : 0;
  map.sign = sign;
  map.PMAP = new tree(x, y, z);
  map.PMAP->loc = where;
  map.VMAP.create(rdomain::variable_count(p), rdomain::variable_count(p));
  return m;
}

void segment_map(parse_pde& p, parsevalue* v, tree* x, tree* y, tree* z, const textlocator& where) {
  p.bdry.current_map = new_map(p, v[0].integer, x, y, z, where, false);
}

}  // namespace

namespace rdomain {

void perflag(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::perflag");
  v[0].integer = 1;
}

void aperflag(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::aperflag");
  v[0].integer = -1;
}

void periodic1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::periodic1");
  tree* x = v[2].tree;
  v[2].tree = nullptr;
  segment_map(p, v, x, coordinate_leaf(p, 2), coordinate_leaf(p, 3), v[3].loc);
}

void periodic2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::periodic2");
  tree *x = v[2].tree, *y = v[3].tree;
  v[2].tree = v[3].tree = nullptr;
  segment_map(p, v, x, y, coordinate_leaf(p, 3), v[4].loc);
}

void periodic3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::periodic3");
  tree *x = v[2].tree, *y = v[3].tree, *z = v[4].tree;
  v[2].tree = v[3].tree = v[4].tree = nullptr;
  segment_map(p, v, x, y, z, v[5].loc);
}

void periodicmap(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::periodicmap");
  held_tree value(v[4].tree);
  const int var = varnum(p, v[2]);
  periodrec& map = dom(p).periodics(p.bdry.current_map);
  if (var > map.VMAP.length()) map.VMAP.resize(var, -1);
  if (map.VMAP[var]) Thrower::parse_error(v[2].loc, "Duplicate Periodic Map");
  map.VMAP[var] = value.release();
}

void pointperiodic(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::pointperiodic");
  // Only a 1-D build pairs a joint with its image; elsewhere the map was kept and no
  // boundary ever became periodic, without a word.
  if (problem_dimension(p) != 1)
    Thrower::parse_error(v[1].loc, "POINT PERIODIC is allowed in 1D only:\nwrite PERIODIC before the boundary segment");
  tree* x = v[3].tree;
  v[3].tree = nullptr;
  const int joint = p.bdry.current_joint;
  const int m = new_map(p, v[1].integer, x, coordinate_leaf(p, 2), coordinate_leaf(p, 3), v[4].loc, true);
  domain& d = dom(p);
  d.periodics(m).joint = joint;
  if (joint > 0) d.joints(joint).periodic = m;
}

}  // namespace rdomain
