// Boundary paths: script points, START and TO, lines, splines, arcs, angle units,
// fillet and bevel marks, NODE POINT and the end of segments and paths.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/numerics/boundsrec.h"
#include "baselib/runtime/config.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/formulas.h"
#include "engine/expr/treemods.h"
#include "engine/reader/coordinate_fault.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdomain_state.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

// Radians in one degree. Angles are multiplied by it on the way in (arccangle, degtorad) and
// divided by it on the way out (radtodeg).
constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;
// The sweep an arc continuation may have (a little under half a turn).
constexpr double kLargestContinuation = 3.14;
// An arc value whose angle slot holds a RADIUS, not a rotation.
constexpr uint8_t kRadiusArc = 2;

// A fresh node on each call, because a point tree owns its children and two trees must not share
// one.
tree* zero() { return new tree(realzero, 0); }

// pointval over the three coordinates, dimension d, at the location.
void make_point(parsevalue& out, tree* x, tree* y, tree* z, int d, const textlocator& where) {
  // The new node takes over x, y and z. One of them may be out's own former tree (barepoint2
  // passes v[0].tree), so it is hung under the node before out.tree is overwritten. An older tree
  // that is not passed in would be lost here, not freed.
  tree* t = new tree(pointval, 0);
  t->child1 = x;
  t->child2 = y ? y : zero();
  t->child3 = z ? z : zero();
  t->loc = where;
  out.tree = t;
  // The flag carries the dimension along with the point; nodepoint later reads it to tell a 3-D
  // point from a flat one.
  out.flag = static_cast<uint8_t>(d);
  out.loc = where;
}

// The sign of an edge number gives the direction of travel: edge 7 ends at its to_joint, while -7
// is the same edge walked backwards and ends at its from_joint.
int end_of(const edgerec& e, int signed_edge) { return signed_edge > 0 ? e.to_joint : e.from_joint; }

// A coordinate that is not a number, infinite or too large would give a domain
// of no shape: it is refused where it is written.
void check_coordinate(double c, const textlocator& where) {
  // An empty string means the coordinate is acceptable; anything else is the message to show.
  const std::string fault = coordinate_fault(c);
  if (!fault.empty()) Thrower::parse_error(where, fault.c_str());
}

// Every arc form that cannot be drawn says so in the same words.
constexpr char kBadArc[] = "BAD ARC SPECIFICATION";

// Radial coordinates of the two-dimensional cylindrical systems may not be negative.
void check_joint(parse_pde& p, const parsepoint& pt, const textlocator& where) {
  check_coordinate(pt.x, where);
  check_coordinate(pt.y, where);
  // The radius is y in cyl2x and x in cyl2y. A joint exactly on the axis, at radius 0, is allowed.
  metric_kind kind = p.problem->metric.kind;
  if ((kind == cyl2x && pt.y < 0) || (kind == cyl2y && pt.x < 0))
    Thrower::parse_error(where, "Negative Radius is Illegal in Cylindrical Geometry.");
}

// An arc edge just made (0: none fits). Its ends pass the radial check as joints, but
// the arc between them may still swing across the axis (a half circle from (0,-1) to
// (0,1) about the origin goes either way): the domain would then lie partly at
// negative radius, where every volume integral changes sign.
int checked_arc(parse_pde& p, int e, const textlocator& where) {
  // This has to come first: 0 is no edge number, so the lookup below needs a real one.
  if (e == 0) Thrower::parse_error(where, kBadArc);
  const edgerec& E = rdomain::dom(p).edges(std::abs(e));
  const metric_kind kind = p.problem->metric.kind;
  // The slack grows with the larger radius, so that rounding does not refuse an arc that just
  // touches the axis: radius 100 gives about 1e-7, and a box reaching -1e-8 still passes.
  const double tol = 1e-9 * (1 + std::max(E.arc.rad[0], E.arc.rad[1]));
  if ((kind == cyl2x && E.box.ymin < -tol) || (kind == cyl2y && E.box.xmin < -tol))
    Thrower::parse_error(where, "Negative Radius is Illegal in Cylindrical Geometry.");
  return e;
}

int joint_at(parse_pde& p, const parsepoint& pt, const textlocator& where) {
  // Checked before the joint is added, so a refused point leaves no joint behind.
  check_joint(p, pt, where);
  domain& d = rdomain::dom(p);
  int j = d.joints.add_joint(pt.x, pt.y, d.bounds);
  d.joints(j).source = where;
  return j;
}

