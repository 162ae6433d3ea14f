// The whole domain of a problem: the 2-D layout domain followed by what a 3-D extrusion adds,
// the surfaces, the per-layer, per-surface and per-region lists, and the derived domains.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/textlocvector.h"
#include "engine/domain/domain.h"
#include "engine/expr/treevector.h"

class compmesh;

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
  nvector2 layer_edge_merges;
  nvector2 region_inactive;
  nvector3 layer_region_inactive;
};
