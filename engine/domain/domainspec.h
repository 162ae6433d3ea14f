// The whole domain of a problem: the 2-D layout domain followed by what a 3-D extrusion adds,
// the surfaces, the per-layer, per-surface and per-region lists, and the derived domains.
// Its 3-D mesh is made by the mesh folder (spec_mesh).
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/textlocvector.h"
#include "engine/domain/domain.h"
#include "engine/record/treevector.h"

class compmesh;
class modifier;

class domainspec : public domain {
 public:
  explicit domainspec(pderec* problem);
  ~domainspec();

  void print(FILE* file) const;

  // Surface and layer domains, and the surface function of every region on every surface.
  void sheet_funs();
  // Copies the selected joints, edges and loops of the layout into a surface domain
  // (surface > 0) or a layer domain (layer > 0), with that surface's or layer's
  // spacings and conditions.
  void domain_copy(domain& target, int layer, int surface);
  // Shows the current domain with a marked point; no pause.
  void show_sheets(const dpoint3& marked);
  // Shows one derived domain under the caption "<kind> <n> '<name>' Domain" and, when
  // asked, pauses on it.
  void show_dbdomain(domain& d, const char* kind, int number, const bstring& name, bool pause);

  // ---- layer inclusion and surface domains ----
  // Selects the regions, loops, edges and joints of surface domain s and layer domain s-1.
  void domain_inclusions(int s);
  // Looks every layout joint up on surfaces s and s+1; changes nothing.
  void mix_domains(int s);
  // Completes layer domain s-1 (s >= 2) and surface domain s with their joint heights.
  void domain_surface(int s);
  // Pauses where a joint's height disagrees with the surface of one of its regions.
  void sheet_continuity();
  // Refuses layers so tall that the plan's shortest side is within ten times the
  // distance at which points are one; `plan_fuzz` is that distance of the plan alone.
  void check_plan_scale(double plan_fuzz);
  void include_edge(domain& target, int e);
  int match_joint(const jointvec& table, const jointrec& q) const;
  int match_edge(const domain& T, const domain& E, int e) const;
  static int match_region(const regionvec& table, const regionrec& q);
  bool same_edge(const domain& lower, int a1, int a2, const domain& upper, int b1, int b2) const;
  int test_merge_joint(int s, int j);
  static bool wander(lvector& chain, int u, int v, const domain& d, const lvector& candidates);
  bool list_fragments(lvector& chain, const domain& D, const domain& LD, int k) const;
  // The report of the surfaces of layer L meeting wrongly at a point; the pause's answer.
  int cross_layers(int L, const dpoint3& at, const char* message, const char* extra);
  bool check_region_refs(const domain& d, const lvector& list, const char* kind, int number,
                         const textlocator& where) const;
  static bool any_face_active(const domain& d, const lvector& faces);
  [[noreturn]] void sidewall_trace_error(int layer, int surface, int segment);

  // ---- the 3-D domain ----
  void build_3d_domain();
  void sidewalls(int s, modifier& mod);
  void find_bricks(int L);
  int find_edge_replica(int s, int e);
  // Refuses path MERGE number `source`, which joins edge e of surface s to edge f of the
  // surface below, where the two surfaces stand apart along the edge.
  void path_merge_meets(int s, int e, int f, int source);
  // A periodic extrusion's top faces, edges and joints as images of the bottom ones.
  void pair_extrusion_faces();
  static void face_tags(domain& d3, const domain& D, const lvector& chain, const lvector& edge_row, int face);

  int surface_count() const { return surface_domains.count; }
  // The surface function of region r of surface domain s at (x, y): z = f.
  double surface_height(int s, int r, double x, double y);
  // Milliseconds of the last 3-D mesh spent building the domain, meshing the surfaces,
  // meshing the side walls and growing the fronts.
  struct timing {
    double domain = 0, surfaces = 0, walls = 0, fronts = 0, smoothing = 0;
  } mesh_times;

  // Per surface, the regions with volume beside them (0: the surface gets no mesh).
  lvector volume_counts;

  int8_t periodic_extrusion = 0;
  // align_all, SELECT ALIGN_MESH, is the domain part's.
  uint8_t has_merges = 0;
  lvector2 void_regions;
  lvector2 align_regions;
  lvector2 merge_regions;
  ::domain* domain3d = nullptr;
  domainvec surface_domains;
  domainvec layer_domains;
  treevector surface_trees;
  textlocvector surface_locations;
  compmesh** surface_meshes = nullptr;
  lvector2 joint_map;
  lvector2 edge_map;
  lvector2 loop_map;
  lvector2 face_map;
  lvector2 brick_map;
  lvector2 sidewall_map;
  bitvector2 region_layers;
  // The regions' surface sets; the domain's tree vector of the same name is domain::region_surfaces.
  bitvector2 region_surfaces;
  nvector2 region_spacing;
  nvector2 layer_spacing;
  nvector2 surface_spacing;
  nvector3 layer_region_spacing;
  nvector3 surface_region_spacing;
  nvector3 layer_edge_spacing;
  nvector3 surface_edge_spacing;
  nvector2 surface_face_tags;
  nvector2 layer_edge_tags;
  nvector2 surface_edge_tags;
  // Per layer and layout edge, the number of the path MERGE that joins the edge to the
  // surface below (0: none); merge_sources holds where each MERGE stands in the script.
  nvector2 layer_edge_merges;
  textlocvector merge_sources;
  // Per layer, beside merge_regions, the number in merge_sources of each region's MERGE.
  lvector2 merge_region_sources;
  nvector2 region_inactive;
  nvector3 layer_region_inactive;
};

namespace mesher3 {
// Enters the faces of surface s into the bricks of layer L above or below them, by the
// layer region beside each of their edges.
void face_patches(domainspec& spec, int s, int L);
}  // namespace mesher3
