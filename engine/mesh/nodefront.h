// The advancing-front record that the 2-D and 3-D generators share: the mesh being
// built, the front itself as a mesh of its own, the size limits, the planar mapping of
// the pictures and in-plane tests, and the per-region nodes that carry sizes.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/dpoint.h"

class compmesh;
class domain;
class drawing;
class pderec;
class tree;

class nodefront {
 public:
  nodefront() = default;
  nodefront(const nodefront&) = delete;
  nodefront& operator=(const nodefront&) = delete;

  // Makes the front mesh (SCALE and IMAGE kept, three coordinates) and the empty lists.
  void construct(pderec* problem, compmesh* target, ::domain* d, int front_basis, double default_max_size,
                 double default_aspect);
  void destruct();

  // n and v need not be unit vectors; v is taken as given, perpendicular to n.
  void set_mapping(const dpoint3& n, const dpoint3& v);
  dpoint mapped_point(const dpoint3& p) const { return dpoint{dot(p, axis_u), dot(p, axis_v)}; }
  void mapped_line(drawing& d, const dpoint3& a, const dpoint3& b) const;
  void mapped_cell(drawing& d, const dpoint3& a, const dpoint3& b, const dpoint3& c, int fill, int edge) const;
  // Frame and axes around the feature nodes of list k (all lists when k < 1).
  void plot_frame(drawing& d, int k) const;

  // A new empty front segment or triangle; the caller fills its rows.
  int new_frontcell();
  // Compresses the front's cells and nodes; mesh_node follows the node map.
  void compress(lvector& cell_map, lvector& node_map);

  // Whether the mapped segments a-b and c-d cross, with the crossing's parameters.
  bool mapped_insect(const dpoint3& a, const dpoint3& b, const dpoint3& c, const dpoint3& d, double margin) const;
  bool mapped_insect(const dpoint3& a, const dpoint3& b, const dpoint3& c, const dpoint3& d, double margin,
                     double& s, double& t) const;
  void print_distances() const;
  // A target node at the point (an existing one within 0.05 of the size).
  int new_layout_node(const dpoint3& p, double size);
  // The smallest of the largest size and the region's MESH_SPACING expressions at p.
  double spacing_limit(const dpoint3& p);
  // Shows on the progress box the share of the expected area or volume made so far.
  static void show_progress(pderec* problem, compmesh* target);

  // ---- fields, in the record's order ----
  pderec* problem = nullptr;
  int32_t region = 0;
  double max_size = 0;
  double aspect = 0;
  dpoint3 normal;
  dpoint3 axis_u;
  dpoint3 axis_v;
  compmesh* target_mesh = nullptr;
  compmesh* front_mesh = nullptr;
  ::domain* domain = nullptr;
  nvector* spacing_list = nullptr;
  tree* surface = nullptr;
  tree* surface_slope = nullptr;
  tree* surface_bend = nullptr;
  lvector2 feature_nodes;
  dvector2 feature_sizes;
  lvector mesh_node;
};
