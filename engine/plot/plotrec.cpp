// Plot records and their vector.
#include "engine/plot/plotrec.h"

int plotrecvector::push() {
  const int i = append([] { return new plotrec(); });
  items[i]->index = static_cast<int16_t>(i);
  return i;
}
