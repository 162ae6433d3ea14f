// The base mesh: 1-based node and cell arrays of one basis, their growth, the per-node
// cell lists, neighbour and boundary-id rows, the cell finder, work elements, and the
// virtual hooks through which derived meshes keep their own data in step.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lmatrix.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/tetra.h"
#include "engine/expr/element.h"
#include "engine/expr/locator.h"
#include "engine/mesh/btrace.h"
#include "engine/mesh/finder.h"
#include "engine/record/meshview.h"

struct patchd;
class evaluator;
class tree;
class treevector;

// Bit 0 of NODEFLAGS and CELLFLAGS: the row is in use. Bit 4 of NODEFLAGS: a break node.
constexpr uint16_t kInUse = 1;
constexpr uint16_t kBreakNode = 16;

// Node kinds: what a node lies on.
enum node_kind : uint8_t { interior_node = 0, joint_node = 1, edge_node = 2, face_node = 3 };

// Flag bits of the mesh check.
enum check_flags : int {
  check_shared_sides = 1,
  check_bdids = 4,
  check_areas = 8,
  check_sides = 0x20,
  check_duplicates = 0x80,
  check_spacing = 0x100,
};

class coremesh : public meshview {
 public:
  static constexpr int kScratchLists = 12;
  static constexpr int kStartStep = 1024;

  explicit coremesh(int basis);
  ~coremesh() override;
  coremesh(const coremesh&) = delete;
  coremesh& operator=(const coremesh&) = delete;

  // ---- the mesh as the problem record and the evaluator read it ----
  int basis_id() const override { return basis; }
  int node_count() const override { return NODES; }
  int cell_count() const override { return NCELLS; }
  // The finder's search, with the locator left placed (Jacobian and caches fresh) in
  // the cell returned: negative when the point lies just outside that cell, 0 when it
  // lies in no cell.
  int find_cell(locator& loc, double tolerance) override;
  void set_subsplits(bool on) override { subsplits = on ? 1 : 0; }
  bool named_point(int param, dpoint3& at) const override;
  // Ties the point parameter to the node (0 unties it).
  void tie_named_point(int param, int node);

  // ---- record ----
  void set_basis(int b);
  void node_resize(int count, int capacity);
  void cell_resize(int count, int capacity);
  bool cell_select(int cell, int selector) const;
  bool node_in_use(int node) const { return (NODEFLAGS[node] & kInUse) != 0; }
  bool cell_in_use(int cell) const { return (CELLFLAGS[cell] & kInUse) != 0; }

  // ---- nodes ----
  // By value: callers pass their own POS rows, which the growth below may move.
  int new_node(dpoint3 p, int kindex);
  int new_node(double x, int kindex) { return new_node(dpoint3{x, 0, 0}, kindex); }
  int new_node(double x, double y, int kindex) { return new_node(dpoint3{x, y, 0}, kindex); }
  int new_node(double x, double y, double z, int kindex) { return new_node(dpoint3{x, y, z}, kindex); }
  int unique_node(const dpoint3& p, double tol, int n);
  int unique_node(double x, double y, double tol, int n) { return unique_node(dpoint3{x, y, 0}, tol, n); }
  void drop_node(int node) { NODEFLAGS[node] &= static_cast<uint16_t>(~kInUse); }
  void move_node(int to, int from);
  void find_bounds();

