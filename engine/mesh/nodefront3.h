// The 3-D advancing front: fills one region of one extrusion layer with tetrahedra,
// its front a closed surface of triangles held as a mesh of its own whose nodes map
// onto nodes of the target mesh.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/bvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/llvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/runtime/textlocator.h"
#include "baselib/containers/lvector2.h"
#include "baselib/numerics/bmatrix.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dplane.h"
#include "engine/mesh/boxarray.h"
#include "engine/mesh/feature_grid.h"
#include "engine/mesh/nodefront.h"

class coremesh;

// The GRID3 debug switch: the timing lines of the 3-D front.
bool grid3_timing();

class nodefront3 : public nodefront {
 public:
  // Sides whose dihedral angle is below this are closed as tacos: 100 degrees.
  static constexpr double kTacoThreshold = 100 * 3.141592653589793 / 180;

  nodefront3(pderec* problem, compmesh* target, ::domain* d, double default_max_size, double default_aspect);
  ~nodefront3();
  nodefront3(const nodefront3&) = delete;
  nodefront3& operator=(const nodefront3&) = delete;

  // ---- record ----
  // Per-node members follow the front mesh's NODES and node capacity.
  void node_resize();
  // Per-cell members follow the front mesh's NCELLS and cell capacity.
  void cell_resize();
  // Removes dead front cells and nodes; the per-node data, boxes, rings and patches follow.
  void compress(lvector& cell_map, lvector& node_map);
  // Find-or-create: the first of nodes 1..n (all when n is 0) of the kind and index
  // strictly within the tolerance box of p, else a new node there.
  static int joint_node(coremesh& m, const dpoint3& p, int kindex, const dpoint3& tol, int n);
  static int edge_node(coremesh& m, const dpoint3& p, int kindex, const dpoint3& tol, int n);
  static int face_node(coremesh& m, const dpoint3& p, int kindex, const dpoint3& tol, int n);

  // ---- target cell size ----
  double bspace_feature(const dpoint3& p);
  void build_scales();
  double integrate_scale(dpoint3& end, const dpoint3& start, const dpoint3& dir, double size);
  double iterate_scale(dpoint3& end, const dpoint3& base, const dpoint3& dir, double size);

  // ---- faces, patches and vertex data ----
  // Enters a face mesh's triangles (only those of surface_region in surface mode) with
  // the face index as their tag, in reversed order when asked.
  void activate_face(compmesh& face, int surface_region, int face_index, bool reversed);
  void face_data(int cell);
  void nodal_face_data(int node);
  void rebuild_vertex(int node);
  void vertex_data(int node, bool arm);
  // Removes pairs of facing triangles around the node; true when one went.
  bool check_facing_cells(compmesh& f, int node);
  // Links the node's triangles anew across their sides: a link to a triangle that no
  // longer holds the side goes first. Where sheets touch, a side can have more than two
  // triangles, and closing two of them leaves the others pointing at triangles that
  // moved away.
  void relink(int node);
  // The triangle across side k of cell c when it really holds that side, else 0.
  int across(int c, int k) const;

  // ---- tacos, pinch-outs and edge splits ----
  void rebuild_tacos(int cell);
  void build_tacos();
  // The flagged side with the smallest angle (cell 0 when none); returns its angle.
  double sharpest_taco(int& cell, int& side);
  double sharpest_stored_taco(int& cell, int& side);
  // Whether the stored angle across the side is that of the triangles there now.
  bool taco_current(int cell, int side) const;
  int link_taco(int N0, int N1, int N2, int N3, int a, int b, bool split);
  bool valid_taco(int N0, int N1, int N2, int N3, int a, int b);
  int simple_taco(int N0, int N1, int N2, int N3);
  bool pinchout(int r1, int r2, int r3, int r4, lvector& list);
  void propagate_renode(int cell, int old_node, int new_node);
  int split_taco(int N0, int N1, int N2, int N3);
  bool chop_taco(int cell, int side);
  int chopup();
  // The domain face both target nodes lie on (by kind and index), 0 when none.
  int common_face(int a, int b) const;

  // ---- advance and linkup ----
  int linkup();
  bool advance(int node);
  void near_cells(int node);
  double hit_cell(int cell, const dpoint3& origin, const dpoint3& dir, double limit, double tol);
  void find_hits(int node);
  bool cut_cell(int a, int b, int c);
  bool cut_cellp(int a, int b, const dpoint3& q);
  void link_check(const char* label, int node);

  // ---- thin layers ----
  int sheet_links();
  int sheet_link(int a, int k, int b, int d);

  // ---- touching sheets ----
  void bifurcate(bool vaporize_surfaces);
  void vaporize(int a, int b);
  // Logs every live front node whose target node was removed.
  void report_lost_parents();
  int group_nodecells(lvector& fan, lvector& cells, const lvector& match, int node);

