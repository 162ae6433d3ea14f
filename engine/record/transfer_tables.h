// The problem's TRANSFER records and what a mesh transfer keeps of a file's numbering,
// declared here because the problem record holds them; the records, and the appending of
// one (xfer::push), belong to the mesh.
#pragma once
#include <cstdint>

#include "baselib/containers/lvector.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/record_table.h"

struct xfer;

// What a mesh transfer keeps of the file's numbering (one per problem; a TRANSFER
// without mesh reads into a temporary one).
struct mesh_transfer_rec : counted<mesh_transfer_rec> {
  mesh_transfer_rec() = default;
  // Back to the state before any file was read.
  void clear() {
    maxnode = 0;
    maxcell = 0;
    nodeids.resize(0);
    cellids.resize(0);
    datapos = textlocator{};
  }

  // Highest node and cell id read.
  int32_t maxnode = 0;
  int32_t maxcell = 0;
  // File id of each node (and, for a mesh transfer, each cell) of the transfer mesh.
  lvector nodeids;
  lvector cellids;
  // Reading position just after the first NODES heading.
  textlocator datapos;
};

// The problem's TRANSFER records, numbered from 1.
class xfervector : public record_table<xfer, 8> {
 public:
  xfer& operator()(int i) const { return *items[i]; }
};