  // ---- cells ----
  int new_cell(int region);
  // Stores each given number above 0 at its position of the row; returns the cell.
  int set_nodix(int cell, std::initializer_list<int> nodes);
  int set_nabors(int cell, int a, int b, int c, int d);
  int replace_node(int cell, int old_node, int new_node);
  void replace_nabor(int cell, int old_cell, int new_cell);
  // The position (1-based) of the node in the cell's row, 0 when it is not there.
  int nodix_index(int cell, int node) const {
    if (cell <= 0) return 0;
    const int32_t* row = NODIX.row(cell);
    for (int k = 0; k < nodes_per_cell; ++k)
      if (row[k] == node) return k + 1;
    return 0;
  }
  int nabor_index(int cell, int nabor) const;
  int side_of_pair(int cell, int a, int b) const;
  int side_of_pair_any(int cell, int a, int b) const;
  int face_of_triple(int cell, int a, int b, int c) const;
  int face_of_triple_any(int cell, int a, int b, int c) const;
  void delete_cell(int cell);
  void remove_cell(int cell);
  void move_cell(int to, int from);
  void fix_nabor(int cell, int old_cell, int new_cell);

  // ---- node-cell lists ----
  void new_nodecell(int node, int cell);
  void new_nodecells(int node, int c1, int c2, int c3 = 0, int c4 = 0, int c5 = 0, int c6 = 0);
  void remove_nodecell(int node, int cell);
  bool has_nodecell(int node, int cell) const;
  void get_nodecells(lvector& list, int node) const;
  void set_nodecells(int node, const lvector& list);
  void add_nodecells_to(lvector& list, int node) const;
  void fix_nodecell(int node, int old_cell, int new_cell);
  void roll_nodecells(int node);
  int common_cell(int a, int b) const;
  int last_common_cell(int a, int b) const;
  int common_cell3(int a, int b, int c) const;
  int common_cells(lvector& list, int a, int b) const;
  int common_cells3(lvector& list, int a, int b, int c) const;
  void node_nabors(lvector& list, int node) const;
  void vertex_nabors(lvector& list, int node) const;

  // ---- geometry of one cell ----
  void fill_element(element& e, int cell, int b, const dpoint3vector& positions) const;

  // ---- compression ----
  void compress_cells(lvector& map);
  void compress_cells();
  void compress_nodes(lvector& map);
  void compress_nodes();

  // ---- checks and reports ----
  void print(FILE* file, const char* title, int region);
  void print_cells(FILE* file, int region);
  void print_cell(FILE* file, int cell);
  void print_node(FILE* file, int node);
  void print_nodix(FILE* file, int cell, const char* label) const;
  void print_nodecells(FILE* file, int node) const;
  void dbfix(int cell, int old_cell, int new_cell);

  // ---- point location ----
  double incell(int cell, locator& loc);
  double incell_linear(int cell, const dpoint3& p);
  int seek_cell(const dpoint3& p, int start, locator& loc, double tol);
  int locate_node(locator& loc, int node, int cell);

  // ---- cell primitives (lines, triangles, tetrahedra) ----
  double inlin2(int cell, const dpoint3& p, double* out);
  double intri3(int cell, const dpoint3& p, double* out) const;
  double intri_curved(int cell, locator& loc);
  double intet4(int cell, const dpoint3& p, double* out) const;
  double intet_curved(int cell, locator& loc);
  static double intet_planes(const patchd* faces, const dpoint3& p);
  static double tri_interp(const dpoint3& p1, double a, const dpoint3& p2, double b, const dpoint3& p3, double c,
                           const dpoint3& x);
  void map_tri_point(int cell, const dpoint3& x, const dpoint3vector& q, dpoint3& out) const;
  void map_tet_point(int cell, const dpoint3& x, const dpoint3vector& q, dpoint3& out) const;
  void tri_normal(int cell, dpoint3& out) const;
  void face_centroid(int cell, int face, dpoint3& out) const;
  double tet_volume(int a, int b, int c, int d) const;
  double cell_volume(int cell) const;
  int new_tri(int a, int b, int c, int region);
  int new_tet(int a, int b, int c, int d, int region);