  // ---- growth ----
  bool growfront3(const char* caption, int region_index, int layer);
  void merge();
  void pull_apart();
  void build_chains(lvector2& nodes, lvector2& cells);
  void report_chain_overlaps(const lvector2& nodes, const lvector2& cells);
  // Closes every piece of the front of at most eight triangles by tetrahedra around its centre.
  void close_pieces();
  // Whether every triangle of a piece not on target node `apex` (0: none) faces X from
  // inside, so that the tetrahedra on them with apex X all stand the right way.
  bool sees_piece(const lvector& piece, const dpoint3& X, int apex) const;
  // After the cycles: closes the small pieces; a front still open then is reported and
  // raises the stop level, so the region's hole never passes as a mesh.
  void end_growth(int layer, int base_region);
  // The first tetrahedron of the region that is not positive or shares a face with two
  // others (the front crossed itself), 0 when the region's cells are sound.
  int overlapping_cell() const;
  // Tells that the region could not be meshed and stops the run before it solves; with a
  // failure place, as a script error there.
  void report_failure(int layer, int base_region);
  // Where a region that cannot be meshed is refused, with the words that say why (a layer
  // that steps beside a MERGE); none by default.
  const textlocator* failure_place = nullptr;
  const char* failure_reason = nullptr;
  // The region's number in the user's terms, for the messages.
  int base_region_of(int region_index) const;

  // ---- debug picture ----
  // The front's triangles and node numbers in the 3-D frame of its nodes.
  void show_shell(drawing& canvas) const;
  // Shows the front on the run's pane with the message, which then owns the pane's
  // redraw until the picture is done; pauses on the message when forced.
  void show_front(const char* message, bool force);
  // Pictures with highlights: a front node, four nodes (a taco, with a segment), two
  // triangles, a list of nodes, a target node. They pause under LINKHALT or when forced.
  void show_debug(int node, const char* message, bool force);
  void show_taco2(int a, int b, int c, int d, const char* message, bool closing, bool force);
  void show_taco(int a, int b, int c, int d, int e, int f, const char* message, bool closing, bool force);
  void show_cells(int c1, int k1, int c2, int k2, const char* message);
  void show_ring_links(const lvector& nodes, const char* message);
  void show_mesh_node(int node, const char* message);
  // The sheet link's report of a prism that closed with the wrong count.
  void sheet_link_failed(int code);
  // Whether the debug switches ask to see this step of this front.
  bool step_shown(int step) const;
  // Draws the front with the highlights set, pauses when asked, then clears them. A
  // picture does not pause, pauses as a debug picture, or pauses on a failure.
  enum { pause_none, pause_picture, pause_failure };
  void show_picture(const char* message, int pause);

  // ---- box grids ----
  void build_boxes();
  void check_boxes();

  // ---- fields, in the record's order ----
  int32_t debug_state[4] = {0, 0, 0, 0};
  int32_t active_nodes = 0;
  int32_t tacos_tested = 0;
  int32_t tacos_tried = 0;
  int32_t link_steps = 0;
  int32_t surface_face2 = 0;
  int32_t surface_face1 = 0;
  llvector bad_links;
  dpoint3vector advance_dir;
  dpoint3vector ideal_point;
  dvector solid_angle;
  dvector advance_len;
  lvector2 ring;
  patchdvector patches;
  dmatrix taco_angle;
  bvector to_advance;
  bmatrix taco_flag;
  bitvector cell_mark;
  double hit_factor = 0;
  double clearance = 0;
  boxarray node_boxes;
  boxarray border_boxes;
  // The feature nodes filed by position while the sizes are built without border boxes.
  feature_grid size_grid;
  boxitemlist node_box;
  bitvector2 spare_bits;
  lvector edge_nodes;
  lvector renode_list;
  lvector own_cells;
  lvector hits;
  lvector pinch_cells;
  dvector hit_ratio;
  // The next taco and the next node to advance come from priority queues with lazy
  // updates; off, from scans of the whole front. Both pick the same.
  bool use_queues = true;

