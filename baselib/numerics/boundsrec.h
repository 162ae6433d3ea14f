// The bounds record of a geometry: its box and the tolerances derived from its size.
#pragma once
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

  boundsrec() { init(); }
  // Both boxes empty, shortseg 1e300, afuzz 0.001, everything else 0.
  void init();
};
