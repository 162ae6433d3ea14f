// The computational mesh's own node data and the hooks that keep it in step.
#include "engine/fem/compmesh.h"

#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"

// Keeps the optional target sizes and periodic images in step with the mesh's nodes, and renumbers
// them when unused nodes are removed. Two flags set at construction decide which arrays are kept,
// and the hooks test them before touching either. Compression gets an old-to-new node map from the
// base mesh, moves the per-node data, then translates the stored node numbers.
compmesh::compmesh(pderec& p, int basis, bool keep_scale, bool keep_image) : coremesh(basis), problem(&p) {
  scale_on = keep_scale ? 1 : 0;
  image_on = keep_image ? 1 : 0;
}

compmesh::~compmesh() = default;

void compmesh::node_extras_resize(int count, int capacity) {
  (void)count;
  if (image_on) IMAGE.resize(NODES, capacity);
  if (scale_on) SCALE.resize(NODES, capacity);
}

void compmesh::node_extras_sync() {
  if (image_on) {
    IMAGE.resize(NODES, node_capacity);
    // The last node starts with no image.
    IMAGE[NODES] = 0;
  }
  if (scale_on) SCALE.resize(NODES, node_capacity);
}

void compmesh::test_interrupt() { pdedat::test_interrupt(problem); }

void compmesh::pause_quit(const char* message) { pdedat::pause_quit(problem, message, 0); }

void compmesh::node_compress(lvector& map, bool report) {
  TRACE("compmesh::node_compress");
  int old = NODES;
  compress_nodes(map);
  if (scale_on || image_on || moving[0]) {
    for (int i = 1; i <= old; ++i) {
      int j = map[i];
      // Data only moves down, so an upward walk never overwrites an entry it has yet to read.
      if (j <= 0 || j >= i) continue;
      if (scale_on && i <= SCALE.length()) SCALE[j] = SCALE[i];
      if (image_on && i <= IMAGE.length()) IMAGE[j] = IMAGE[i];
    }
    if (scale_on) SCALE.resize(NODES);
    if (image_on) IMAGE.resize(NODES);
  }
  for (int k = 1; k <= jnodes.length(); ++k)
    if (jnodes[k] > 0) jnodes[k] = jnodes[k] <= old ? map[jnodes[k]] : 0;
  // The entries already sit at their new places; now the old numbers they hold are mapped.
  if (image_on) {
    for (int j = 1; j <= NODES; ++j) {
      int was = IMAGE[j];
      if (was <= 0) continue;
      int now = was <= old ? map[was] : 0;
      if (now == 0 && report) {
        std::fprintf(thread_out(), "COMPRESSED NODE %d IMAGE WAS %d IS %d\n", j, was, 0);
        Thrower::internal_error("Corrupt Periodic Image  Map");
      }
      IMAGE[j] = now;
    }
  }
  dead_nodes = 0;
}

void compmesh::node_compress() {
  lvector map;
  node_compress(map, true);
}
