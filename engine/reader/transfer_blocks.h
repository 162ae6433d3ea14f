// The node and cell blocks of a TRANSFER file and the links across doubled nodes.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"

struct mesh_transfer_rec;
struct xfer;

namespace transfer {

// Reads the blocks, the first heading (count and keyword) already read, then links
// and checks the mesh.
void load_blocks(xfer& x, const textlocator& filepos, mesh_transfer_rec& m, int32_t count, bstring& key);

// Appends one inner vector to a nested vector, growing it in proportion.
template <class V2>
auto& append_row(V2& v) {
  int n = v.length() + 1;
  v.resize(n, n > v.capacity() ? 2 * v.capacity() + 8 : -1);
  return v[n];
}

}  // namespace transfer