// A point name: its definition's copy, parameter and dimension.
void named_point(parse_pde& p, parsevalue& out, parsevalue& name) {
  // Read before out is written, since out and name may be the same value, as they are in
  // take_centre. A name without an entry gives parameter 0 and dimension 0.
  const idrec* e = name.entry;
  tree* def = e ? p.forms->param_table.compartment_tree(e->index, 0) : nullptr;
  out.tree = trees::copy(def);
  out.integer = e ? e->index : 0;
  out.flag = static_cast<uint8_t>(e ? e->size : 0);
  out.loc = name.loc;
}

// The point's coordinates as constants; the point tree is consumed.
void constant_point(parse_pde& p, parsevalue& v);

// A bare centre is made constant; a point name through its definition.
void take_centre(parse_pde& p, parsevalue& v) {
  // True only for a point name whose tree is not yet a point node; a centre that already holds its
  // coordinates goes straight to constant_point.
  if (v.entry && v.entry->kind == PointParameter && !(v.tree && v.tree->op == pointval)) {
    // Freed here because named_point overwrites the pointer without releasing what it held.
    trees::destruct(v.tree);
    named_point(p, v, v);
  }
  constant_point(p, v);
}

void constant_point(parse_pde& p, parsevalue& v) {
  // The tree is taken out of v before anything can fail, so from here on this function alone
  // answers for it. The result is left in v.point.
  tree* t = v.tree;
  v.tree = nullptr;
  if (!t || t->op != pointval) {
    trees::destruct(t);
    Thrower::parse_error(v.loc, "A Constant value is required");
  }
  // The node goes with its children still to come if one of them is not constant.
  rdomain::held_tree node(t);
  double c[3];
  tree** kids[3] = {&node.get()->child1, &node.get()->child2, &node.get()->child3};
  // Each child is unhooked from the node before stageize receives it. If the second coordinate
  // fails, the held node therefore frees just the third, and nothing is freed twice.
  for (int k = 0; k < 3; ++k) {
    tree* child = *kids[k];
    *kids[k] = nullptr;
    // A coordinate with its own location reports errors there; otherwise the location of the whole
    // point is used.
    textlocator at = child && child->has_location() ? child->loc : v.loc;
    c[k] = rdomain::stageize(p, child, at);
    check_coordinate(c[k], at);
  }
  v.point = {c[0], c[1], c[2]};
}

// The current joint moves along a straight or spline piece to the target.
int piece_to(parse_pde& p, int target, const textlocator& where, bool spline) {
  boundary_state& b = p.bdry;
  domain& d = rdomain::dom(p);
  // A target equal to the pen makes no edge and returns 0, so repeating a point is harmless in
  // both lines and splines.
  if (target == b.current_joint) return 0;
  int e = spline ? d.edges.new_edge(b.current_joint, target)
                 : d.edges.make_line_edge(d.joints, b.current_joint, target, d.bounds);
  if (spline) {
    // A spline piece cannot be shaped until all its points are known. Until then it has the
    // parameters and bounds of a straight line; endspline passes the collected joints and edges to
    // make_spline_edges.
    edges::make_line_params(d.edges(e), d.joints);
    edges::bound_edge(d.edges(e), d.joints, d.bounds);
  }
  rdomain::log_seg(p, e, where);
  if (spline) {
    // Joints and edges are pushed together, after the starting joint was pushed alone, so there is
    // one more joint than edges: three pieces give four joints. A skipped repeat adds to neither
    // list.
    b.spline_joints.push(target);
    b.spline_edges.push(e);
  }
  b.current_joint = target;
  return e;
}

