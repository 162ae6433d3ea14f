// One cell's local geometry, copied out of the mesh for the numerical code: its bases,
// nodes, node positions, neighbours and the work storage of its geometric map.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/tetra.h"
#include "engine/expr/basisinfo.h"

class element {
 public:
  element();
  explicit element(int basis);
  ~element();
  element(const element&) = delete;
  element& operator=(const element&) = delete;

  // Fixes the field basis (the geometric basis starts equal to it) and sizes the lists;
  // the mesh then fills one cell at a time and may lower the geometric basis.
  void set_basis(int b);
  // Global position of a local point through the geometric basis.
  void interpolate_point(dpoint3& out, const lcoords& local);
  // The same from the geometric basis's values at the point.
  void place(dpoint3& out, const dvector& at) const;
  // Length, area or signed volume of the straight image of the cell; kept in sarea.
  double volume();
  void print(FILE* file, const char* title) const;

  uint8_t curved = 0;    // geometric basis of order above 1
  uint8_t basis = 0;     // field interpolation
  uint8_t xbasis = 0;    // geometric map
  uint8_t linbasis = 0;  // linear basis of the dimension
  uint8_t nodes = 0;
  uint8_t xnodes = 0;
  uint8_t dim = 0;
  int32_t region = 0;
  int32_t cell = 0;
  lcoords centroid;
  lvector nabor;          // dim+1 neighbours, one per side
  lvector nodix;          // global node numbers in the basis's order
  dpoint3vector coords;   // their positions
  double sarea = 0;
  double qvolume = 0;     // accumulated by the evaluator that integrates over the cell
  dvector xvalues;        // geometric basis values at the last point
  dmatrix xgrads;         // and local gradients, dim x xnodes
  dvector linvalues;      // linear basis at the centroid
  dmatrix lingrads;
};

