// EXTRUSION: the surfaces and layers of a 3-D layout, the surface functions PLANE, SPHERE
// and CYLINDER, the periodic extrusion, and the per-layer VOID, MERGE and ALIGN_MESH.
#include <cmath>

#include "baselib/numerics/dplane.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdomain_state.h"
#include "engine/record/tree.h"

namespace {

using rdomain::dom;
using rdomain::spec;

// The double parameter matters: new tree(1) with an integer serves below as the leaf of the first
// coordinate, while num(0) has to give the constant zero.
tree* num(double x) { return new tree(x); }
tree* add(tree* a, tree* b) { return compose(addop, a, b); }
tree* sub(tree* a, tree* b) { return compose(subop, a, b); }
tree* mul(tree* a, tree* b) { return compose(mulop, a, b); }
tree* sq(tree* a) { return compose(square, a); }
// SQRT(MAX(a, 0)): the upper half of the surface, flat outside it.
tree* upper_root(tree* a) { return compose(sqrtop, compose(maxop, a, num(0))); }

// Starts the layout afresh, so it has to run before any surface or layer is added. The sign is 0
// for a plain extrusion, 1 for a periodic and -1 for an antiperiodic one; endextrud reads it back
// to decide whether to build a map.
void extrux(parse_pde& p, parsevalue* v, int sign, const char* trace) {
  TRACE(trace);
  if (rdomain::problem_dimension(p) != 3) Thrower::parse_error(v[0].loc, "Illegal in 2D Geometry");
  domainspec& S = spec(p);
  S.surface_trees.release(true);
  S.surface_names.release();
  S.layer_names.release();
  S.surface_locations.release();
  S.dimension = 3;
  S.periodic_extrusion = static_cast<int8_t>(sign);
  S.void_regions.resize(0, -1);
  S.align_regions.resize(0, -1);
  // Emptied together with its sources below, because mergelayer compares the lengths of the two
  // lists.
  S.merge_regions.resize(0, -1);
  S.merge_region_sources.resize(0, -1);
}

// An unnamed layer still appends an empty name, so that a position in the list remains the layer's
// number and the length remains the layer count.
void addlayer(parse_pde& p, const bstring& name) {
  domainspec& S = spec(p);
  S.layer_names.append(name);
  p.problem->layer_count = S.layer_names.length();
}

// The surface z = f, kept as Z - f; the tree f is consumed.
void addsheet(parse_pde& p, tree* f, const bstring& name, const textlocator& where) {
  domainspec& S = spec(p);
  // Two surfaces in a row without a layer between them get an unnamed one. The first surface adds
  // none (0 < 0 fails), the second does (0 < 1), and after an explicit layer the counts are
  // already equal.
  if (S.layer_names.length() < S.surface_trees.length()) addlayer(p, bstring(""));
  tree* s = sub(rdomain::coordinate_leaf(p, 3), f);
  s->loc = where;
  // Trees, names and locations are pushed together, so one index finds all three for a surface.
  S.surface_trees.push(s);
  S.surface_names.append(name);
  S.surface_locations.push(where);
  // A staged value in any surface makes the whole grid staged.
  if (treemods::find_op(*p.mod, s, stageval) || treemods::find_op(*p.mod, s, stageparam)) p.problem->STAGEGRID = 1;
}

// The selected layer's list for the current region, sized to the layers first.
void add_to_layer(lvector2& lists, int layer, int region) {
  // Lists grow on demand here, because a region may be the first to name this layer.
  if (lists.length() < layer) lists.resize(layer, -1);
  lists[layer].push_unique(region);
}

double constant_of(parse_pde& p, parsevalue& v) {
  return rdexpr::constize(p, v);
}

}  // namespace