// LIST(xs, ys) or LIST(m): the points of two arrays or of a two-row matrix.
void list_path(parse_pde& p, parsevalue* x_name, parsevalue& y_name, bool spline) {
  // A null x_name selects the matrix form, where y_name names the matrix and its location serves
  // both coordinates.
  paramtable& params = p.forms->param_table;
  const treevector* xs = nullptr;
  const treevector* ys = nullptr;
  if (x_name) {
    for (parsevalue* name : {x_name, &y_name})
      if (!name->entry || name->entry->kind != ArrayName) Thrower::parse_error(name->loc, "Array Required");
    // An array computed from others (b = 2*a) has its elements only once it is fixed.
    for (parsevalue* name : {x_name, &y_name}) p.forms->lock_array_param(*params.record(name->entry->index));
    xs = &params.record(x_name->entry->index)->elements;
    ys = &params.record(y_name.entry->index)->elements;
    // Compared only after both arrays are locked, since a computed array has no elements to count
    // before that.
    if (xs->length() != ys->length()) Thrower::parse_error(y_name.loc, "ARRAY lengths don't match");
  } else {
    if (!y_name.entry || y_name.entry->kind != MatrixName) Thrower::parse_error(y_name.loc, "Matrix Required");
    // Locked first for the same reason as the arrays: the rows are read just below.
    p.forms->lock_matrix_param(*params.record(y_name.entry->index));
    const treevector2& rows = params.record(y_name.entry->index)->rows;
    if (rows.length() != 2) Thrower::parse_error(y_name.loc, "Position Matrix must have two rows");
    xs = &rows[1];
    ys = &rows[2];
    // The first row sets the number of points. With 5 entries in row one and 4 in row two the
    // fifth point would have no y, so the list is refused.
    if (ys->length() < xs->length()) Thrower::parse_error(y_name.loc, "A Constant value is required");
  }
  const textlocator& x_at = x_name ? x_name->loc : y_name.loc;
  const int count = xs->length();
  domain& d = rdomain::dom(p);
  // One slot more than needed, so that points can be indexed from 1 like the arrays; slot 0 stays
  // unused.
  std::vector<parsepoint> points(count + 1);
  // Every point is evaluated and checked before the first joint is made, so a non-constant or
  // out-of-range element stops the list with nothing drawn. The radius rule is different: joint_at
  // applies it in the second loop, when earlier pieces may already exist.
  for (int k = 1; k <= count; ++k) {
    if (!rdexpr::if_constant(p, (*xs)[k], points[k].x)) Thrower::parse_error(x_at, "A Constant value is required");
    if (!rdexpr::if_constant(p, (*ys)[k], points[k].y))
      Thrower::parse_error(y_name.loc, "A Constant value is required");
    check_coordinate(points[k].x, x_at);
    check_coordinate(points[k].y, y_name.loc);
    d.bounds.check_bounds(points[k].x, points[k].y);
  }
  boundary_state& b = p.bdry;
  if (spline) {
    // The lists start afresh with the pen as first joint, just as in startspline, because piece_to
    // only appends to them.
    b.spline_joints.resize(0, -1);
    b.spline_edges.resize(0, -1);
    b.spline_joints.push(b.current_joint);
  }
  for (int k = 1; k <= count; ++k) piece_to(p, joint_at(p, points[k], y_name.loc), y_name.loc, spline);
}

// The arc from the current joint to the target about the last arc's centre.
void continue_arc(parse_pde& p, parsevalue& arc, int target, const textlocator& where) {
  boundary_state& b = p.bdry;
  if (target == b.current_joint) return;
  domain& d = rdomain::dom(p);
  // The centre comes from the edge last made, not from arc.point: RADIUS and three-point arcs have
  // no centre in the script, only the one worked out for their edge.
  const edgerec& last = d.edges(std::abs(arc.integer));
  // A RADIUS arc's slot holds its radius: it continues untilted, as three points do.
  double rotation = arc.flag == kRadiusArc ? 0 : arc.number;
  int e = d.edges.make_arc_edge(d.joints, b.current_joint, target, 0, 1, last.arc.center, 0, rotation, d.bounds,
                                where);
  // The edge is looked up here before checked_arc has refused 0, hence the test. A half turn of
  // 3.14159 is above the limit and is refused.
  if (e != 0 && std::fabs(d.edges(std::abs(e)).arc.dang) > kLargestContinuation)
    Thrower::parse_error(where, kBadArc);
  checked_arc(p, e, where);
  rdomain::log_seg(p, e, where);
  b.current_joint = target;
  // The new edge becomes the last one, so a further point continues from it.
  arc.integer = e;
}

