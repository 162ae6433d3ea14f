// The smoothing hooks after the 3-D front: relaxation, target sizes and the sliver and
// long-edge scans in cycles whose thresholds loosen as they go.
#include "engine/mesh/relax_hooks3.h"

#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/mesh/nodefront3.h"
#include "engine/mesh/relax_stars.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"

namespace {

constexpr double kSmoothTolerance = 0.01;
constexpr int kCycles = 10;

}  // namespace

namespace mesh3 {

int relax_hooks3(nodefront3& front, int region) {
  TRACE("mesh3::relax_hooks3");
  const uint32_t start = clock_ms(0);
  compmesh& T = *front.target_mesh;
  pderec* p = front.problem;
  const int type = p->RELAX3;
  // The scans change a few cells between passes: the stars of the rest are kept.
  relax_stars stars;
  compmesh3::do_relax3(T, kSmoothTolerance, type, region, &stars);
  int total = 0;
  for (int r = 0; r < kCycles; ++r) {
    for (int n = 1; n <= T.NODES; ++n)
      if (T.node_in_use(n) && T.NODEKIND[n] == interior_node && T.KINDEX[n] == region)
        T.SCALE[n] = front.bspace_feature(T.POS[n]);
    // An edge removed in an earlier cycle may come back: each cycle starts its own list.
    T.forget_removed();
    const int f = compmesh3::scan_flat_cells(T, 0.02 * r, region);
    if (f > 0) compmesh3::do_relax3(T, kSmoothTolerance, type, region, &stars);
    const int g = compmesh3::scan_legs3(T, 1.4 - 0.025 * r, region);
    if (g > 0) compmesh3::do_relax3(T, kSmoothTolerance, type, region, &stars);
    total += f + g;
    // After a stop request the mesh stays as it is, dead rows included.
    if (p->stoplevel > 0) return 0;
    pdedat::check_interrupt(p);
    if (f + g <= 0) break;
  }
  // The scans leave dead rows behind; the mesh is compacted once at the end.
  if (total > 0) {
    lvector map;
    T.compress_cells(map);
    T.node_compress(map, true);
  }
  if (program_switches.GRID3[0])
    std::fprintf(thread_out(), "RELAX_HOOKS3 TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  return total;
}

}  // namespace mesh3
