// Test helper: a linear field, which every basis holds exactly, as the value source of
// the export writers (a second, constant item when asked for).
#pragma once
#include <cmath>

#include "engine/mesh/coremesh.h"
#include "engine/plot/export_source.h"

inline double linear_field(const dpoint3& p) { return 1 + 2 * p.x - 3 * p.y + 0.5 * p.z; }

class linear_field_source : public export_source {
 public:
  explicit linear_field_source(coremesh& m, double second = NAN) : mesh(m), constant(second) {}
  void node_values(int, int node, double* out) override {
    out[0] = linear_field(mesh.POS[node]);
    if (!std::isnan(constant)) out[1] = constant;
  }
  void block_done() override { ++blocks; }

  coremesh& mesh;
  double constant;
  int blocks = 0;
};
