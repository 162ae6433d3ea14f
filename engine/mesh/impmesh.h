// Import of a transferred mesh: the mesh of a TRANSFER file taken over as the problem's
// mesh, after the file's joints, edges and regions are matched with the domain.
#pragma once
#include <cstdint>

#include "baselib/runtime/textlocator.h"

class compmesh;
class coremesh;
class domain;
class lvector;
class lvector2;
class nvector2;
class pderec;
struct mesh_transfer_rec;
struct xfer;

namespace impmesh {

// The mesh of a TRANSFER file as its reader left it: the mesh in file order with the
// file's id of each node and cell, the id ranges, the domain rows and the node images.
struct transferred {
  const coremesh& mesh;
  const lvector& nodeids;
  const lvector& cellids;
  int32_t maxnode;
  int32_t maxcell;
  const nvector2& joints;
  const nvector2& edges;
  const nvector2& regions;
  const lvector& images;
  bool periodic;
  // The TRANSFER statement and its file, where every complaint is made.
  textlocator at;
  const char* filename;
};

// The mesh taken over, with its boundary tables: nodes per domain edge and per joint,
// and the periodic images when it keeps them (null otherwise).
struct target {
  coremesh& mesh;
  lvector2& edge_nodes;
  lvector& joint_nodes;
  lvector* images;
};

// Checks the file's own numbers, matches its rows with the domain and copies the mesh in,
// numbered by the file's ids, with its neighbours rebuilt (1-D meshes keep none); a
// periodic image must be mutual. The problem's INITGRIDLIMIT becomes 0.
void import_mesh(const transferred& file, const domain& D, target& into, pderec& problem);

// The mesh of a TRANSFER record taken over as the computational mesh: the file's time and
// time step when the record says so, the import above, every edge's boundary row ordered
// and periodic faces linked. Every mismatch is raised; returns true.
bool importmesh(compmesh& mesh, xfer& record, mesh_transfer_rec& numbering);

}  // namespace impmesh
