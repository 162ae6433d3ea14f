// The VTK legacy writer: an unstructured grid with one point per node and material,
// the mesh's own (also quadratic) cells, the items as point data, materials as cell data.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "engine/plot/export_source.h"

class coremesh;

struct vtk_layout {
  // The line after the format line: program, run header and title.
  bstring heading;
  bstringvector names;
  int32_t materials = 0;
  // A file appended to carries no file header.
  uint8_t header = 1;
};

namespace vtkfile {

// VTK cell type of a basis (0: VTK has none) and the NODIX positions in VTK's order.
int cell_type(int basis);
const uint8_t* node_order(int basis);
// An item name as a VTK array name: blanks, '%' and non-printing characters as %XX.
void array_name(bstring& out, const bstring& name);
// Writes the grid; false (and nothing written) when the basis has no VTK cell type.
bool write_vtk(FILE* f, const vtk_layout& layout, coremesh& mesh, export_source& source);

}  // namespace vtkfile
