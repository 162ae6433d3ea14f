// One material's share of a mesh as the export writers write it: its nodes in order of
// first use, the cell each was first met in, and each node's place in that list.
#pragma once

#include "baselib/containers/lvector.h"

class coremesh;

class material_block {
 public:
  // Room for the mesh's nodes; every node starts outside the block.
  explicit material_block(const coremesh& mesh);

  // Gathers the in-use cells of material m (the first `corners` nodes of each); returns
  // their count. An in-use cell without a material is an internal error.
  int collect(const coremesh& mesh, int m, int corners);
  // Takes the block's nodes out again (index back to 0), ready for the next material.
  void clear();

  // 1-based place of each mesh node in `order`, 0 when not in the block.
  lvector index;
  lvector order;
  lvector first_cell;
};
