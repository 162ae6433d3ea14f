// The cycles of the smoothing hooks after a front.
#include "engine/mesh/relax_cycles.h"

int run_relax_cycles(relax_steps& steps, bool scans, int cycles) {
  steps.smooth();
  int total = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    steps.resize();
    const int c = scans ? steps.scan() : 0;
    total += c;
    if (c > 0) steps.smooth();
    if (steps.stopped()) return -1;
    if (c <= 0) break;
  }
  // Scans leave dead rows behind; the mesh is compacted once at the end.
  if (total > 0) steps.compress();
  return total;
}
