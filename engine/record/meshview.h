// The computational mesh as the problem record and the evaluator read it: its basis,
// its counts, the cell that holds a point, and the compartment of a cell.
#pragma once
#include <cstdint>

#include "baselib/numerics/dpoint.h"

class locator;

class meshview {
 public:
  // The "none" result of find_cell.
  static constexpr int kNoCell = -2147483647 - 1;

  virtual ~meshview() = default;

  virtual int basis_id() const = 0;
  virtual int node_count() const = 0;
  virtual int cell_count() const = 0;
  // Places the locator in the cell that holds its global point (localizing it there)
  // and returns the cell number, possibly negated; 0 when no cell holds it, kNoCell
  // when the finder cannot search.
  virtual int find_cell(locator& loc, double tolerance) = 0;
  virtual int cell_compartment(int cell) const = 0;
  // A named point tied to a mesh node (it lies on a joint, so it moves with the mesh):
  // the node's position; false when the point parameter is not tied.
  virtual bool named_point(int, dpoint3&) const { return false; }
  // SELECT SUBSPLITS: the cell splitting of the base mesh keeps its own switch.
  virtual void set_subsplits(bool) {}

  // SELECT CURVEGRID and CURVEALL, which the mesh builders read.
  uint8_t CURVEGRID = 1;
  uint8_t CURVEALL = 0;
  // Both set when the script declares a mesh-moving variable.
  uint8_t moving[2] = {};
};
