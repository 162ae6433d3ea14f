// Integration rules over the reference point, line, triangle and tetrahedron, and the
// start-up table of one rule per nodal basis.
#pragma once
#include <cstdint>

#include "engine/expr/basisinfo.h"

// One rule of kind 0 (point), 1 (line), 2 (triangle) or 3 (tetrahedron): count points
// (1-based) in local coordinates with weights summing to 1, so an integral is the sum
// of weight times the point's measure factor.
class quadrature {
 public:
  constexpr quadrature() = default;
  ~quadrature() { release(); }
  quadrature(const quadrature&) = delete;
  quadrature& operator=(const quadrature&) = delete;

  // Builds the rule of the kind with n points; nothing when it already holds it.
  // Kind 0 is the one-point rule whatever n is. A kind or count without a rule
  // empties the record and raises "Illegal quadrature selector".
  void init(int kind, int n);
  // Frees the arrays; the count becomes 0, the kind stays.
  void release();

  // Start-up: the rule of each nodal basis into basis_quadrature; and its release at exit.
  static void init_tables();
  static void release_tables();

  int32_t count = 0;
  int32_t kind = 0;
  lcoords* points = nullptr;
  double* weights = nullptr;

 private:
  void line_rule(int n);
  void tri_rule(int n);
  void tet_rule(int n);
};

// Indexed by basis id 1..10 (record 0 stays empty); read-only after start-up.
extern constinit quadrature basis_quadrature[kNodalBases];
