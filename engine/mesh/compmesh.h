// The computational mesh: the base mesh of one problem with its periodic images, target
// sizes, split histories, error measures, registered nodal vectors and domain tables.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/dvector.h"
#include "baselib/containers/dvectorv.h"
#include "baselib/containers/llvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/edge_pair_set.h"

class domain;
class formulas;
class pderec;
class treevector;

// NODEFLAGS bit 2: one node of a jump double pair.
constexpr uint16_t kJumpNode = 4;
// CELLFLAGS bit 1: a cell with a side on the domain boundary.
constexpr uint16_t kBoundaryCell = 2;
// CELLFLAGS bits 2 and 3: split, and merged, in the current refinement.
constexpr uint16_t kSplitCell = 4;
constexpr uint16_t kMergedCell = 8;
// CELLFLAGS bit 7: a cell with a side on a JUMP or CONTACT interface (set with the
// boundary conditions' tables).
constexpr uint16_t kJumpSideCell = 0x80;

// The printed names of the node kinds 0..5.
const char* node_kind_name(int kind);

class compmesh;
// The problem's computational mesh; an internal error when it has none.
compmesh& problem_mesh(pderec* p);

class compmesh : public coremesh {
 public:
  compmesh(pderec& problem, int basis, bool scale_on, bool image_on);
  ~compmesh() override;

  int cell_compartment(int cell) const override { return CELLREG[cell]; }

  // ---- virtual operations of the base mesh ----
  void print_extra(FILE* file) override;
  void print_cell_extra(FILE* file, int cell) override;
  int print_node_extra(FILE* file, int node) override;
  void cell_extras_resize(int count, int capacity) override;
  void cell_extras_sync() override;
  void cell_extras_clear(int cell) override;
  void move_cell_extras(int to, int from) override;
  int cell_order(int cell) override;
  double scaled_size(int cell, double size) override;
  void node_extras_resize(int count, int capacity) override;
  void node_extras_sync() override;
  // A periodic side is not crossed by the cell walk.
  bool side_has_bc(int cell, int side) override { return side_is_periodic(cell, side); }
  void new_node_values(int node, locator& loc) override;
  void cell_compress(lvector& map) override;
  void cell_element(element& e, int cell) override;
  double cell_size(int cell) override;
  void check_mesh(int b, int flags) override;
  bool share_ranges(int n, range_job job, void* data) override;
  void test_interrupt() override;
  void pause_quit(const char* message) override;
  void split1_hook(int cell, int new_cell, locator& loc) override;
  void merge1_hook(int survivor, int removed) override;
  void split2_hook(int cell, const uint8_t* rotation, int nabor, const uint8_t* nabor_rotation, int new_cell,
                   int new_nabor_cell, locator& loc, locator& loc2) override;
  void image_split_hook() override;
  void merge2_hook(int survivor1, int survivor2, int removed2, int removed1) override;
  void edge_node_hook(int i, int j, int new_node, locator& loc) override;
  void split3_hook(int cell, const uint8_t* rotation, int new_cell, int nabor1, int nabor2) override;
  void side_curvature(double* measures, int cell) override;
  int new_split_node(int cell, locator& loc, double a, double b, double c, const uint8_t* permutation,
                     int face) override;
  virtual void copy_cell_extras(int cell, const compmesh& other, int other_cell);

  // ---- further operations ----
  bool side_is_periodic(int cell, int side) const;
  void localcell(locator& loc, int cell);
  void copy_mesh(const compmesh& other, int check);
  // Removes the nodes no longer in use; `map` takes old to new numbers (0 removed).
  void node_compress(lvector& map, bool report);
  void node_compress(dvectorv& vectors);
  void node_compress();
  // The first of nodes 1..n (all when n is 0) within the tolerance in x and y, else a
  // new node at the point.
  int unique_node2(const dpoint3& p, double tol, int n);
  int common_edge(int a, int b) const;
  int common_face(int a, int b) const;
  void set_face_bdid(int cell, int face, int id);
  void print_edge(FILE* file, int edge, const lvector& nodes, const char* prefix);
  // Boundary-id lists of a finished mesh: nodes per domain edge (ordered) and per face.
  void build_blist(lvector2& edge_lists, lvector2& face_lists);
  void build_blist(lvector2& edge_lists);
  // The row of an edge that repeats one of the surface below: that row's interior
  // nodes lifted onto this surface, between this edge's joint nodes.
  void copy_blist(int edge, const compmesh& below, int below_edge);