void mark_corner(parse_pde& p, parsevalue* v, uint32_t mark) {
  boundary_state& b = p.bdry;
  domain& d = rdomain::dom(p);
  // Evaluated before the domain is touched, so a size that is not constant leaves the path as it
  // was.
  const double size = rdomain::stageize(p, v[1].take_tree(), v[1].loc);
  // The corner is split into two joints at one place, j and its copy, linked by an edge that
  // carries the mark and the size. In mid-path the next piece simply starts from the copy.
  const int j = b.current_joint;
  const int copy = d.joints.copy_joint(d.joints(j));
  // The corner's far joint carries the size's place: a size that does not fit is
  // shown there, not at the keyword.
  d.joints(copy).source = v[1].loc;
  // At the start of the loop the outgoing edge already exists and must be moved to the copy. With
  // edges 1-2, 2-3 and 3-1 and copy 4, the first becomes 4-2 and the marked edge is 1-4, so the
  // path runs 3, 1, 4, 2.
  if (j == b.loop_start) {
    // Counts edge ends over the whole domain, not just this loop. A mark straight after START
    // finds none and is refused; so is one at a joint where an edge of another path also ends.
    int attached = 0;
    for (int i = 1; i <= d.edges.used; ++i)
      attached += (d.edges(i).from_joint == j) + (d.edges(i).to_joint == j);
    if (attached != 2) {
      d.joints(j).print(thread_out());
      Thrower::parse_error(v[0].loc, "Fillet or Bevel can be applied\nonly to joints with two attached edges");
    }
    const lvector& path = d.loops(b.current_loop).loop_edges;
    // The first edge is signed: a positive one leaves the loop start by its from_joint, a negative
    // one by its to_joint. That end is checked here and then replaced.
    const int first = path.length() > 0 ? path[1] : 0;
    edgerec* e = first ? &d.edges(std::abs(first)) : nullptr;
    if (!e || (first > 0 ? e->from_joint : e->to_joint) != j)
      Thrower::parse_error(v[0].loc, "Joint List inconsistency at Fillet");
    (first > 0 ? e->from_joint : e->to_joint) = copy;
  }
  const int f = d.edges.new_edge(j, copy);
  rdomain::log_seg(p, f, v[0].loc);
  d.edges(f).flags |= mark;
  // The size travels in the first radius slot of the marked edge, for fillets and bevels alike.
  d.edges(f).arc.rad[0] = size;
  b.current_joint = copy;
  d.joints(j).BCTAG = rdomain::merged_tag(p, d.joints(j).BCTAG, b.segment_tags[1], v[0].loc);
}

}  // namespace

namespace rdomain {

double stageize(parse_pde& p, tree* t, const textlocator& where) {
  // Looked for before the tree is reduced to a number, since afterwards nothing would show that
  // the value depends on the stage.
  if (t && (treemods::find_op(*p.mod, t, stageval) || treemods::find_op(*p.mod, t, stageparam)))
    p.problem->STAGEGRID = 1;
  return rdexpr::constize(p, t, where);
}

int merged_tag(parse_pde& p, int tag, const nvector& incoming, const textlocator& where) {
  bcvector& table = p.forms->bc_table;
  // A tag of 0 or less means that nothing is set yet, so the incoming conditions are stored alone.
  if (tag <= 0) return bcs::add_tag(table, incoming);
  nvector& merged = p.bdry.scratch;
  // Merged in the scratch vector, because other places may refer to the stored tag and must keep
  // their conditions. The next merge overwrites the scratch, so only the returned tag number may
  // be kept.
  merged.copy(table.tags[tag]);
  if (bcs::merge_tags(table, merged, incoming) > 0) Thrower::parse_error(where, domain_text(bc_conflict));
  return bcs::add_tag(table, merged);
}

// ---- points ----

void barepoint1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::barepoint1");
  // Held during the dimension check, so that the error frees the coordinate; release then hands it
  // to the point node.
  held_tree x(v[0].tree);
  if (problem_dimension(p) > 1) Thrower::parse_error(v[0].loc, "Geometry is not 1D");
  make_point(v[0], x.release(), nullptr, nullptr, 1, v[0].loc);
}

void barepoint2(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::barepoint2");
  make_point(v[0], v[0].tree, v[1].tree, nullptr, 2, v[1].loc);
  // The node owns this coordinate now. The slot is cleared so that the tree does not have two
  // owners.
  v[1].tree = nullptr;
}

void barepoint3(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::barepoint3");
  make_point(v[0], v[0].tree, v[1].tree, v[2].tree, 3, v[2].loc);
  v[1].tree = v[2].tree = nullptr;
}

void defpoint1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::defpoint1");
  held_tree x(v[1].tree);
  if (problem_dimension(p) > 1) Thrower::parse_error(v[1].loc, "Geometry is not 1D");
  make_point(v[0], x.release(), nullptr, nullptr, 1, v[2].loc);
}

