// What the export writers ask of a solution: the exported items' values at a mesh node
// as seen from one of its cells.
#pragma once

class export_source {
 public:
  virtual ~export_source() = default;
  // Fills out[0..count) with the varying items' values at `node` seen from `cell`.
  virtual void node_values(int cell, int node, double* out) = 0;
  // After each material block or item: where a run checks for an interrupt.
  virtual void block_done() {}
};
