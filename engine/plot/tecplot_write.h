// The TecPlot finite-element point writer: one zone per material over a mesh of straight
// cells, values of each zone taken from its own material's side.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/lvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "engine/plot/export_source.h"

class coremesh;

struct tecplot_layout {
  // TITLE of the file (with the first caption, if any, already joined on).
  bstring title;
  bstringvector coordnames;
  bstringvector names;
  uint8_t header = 1;
  uint8_t timed = 0;
  double time = 0;
  int32_t materials = 0;
  // Per region (CELLREG) the name of its base region and of its layer ("" none).
  bstringvector region_names;
  bstringvector layer_names;
  // AcuMesh with surface tags: per boundary id the surface it lies on (0 none).
  uint8_t surftags = 0;
  lvector bdid_surface;
};

namespace tecplot {

// Writes the zones of the straight (lin2, tri3 or tet4) mesh.
void write_tecplot(FILE* f, const tecplot_layout& layout, coremesh& mesh, export_source& source);

}  // namespace tecplot
