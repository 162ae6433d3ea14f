// The bounds record of a geometry: its box and the tolerances derived from its size.
#pragma once
#include <cstdio>

#include "baselib/numerics/dbox.h"
#include "baselib/numerics/dpoint.h"

struct boundsrec {
  dbox3 BOX;
  dbox3 BOX2;           // laid out as BOX; its users fill it
  dpoint3 RANGE;        // extents of BOX
  dpoint3 REF;          // centre of BOX
  dpoint3 quanta;       // per-axis quanta
  dpoint3 req_quanta;   // per-axis quanta asked for by the caller, used when positive
  double shortseg = 0;  // shortest segment seen
  double fuzzratio = 0;
  double fuzz = 0;      // coordinate tolerance, rescaled with the extent
  double minfuzz = 0;   // lower bound of fuzz
  double afuzz = 0;     // absolute fuzz
  double quantum = 0;
  double gridrange = 0;  // largest extent
  double gridlock = 0;   // grid to which coordinates are snapped
  double req_gridlock = 0;
  // SELECT MERGEDIST and the per-axis merge distances (0: not given).
  double mergedist = 0;
  double xmergedist = 0;
  double ymergedist = 0;
  double zmergedist = 0;

  boundsrec() { init(); }
  // Both boxes empty, shortseg 1e300, afuzz 0.001, everything else 0.
  void init();

  // Take a point in: nothing changes while it lies inside BOX. The 2-D form also
  // sets afuzz 0.001, gridlock and the axis quanta; the 3-D form sets afuzz 1e-6.
  void check_bounds(double x, double y);
  void check_bounds(const dbox& box);
  void check_bounds(double x, double y, double z);
  void check_bounds(const dpoint3& p) { check_bounds(p.x, p.y, p.z); }
  void check_bounds(const boundsrec& other);
  // RANGE, gridrange and REF from BOX; a zero extent becomes 0.001 * gridrange.
  void adjust_bounds();
  // The distance within which two points are one: MERGEDIST when given, else the fuzz.
  double merge_distance() const { return mergedist > 0 ? mergedist : fuzz; }
  void print(FILE* file, const char* title) const;

 private:
  // fuzz moved by powers of ten into [1e-7, 1e-6] * gridrange, then held above minfuzz.
  void rescale_fuzz();
};