  // ---- split histories ----
  // Pushes the record (k, p) on the cell's history while histories are kept.
  void push_split(int cell, int k, int p);
  // The top record of the cell's history, -1 when it has none.
  int top_split(int cell) const;
  void pop_split(int cell);
  // A 3-D split beside a periodic boundary: the new faces of both sides become images.
  void link_periodic_split();

  // ---- periodic and jump links ----
  // 3-D: pairs the nodes of every mapped edge and face with their sources and links the
  // facing cells; the check reports the first image or link that does not agree.
  void match_periodics();
  void link_periodic_faces(int a, int b);
  void check_periodics();
  void bad_node_image(int node, int image);
  void bad_cell_image(int cell, int linked);
  void split_jumps();
  // Merges b into a by the base collapse, keeping the boundary node; 0 when both are
  // on the boundary, else the node kept.
  int collapse_keep_boundary(int a, int b);
  // Sorts the regions r1, r2 of one boundary entity into the sides C and D of an
  // interface; true when neither region is placed yet (the pair waits).
  // Lets a TRANSFER record build its computational mesh through this class.
  static void install_transfer_maker();
  static bool group(lvector& C, lvector& D, int r1, int r2, bool jump);
  // The first-round seed of a pass that placed nothing: the jump pair first, else
  // the ordinary pair's regions into C.
  static void seed_group(lvector& C, lvector& D, int r1, int r2, bool jump);
  // Sorts the regions of the entities at a node (r1, r2, jump flag, three entries each)
  // into group_c and group_d until no pair waits.
  void group_regions(const lvector& entities);
  // Cells whose region is in no group follow a grouped cell across a side through
  // the node; A gains the ones that land in D.
  void follow_ungrouped(int node, const lvector& B, const lvector& C, const lvector& D, lvector& A);
  // The condition of a node on a jump joint or jump edge: a VALUE beside it wins.
  int joint_node_bcindex(int node, int joint, int variable, const formulas& f);
  int edge_node_bcindex(int node, int edge, int variable, const formulas& f);

  ::domain* domain = nullptr;
  pderec* problem = nullptr;
  lvector IMAGE;
  dvector SCALE;
  lvector2 SPLITNODE;
  dvector MEASURE;
  dvectorv ULIST;
  treevector* surface_trees = nullptr;
  treevector* surface_gradients = nullptr;
  treevector* surface_curvatures = nullptr;
  lvector jnodes;
  lvector2 blist;
  // Surface meshes of a layer: the target-mesh node of each of their nodes.
  lvector target_nodes;
  // Tags of facing front triangles that annihilated, as pairs.
  llvector matched_tags;
  // The factor a split applies to the split cell's MEASURE (refinement sets it).
  double split_fraction = 0.25;
  uint8_t split_history = 0;
  uint8_t periodic_trace = 0;
  uint8_t scale_on = 0;
  uint8_t image_on = 0;
  uint8_t debug = 0;
  uint8_t generating = 0;
  lvector shell;
  // The edges the quality scans removed, in order and as a set; a scan cycle starts afresh.
  lvector removed_from;
  lvector removed_to;
  edge_pair_set removed_edges;
  void forget_removed() {
    removed_from.resize(0);
    removed_to.resize(0);
    removed_edges.clear();
  }
  // Work: the cumulative cell counts along one edge layout; the region groups and
  // the cell sides of the jump split.
  dvector layout_counts;
  lvector group_c;
  lvector group_d;
  lvector group_side;
  lvector group_entities;

 private:
  bool moving_mesh() const { return moving[0] != 0; }
};
