// Edge records and the edge vector: creation, line data, boxes, copies, splits, joint lists, log lines.
#include "engine/domain/edges.h"

#include <algorithm>
#include <cmath>

#include "baselib/numerics/segment2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/record_print.h"
#include "engine/record/tree.h"

// Creates edge records, fills in the curve data of their type and derives length and box from it.
// new_edge starts each record as a bare live line; the straight-edge makers first look for an
// existing edge, then compute the curve data, and call bound_edge last because it reads that data.
// split builds on copy_edge and recomputes the curves of both halves. The joints' edge lists are
// derived separately by joinings, so they go stale when edges are added or split until it runs
// again.
const char* curve_name(int type) {
  // Indexed by curvetype, so the order must follow the enum, and a new last type also needs the
  // upper test changed.
  static const char* const kNames[] = {"line", "arc", "erc", "cubic", "vline", "eqn"};
  return type >= line_curve && type <= eqn_curve ? kNames[type] : "?";
}

// The record owns its trees, so a copy must not share them: two owners would free the same tree
// twice.
edgerec::~edgerec() {
  for (tree*& t : edge_trees) trees::destruct(t);
}

edges::edges() { crossings.create(5, 5); }

int edges::new_edge(int from, int to) {
  TRACE("edges::new_edge");
  int n = append([] { return new edgerec; });
  edgerec& e = *items[n];
  e.number = n;
  // A fresh edge is its own base; copy_edge replaces this with the source's list, so pieces still
  // name the edge they came from.
  e.base.push(n);
  e.from_joint = from;
  e.to_joint = to;
  e.type = line_curve;
  e.flags = edge_live;
  return n;
}

namespace {

// The signed number of the first edge of the type between the joints, 0 when none.
int find_straight(const edges& list, int type, int from, int to) {
  for (int i = 1; i <= list.used; ++i) {
    const edgerec& e = list(i);
    if (e.type != type) continue;
    if (e.from_joint == from && e.to_joint == to) return i;
    // The sign says that the found edge runs the other way: asked for 5 to 2 when edge 3 joins 2
    // to 5, the answer is -3.
    if (e.from_joint == to && e.to_joint == from) return -i;
  }
  return 0;
}

dpoint plane(const dpoint3& p) { return {p.x, p.y}; }

}  // namespace

int edges::make_line_edge(const jointvec& joints, int from, int to, boundsrec& bounds) {
  TRACE("edges::make_line_edge");
  // A found edge is returned unchanged and bounds are not touched. The number may be negative, so
  // the sign has to come off before indexing.
  if (int found = find_straight(*this, line_curve, from, to)) return found;
  int i = new_edge(from, to);
  make_line_params(*items[i], joints);
  bound_edge(*items[i], joints, bounds);
  return i;
}

int edges::make_vline_edge(const jointvec& joints, int from, int to, boundsrec& bounds) {
  TRACE("edges::make_vline_edge");
  if (int found = find_straight(*this, vline_curve, from, to)) return found;
  int i = new_edge(from, to);
  make_vline_params(*items[i], joints);
  bound_edge(*items[i], joints, bounds);
  return i;
}

// Can be called again on an existing edge: split does so after changing an end, and the equation
// and length then follow the current joints.
void edges::make_line_params(edgerec& e, const jointvec& joints) {
  TRACE("edges::make_line_params");
  const dpoint3& p1 = joints(e.from_joint).position;
  const dpoint3& p2 = joints(e.to_joint).position;
  dpoint3 abc;
  line_equation(abc, plane(p1), plane(p2));
  e.line_params[0] = abc.x;
  e.line_params[1] = abc.y;
  e.line_params[2] = abc.z;
  e.length = distance(p1, p2);
  e.type = line_curve;
}

