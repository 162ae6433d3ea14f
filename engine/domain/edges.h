// Domain edges: the edge record with its curve of one of six types, and the edge vector
// with its constructions, copies, splits, curve queries, crossings and size features.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/boundsrec.h"
#include "baselib/numerics/dbox.h"
#include "baselib/numerics/line3.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/arc_spec.h"
#include "engine/domain/jointvec.h"
#include "engine/expr/cubic_spec.h"
#include "engine/record/record_table.h"

class tree;

enum curvetype : int32_t { line_curve, arc_curve, erc_curve, cubic_curve, vline_curve, eqn_curve };
// The printed name of a curve type ("line", "arc", ...); "?" outside the table.
const char* curve_name(int type);

// Flag bits of an edge.
enum edgeflags : uint32_t {
  edge_live = 1u << 0,
  edge_feature = 1u << 1,
  edge_curved = 1u << 2,
  edge_jump = 1u << 3,
  edge_fillet = 1u << 4,
  edge_bevel = 1u << 5,
  edge_marked = 1u << 6,
};

class edgerec : counted<edgerec> {
 public:
  static constexpr int kTrees = 5;

  edgerec() = default;
  // Frees the lists, the name, the trees and the feature table.
  ~edgerec();

  bool live() const { return flags & edge_live; }
  bool is_arc() const { return type == arc_curve || type == erc_curve; }
  // Whether the edge runs between joints a and b, either way.
  bool joins(int a, int b) const { return (from_joint == a && to_joint == b) || (from_joint == b && to_joint == a); }

  uint32_t flags = 0;
  int32_t type = line_curve;
  int32_t number = 0;
  int32_t BCTAG = 0;
  int32_t layer = 0;
  int32_t sheet = 0;
  bstring name;
  int32_t merge = 0;
  int32_t below_edge = 0;
  int32_t left_region = 0;
  int32_t right_region = 0;
  lvector regions;
  int32_t periodic = 0;
  int32_t pimage = 0;
  int32_t rimage = 0;
  int32_t from_joint = 0;
  int32_t to_joint = 0;
  int32_t attribute = 0;
  double length = 0;
  dbox3 box;
  lvector faces;
  nvector spaces;
  lvector base;
  lvector bloops;
  lvector splits;
  textlocator source;
  tree* edge_trees[kTrees] = {};
  dpoint3vector feature_points;
  dvector feature_sizes;
  dvector feature_dists;
  double line_params[3] = {0, 0, 0};
  line3_seg vline_seg;
  parline3 line;
  arc_spec arc;
  cubic_spec spline;
};

// 1-based; numbers never shift and records are never removed.
class edges : public record_table<edgerec, 32> {
 public:
  edges();
  ~edges() { release(); }

  edgerec& operator()(int i) const { return *items[i]; }

  // --- records ---
  int new_edge(int from, int to);
  // +n for an existing line edge from..to, -n for one to..from, else a new edge.
  int make_line_edge(const jointvec& joints, int from, int to, boundsrec& bounds);
  int make_vline_edge(const jointvec& joints, int from, int to, boundsrec& bounds);
  static void make_line_params(edgerec& e, const jointvec& joints);
  static void make_vline_params(edgerec& e, const jointvec& joints);
  static void bound_edge(edgerec& e, const jointvec& joints, boundsrec& bounds);
  int copy_edge(const edgerec& source);
  // The new piece runs from the old start to the joint; edge e keeps the rest.
  int split(int e, const jointvec& joints, int joint, boundsrec& bounds);
  void joinings(jointvec& joints) const;
  static int if_face(const edgerec& e, int face) { return e.faces.find(face) ? face : 0; }
  static void print(const edgerec& e, FILE* file);
  void release();
  static void destruct(edgerec* e) { delete e; }

  // --- arcs ---
  // Kind 0 three joints, 1 centre (angle = tilt in degrees), 2 radius, 3 centre
  // and swept angle (makes the end joint), 4 sweep.
  int make_arc_edge(jointvec& joints, int from, int to, int third, int kind, const dpoint& point, double radius,
                    double angle, boundsrec& bounds, const textlocator& where);
  int finish_arc_edge(const arc_spec& spec, bool ambiguous, const jointvec& joints, int from, int to,
                      boundsrec& bounds, int type, const textlocator& where);

  // --- curve queries (x and y only) ---
  static double get_dist(const edgerec& e, const jointvec& joints, const dpoint3& p);
  static void push_to_bdry(const edgerec& e, dpoint3& p);
  static void move_dist(const edgerec& e, const jointvec& joints, double s, dpoint3& out);
  static double edge_distance(const edgerec& e, const jointvec& joints, const dpoint3& p, dpoint3& out,
                              double tol);
  static double erc_rad(const edgerec& e, const dpoint3& p);
  // The way the edge runs (from its start joint toward its end) at the curve point
  // nearest p; not of unit length.
  static dpoint direction_at(const edgerec& e, const jointvec& joints, const dpoint3& p);
  int find_edge(const jointvec& joints, const dpoint3& p, dpoint3& out, double tol) const;

  // --- crossings ---
  static int cross_edge(const edgerec& e, dpointvector& list, const jointvec& joints, const dpoint3& p,
                        const dpoint3& q, double tol);
  static int walk_crossing(dpointvector& list, const edgerec& a, const edgerec& b, const jointvec& joints,
                           double tol);
  // Crossings of two arcs (circular or elliptic, tilted or not), away from their ends.
  static int cross_arcs(dpointvector& list, const edgerec& a, const edgerec& b, const jointvec& joints, double tol);
  // The ray from p toward smaller x: 1 when it crosses the edge an odd number of
  // times, -1 even, 0 when p lies on the edge. A joint on the ray is judged by
  // each of its edges alone (it counts where the edge leaves it upward), so no
  // marks are carried between the edges of a loop.
  static int cross_yline(const edgerec& e, const jointvec& joints, const dpoint3& p);
  bool cross_boundary(const jointvec& joints, const dpoint3& p, const dpoint3& q, dpoint3& out, double tol);
  int list_crossings(dvector& out, const jointvec& joints, const dpoint3& p, const dpoint3& q, double tol);

  // --- size features ---
  static double interp_feature(const edgerec& e, const jointvec& joints, const dpoint3& p, dpoint3& out);
  static double interp_feature(const edgerec& e, const jointvec& joints, const dpoint3& p);
  static double interp_feature(const edgerec& e, double x);
  static void show_featuretable(const edgerec& e);
  // Draws the edge as projected 3-D line pieces through the canvas's line3.
  template <class Canvas>
  static void show_3d_edge(const edgerec& e, Canvas& canvas, const jointvec& joints);
  // The start joint, then the points at k L / 20.01 (k = 0..20) at the start
  // joint's height: the ends of show_3d_edge's pieces. 0 when the length is not positive.
  static int chord_points(const edgerec& e, const jointvec& joints, dpoint3 (&points)[22]);

  dpointvector crossings;
};

template <class Canvas>
void edges::show_3d_edge(const edgerec& e, Canvas& canvas, const jointvec& joints) {
  TRACE("edges::show_3d_edge");
  dpoint3 points[22];
  int n = chord_points(e, joints, points);
  for (int i = 1; i < n; ++i) canvas.line3(points[i - 1], points[i]);
}