namespace rdomain3 {

void extrusion(parse_pde& p, parsevalue* v, int) { extrux(p, v, 0, "rdomain3::extrusion"); }
void pextrusion(parse_pde& p, parsevalue* v, int) { extrux(p, v, 1, "rdomain3::pextrusion"); }
void apextrusion(parse_pde& p, parsevalue* v, int) { extrux(p, v, -1, "rdomain3::apextrusion"); }

void namedz0(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::namedz0");
  addsheet(p, v[3].tree, bstring(""), v[1].loc);
  // The surface list now holds this tree within Z - f, so the parse value must let go of it.
  v[3].tree = nullptr;
}

void nextlayer(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::nextlayer");
  // The layer goes in before the surface that closes it; in the other order addsheet would add an
  // unnamed layer of its own and the count would be one too high.
  addlayer(p, bstring(""));
  addsheet(p, v[1].tree, bstring(""), v[1].loc);
  v[1].tree = nullptr;
}

void labelayer(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::labelayer");
  addlayer(p, v[1].text);
  addsheet(p, v[2].tree, bstring(""), v[2].loc);
  v[2].tree = nullptr;
}

// Adds the layer alone. The surface that follows finds the counts equal and adds no second layer.
void named_layer(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::named_layer");
  addlayer(p, v[1].text);
}

void zsurface(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::zsurface");
  addsheet(p, v[3].tree, bstring(""), v[1].loc);
  v[3].tree = nullptr;
}

void named_zsurface(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::named_zsurface");
  addsheet(p, v[4].tree, v[1].text, v[2].loc);
  v[4].tree = nullptr;
}

void endextrud(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain3::endextrud");
  domainspec& S = spec(p);
  // Counts surfaces, normally one more than the layers between them.
  const int ns = S.surface_trees.length();
  for (lvector2* lists : {&S.void_regions, &S.align_regions, &S.merge_regions})
    if (lists->length() < ns) lists->resize(ns, -1);
  // Without a surface there is nothing to map, and the indexing below would have no first entry.
  if (S.periodic_extrusion == 0 || ns < 1) return;
  // The bottom surface's image on the top one: Z + f_top - f_bottom.
  tree* rise = treesimp::simplify(*p.mod, sub(trees::copy(S.surface_trees[ns]), trees::copy(S.surface_trees[1])));
  const int m = S.periodics.one_more();
  periodrec& map = S.periodics(m);
  map.kind = 1;
  map.sign = S.periodic_extrusion;
  map.PMAP = new tree(rdomain::coordinate_leaf(p, 1), rdomain::coordinate_leaf(p, 2),
                      sub(rdomain::coordinate_leaf(p, 3), rise));
  // An error in the map is thus placed at the bottom surface.
  map.PMAP->loc = S.surface_locations[1];
}

// Solves N.x*x + N.y*y + N.z*z = D0 for z, which is why N.z must not be zero. Through (0,0,1),
// (1,0,3) and (0,1,1) the normal is (-2,0,1) with D0 = 1, giving z = 1 + 2x. The scale and sign of
// the normal cancel in the divisions.
void planesurf(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain3::planesurf");
  const parsepoint* pts[3] = {&v[2].point, &v[4].point, &v[6].point};
  dpoint3 q[3];
  for (int k = 0; k < 3; ++k) q[k] = dpoint3{pts[k]->x, pts[k]->y, pts[k]->z};
  dplane plane;
  if (!plane.build(q[0], q[1], q[2]) || plane.N.z == 0)
    Thrower::parse_error(v[0].loc, "PLANE Declaration is Invalid.\nPlane is vertical or points are co-linear.");
  const dpoint3& N = plane.N;
  v[0].tree = add(add(num(plane.D0 / N.z), mul(new tree(1), num(-N.x / N.z))), mul(new tree(2), num(-N.y / N.z)));
  v[0].loc = v[7].loc;
}

void spheresurf(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::spheresurf");
  const parsepoint c = v[2].point;
  const double R = constant_of(p, v[3]);
  if (R == 0) Thrower::parse_error(v[3].loc, "SPHERE declaration is Invalid.\nRadius is zero.");
  tree* rho2 = add(sq(sub(new tree(1), num(c.x))), sq(sub(new tree(2), num(c.y))));
  // With centre height 1 and R = 5, a point 3 from the axis gets 1 + sqrt(25 - 9) = 5. At distance
  // 6 the root's argument is cut to 0 and z stays at 1.
  v[0].tree = add(num(c.z), upper_root(sub(num(R * R), rho2)));
  v[0].loc = v[4].loc;
}

void cylindersurf(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::cylindersurf");
  const parsepoint a = v[2].point, b = v[4].point;
  const double R = constant_of(p, v[5]);
  if (R == 0) Thrower::parse_error(v[5].loc, "CYLINDER declaration is Invalid.\nRadius is zero.");
  dpoint3 d{b.x - a.x, b.y - a.y, b.z - a.z};
  // The formula below uses a.z as the height of the whole axis, so both end points must have
  // exactly the same z.
  if (d.z != 0) Thrower::parse_error(v[0].loc, "CYLINDER declaration is Invalid.\nZ-tilt is not allowed.");
  const double length = std::hypot(d.x, d.y);
  const double dx = d.x / length, dy = d.y / length;
  // Steps along the axis from a to its point nearest the origin, (x0, y0). For a = (1,2) and
  // direction (1,0), L is -1 and the point is (0,2).
  const double L = -(a.x * dx + a.y * dy);
  const double x0 = a.x + L * dx, y0 = a.y + L * dy;
  // A lambda rather than one shared tree: each use needs its own nodes, as compose takes over its
  // operands.
  auto X = [&] { return sub(new tree(1), num(x0)); };
  auto Y = [&] { return sub(new tree(2), num(y0)); };
  // Squared distance from the axis in the XY plane: X*X + Y*Y less the square of the part along
  // the axis, multiplied out. For direction (1,0) only Y*Y remains.
  tree* across = add(add(mul(num(1 - dx * dx), sq(X())), mul(num(1 - dy * dy), sq(Y()))),
                     mul(num(-2 * dx * dy), mul(X(), Y())));
  v[0].tree = add(num(a.z), upper_root(sub(num(R * R), across)));
  v[0].loc = v[6].loc;
}

void alignmesh(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain3::alignmesh");
  const int L = p.layer;
  // Layer 0 means none is selected; nothing is recorded then, though the result below is still
  // set.
  if (L > 0) add_to_layer(spec(p).align_regions, L, p.region);
  // ALIGN_MESH is no definition another name may cascade from.
  v[0].integer = 4;
}

void voidlayer(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain3::voidlayer");
  const int L = p.layer;
  if (L > 0) add_to_layer(spec(p).void_regions, L, p.region);
}

}  // namespace rdomain3

namespace rdomain {

void mergelayer(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::mergelayer");
  const int L = p.layer, r = p.region;
  if (L <= 0 || r <= 0) return;
  domainspec& S = spec(p);
  add_to_layer(S.merge_regions, L, r);
  // The MERGE's place, for a volume mesh that cannot be closed along the step it makes.
  lvector2& places = S.merge_region_sources;
  if (places.length() < L) places.resize(L, -1);
  // Keeps one place for each merged region, at the same position in both lists. A repeated MERGE
  // of a region leaves merge_regions unchanged, so the lengths agree and the first place is kept.
  if (places[L].length() < S.merge_regions[L].length()) places[L].push(S.merge_sources.push(v[1].loc));
  // Must follow the length comparison only in spirit of order; the region is also void in this
  // layer, so both lists carry it.
  add_to_layer(S.void_regions, L, r);
  S.has_merges = 1;
}

}  // namespace rdomain