 private:
  struct taco_entry {
    double angle;
    int32_t cell, side;
  };
  struct advance_entry {
    double key;
    int32_t node;
  };
  void push_taco(int cell, int side);
  double advance_key(int node) const;
  void push_advance(int node);
  int pop_advance();
  void close_taco(int N0, int N1, int N2, int N3, int a, int b, bool angles);
  // A front node made by splitting a front side: its size, box, and the target edge x-y
  // split with it.
  void add_split_node(int S, int x, int y);
  bool in_ring(int node, int other) const;
  // The four corners of a taco are four nodes on four target nodes.
  bool distinct_corners(int N0, int N1, int N2, int N3) const;
  // Whether two live tetrahedra of the target already hold the face of target nodes a, b, c.
  bool interior_face(int a, int b, int c) const;
  // Whether a live front triangle not on node `a` lies within `reach` of Q.
  bool nears_front(int a, double reach, const dpoint3& Q);
  void set_face_bdid(int cell, int face, int id);
  void mark_clear();
  // The live front cells at the nodes of the gathered node boxes, each once, in the
  // order met, into near_cells_; the node's own cells (own_cells) left out. The nodes'
  // cell lists and the cells' patches are asked for ahead.
  void gather_box_cells();
  // Whether an edge W-U crosses the triangle A, B, C; strict: only an edge through the
  // plane counts, and the triangle's tolerance is tighter.
  struct crossing_test {
    crossing_test(const dpoint3& A, const dpoint3& B, const dpoint3& C, bool strict);
    bool operator()(const dpoint3& W, const dpoint3& U) const;
    dpoint3 A, B, C, G;
    patchd K;
    double R2, tol;
    bool strict;
    // A little more than the radius of the sphere about G that a crossing must lie in.
    double reach = 0;
  };
  // A box around every region that some edge tests look in, with a margin far above
  // their roundings: an edge (stretched by a tenth of its length at each end, as the
  // crossing tests take it) wholly outside it along an axis passes all of them.
  struct reach_box {
    dpoint3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    double size = 0;
    void add(const dpoint3& centre, double reach);
    bool outside(const dpoint3& W, const dpoint3& U) const;
  };
  // A front edge near the gathered boxes crosses the triangle A, B, C (not counting
  // edges at the target nodes m1-m3); strict: only edges through the plane, tighter.
  bool crossed(const dpoint3& A, const dpoint3& B, const dpoint3& C, int m1, int m2, int m3, bool strict);
  // Calls test(w, u) for every front edge w-u (u > w, a ring node of w) at a live node w
  // of the gathered node boxes, neither end of which maps to an excluded target node;
  // true as soon as a test is.
  template <class Excluded, class Test>
  bool any_near_edge(Excluded excluded, Test test);
  bool front_mesh_live(int node) const;
  // The live nodes of the gathered node boxes in walk order, with the place of each
  // one's box among the gathered lists. Their rings are asked for ahead, all of them
  // before the walk reads any: one at a time, each read waits on memory.
  void gather_near_nodes();
  std::vector<int> near_nodes_, near_node_box_, box_nodes_;
  // Whether a front edge crosses one of the faces (A, B, q) on the sides A-B of p's
  // ring: the test of cut_cellp for every side, each with the edges of the boxes
  // around its own two ends, in one walk over the boxes around the whole ring.
  bool ring_faces_cut(int p, const dpoint3& q);
  // The cells of the last find_hits that it tested, in the order tested: the clearance
  // of the advance tests the same cells.
  std::vector<int> near_cells_;
  // The ring sides' tests, their ends' target nodes and the boxes around their ends.
  std::vector<crossing_test> side_tests_;
  std::vector<int> side_ends_, end_boxes_;
  std::vector<uint64_t> box_sides_;
  void poll();
  int pick_advance() const;
  void clone_node(int n, const lvector& fan);
  std::vector<taco_entry> taco_queue_;
  std::vector<advance_entry> advance_queue_;
  static int find_or_create(coremesh& m, const dpoint3& p, int kind, int kindex, const dpoint3& tol, int n);
};

inline void nodefront3::reach_box::add(const dpoint3& c, double reach) {
  lo = dpoint3{std::min(lo.x, c.x - reach), std::min(lo.y, c.y - reach), std::min(lo.z, c.z - reach)};
  hi = dpoint3{std::max(hi.x, c.x + reach), std::max(hi.y, c.y + reach), std::max(hi.z, c.z + reach)};
  size = std::max({size, std::fabs(c.x) + reach, std::fabs(c.y) + reach, std::fabs(c.z) + reach});
}

inline bool nodefront3::reach_box::outside(const dpoint3& W, const dpoint3& U) const {
  // The margin is a thousand times the slack of the tests' own axis checks.
  auto off = [this](double w, double u, double l, double h) {
    const double d = std::fabs(w - u), m = 1e-9 * (std::fabs(w) + std::fabs(u) + size);
    return std::min(w, u) - 0.1 * d > h + m || std::max(w, u) + 0.1 * d < l - m;
  };
  return off(W.x, U.x, lo.x, hi.x) || off(W.y, U.y, lo.y, hi.y) || off(W.z, U.z, lo.z, hi.z);
}

template <class Excluded, class Test>
bool nodefront3::any_near_edge(Excluded excluded, Test test) {
  gather_near_nodes();
  for (const int w : near_nodes_) {
    if (excluded(mesh_node[w])) continue;
    const lvector& r = ring[w];
    for (int j = 1; j <= r.length(); ++j) {
      const int u = r[j];
      if (u > w && !excluded(mesh_node[u]) && test(w, u)) return true;
    }
  }
  return false;
}