  // ---- neighbour links and node rings ----
  void resolve_nabors1();
  void resolve_nabors2();
  void naborize2(int node);
  void resolve_nabors3(int region);
  void naborize_cell3(int cell, lvector& scratch_list);
  // Links face f of a cell by the n cells that hold it, the first two given.
  void link_face3(int cell, int f, int n, int first, int second);
  void naborize3(int node, lvector& scratch_list);
  void naborize3(int node);
  int node_ring(int node);
  int ring_is_broken(int node, const lvector& keys);
  void align_nodecells(int node, const lvector& keys);
  void save_face_bdids(lmatrix& rows, const lvector& cells) const;
  void restore_face_bdids(const lmatrix& rows, const lvector& cells);
  int node_on_face(int node, int face, int cell) const;
  void swap_diagonal(int a, int va, int c, int vc);
  void collapse_edge2(int keep, int gone, int a, int b, lvector& cells);
  void collapse_edge(int keep, int drop, lvector& cells, lvector& shared);
  void fill_holes();

  // ---- linearisation and graded spacing ----
  void linearize();
  void linearize_lin3();
  void linearize_lin4();
  void linearize_tri6();
  void linearize_tri9();
  void linearize_tet10();
  void linearize_tet20();
  static void spreadout(dvector& X, dvector& H, const double* sizes, double L, double g, int m);

  // ---- smoothing passes; each returns the sweeps it ran ----
  // Pulls free nodes (not break nodes) toward the centroids of their cells, skipping
  // cells of the excluded regions; surface meshes keep their nodes on the surfaces.
  int stretch_mesh(double tolerance, const dvector& S, const treevector& surfaces, const treevector& slopes,
                   evaluator* ev, const lvector& excluded);
  // Pulls free nodes toward the ideal apex over each opposite side.
  int relax_mesh(double tolerance, const dvector& S, const treevector& surfaces, const treevector& slopes,
                 evaluator* ev);
  // Adds the weighted ideal apex of size s over side AB to acc; returns its weight
  // (0, nothing added, for a side of no length or an apex that cannot be computed).
  static double ortho2(dpoint3& acc, const dpoint3& A, const dpoint3& B, double s, tree* surface, tree* slope,
                       evaluator* ev);
  // Centroid pull of the free nodes of a tetrahedron mesh (region 0: all), weighted by S.
  // lanes: the pull in 256-bit lanes where the processor has them (the same bits either way).
  int stretch_mesh3(double tolerance, int region, const dvector& S, bool lanes = true);
  // The region of a node's first listed cell, 0 without cells.
  int first_cell_region(int node) const;

  // ---- splits and merges ----
  int split_cell(int cell);
  int split_cell1(int cell);
  // flag 0: never a boundary side (a side with a boundary id); 1: any side; 2 (kInnerSides):
  // only a side between two cells that has no boundary id, so that the mesh's outline
  // keeps its nodes, as a face mesh shared with its neighbours must.
  static constexpr int kInnerSides = 2;
  int split_cell2(int cell, int flag);
  int split_cell3(int cell);
  int split_side2(int cell, int preferred, int flag);
  int split_tri3(int a, int s, int d, int t);
  int split_tri6(int a, int s, int d, int t);
  int split_tri9(int a, int s, int d, int t);
  int split_pair2(int p, int q);
  void split_tri_at_node(int cell, int node);
  // Edge bisection of tetrahedra: the edge a cell would cut (as its midside position
  // 5-10), the shell of cells around an edge in ring order (0 between separate fans)
  // with its chain code, the cut of a whole shell by basis, and a node pair cut.
  int split_edge3(int cell, int P, int Q);
  int edge_shell(int P, int Q, lvector& cells, lvector& edges);
  int split_shell_tet4(int P, int Q, const lvector& cells, const lvector& edges, int chain, bool save);
  int split_shell_tet10(int P, int Q, const lvector& cells, const lvector& edges, int chain);
  int split_shell_tet20(int P, int Q, const lvector& cells, const lvector& edges, int chain);
  int split_pair3(int P, int Q);
  int split_edge_node(int cell, locator& loc, int i, int j, double t);
  void split_tet_at_node(int cell, int node);
  int count_splits(double split_threshold, double merge_threshold, const dvector& measure) const;
  int merge2_line(int node);
  void merge4_tri3(int node);
  void merge4_tri6(int node);
  void merge4_tri9(int node);
  void merge2_tri3(int node);
  void merge2_tri6(int node);
  void merge2_tri9(int node);

