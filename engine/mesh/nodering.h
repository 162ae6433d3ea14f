// The ring of nodes around a tetrahedral edge and the choice of its best triangulation
// from the tables of every triangulation of a polygon of three to nine corners.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"

class compmesh;

class nodering {
 public:
  static constexpr int kEntries = 21;
  static constexpr int kLargestRing = 9;

  nodering();

  // Every triangulation of an n-gon (3 <= n <= 9) as n - 2 triangles coded
  // p * 256 + q * 16 + r (ring positions): each cuts off the ear q, so (p, r) is a
  // diagonal, except the last, whose (p, r) was counted before.
  static const std::vector<std::vector<uint16_t>>& triangulations(int n);

  // The best triangulation of the ring around the apex that avoids the blocked chords
  // (i * 256 + j) and keeps every chord the mesh has already; its triangle count, 0
  // when none is acceptable.
  int triangulate(compmesh& mesh, int apex, const lvector& ring, lvector& blocked, int force);

  double value = 1e300;
  double longest = 0;
  int32_t count = 0;
  int32_t triangles[kEntries][3] = {};
  dvector chords;
  lvector existing;
  bvector used;
  lvector common;
  lvector existing_pairs;
};
