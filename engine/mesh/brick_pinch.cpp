// A region cut by another at two of its corners (a region drawn over an arc's chord)
// leaves pieces that touch at a point in the plan and along a vertical edge in the layer.
// The plane front splits such pinches; the volume front cannot, and its bounding mesh
// was reported tangled, an internal message with no place.
#include "engine/mesh/brick_pinch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"

namespace brick_pinch {

void refuse_if_pinched(const compmesh& shell, const domain& d3, int region) {
  TRACE("brick_pinch::refuse_if_pinched");
  bool unpaired = false;
  std::vector<uint64_t> sides;
  for (int c = 1; c <= shell.NCELLS; ++c) {
    if (!shell.cell_in_use(c)) continue;
    for (int k = 1; k <= 3; ++k) {
      const int n = shell.NABOR(c, k);
      if (n > 0 && (n > shell.NCELLS || !shell.cell_in_use(n) || shell.nabor_index(n, c) == 0)) unpaired = true;
      // Side k lies opposite vertex k.
      const int a = shell.NODIX(c, k % 3 + 1), b = shell.NODIX(c, (k + 1) % 3 + 1);
      sides.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | static_cast<uint32_t>(std::max(a, b)));
    }
  }
  if (!unpaired) return;
  std::sort(sides.begin(), sides.end());
  for (size_t i = 0; i + 2 < sides.size(); ++i) {
    if (sides[i] != sides[i + 2]) continue;
    const int a = static_cast<int>(sides[i] >> 32), b = static_cast<int>(sides[i] & 0xffffffffu);
    const dpoint3 at = 0.5 * (shell.POS[a] + shell.POS[b]);
    // The script item that made the point in the plan where the parts meet.
    int nearest = 0;
    double best = 0;
    for (int j = 1; j <= d3.joints.used; ++j) {
      const jointrec& J = d3.joints(j);
      if (!J.live || J.source.line <= 0) continue;
      const double dx = J.position.x - at.x, dy = J.position.y - at.y, r = dx * dx + dy * dy;
      if (nearest == 0 || r < best) {
        best = r;
        nearest = j;
      }
    }
    const dpoint3 place = nearest > 0 ? d3.joints(nearest).position : at;
    char text[400];
    std::snprintf(text, sizeof text,
                  "Region %d is left in parts that meet only at (%g,%g): the volume mesh cannot pass between "
                  "them there\nLet the boundaries meet away from that point, or draw each part as a region of "
                  "its own",
                  region, place.x, place.y);
    Thrower::parse_error(nearest > 0 ? d3.joints(nearest).source : textlocator{}, text);
  }
}

}  // namespace brick_pinch
