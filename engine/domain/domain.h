// The domain record: joints, edges, loops, regions, faces and periodic maps of one 1-D,
// 2-D or 3-D geometry with its bounds and mesh controls, and the queries the rest of the
// engine asks of it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/boundsrec.h"
#include "baselib/numerics/dlintab.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"
#include "engine/domain/edge_grid.h"
#include "engine/domain/edges.h"
#include "engine/domain/facevec.h"
#include "engine/domain/jointvec.h"
#include "engine/domain/loopvec.h"
#include "engine/domain/periodic.h"
#include "engine/domain/regionvec.h"
#include "engine/record/treevector.h"

class formulas;
class pderec;
class table;
class tree;

// Kinds of a boundary location in the node-location queries.
enum locationkind : int { joint_location = 1, edge_location = 2, face_location = 3 };

class domain {
 public:
  explicit domain(pderec* problem);
  ~domain();
  domain(const domain&) = delete;
  domain& operator=(const domain&) = delete;

  // The scalars and the bounds, then copies of every record and three lists.
  void copy(const domain& source);
  // Only the scalar part: dimension, sizes, bounds and feature induction.
  static void short_copy(domain& target, const domain& source);
  void print(FILE* file, const char* heading = nullptr) const;

  // The boundary-condition index of a variable on an entity: the entity's BC tag
  // selects one of the problem's tag vectors; 0 when the entity has no tag.
  int edge_bcindex(int edge, int variable, const formulas& f) const;
  int joint_bcindex(int joint, int variable, const formulas& f) const;
  int face_bcindex(int face, int variable, const formulas& f) const;
  // The joint's in 1-D, the edge's in 2-D, the face's in 3-D.
  int bdry_bcindex(int entity, int variable, const formulas& f) const;

  // Fits a spline by arc length through the path's n joints and makes each of
  // its n - 1 edges (joint k to joint k + 1) one segment of it.
  void make_spline_edges(const lvector& path_joints, const lvector& path_edges);

  // Makes the problem's domain answer the equation analysis's questions about regions.
  static void install_region_facts();
  // The caption of a region for messages and plot titles.
  void region_caption(bstring& buffer, int region, int layer) const;
  void region_caption(bstring& buffer, int region) const;

  // 1 inside, 0 on the region's boundary, -1 outside.
  int test_region(const dpoint3& p, int region) const;
  // test_region of the first EXCLUDE region whose result is not negative; -1 in none.
  int exclude_point(const dpoint3& p) const;
  // 0 strictly inside an EXCLUDE region; else the highest-numbered ordinary
  // region that holds the point (on its boundary too); else 0.
  int find_region(const dpoint3& p) const;
  int find_region_1(double x, double y) const { return find_region(dpoint3{x, y, 0}); }
  // p itself, then shifted by +dx, +dy, -dx and -dy in turn.
  int find_region(const dpoint3& p, double dx, double dy) const;
  bool check_region(int region, const dpoint3& p) const;
  bool check_region(int region, double x, double y) const { return check_region(region, dpoint3{x, y, 0}); }
  // Every region's box from its loops' edges, widened by 0.001 of its extent.
  void bound_regions();

  int find_region_name(const bstring& name) const;
  int find_layer_name(const bstring& name) const;
  int find_sheet_name(const bstring& name) const;
  int find_region_tag(int n) const;
  // The region of a surface domain whose surface edge e lies on: the region MERGEd away
  // beside it when there is one (the other side may step up from the edge there), else
  // its first region; 0 when it has none.
  int edge_surface_region(const edgerec& e) const;

  // The boundary piece on which two (or three) locations both lie; kinds are
  // locationkind values, indices 16-bit.
  int common_edge(int kind_a, int index_a, int kind_b, int index_b) const;
  int common_face(int kind_a, int index_a, int kind_b, int index_b) const;
  // The number of faces common to three locations, the faces left in face_work.
  int common_face(int kind_a, int index_a, int kind_b, int index_b, int kind_c, int index_c);

  // ---- projections onto a 3-D domain's faces and edges (L sets the tolerances) ----
  // Onto the face's surface along its normal; the point is kept where the normal cannot
  // be computed, and "Can't compute surface normal" ends the run when it is lost midway.
  void push_to_face(int face, dpoint3& p, double L);
  // Onto the edge's layout curve and, by one Newton step in z, onto its last active
  // surface face; a vertical edge keeps z.
  void lift_to_edge(int edge, dpoint3& p);
  // Onto the meeting line of the surfaces of the edge's faces.
  void push_to_edge(int edge, dpoint3& p, double L);

  // ---- the 1-D and 2-D builds ----
  // A region or an EXCLUDE of a 2-D or 3-D layout is bounded by closed paths: a path
  // left open is a script error at the place where it stopped.
  void check_closed_paths() const;
  // A path of a region or an EXCLUDE that crosses itself is a script error at the edge
  // that crosses an earlier one.
  void check_crossed_paths();
  // "Region n" with its name, as the script's messages name a region.
  static std::string region_title(const regionrec& region);
  // phoney_sheets first, then one of the builds; both return 1.
  void phoney_sheets();
  int build_2d_domain();
  int build_1d_domain();
  // The steps the 3-D build also runs on its surface and layer domains.
  void domain_analysis2();
  void tag_edges();
  // The points beside edge E, off its middle by about `step` to its left and right.
  void side_points(const edgerec& E, double step, dpoint3& left, dpoint3& right) const;
  // A REGION drawn over part of an earlier one that also reaches out of every region
  // makes the domain grow by that part: the log says so at the edge outside.
  void check_material_regions() const;
  // A FEATURE or EXCLUDE wholly outside the domain changes nothing: the log says so.
  void warn_outside_paths() const;
  void joint_bcs(formulas& f, int nvars);
  void edge_bcs(formulas& f, int nvars);
  void sort_materials(formulas& f, const bvector2& active);
  void find_reglist();
  void check_joints();
  void map_jumps1();
  void map_jumps2();
  void map_jumps3();
  void check_history_points();
  // A HISTORY point: found in a region, or within 1% of the largest extent of an edge.
  void check_history_point(const dpoint3& p, const textlocator& where) const;
  // The problem's variable-by-region activity table from the regions' bytes.
  void fill_active_table() const;