void defpoint(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::defpoint");
  make_point(v[0], v[1].tree, v[2].tree, nullptr, 2, v[3].loc);
  v[1].tree = v[2].tree = nullptr;
}

void defpoint3(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::defpoint3");
  make_point(v[0], v[1].tree, v[2].tree, v[3].tree, 3, v[4].loc);
  v[1].tree = v[2].tree = v[3].tree = nullptr;
}

void usepoint(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdomain::usepoint");
  // A rule of one symbol has the name in v[0], which is also the result; in longer rules the name
  // is v[1].
  named_point(p, v[0], v[n == 1 ? 0 : 1]);
}

void constpoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::constpoint");
  constant_point(p, v[0]);
}

void arcc(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arcc");
  take_centre(p, v[1]);
  v[0].point = v[1].point;
  v[0].loc = v[1].loc;
}

void arcc1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arcc1");
  take_centre(p, v[2]);
  v[0].point = v[2].point;
  v[0].loc = v[2].loc;
}

// ---- START, TO, CLOSE and FINISH ----

void startpoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::startpoint");
  domain& d = dom(p);
  boundary_state& b = p.bdry;
  // Tested before the loop is created, so a refused start leaves no empty loop; joint_at repeats
  // the test when it adds the joint.
  check_joint(p, v[1].point, v[1].loc);
  b.current_loop = d.loops.new_loop();
  const int j = joint_at(p, v[1].point, v[1].loc);
  // The pen moves on with each piece while loop_start stays put, as the target that tofinish
  // returns.
  b.loop_start = b.current_joint = j;
  // Nothing set for the previous path may carry over into this one.
  p.layer = b.selected_surface = b.priority = 0;
  if (b.feature && p.region > 0 && p.region <= d.region_names.length())
    d.loops(b.current_loop).name.assign(d.region_names[p.region]);
  v[0].integer = j;
}

void namestart(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::namestart");
  // startpoint reads its point from slot 1, so the point is moved down from slot 2, where it
  // stands behind the name.
  parsevalue shifted[2];
  shifted[1].point = v[2].point;
  shifted[1].loc = v[2].loc;
  startpoint(p, shifted, 2);
  v[0].integer = shifted[0].integer;
  // Comes after startpoint, which creates the loop and may name it after the region; the name
  // given in the script replaces that one.
  dom(p).loops(p.bdry.current_loop).name.move(v[1].text);
}

void topoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::topoint");
  // Only the joint is made here. Its number goes up as the target, and the line, spline or arc
  // action that receives it draws the edge.
  v[0].integer = joint_at(p, v[1].point, v[1].loc);
  v[0].loc = v[1].loc;
}

void tofinish(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::tofinish");
  if (problem_dimension(p) == 1) Thrower::parse_error(v[0].loc, "1D Layout should not retrace to start.");
  // Closing is just a piece whose target is the start joint, so it needs no drawing code of its
  // own.
  v[0].integer = p.bdry.loop_start;
}

namespace {

void finish_notice(const textlocator& where) {
  if (program_settings.finish_notice_shown) return;
  // Set and saved before the message is raised, because parse_error does not return and the notice
  // would otherwise appear every time.
  program_settings.finish_notice_shown = 1;
  config::write_config(program_settings);
  Thrower::parse_error(where,
                       "\"FINISH\" has been renamed \"CLOSE\"\nto clarify its meaning.\nFINISH will still be accepted "
                       "for compatibility.\n(this warning will not be repeated)");
}

}  // namespace

void tofinisherr(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::tofinisherr");
  finish_notice(v[0].loc);
}

void tofinisherr2(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::tofinisherr2");
  finish_notice(v[1].loc);
}

// ---- lines and splines ----

void segkeyword(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::segkeyword");
  // Done while the pen is still at the start of the segment; moreloop does the same for the joint
  // where the path ends.
  apply_pointbcs(p, p.bdry.current_joint);
}

void startline(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::startline");
  piece_to(p, v[1].integer, v[1].loc, false);
}

void moreline(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::moreline");
  piece_to(p, v[1].integer, v[1].loc, false);
}

void startspline(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::startspline");
  boundary_state& b = p.bdry;
  // The spline starts at the pen even when its first point repeats it.
  b.spline_joints.resize(0, -1);
  b.spline_edges.resize(0, -1);
  b.spline_joints.push(b.current_joint);
  v[0].integer = piece_to(p, v[1].integer, v[1].loc, true);
}

