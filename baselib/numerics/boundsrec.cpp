// Initial state of the bounds record.
#include "baselib/numerics/boundsrec.h"

void boundsrec::init() {
  const dbox3 empty{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  BOX = empty;
  BOX2 = empty;
  RANGE = REF = quanta = req_quanta = dpoint3{};
  shortseg = 1e300;
  fuzzratio = fuzz = minfuzz = quantum = gridrange = gridlock = req_gridlock = 0;
  afuzz = 0.001;
}
