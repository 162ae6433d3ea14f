// The bounds record: box updates, fuzz rescaling, extents and printing.
#include "baselib/numerics/boundsrec.h"

#include <algorithm>

#include "baselib/runtime/trace.h"

// The inverted limits mark an empty box: ordinary coordinates fail the inside test, and
// adjust_bounds recognises the state by min exceeding max.
void boundsrec::init() {
  const dbox3 empty{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  BOX = empty;
  BOX2 = empty;
  RANGE = REF = quanta = req_quanta = dpoint3{};
  shortseg = 1e300;
  fuzzratio = fuzz = minfuzz = quantum = gridrange = gridlock = req_gridlock = 0;
  mergedist = xmergedist = ymergedist = zmergedist = 0;
  afuzz = 0.001;
}

// Keeps fuzz between 1e-7 and 1e-6 of gridrange. From fuzz 0 and range 50, f goes from 1e-6 to
// 1e-5, and it stays there when the range grows to 80.
void boundsrec::rescale_fuzz() {
  double r = gridrange;
  if (r > 0) {
    double f = fuzz == 0 ? 1e-6 : fuzz;
    // Steps of ten keep fuzz unchanged while the box grows slowly.
    while (f < 1e-7 * r) f *= 10;
    while (f > 1e-6 * r) f /= 10;
    fuzz = f;
  }
  // The floor applies even when gridrange is not positive and no scaling was done.
  fuzz = std::max(minfuzz, fuzz);
}

void boundsrec::check_bounds(double x, double y) {
  TRACE("check_bounds");
  // A point already inside leaves everything derived untouched, including the lock and quanta
  // values.
  if (BOX.xmin <= x && x <= BOX.xmax && BOX.ymin <= y && y <= BOX.ymax) return;
  BOX.extend_xy(dpoint{x, y});
  RANGE.x = BOX.xmax - BOX.xmin;
  RANGE.y = BOX.ymax - BOX.ymin;
  gridrange = std::max(RANGE.y, RANGE.x);
  rescale_fuzz();
  afuzz = 0.001;
  // Must follow rescale_fuzz, since fuzz is the fallback here and gridlock is in turn the fallback
  // for the quanta.
  gridlock = req_gridlock > 0 ? req_gridlock : fuzz;
  quanta.x = req_quanta.x > 0 ? req_quanta.x : gridlock;
  quanta.y = req_quanta.y > 0 ? req_quanta.y : gridlock;
  quanta.z = req_quanta.z > 0 ? req_quanta.z : gridlock;
}

void boundsrec::check_bounds(const dbox& box) {
  check_bounds(box.xmin, box.ymin);
  check_bounds(box.xmax, box.ymax);
}

void boundsrec::check_bounds(double x, double y, double z) {
  TRACE("check_bounds");
  if (BOX.contains(x, y, z)) return;
  BOX.extend(dpoint3{x, y, z});
  // Sets gridrange, which rescale_fuzz reads next. adjust_bounds calls back into this method with
  // the box's own corners, which are already inside and return at once.
  adjust_bounds();
  rescale_fuzz();
  afuzz = 1e-6;
}

void boundsrec::check_bounds(const boundsrec& other) {
  check_bounds(other.BOX.xmin, other.BOX.ymin, other.BOX.zmin);
  check_bounds(other.BOX.xmax, other.BOX.ymax, other.BOX.zmax);
}

void boundsrec::adjust_bounds() {
  TRACE("adjust_bounds");
  RANGE = {BOX.xmax - BOX.xmin, BOX.ymax - BOX.ymin, BOX.zmax - BOX.zmin};
  gridrange = std::max({RANGE.x, RANGE.y, RANGE.z});
  // Flat directions get a small extent in RANGE only; BOX keeps its limits. A 10 by 4 by 0 box
  // gets RANGE.z = 0.01.
  for (double* extent : {&RANGE.x, &RANGE.y, &RANGE.z})
    if (*extent == 0) *extent = 0.001 * gridrange;
  // An empty box has no corners: taking them in would make it a box of the
  // huge sentinels (and a box with a NaN limit would never find them inside).
  bool has_corners = BOX.xmin <= BOX.xmax && BOX.ymin <= BOX.ymax && BOX.zmin <= BOX.zmax;
  if (has_corners) {
    check_bounds(BOX.xmin, BOX.ymin, BOX.zmin);
    check_bounds(BOX.xmax, BOX.ymax, BOX.zmax);
  }
  // REF is the box centre; for an empty box the opposite sentinels cancel to zero.
  REF = {(BOX.xmin + BOX.xmax) / 2, (BOX.ymin + BOX.ymax) / 2, (BOX.zmin + BOX.zmax) / 2};
}

void boundsrec::print(FILE* file, const char* title) const {
  std::fprintf(file, " %s BOUNDSREC\n", title ? title : "");
  BOX.print(file, "BOX");
  RANGE.print(file, "RANGE", "\n", 12);
  REF.print(file, "REF", "\n", 12);
  std::fprintf(file, "shortseg=%g,fuzzratio=%g,fuzz=%g,afuzz=%g,quantum=%g,gridrange=%g,gridlock=%g\n", shortseg,
               fuzzratio, fuzz, afuzz, quantum, gridrange, gridlock);
}