void edges::make_vline_params(edgerec& e, const jointvec& joints) {
  TRACE("edges::make_vline_params");
  e.type = vline_curve;
  seg3_init(e.vline_seg, joints(e.from_joint).position, joints(e.to_joint).position);
  e.length = distance(e.vline_seg.p0, e.vline_seg.p1);
}

// Needs the curve data and length first, as the box extensions and shortseg read them. The x and y
// limits restart from the end joints, so a repeated call can also shrink the box.
void edges::bound_edge(edgerec& e, const jointvec& joints, boundsrec& bounds) {
  TRACE("edges::bound_edge");
  const dpoint3& p1 = joints(e.from_joint).position;
  const dpoint3& p2 = joints(e.to_joint).position;
  e.box.xmin = std::min(p1.x, p2.x);
  e.box.xmax = std::max(p1.x, p2.x);
  e.box.ymin = std::min(p1.y, p2.y);
  e.box.ymax = std::max(p1.y, p2.y);
  if (e.is_arc()) e.arc.extend_box(e.box);
  // A spline bulges past its end points; ray tests skip edges by this box.
  if (e.type == cubic_curve) spline_extend_box(e.spline, e.box);
  bounds.shortseg = std::min(bounds.shortseg, e.length);
}

// The source may belong to this same vector, as in split: records are separate heap objects, so
// adding one does not move it. The copy has its own number, while merge, layer, rimage, bloops,
// splits, trees and feature tables are not carried over.
int edges::copy_edge(const edgerec& source) {
  TRACE("edges::copy_edge");
  int i = new_edge(source.from_joint, source.to_joint);
  edgerec& e = *items[i];
  e.BCTAG = source.BCTAG;
  e.base.copy(source.base);
  e.attribute = source.attribute;
  e.regions.copy(source.regions);
  e.left_region = source.left_region;
  e.right_region = source.right_region;
  e.flags = source.flags;
  e.type = source.type;
  e.sheet = source.sheet;
  e.length = source.length;
  e.box = source.box;
  e.name = source.name;
  e.faces.copy(source.faces);
  e.periodic = source.periodic;
  e.spaces.copy(source.spaces);
  e.pimage = source.pimage;
  e.source = source.source;
  switch (source.type) {
    case line_curve:
      std::copy(source.line_params, source.line_params + 3, e.line_params);
      break;
    case arc_curve:
    case erc_curve:
      e.arc = source.arc;
      break;
    case cubic_curve:
      e.spline = source.spline;
      break;
    case vline_curve:
      e.vline_seg = source.vline_seg;
      break;
    default:
      break;
  }
  return i;
}

int edges::split(int n, const jointvec& joints, int j, boundsrec& bounds) {
  TRACE("edges::split");
  // Refused before anything is copied, so that a failing split adds no edge.
  if (items[n]->type == cubic_curve) Thrower::internal_error("Illegal Spline Split");
  int k = copy_edge(*items[n]);
  edgerec& e = *items[n];
  edgerec& piece = *items[k];
  // The old ends are saved because the arc case needs them after the joint is written in.
  // Splitting 1 to 2 at joint 7 makes the piece 1 to 7 and leaves edge n as 7 to 2.
  int f = e.from_joint, t = e.to_joint;
  e.from_joint = j;
  piece.to_joint = j;
  piece.bloops.copy(e.bloops);
  // A base number is noted once, however often the edge is split.
  for (int i = 1; i <= e.base.length(); ++i)
    if (!e.splits.find(e.base[i])) e.splits.push(e.base[i]);
  switch (e.type) {
    case line_curve:
      make_line_params(e, joints);
      make_line_params(piece, joints);
      break;
    case arc_curve:
    case erc_curve:
      // Centre and radii came with the copy, so each half only needs angles from its own two ends.
      piece.arc.set_angles(joints(f).position, joints(j).position);
      e.arc.set_angles(joints(j).position, joints(t).position);
      for (edgerec* r : {&piece, &e}) {
        const arc_spec& a = r->arc;
        // The sweep is signed but a length is not: radius 2 with dang = -1.5 gives 3.
        r->length = r->type == arc_curve ? std::fabs(a.rad[0] * a.dang)
                                         : std::fabs(erc_length(a.ang, a.dang, a.rad[0], a.rad[1]));
      }
      break;
    default:
      break;
  }
  bound_edge(piece, joints, bounds);
  return k;
}