  // ---- splitting and merging ----
  int split_edge(int e, int joint);
  void split_edges();
  // A NODE POINT on a boundary becomes a joint of the edge it lies on: the edge is cut
  // there, so that its row of nodes passes through the point.
  void split_at_node_points();
  // Refuses a line or arc that crosses a spline piece between its points.
  void check_spline_crossings();
  void merge_edges(formulas& f, int nvars);
  void replace_edge(int a, int b, formulas& f, int nvars);
  void delete_edge(int e);
  void delete_edges();

  // ---- periodic maps ----
  void get_transforms(int dim);
  int periodic_joint(int joint, int map) const;
  void periodic_edges();

  // ---- corners ----
  void filletize();
  // The share of the point tolerance below which a boundary piece is refused: a piece
  // of the tolerance itself, rounded a little short, still stands.
  static constexpr double kShortestPiece = 0.99;
  // A boundary piece shorter than the point tolerance cannot be told from a point:
  // it is refused at its place, `what` naming it ("FILLET(1e-15)" or null for a path
  // piece), `length` its length (a corner's: the distance between its ends), `needed`
  // the size that would make it long enough (0 when none is shown).
  void refuse_short_piece(const textlocator& at, const char* what, double length, double needed) const;
  // Every edge the script made is at least as long as the point tolerance.
  void check_piece_lengths() const;

  // ---- mesh size features ----
  void build_features(int ngrid);
  // The cell size the mesh takes where nothing asks for smaller: the extent over NGRID;
  // in 3-D never below SELECT MIN_FEATURE, which floors the edges' sizes as well.
  static double general_size(const pderec* p, double extent, int ngrid);
  void resolve_features();
  double user_feature(const dpoint3& p, int region, int edge);
  double threed_feature(const dpoint3& p, const dpoint3& t, int region);
  double bdry_feature(const dpoint3& p, int edge, double start, double grading) const;
  void mix_periodics();
  double space_feature(const dpoint3& p, double grading) const;
  double gspace_feature(const dpoint3& p, int region, double grading);
  void shrink_features();

  pderec* problem;
  uint8_t dimension = 0;
  double grid_arc = 0;
  double smallest_size = 0;
  double domain_size = 0;
  double aspect = 0;
  uint8_t flat_sheets = 0;
  uint8_t tabled_sheets = 0;
  int32_t material_count = 0;
  int32_t feature_induction = 2;
  // SELECT ALIGN_MESH: the surface meshes of adjacent surfaces share their edge nodes.
  uint8_t align_all = 0;
  uint8_t vedge_marked = 0;
  jointvec joints;
  ::edges edges;
  loopvec loops;
  regionvec regions;
  facevec faces;
  periodic periodics;
  boundsrec bounds;
  lvector exclude_regions;
  lvector region_materials;
  lvector jump_joints;
  lvector jump_edges;
  lvector jump_faces;
  lvector face_work;
  lvector face_work2;
  lvector layer_vedges;
  lvector layer_sidewalls;
  lvector aligned_regions;
  lvector merged_regions;
  lvector selected_joints;
  lvector selected_edges;
  lvector selected_loops;
  lvector joint_nodes;
  // Target-mesh nodes the 3-D front must take in (user points inside a layer); an
  // advance that reaches one removes it.
  lvector spacing_nodes;
  int32_t surface_number = 0;
  bstring surface_name;
  bstring layer_name;
  tree* surface_tree = nullptr;
  int32_t spacing_index = 0;
  treevector region_surfaces;
  treevector region_gradients;
  treevector region_curvatures;
  bvector tabled_regions;
  textlocator surface_location;
  bstringvector region_names;
  bstringvector layer_names;
  bstringvector surface_names;
  table* surface_table = nullptr;
  dlintab sheet_table;

 private:
  // The live edges by place while the feature passes run; empty otherwise.
  mutable edge_grid feature_grid_;
  // Sizes of the edge's samples limited by the bend of the surfaces beside it.
  void surface_curvature(edgerec& e, double length);
  // The candidate faces of one location.
  void location_faces(int kind, int index, lvector& out) const;
};

// The extra domains of a problem (surface and layer domains of a 3-D build).
class domainvec {
 public:
  domainvec() = default;
  ~domainvec() { release(); }
  domainvec(const domainvec&) = delete;
  domainvec& operator=(const domainvec&) = delete;

  domain* operator[](int i) const { return items[i]; }

  void resize(int count, int capacity);
  // A new domain of the problem at count + 1; returns its number.
  int new_domain(pderec* problem);
  void release();

  int32_t count = 0;
  int32_t capacity = 0;
  domain** items = nullptr;
};