  // ---- virtual operations, in the order of their slots ----
  virtual void print_extra(FILE* file);
  virtual void print_cell_extra(FILE* file, int cell);
  virtual int print_node_extra(FILE* file, int node);
  virtual void cell_extras_resize(int count, int capacity);
  virtual void cell_extras_sync();
  virtual void cell_extras_clear(int cell);
  virtual void move_cell_extras(int to, int from);
  virtual void copy_cell(int to, const coremesh& other, int from);
  virtual int cell_order(int cell);
  virtual double scaled_size(int cell, double measure);
  virtual void node_extras_resize(int count, int capacity);
  virtual void node_extras_sync();
  virtual void node_extras_hook();
  virtual void move_node_extras(int to, int from);
  virtual void linearize_hook(lvector2& subcells);
  virtual bool side_has_bc(int cell, int side);
  virtual void new_node_values(int node, locator& loc);
  virtual void split1_hook(int cell, int new_cell, locator& loc);
  virtual void merge1_hook(int survivor, int removed);
  virtual void split2_hook(int cell, const uint8_t* rotation, int nabor, const uint8_t* nabor_rotation, int new_cell,
                           int new_nabor_cell, locator& loc, locator& loc2);
  virtual void image_split_hook();
  virtual void merge2_hook(int survivor1, int survivor2, int removed2, int removed1);
  virtual void edge_node_hook(int i, int j, int new_node, locator& loc);
  virtual void split3_hook(int cell, const uint8_t* rotation, int new_cell, int nabor1, int nabor2);
  virtual void cell_compress(lvector& map);
  virtual void compress_nodes_hook(lvector& map);
  virtual void cell_element(element& e, int cell);
  virtual dpoint3 cell_centroid(int cell, int b);
  virtual double cell_measure(int cell, int b);
  virtual double cell_size(int cell);
  virtual void copy_core(const coremesh& other);
  virtual void check_mesh(int b, int flags);
  // Runs job(data, first, last) over consecutive ranges of 1..n on other threads and
  // returns true, or runs nothing and returns false where there are none to share with.
  using range_job = void (*)(void* data, int first, int last);
  virtual bool share_ranges(int n, range_job job, void* data);
  virtual void spare_hook();
  virtual void side_curvature(double* measures, int cell);
  virtual int new_split_node(int cell, locator& loc, double a, double b, double c, const uint8_t* permutation,
                             int face);
  virtual void restore_ring_bdids(const lvector& old_cells, const lvector& new_cells, const lmatrix& faces, int P,
                                  int Q, int node);
  virtual void test_interrupt();
  virtual void pause_quit(const char* message) = 0;