// Rebuilds the lists from nothing, so it can be repeated. Dead edges are entered too, and ends
// without a positive joint number are passed over.
void edges::joinings(jointvec& joints) const {
  TRACE("edges::joinings");
  for (int j = 1; j <= joints.used; ++j) joints(j).edges.resize(0, -1);
  for (int i = 1; i <= used; ++i) {
    const edgerec& e = *items[i];
    for (int j : {e.from_joint, e.to_joint})
      if (j > 0) joints(j).edges.insert_sorted(i);
  }
}

void edges::print(const edgerec& e, FILE* file) {
  TRACE("edges::print");
  std::fprintf(file, "Edge %5d  Joints %4d to %4d ", e.number, e.from_joint, e.to_joint);
  if (!e.live()) {
    if (e.merge > 0) std::fprintf(file, " MERGE %d\n", e.merge);
    else std::fputs("DEAD\n", file);
    return;
  }
  std::fprintf(file, "BCTAG=%d ", e.BCTAG);
  std::fprintf(file, " type=%s ", curve_name(e.type));
  // From here on most parts appear only when set, so a missing item means zero or empty.
  if (e.base.length() > 0) {
    print_opened(file, " base=(%d", e.base);
    std::fputc(')', file);
  }
  if (e.bloops.length() > 0) {
    print_opened(file, " bloops=(%d", e.bloops);
    std::fputc(')', file);
  }
  if (e.layer > 0) std::fprintf(file, " layer=%d", e.layer);
  if (e.sheet > 0) std::fprintf(file, " sheet=%d", e.sheet);
  print_number(file, " length=%s regions=(", e.length);
  for (int i = 1; i <= e.regions.length(); ++i) std::fprintf(file, "%d ", e.regions[i]);
  std::fputc(')', file);
  if (e.spaces.length() > 0) {
    std::fprintf(file, " spaces=(%d", e.spaces[1]);
    for (int i = 2; i <= e.spaces.length(); ++i) std::fprintf(file, ",%d", e.spaces[i]);
    std::fputs(") ", file);
  }
  if (!e.name.empty()) std::fprintf(file, " name=%s", e.name.c_str());
  std::fputs(e.flags & edge_feature ? " feature" : " interior", file);
  if (e.periodic > 0) std::fprintf(file, " periodic=%d", e.periodic);
  if (e.pimage > 0) std::fprintf(file, " pimage=%d", e.pimage);
  if (e.rimage > 0) std::fprintf(file, " rimage=%d", e.rimage);
  if (e.flags & edge_jump) std::fputs(" jump", file);
  if (e.merge > 0) std::fprintf(file, " merge %d", e.merge);
  if (e.flags & edge_marked) std::fputs(" X", file);
  std::fputc('\n', file);
  // ang and dang are printed as stored, in radians.
  if (e.is_arc()) {
    const arc_spec& a = e.arc;
    std::fprintf(file, "      center=(%g,%g) rad=(%g,%g) ang=%g dang=%g", a.center.x, a.center.y, a.rad[0], a.rad[1],
                 a.ang, a.dang);
    if (a.tilted) std::fprintf(file, " tilt=(%g,%g)", a.tilt_cos, a.tilt_sin);
    std::fputc('\n', file);
  }
  print_counted(file, "%5d Faces: ", e.faces);
  print_counted(file, "%5d Regions: ", e.regions);
}

// The base table frees the records; crossings is a member of its own and has to be released
// separately.
void edges::release() {
  TRACE("edges::release");
  record_table::release();
  crossings.release();
}
