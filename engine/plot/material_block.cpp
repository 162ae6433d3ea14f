// Gathering one material's nodes in order of first use, cells in cell order.
#include "engine/plot/material_block.h"

#include "baselib/runtime/thrower.h"
#include "engine/mesh/coremesh.h"

// Numbers one material's nodes 1, 2, 3 and so on as its cells are walked, with index serving both
// as the visited mark and as the place in order. Each collect first undoes the previous block, so
// one object can serve several materials in turn.
material_block::material_block(const coremesh& mesh) : index(mesh.NODES, mesh.NODES) { index.fill(0); }

int material_block::collect(const coremesh& mesh, int m, int corners) {
  clear();
  int cells = 0;
  for (int c = 1; c <= mesh.NCELLS; ++c) {
    if (!mesh.cell_in_use(c)) continue;
    if (mesh.CELLMAT[c] == 0) Thrower::internal_error("Zero material index");
    if (mesh.CELLMAT[c] != m) continue;
    ++cells;
    for (int k = 1; k <= corners; ++k) {
      const int n = mesh.NODIX(c, k);
      // Cells with corners 5,7,9 and 7,9,4 give the order 5,7,9,4; nodes 7 and 9 keep the first
      // cell.
      if (index[n] != 0) continue;
      order.push(n);
      first_cell.push(c);
      index[n] = order.length();
    }
  }
  return cells;
}

void material_block::clear() {
  // Only listed nodes are reset, so this must run before order is emptied.
  for (int i = 1; i <= order.length(); ++i) index[order[i]] = 0;
  order.resize(0);
  first_cell.resize(0);
}
