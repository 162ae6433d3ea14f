// The two-dimensional advancing front: the per-vertex data on top of the shared front
// record, and the passes that turn a region's boundary segments into triangles.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/dpointvector.h"
#include "engine/mesh/feature_grid.h"
#include "engine/mesh/front_grid.h"
#include "engine/mesh/nodefront.h"

class drawing;
class evaluator;
class treevector;

// The unit vector of v; false for a zero or non-finite vector, which gives no direction.
inline bool unit_vector(dpoint3& out, const dpoint3& v) {
  double m = v.magnitude();
  if (!(m > 0) || !std::isfinite(m)) return false;
  out = v / m;
  return true;
}

class node_hash;

class nodefront2 : public nodefront {
 public:
  nodefront2(pderec* problem, compmesh* target, ::domain* d, double default_max_size, double default_aspect);
  ~nodefront2();

  // ---- the front's records ----
  // A front node at the point pushed onto the region's surface, KINDEX the region.
  int new_frontnode(const dpoint3& p, double size);
  void node_resize();
  void cell_resize() {}
  // Enters the boundary segment from target node a to target node b of domain edge `edge`;
  // its ends become front nodes found or made through `front_nodes` (the front mesh's
  // nodes by position, within its tolerance).
  void activate(int a, int b, node_hash& front_nodes, int edge);
  // Drops segment s (a to b), joining its predecessor to b.
  void remove(int s);

  // ---- target size ----
  double bspace_feature(const dpoint3& p);
  // The target SCALE of each feature node of the region, in list order: each from the
  // sizes of the list as they stand, through the feature grid.
  void size_features();
  void build_scales();
  // The distance to the point one target size away from the start along u.
  double integrate_scale(const dpoint3& start, const dpoint3& u, double size, dpoint3& end);

  // ---- vertex data and acceptance tests ----
  void vertex_data(int n);
  bool validate(const dpoint3& p, const dpoint3& a, const dpoint3& b, int skip1, int skip2, int skip3, int skip4) const;
  int close_node(const dpoint3& p, const dpoint3& a, const dpoint3& b, int n, int np, int nq, double ratio) const;
  void null_check(int n1, int n2 = 0, int n3 = 0, int n4 = 0, int n5 = 0, int n6 = 0);

  // ---- step rules ----
  bool easy_links(int v);
  bool link_vertex(int v);
  bool close_link(int v, double ratio);
  bool advance(int v, double threshold);

  // ---- pinch splitting and queries ----
  bool bifurcate();
  dpoint legangle2(int n, int e, int s) const;
  int node_chain(lvector& list, int n) const;
  int build_chains(lvector2& node_lists, lvector2& segment_lists);
  double backside(int n, const dpoint3& v, const dpoint3& nrm) const;
  double hit_wall(int n, const dpoint3& dir, double limit, int m) const;

  // ---- region meshing ----
  bool meshgen(const char* display, int surface);
  bool growfront2(const char* display, int region);
  int linkup();
  // The ready vertex of largest cosine (the first in node order among equal ones), 0
  // when none is left; live counts the live front nodes (while the ready queue runs,
  // only on the call that finds none).
  int pick_vertex(double& best, int& live) const;
  void expected_area();
  // The final check that no boundary side ends at an interior node.
  void remove();

  // ---- smoothing hooks and surface passes ----
  // The hooks with the domain's surface lists and the problem's evaluator.
  int run_relax_hooks(int type);
  // Smoothing pass of the type, fresh sizes and quality scans in cycles; the scans' total
  // (0 after a stop request). On a face mesh (face set) the outline is shared with the
  // neighbouring faces: its nodes keep their places and its sides are never cut, and the
  // sizes keep the face's own region and spacing list.
  int relax_hooks(int type, const treevector& surfaces, const treevector& slopes, evaluator* ev, bool face = false);
  int scan_legs2(const lvector& excluded);
  // Nodes moved onto the creases of the regions' surfaces, or sides split there.
  int follow_breaks();
  bool movable(int node) const;
  // Region r of surface s meshed as a copy of its match on surface s - 1.
  int align_sheet(int s, int r);
  // Reports surfaces `below` and `above` (their functions F = z - f) crossed at the plane
  // point, `surface` being the number of the lower one.
  void test_crossing(tree* below, tree* above, const dpoint& at, int surface);

  // ---- debug pictures ----
  void show_shell(drawing* canvas, const dpoint3* point);
  void show_mesh(drawing* canvas, const dpoint3* point, int cell);
  // The mesh of region r, its cells from `first_cell` on, framed with axes and captioned.
  void show_region(drawing* canvas, int r, int first_cell, const char* label);
  // The problem's display canvas, null where the program draws nothing.
  drawing* canvas() const;

  // The incoming and outgoing segments, previous and next node of a live front node.
  struct legs {
    int in = 0, out = 0, prev = 0, next = 0;
    // Both segments and both neighbours: a node off every loop has none to step with.
    bool whole() const { return in > 0 && out > 0 && prev > 0 && next > 0; }
  };
  legs legs_of(int n) const;