void morespline(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::morespline");
  piece_to(p, v[1].integer, v[1].loc, true);
}

void endspline(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::endspline");
  boundary_state& b = p.bdry;
  // A spline whose points all repeated the pen has no edges and nothing to shape.
  if (b.spline_edges.length() > 0) dom(p).make_spline_edges(b.spline_joints, b.spline_edges);
  b.spline_joints.resize(0, -1);
  b.spline_edges.resize(0, -1);
}

void linearray(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::linearray");
  list_path(p, &v[3], v[5], false);
}

void linematrix(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::linematrix");
  list_path(p, nullptr, v[3], false);
}

void splinearray(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::splinearray");
  list_path(p, &v[3], v[5], true);
}

void splinematrix(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::splinematrix");
  list_path(p, nullptr, v[3], true);
}

// ---- arcs ----

void setradius(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::setradius");
  v[0].number = stageize(p, v[1].take_tree(), v[1].loc);
  v[0].loc = v[1].loc;
}

void setdir(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::setdir");
  v[0].number = stageize(p, v[1].take_tree(), v[1].loc);
  v[0].loc = v[1].loc;
}

void arcr(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::arcr");
  v[0].number = v[2].number;
  // The number slot means a radius here and a rotation in the centre forms. Without the flag,
  // continue_arc would take a radius of 2 for a rotation of 2.
  v[0].flag = kRadiusArc;
  v[0].loc = v[3].loc;
}

void arccenter(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::arccenter");
  v[0].point = v[2].point;
  v[0].number = 0;
  v[0].flag = 0;
  v[0].loc = v[3].loc;
}

void arcctilt1(parse_pde&, parsevalue* v, int n) {
  TRACE("rdomain::arcctilt1");
  v[0].point = v[2].point;
  // Counted from the end of the rule, so that one action serves rules of different lengths: the
  // rotation is the last symbol but one.
  v[0].number = v[n - 2].number;
  v[0].flag = 0;
  v[0].loc = v[n - 1].loc;
}

void arccangle(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arccangle");
  boundary_state& b = p.bdry;
  domain& d = dom(p);
  double a = stageize(p, v[2].take_tree(), v[2].loc);
  // Stays 0 if no arc is made, which is how arcstopoint knows that there is nothing to continue.
  v[0].integer = 0;
  // An angle that is not a number differs from 0 and goes on to the range test, which is written
  // in the negative so that it refuses such a value too.
  if (a == 0) return;
  // A boundary arc of more than one turn crosses itself; a huge angle would be cut
  // into millions of pieces.
  if (!(std::fabs(a) <= 360 * (1 + 1e-12)))
    Thrower::parse_error(v[2].loc, format_text("ARC ANGLE %g is out of range: at most 360 degrees", a).c_str());
  a *= kDegree;
  // Splits the sweep into equal pieces of at most 0.6 pi, or 108 degrees: 90 stays whole, 180
  // becomes two of 90, and 360 becomes four of 90.
  int parts = 1;
  while (std::fabs(a / parts) > 0.6 * kPi) ++parts;
  const dpoint centre{v[0].point.x, v[0].point.y};
  for (int k = 0; k < parts; ++k) {
    const int e = checked_arc(
        p, d.edges.make_arc_edge(d.joints, b.current_joint, 0, 0, 3, centre, 0, a / parts, d.bounds, v[2].loc),
        v[1].loc);
    log_seg(p, e, v[2].loc);
    // No target was given, so the pen takes the end joint from the new edge itself, and the next
    // piece starts there.
    b.current_joint = end_of(d.edges(std::abs(e)), e);
    v[0].integer = e;
  }
}

void arcctopoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arcctopoint");
  boundary_state& b = p.bdry;
  domain& d = dom(p);
  const int target = v[1].integer;
  if (target == b.current_joint) return;
  int e = d.edges.make_arc_edge(d.joints, b.current_joint, target, 0, 1, dpoint{v[0].point.x, v[0].point.y}, 0,
                                v[0].number, d.bounds, v[0].loc);
  checked_arc(p, e, v[0].loc);
  log_seg(p, e, v[1].loc);
  b.current_joint = target;
  v[0].integer = e;
}

void arcrtopoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arcrtopoint");
  boundary_state& b = p.bdry;
  domain& d = dom(p);
  const int target = v[1].integer;
  int e = d.edges.make_arc_edge(d.joints, b.current_joint, target, 0, 2, dpoint{}, v[0].number, 0, d.bounds,
                                v[0].loc);
  checked_arc(p, e, v[0].loc);
  log_seg(p, e, v[1].loc);
  b.current_joint = target;
  v[0].integer = e;
}

