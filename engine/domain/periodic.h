// Periodic maps of a domain: each PERIODIC or ANTIPERIODIC declaration as a record of
// mapped edges, faces or points with its coordinate and value maps.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/nvector.h"
#include "baselib/numerics/drotation.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class tree;

class periodrec : counted<periodrec> {
 public:
  periodrec() = default;
  // Releases the lists, the value maps and the coordinate map with their trees.
  ~periodrec();

  // 1 for the periodicity of an extrusion (bottom surface onto top), else 0.
  uint8_t kind = 0;
  // 1 when one boundary point (joint) maps onto another.
  uint8_t point = 0;
  // 1 periodic, -1 antiperiodic.
  int32_t sign = 0;
  int32_t image_joint = 0;
  int32_t joint = 0;
  // Entry j of ToEdge is the image side of entry j of FromEdge; the same for faces.
  nvector FromEdge;
  nvector ToEdge;
  nvector FromFace;
  nvector ToFace;
  // Vector node of the mapped x, y and z; owned.
  tree* PMAP = nullptr;
  // One value map per variable, empty slots for none; owned with its trees.
  treevector VMAP;
  drotation warp_from;
  drotation warp_to;
};

class periodic {
 public:
  periodic() = default;
  ~periodic() { destruct(); }
  periodic(const periodic&) = delete;
  periodic& operator=(const periodic&) = delete;

  periodrec& operator()(int i) const { return *items[i]; }

  // Grows the pointer array to max(count, capacity) slots when that is larger; makes no records.
  void resize(int count, int capacity);
  // Appends a new record and returns the new count.
  int one_more();
  // Target becomes a copy of source: kind, sign and both maps always; the
  // lists unless dropped, edges renumbered by a non-empty edge map (an edge
  // mapped to 0 is left out).
  static void copy(periodic& target, const periodic& source, bool drop_lists, const nvector& edge_map);
  void destruct();
  void print(FILE* file, const char* title) const;

  // The empty list callers pass to copy for no renumbering.
  static const nvector& empty_map();
  static void release_static();

  int32_t count = 0;
  int32_t capacity = 0;
  periodrec** items = nullptr;
};