  // ---- fields, in the record's order ----
  uint8_t with_domain = 0;
  uint8_t curved_surface = 0;
  // The growth stops once it made more area than its front enclosed; off for a front
  // whose boundary has no plane to measure it in (a closed tube).
  bool area_guard = true;
  double clearance = 1.0;
  // Some region's rim was lifted onto the region's surface (see lift_rim): the surface
  // steps there.
  bool rim_lifted = false;
  // Whether validate and close_node look only near the new segment through a grid of
  // the live front nodes while the front grows, or walk the whole front; both give the
  // same answers (the walk stays as the plain form to check the grid against).
  bool use_grid = true;
  bvector vertex_ready;
  lvector2 node_segments;
  dvector vertex_cos;
  dvector vertex_size;
  dpoint3vector advance_dir;
  dpoint3vector surface_normal;

 private:
  // A triangle of the target mesh on the target nodes of three front nodes (or, where
  // given negative, target nodes themselves).
  int make_tri(int a, int b, int c);
  // Under the GRID debug switch every triangle a step makes is drawn filled in the pen of
  // the rule that made it.
  int step_pen_ = 0;
  dpoint3 unit_slope(const dpoint3& at);
  // Enters the current region's boundary, splits its pinches and grows its front; false
  // when the front did not close (a broken boundary leaves the region unmeshed: true).
  bool enter_and_grow(const char* display, int surface_number);
  // Moves every front node straight up or down onto the region's surface (its target
  // node stays where it is).
  void lift_rim();
  // Whether the surface below holds cells of the region matching region r of surface s.
  bool meshed_below(int s, int r) const;
  // The pause of a broken boundary at front node n.
  bool broken_boundary(int n);
  // A broken boundary at front node n refused at the script place of segment s's domain
  // edge, why (with %g for the point tolerance) under the place; in meshgen's regions, else
  // the pause above.
  bool refused_boundary(int n, int s, const char* why);
  // Front node n with both segments in or both out (segment s one of them).
  bool folded_boundary(int n, int s);
  // Incoming segment m at front node n whose only way on, s, returns to where m started.
  bool flat_loop(int n, int m, int s);
  // Whether a front that does not close is refused at the script place of the region's
  // boundary nearest to where it stopped (meshgen's regions), or only paused on (a face
  // of a 3-D wall, which has no script place of its own).
  bool refuse_unclosed_ = false;
  [[noreturn]] void refuse_unclosed();
  // The live front node of least size, 0 when none is left.
  int finest_front_node() const;
  // Whether a front that fails on this region is refused at the script's item of the
  // bent surface it lies on, and the refusal, near the point where it failed.
  bool bends_too_sharply() const;
  [[noreturn]] void refuse_bend(const dpoint3& at);
  // Some region grown on such a surface; its fronts may have closed over cells laid
  // across each other, which are refused the same way.
  bool bent_surface_seen_ = false;
  void refuse_crossed_cells();
  // The surface normal for the nudge of a split node, with a bounded retry.
  dpoint3 nudge_normal(const dpoint3& at, const dpoint3& a, const dpoint3& b);
  // Moves a point onto the current region's surface (a plane region leaves it).
  void push_point(dpoint3& p, double size);
  // The current region's feature nodes by place, while its front grows.
  feature_grid feature_grid_;
  // The live front nodes by place while linkup grows the front, and a bound on the
  // length of every live segment since the grid was laid; the step rules report what
  // they move or relink through track and track_segment.
  mutable front_grid grid_;
  double longest_ = 0;
  void lay_grid();
  // The ready vertices by cosine while linkup grows the front (use_grid on): vertex_data
  // queues each vertex it leaves ready; entries that no longer hold are passed over.
  mutable std::vector<std::pair<double, int>> ready_queue_;
  bool queue_on_ = false;
  void queue_vertex(int n);
  // The data of vertex n in use: its cosine, size and advance direction, and whether it is ready.
  void measure_vertex(int n);
  void track(int n);
  void track_segment(int s);
  // The share of the target size an advance steps: 1, halved after each pass in which
  // no vertex could step (a pocket narrower than the size field's cells next to a tiny
  // feature), down to kLeastStep, so that the pocket closes with smaller cells.
  double step_factor_ = 1;
  static constexpr double kLeastStep = 1.0 / 64;
  // The last resort of a front that stalled even so: its loops are closed by cutting off
  // empty convex corners, the best shaped first, with no new node (a front of more than
  // kMostEarNodes live nodes is left open). The number of triangles made.
  int clip_ears();
  static constexpr int kMostEarNodes = 400;
  // The shape of the corner at v as a triangle, 1 for an equilateral one; 0 when it is
  // no ear: reflex, flat, or with another front node inside or a segment across it.
  double ear_quality(int v, const legs& l) const;
  // The segments' cell and node maps of a pass.
  lvector cell_map_;
  lvector node_map_;
  // The plane area the region's front encloses when its growth starts, and the area of
  // the triangles made since: a front that makes more than it encloses has escaped its
  // region (one entered the wrong way round grows outward without end) and is stopped.
  double front_area_ = 0;
  double made_area_ = 0;
  bool overgrown() const;
  // The signed plane area inside the live front segments.
  double enclosed_area() const;
};