void arctoptop(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arctoptop");
  boundary_state& b = p.bdry;
  domain& d = dom(p);
  const int first = v[1].integer, second = v[2].integer;
  // The first point lies on the arc and the second fixes its shape. This edge only reaches the
  // first point; continue_arc then draws the rest about the centre found here.
  int e = d.edges.make_arc_edge(d.joints, b.current_joint, first, second, 0, dpoint{}, 0, 0, d.bounds, v[1].loc);
  checked_arc(p, e, v[1].loc);
  log_seg(p, e, v[2].loc);
  b.current_joint = first;
  v[0].integer = e;
  // continue_arc reads the rotation and the flag from v[0], so both are cleared before the call.
  v[0].number = 0;
  v[0].flag = 0;
  continue_arc(p, v[0], second, v[2].loc);
}

void arcstopoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::arcstopoint");
  if (v[0].integer == 0) {
    // An ANGLE of 0 made no arc to continue from.
    if (v[1].integer != p.bdry.current_joint) Thrower::parse_error(v[1].loc, kBadArc);
    return;
  }
  continue_arc(p, v[0], v[1].integer, v[1].loc);
}

void radtodeg(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::radtodeg");
  tree* t = new tree(divop, v[1].loc);
  t->child1 = v[0].tree;
  t->child2 = new tree(kDegree);
  v[0].tree = t;
  // The tree and the number describe the same angle and are converted together: 3.14159 becomes
  // 180.
  v[0].number /= kDegree;
}

void degtorad(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::degtorad");
  tree* t = new tree(mulop, v[1].loc);
  t->child1 = v[0].tree;
  t->child2 = new tree(kDegree);
  v[0].tree = t;
  v[0].number *= kDegree;
}

void fillet(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::fillet");
  mark_corner(p, v, edge_fillet);
}

void bevel(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::bevel");
  mark_corner(p, v, edge_bevel);
}

// ---- NODE POINT, segments and paths ----

void nodepoint(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::nodepoint");
  domain& d = dom(p);
  boundary_state& b = p.bdry;
  const parsepoint& pt = v[2].point;
  check_joint(p, pt, v[2].loc);
  const int j = d.joints.add_joint(pt.x, pt.y, pt.z, d.bounds);
  // The flag is the dimension set when the point was built, so only a point written with three
  // coordinates becomes a fixpoint3.
  d.joints(j).kind = v[2].flag == 3 ? fixpoint3 : fixpoint;
  d.joints(j).source = v[2].loc;
  b.loop_start = j;
  // A node point has no loop. With 0 here, moreloop does not add the previous path's loop to the
  // region.
  b.current_loop = 0;
  v[0].integer = j;
  v[0].flag = v[2].flag;
}

void fixedpoint(parse_pde&, parsevalue* v, int) {
  TRACE("rdomain::fixedpoint");
  Thrower::parse_error(v[0].loc, "FIXED POINT has been renamed NODE POINT");
}

void endsegment(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::endsegment");
  boundary_state& b = p.bdry;
  // These settings hold for one segment only; a periodic map left in current_map would otherwise
  // apply to the next segment as well.
  p.layer = b.selected_surface = b.current_map = b.priority = 0;
}

void moreloop(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::moreloop");
  boundary_state& b = p.bdry;
  // A loop joins its region when its path ends. Outside a region, or after a node point, there is
  // nothing to add, and push_unique keeps a loop from being listed twice.
  if (p.region > 0 && b.current_loop > 0) dom(p).regions(p.region).loops.push_unique(b.current_loop);
  apply_pointbcs(p, b.current_joint);
  b.label_active.fill(0);
}

void oldname(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::oldname");
  boundary_state& b = p.bdry;
  const int k = b.label_names.casefind(v[1].text);
  // Said at the name, so that the editor opens where the script names it.
  if (k == 0) Thrower::parse_error(v[1].loc, "Label does not exist");
  // Ends this one label; those still active are all ended by moreloop at the end of the path.
  b.label_active[k] = 0;
}

void label(parse_pde&, parsevalue*, int) { TRACE("rdomain::label"); }
void endlabel(parse_pde&, parsevalue*, int) { TRACE("rdomain::endlabel"); }

}  // namespace rdomain
