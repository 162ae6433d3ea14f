// The TRANSFER file writer: a solution with its whole mesh and the domain's item rows,
// one block of nodes and cells per material, in the text form the reader takes back.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "engine/plot/export_source.h"

class coremesh;

// Everything of a TRANSFER file but the mesh and the nodal values.
struct transfer_layout {
  bstring title;
  bstringvector coordnames;
  uint8_t timed = 0;
  double time = 0;
  double deltat = 0;
  // Per item its name; constant items (constant[j] 1) are written once with constvalue[j].
  bstringvector names;
  bvector constant;
  dvector constvalue;
  // Per domain item the integers of its line after the running number that joints,
  // edges and faces lead with; edges, faces and regions end with a name.
  lvector2 joints;
  lvector2 edges;
  lvector2 faces;
  lvector2 regions;
  bstringvector edgenames;
  bstringvector facenames;
  bstringvector regionnames;
  // Periodic image of each mesh node (may be shorter than the node table).
  lvector images;
  int32_t materials = 0;
};

namespace transfer {

// A name as the file carries it: one identifier as it stands, anything else quoted.
void quoted_name(bstring& out, const bstring& name);
// Writes the file after the caller's header block; the caller opens and closes it.
void write_transfer(FILE* f, const transfer_layout& layout, coremesh& mesh, export_source& source);

}  // namespace transfer
