// Shared steps of the path builders: the piece marks of a finished line mesh and the
// hand-over of the line mesh from its building slot to the plot's own.
#pragma once
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"

namespace plotpath {

// 1 inside a piece, 2 at its first node, 3 at its last; side 1 of a line cell is its
// successor, side 2 its predecessor.
inline void mark_pieces(plotmesh& L) {
  L.PATHMARK.resize(L.NODES);
  L.PATHMARK.fill(1);
  for (int c = 1; c <= L.NCELLS; ++c) {
    if (L.NABOR(c, 2) == 0) L.PATHMARK[L.NODIX(c, 1)] = 2;
    if (L.NABOR(c, 1) == 0) L.PATHMARK[L.NODIX(c, 2)] = 3;
  }
}

// The cut mesh goes; the line mesh becomes the plot's mesh.
inline void take_line_mesh(plotbase& b) {
  delete b.pmesh;
  b.pmesh = b.pmesh1;
  b.pmesh1 = nullptr;
}

}  // namespace plotpath
