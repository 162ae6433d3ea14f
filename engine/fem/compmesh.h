// The computational mesh: the base mesh with its links to the domain and the problem,
// the per-node target sizes and periodic images, and the tables that tie its nodes to
// the domain's joints and edges.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector.h"
#include "baselib/containers/llvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "engine/mesh/coremesh.h"

class domain;
class pderec;

class compmesh : public coremesh {
 public:
  compmesh(pderec& problem, int basis, bool keep_scale, bool keep_image);
  ~compmesh() override;

  // Removes the nodes no longer in use; SCALE, IMAGE and jnodes follow the map.
  // With `report`, a removed node still named as an image is an internal error.
  void node_compress(lvector& map, bool report);
  void node_compress();

  int cell_compartment(int cell) const override { return CELLREG[cell]; }
  void node_extras_resize(int count, int capacity) override;
  void node_extras_sync() override;
  void test_interrupt() override;
  void pause_quit(const char* message) override;

  ::domain* domain = nullptr;
  pderec* problem = nullptr;
  lvector IMAGE;
  dvector SCALE;
  lvector jnodes;
  lvector2 blist;
  // Surface meshes of a layer: the target-mesh node of each of their nodes.
  lvector target_nodes;
  // Tags of facing front triangles that annihilated, as pairs.
  llvector matched_tags;
  uint8_t split_history = 0;
  uint8_t periodic_trace = 0;
  uint8_t scale_on = 0;
  uint8_t image_on = 0;
  uint8_t debug = 0;
  uint8_t generating = 0;
};
