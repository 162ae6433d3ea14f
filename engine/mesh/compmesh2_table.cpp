// The triangle mesh of a table domain, built straight on the table's grid: a node at
// every table point inside the domain and two triangles in every table cell.
#include <cmath>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/mesh/compmesh2.h"

namespace compmesh2 {

void tablemesh(compmesh& m) {
  TRACE("compmesh2::tablemesh");
  domain& d = *m.domain;
  const dlintab& T = d.sheet_table;
  const dvector& X = T.X;
  const dvector& Y = T.Y;
  const int nx = X.length(), ny = Y.length();
  // Table points that meet a boundary node take it; only those are searched.
  const int boundary = m.NODES;
  std::vector<int> node(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0);
  auto at = [&](int i, int j) -> int& { return node[static_cast<size_t>(j - 1) * nx + static_cast<size_t>(i - 1)]; };
  for (int j = 1; j <= ny; ++j) {
    const double hy = compmesh1::table_interval(Y, j);
    for (int i = 1; i <= nx; ++i) {
      const double hx = compmesh1::table_interval(X, i);
      const dpoint3 p{X[i], Y[j], T.F2[j][i]};
      const int region = d.find_region(p, 0.01 * hx, 0.01 * hy);
      if (region <= 0) continue;
      const double c = std::sqrt(hx * hx + hy * hy);
      const int n = m.unique_node2(p, 0.001 * c, boundary);
      if (m.KINDEX[n] == 0) {
        m.KINDEX[n] = region;
        if (m.scale_on) m.SCALE[n] = c;
      }
      at(i, j) = n;
      if (n % 4096 == 0) m.test_interrupt();
    }
  }
  for (int j = 1; j < ny; ++j)
    for (int i = 1; i < nx; ++i) {
      const int a = at(i, j), b = at(i + 1, j), dd = at(i, j + 1), e = at(i + 1, j + 1);
      if (a == 0 || e == 0) continue;
      // Both halves along the diagonal a-e; a half whose centre lies in no region
      // (a notch of the boundary between table points) stays empty.
      auto half = [&](int u, int v) {
        const dpoint3 centre = (m.POS[a] + m.POS[u] + m.POS[v]) / 3.0;
        const int region = d.find_region(dpoint3{centre.x, centre.y, 0});
        if (region > 0) m.new_tri(a, u, v, region);
      };
      if (b) half(b, e);
      if (dd) half(e, dd);
    }
  m.resolve_nabors2();
  for (int c = 1; c <= m.NCELLS; ++c) {
    const int r = m.CELLREG[c];
    if (r >= 1 && r <= d.region_materials.length()) m.CELLMAT[c] = d.region_materials[r];
    infer_bdid2(m, c);
  }
  m.check_mesh(tri3, 13);
}

}  // namespace compmesh2
