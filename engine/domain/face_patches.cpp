// The surface faces of an extrusion entered into the bricks of a layer, edge by edge.
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"

namespace mesher3 {

// Links the faces of surface s to the bricks of layer L that touch them. For every region that has
// a face it walks the boundary edges, probes a point just beside each edge, and finds the layer
// region and so the brick lying there. The brick and the face are then entered in the edge's end
// joints and in each other. The maps, joints, faces and bricks of spec must exist before the call.
void face_patches(domainspec& spec, int s, int L) {
  TRACE("mesher3::face_patches");
  domain& d3 = *spec.domain3d;
  const domain& D = *spec.surface_domains[s];
  const domain& LD = *spec.layer_domains[L];
  auto at = [](const lvector2& map, int a, int i) {
    // Out-of-range indices give 0, so a probe that hits no layer region ends as brick 0 and is
    // skipped.
    return a >= 1 && a <= map.length() && i >= 1 && i <= map[a].length() ? map[a][i] : 0;
  };
  for (int i = 1; i <= D.regions.used; ++i) {
    const int f = at(spec.face_map, s, i);
    if (f == 0) continue;
    const lvector& loops = D.regions(i).loops;
    for (int l = 1; l <= loops.length(); ++l) {
      if (loops[l] < 1 || loops[l] > D.loops.used) continue;
      const lvector& path = D.loops(loops[l]).loop_edges;
      for (int k = 1; k <= path.length(); ++k) {
        const int e = std::abs(path[k]);
        if (e < 1 || e > D.edges.used || !D.edges(e).live()) continue;
        const edgerec& E = D.edges(e);
        dpoint3 mid{0, 0, 0};
        edges::move_dist(E, D.joints, 0.5 * E.length, mid);
        const dpoint3 d = D.joints(E.from_joint).position - D.joints(E.to_joint).position;
        const double len = std::hypot(d.x, d.y);
        // The chord length divides below, so an edge whose ends coincide is passed over.
        if (!(len > 0)) continue;
        dpoint3 normal{d.y / len, -d.x / len, 0};
        const double step = 0.001 * E.length;
        dpoint3 probe{mid.x + step * normal.x, mid.y + step * normal.y, 0};
        // For an edge from (0,0) to (2,0) the normal is (0,1) and the probe (1,0.002); when that
        // is not in region i, (1,-0.002) is taken.
        if (D.find_region(probe) != i) probe = dpoint3{mid.x - step * normal.x, mid.y - step * normal.y, 0};
        const int lr = LD.find_region(probe);
        const int b = at(spec.brick_map, L, lr);
        if (b == 0 || d3.regions(b).kind == voidreg) continue;
        for (int j : {at(spec.joint_map, s, E.from_joint), at(spec.joint_map, s, E.to_joint)}) {
          if (j == 0) continue;
          d3.joints(j).regions.push_unique(b);
          d3.joints(j).faces.push_unique(f);
        }
        regionrec& B = d3.regions(b);
        // The sign and the slot tell the side: a face on surface L is entered negative with the
        // brick in regions[1], on another surface positive with regions[0].
        if (s == L) {
          B.faces.push_unique(-f);
          d3.faces(f).regions[1] = b;
        } else {
          B.faces.push_unique(f);
          d3.faces(f).regions[0] = b;
        }
      }
    }
  }
}

}  // namespace mesher3