  // ---- fields, in the record's order ----
  const char* display = nullptr;
  uint8_t basis = 0;
  uint8_t target_basis = 0;
  uint8_t straight_basis = 0;
  int32_t NODES = 0;
  int32_t NCELLS = 0;
  int32_t nodes_per_cell = 0;
  int32_t dim = 0;
  int32_t coord_dim = 0;
  int32_t node_capacity = 0;
  int32_t cell_capacity = 0;
  int32_t node_step = kStartStep;
  int32_t cell_step = kStartStep;
  int32_t dead_cells = 0;
  int32_t dead_nodes = 0;
  int32_t live_cells = 0;
  dpoint3 bounds_min;
  dpoint3 bounds_max;
  dpoint3vector POS;
  nvector NODEFLAGS;
  bvector NODEKIND;
  lvector KINDEX;
  lvector2 NODECELLS;
  bvector XBASIS;
  lmatrix NODIX;
  lmatrix NABOR;
  nvector CELLFLAGS;
  lvector CELLREG;
  lvector CELLMAT;
  lmatrix BDID;
  finderec finder;
  lvector scratch[kScratchLists];
  lmatrix saved_faces;
  // The named-point map: per point parameter the node it is tied to (0 none); node
  // compaction keeps it current.
  lvector point_nodes;
  btrace trace{};
  element work_element;
  element work_element2;
  element work_element3;
  locator work_locator;
  locator work_locator2;
  locator work_locator3;
  lvector visited;
  uint8_t reports_on = 0;
  uint8_t subsplits = 1;
  double measure_total = 0;
  double measure_min = 0;
  double measure_max = 0;
  double measure_rms = 0;
  double expected_measure = 0;
  double made_measure = 0;
  double shown_percent = 0;
  int32_t measure_min_cell = 0;
  int32_t measure_max_cell = 0;
  int32_t nodecell_limit = 0;
  int32_t busiest_node = 0;

 protected:
  // The "EEK!" report of one problem, ending in the tangled-mesh report.
  void eek(const char* title, const char* message, bool chain, const dpoint3& where);
  void tangled(const char* message, const dpoint3& where);
  void bdid_report(const lvector& cells);
  dpoint3 vertex_mean(int cell) const;

 private:
  // Sets every node or cell array to n rows without growing them.
  void set_node_lengths(int n);
  void set_cell_lengths(int n);
  // The ring search of seek_cell once its walk would cycle.
  int ring_search(const dpoint3& p, int c, locator& loc, double tol);
  void append_nabors(lvector& ring, int cell);
  // Copies a split's shared cell and neighbour rows (the tri3 layout of every variant).
  void split_pair_topology(int a, const uint8_t* R, int d, const uint8_t* Rd, int n, int m, int M);
  // Places a node at reference coordinates of the cell in `e` (the cell's region as KINDEX).
  int place_node(element& e, const lcoords& l);
  // Joins the removed cell `gone` into the surviving `keep` around node N.
  void merge_pair(int keep, int gone, int N);
  void merge4(int N, int order);
  void merge2(int N, int order);
  // A line cell's end beyond its second node links to e (periodic links negated).
  void link_line_end(int cell, int e);
  // The work elements take the cell a and its neighbour d; the new cells of both.
  void split_begin(int a, int d, int& n, int& m);
  // Nodes made on a split side with a boundary id lie on that domain edge.
  void mark_side_nodes(int id, std::initializer_list<int> nodes);
  // Links the sub-cells along each old shared side of triangles (tri6, tri9 layouts).
  void link_split_sides(lvector2& lists, int n, bool middles);
  // The start of every linearisation: compressions and k sub-cell lists of the old cell count.
  int linearize_start(lvector2& lists, int k, bool with_maps);
  void linearize_tets(lvector2& lists, int n, bool twenty);
  void linearize_tet_frame(int k, bool twenty);
  // The cut of an edge shell shared by every tetrahedron basis (order 1-3).
  int cut_shell(int P, int Q, const lvector& cells, const lvector& edges, int chain, bool save, int order);
  // The tet4 vertex row of a shell cell with P and Q first; raises on a mismatch.
  const uint8_t* shell_row(int cell, int edge, int P, int Q, int order, const lvector& cells);

  // The walk's rings, kept so that a search allocates nothing once they have grown.
  lvector ring_;
  lvector next_ring_;
  // Work lists of the node rings.
  lvector ring_cells_;
  lvector ring_keys_;
};

// Free cell primitives on points.
double intri_points(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& x);
double intet_points(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4, const dpoint3& x);
int intri_patch(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& x, const patchd& patch,
                double t);
inline double tet_volume(const dpoint3& a, const dpoint3& b, const dpoint3& c, const dpoint3& d) {
  return tet_signed_volume(a, b, c, d);
}
