// Copying a region's mesh from the surface below: node map over the shared edges, interior
// nodes lifted onto this surface, cells on the mapped nodes.
#include "engine/mesh/sheet_align.h"

#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/coremesh.h"

namespace {

[[noreturn]] void mismatch() { Thrower::internal_error("Boundary Mismatch"); }

}  // namespace

void sheet_align::copy_region(const sheet& target, const domain& D, const sheet& below, int r, evaluator& ev,
                              lvector& map) {
  TRACE("sheet_align::copy_region");
  coremesh& T = target.mesh;
  const coremesh& B = below.mesh;
  map.resize(B.NODES, B.NODES);
  map.fill(0);

  for (int e = 1; e <= D.edges.used; ++e) {
    const edgerec& E = D.edges(e);
    const int h = std::abs(E.below_edge);
    if (!E.live() || h == 0) continue;
    if (e > target.edge_nodes.length() || h > below.edge_nodes.length()) mismatch();
    const lvector& here = target.edge_nodes[e];
    const lvector& under = below.edge_nodes[h];
    if (under.length() != here.length()) mismatch();
    // An edge that runs the other way below pairs its nodes from the other end.
    const int n = here.length();
    for (int i = 1; i <= n; ++i) map[under[E.below_edge > 0 ? i : n + 1 - i]] = here[i];
  }

  const int m = D.regions(r).match;
  const bool merged = D.merged_regions.find(r) != 0;
  tree* F = r <= D.region_surfaces.length() ? D.region_surfaces[r] : nullptr;
  tree* G = r <= D.region_gradients.length() ? D.region_gradients[r] : nullptr;
  for (int n = 1; n <= B.NODES; ++n) {
    if (!B.node_in_use(n) || B.NODEKIND[n] != interior_node || B.KINDEX[n] != m) continue;
    dpoint3 p = B.POS[n];
    if (!merged && F && G) {
      // One Newton step in z from the height below onto this surface.
      dpoint3 g;
      ev.vector_value_at(g, G, p);
      p.z -= ev.value_at3(F, p) / g.z;
    }
    const int t = T.new_node(p, r);
    T.KINDEX[t] = r;
    if (target.S.length() < t) target.S.resize(t);
    target.S[t] = below.S[n];
    map[n] = t;
  }

  for (int c = 1; c <= B.NCELLS; ++c) {
    if (!B.cell_in_use(c) || B.CELLREG[c] != m) continue;
    const int a = map[B.NODIX(c, 1)], b = map[B.NODIX(c, 2)], d = map[B.NODIX(c, 3)];
    if (!a || !b || !d) mismatch();
    const int cell = T.new_tri(a, b, d, r);
    T.CELLREG[cell] = r;
  }
}
