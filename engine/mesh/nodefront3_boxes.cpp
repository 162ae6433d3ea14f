// The 3-D front's box grids: the border boxes of the feature nodes that bound the
// size inside each box, the node boxes of the front nodes, and their debug check.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"

void nodefront3::build_boxes() {
  TRACE("nodefront3::build_boxes");
  compmesh& f = *front_mesh;
  dpoint3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  double largest = 0;
  for (int i = 1; i <= f.NODES; ++i) {
    if (!f.node_in_use(i)) continue;
    const dpoint3& p = f.POS[i];
    lo = dpoint3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = dpoint3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    largest = std::max(largest, f.SCALE[i]);
  }
  if (lo.x > hi.x) lo = hi = dpoint3{0, 0, 0};
  const uint32_t start = clock_ms(0);
  const double d = border_boxes.init(lo, hi, largest, 0);
  const int nx = border_boxes.nx, ny = border_boxes.ny, nz = border_boxes.nz;
  const dpoint3 o = border_boxes.origin;
  auto centre = [&](int i, int j, int k) {
    return dpoint3{o.x + (i - 0.5) * d, o.y + (j - 0.5) * d, o.z + (k - 0.5) * d};
  };
  // The size at every box centre, while the box lists are still empty.
  dvector sizes(nx * ny * nz, nx * ny * nz);
  auto at = [&](int i, int j, int k) -> double& { return sizes[((i - 1) * ny + (j - 1)) * nz + k]; };
  double top = 0;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j)
      for (int k = 1; k <= nz; ++k) top = std::max(top, at(i, j, k) = bspace_feature(centre(i, j, k)));

  // A feature node belongs to the boxes it lies in and to those whose centre size it
  // undercuts. Its reach is bounded by the largest centre size, so only the boxes within
  // that reach are tested; taking the nodes in order keeps every list increasing.
  const int count = feature_nodes.length() >= 1 ? feature_nodes[1].length() : 0;
  const double grow = problem ? problem->GROW3 : 0;
  for (int n = 1; n <= count; ++n) {
    const dpoint3& p = target_mesh->POS[feature_nodes[1][n]];
    const double size = feature_sizes[1][n];
    const double reach = grow > 0 ? (top - size) / grow + d : 1e300;
    auto span = [&](double x, double origin, int last, int& from, int& to) {
      double a = std::floor((x - reach - origin) / d), b = std::floor((x + reach - origin) / d) + 2;
      from = a < 1 ? 1 : a > last ? last + 1 : static_cast<int>(a);
      to = b > last ? last : b < 1 ? 0 : static_cast<int>(b);
    };
    int i0, i1, j0, j1, k0, k1;
    span(p.x, o.x, nx, i0, i1);
    span(p.y, o.y, ny, j0, j1);
    span(p.z, o.z, nz, k0, k1);
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j)
        for (int k = k0; k <= k1; ++k) {
          const dpoint3 c = centre(i, j, k);
          const bool inside =
              std::fabs(p.x - c.x) <= d / 2 && std::fabs(p.y - c.y) <= d / 2 && std::fabs(p.z - c.z) <= d / 2;
          if (inside || at(i, j, k) > size + grow * distance(p, c)) border_boxes.boxes[i][j][k].push(n);
        }
  }
  if (grid3_timing()) {
    std::fprintf(thread_out(), " %d BORDERNODES\n", count);
    std::fprintf(thread_out(), "BORDERBOX TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  }
  node_boxes.init(lo, hi, d, 2);
  node_box.resize(f.NODES);
  for (int j = 1; j <= f.NODES; ++j) node_box.set(j, node_boxes.insert(j, f.POS[j]));
}

void nodefront3::check_boxes() {
  TRACE("nodefront3::check_boxes");
  compmesh& f = *front_mesh;
  FILE* out = thread_out();
  for (int n = 1; n <= f.NODES && n <= node_box.count(); ++n) {
    if (!f.node_in_use(n)) continue;
    const int computed = node_boxes.box_of(f.POS[n]), stored = node_box.get(n);
    if (computed == stored) continue;
    node_box.print(out, "NODEBOXID");
    std::fprintf(out, "NODE %d BOXID MISMATCH\n(%d,%d,%d)(%d,%d,%d)\n", n, box_x(computed), box_y(computed),
                 box_z(computed), box_x(stored), box_y(stored), box_z(stored));
    node_box.set(n, computed);
  }
  for (int x = 1; x <= node_boxes.nx; ++x)
    for (int y = 1; y <= node_boxes.ny; ++y)
      for (int z = 1; z <= node_boxes.nz; ++z) {
        lvector& list = node_boxes.boxes[x][y][z];
        const int here = pack_box(x, y, z);
        for (int i = 1; i <= list.length();) {
          const int node = list[i];
          const int stored = node >= 1 && node <= node_box.count() ? node_box.get(node) : here;
          if (stored == here) {
            ++i;
            continue;
          }
          std::fprintf(out, "NODE %d IS IN WRONG BOX! (%d,%d,%d)::(%d,%d,%d)\n", node, x, y, z, box_x(stored),
                       box_y(stored), box_z(stored));
          node_boxes.items(stored).push_unique(node);
          list.remove_at(i);
        }
      }
}
