// The data of one TRANSFER file as a TRANSFER statement read it: mesh, variables,
// domain item rows, times, and the mesh-transfer record of the problem.
#pragma once
#include <cstdint>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/record_table.h"
#include "engine/record/transfer_tables.h"

class coremesh;
class element;
class evaluator;
class locator;
class pderec;
class ttoken;
class tree;


struct xfer : counted<xfer> {
  // The computational mesh owns the type of a transfer mesh; it installs how one is
  // made for a problem. A record made before that holds no mesh. Returns the maker
  // installed before.
  using mesh_maker = coremesh* (*)(pderec* problem);
  static mesh_maker set_mesh_maker(mesh_maker maker);
  // Lets the evaluator find TRANSFER values through the records of this layer.
  static void install_lookup();

  explicit xfer(pderec* problem);
  // Appends a new record for the problem to its table; returns the record's number.
  static int push(xfervector& table, pderec* problem);
  // Releases the containers, the element, locator and mesh.
  ~xfer();

  // Number of file variables; variable j (1-based) is constant when varnodal[j] is 0.
  int variables() const { return varvalues.length(); }

  // The reader's tokenizer over the file, set only while the file is read.
  ttoken* tokenizer = nullptr;
  int32_t xfernum = 0;
  int16_t ndims = 0;
  int16_t nnames = 0;
  // 3, 4, 5 or 6; 0 when the header carries no version word.
  int16_t version = 0;
  double time = 0;
  double deltat = 0;
  uint8_t meshwanted = 0;
  uint8_t timewanted = 0;
  uint8_t xperiodic = 0;
  uint8_t timegiven = 0;
  uint8_t deltatgiven = 0;
  uint8_t headerok = 0;
  bstring filename;
  // A computational mesh, held through its base: reading and interpolating need
  // only the base operations.
  coremesh* xmesh = nullptr;
  // Per file variable: one value (a constant) or one value per node of xmesh.
  dvector2 varvalues;
  bvector varnodal;
  // Interpolation state, bound to xmesh's basis; used under `lock`.
  ::element* element = nullptr;
  ::locator* locator = nullptr;
  // Per joint, edge, face and region the integers of its line (4, 9, 8 and 5).
  nvector2 xjoints;
  nvector2 xedges;
  nvector2 xfaces;
  nvector2 xregions;
  bstringvector edgenames;
  bstringvector facenames;
  bstringvector regionnames;
  textlocator stmtpos;
  // Taken by the evaluator while it interpolates in this record.
  Mutex lock;
  mesh_transfer_rec* meshrec = nullptr;
  // Periodic image of each node of xmesh as the file gives it (0 none); the
  // computational mesh's images take them on import.
  lvector images;
};

namespace treeval {
// The value (or derivative) of variable child1 of TRANSFER record ivalue at the
// evaluator's point, interpolated in the record's mesh; the evaluator's lookup.
double xfer_value(evaluator& ev, tree* t);
}  // namespace treeval
