// Thin layers of the 3-D front: where a surface triangle faces one of the other
// surface across a gap below a tenth of the size, the prism between them is cut into
// tetrahedra along the diagonals its side quadrilaterals already have.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/meshmessage.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"

// Passes over the front repeat until one makes nothing, since each link changes the front that
// later cells are tested against. The result counts tetrahedra, not prisms.
int nodefront3::sheet_links() {
  TRACE("nodefront3::sheet_links");
  compmesh& f = *front_mesh;
  node_resize();
  cell_resize();
  for (int c = 1; c <= f.NCELLS; ++c) face_data(c);
  for (int n = 1; n <= f.NODES; ++n) rebuild_vertex(n);
  build_tacos();
  const double right = 1.5707963267948966;
  int total = 0, made;
  do {
    made = 0;
    for (int c = 1; c <= f.NCELLS; ++c) {
      if (!f.cell_in_use(c)) continue;
      const int tag = f.CELLREG[c];
      // Tag 0, which pinchout gives the triangles it reshapes, never counts as surface, even if
      // one of the two surface faces is itself 0.
      if (tag == 0 || (tag != surface_face1 && tag != surface_face2)) continue;
      const int partner = tag == surface_face1 ? surface_face2 : surface_face1;
      for (int k = 1; k <= 3 && f.cell_in_use(c); ++k) {
        const uint8_t* R = tri_rotation[k];
        const int x = f.NODIX(c, R[1]), y = f.NODIX(c, R[2]), z = f.NODIX(c, R[3]);
        int h = f.common_cell(y, z);
        // The lookup by edge may return c itself, so the search from the other end gives the
        // neighbour across y-z.
        if (h == c) h = f.last_common_cell(y, z);
        if (h <= 0 || h == c) continue;
        // A wall standing at a right angle on the surface.
        const double angle = patches[c].dihedral_angle(patches[h], f.POS[y] - f.POS[z]);
        // The tolerance is in radians, about 84 to 96 degrees; the negated test also turns away a
        // NaN angle.
        if (!(std::fabs(angle - right) <= 0.1)) continue;
        int w = 0;
        for (int j = 1; j <= 3; ++j)
          if (f.NODIX(h, j) != y && f.NODIX(h, j) != z) w = f.NODIX(h, j);
        const double D = patches[c].distance(f.POS[w]);
        if (!(D < 0.1 * std::min(f.SCALE[x], f.SCALE[w]))) continue;
        // The wall's far corner w is paired with the nearer of y and z, which fixes how the
        // partner triangle is matched to c.
        const bool for_y = distance(f.POS[z], f.POS[w]) > distance(f.POS[y], f.POS[w]);
        const lvector& around = f.NODECELLS[w];
        bool linked = false;
        for (int i = 1; i <= around.length() && !linked; ++i) {
          const int J = around[i];
          if (f.CELLREG[J] != partner) continue;
          const int at = f.nodix_index(J, w);
          const int j2 = f.NODIX(J, tri_rotation[at][2]), j3 = f.NODIX(J, tri_rotation[at][3]);
          // The partner is read in the opposite turning sense, as the two triangles face each
          // other.
          const int px = for_y ? j2 : j3, py = for_y ? w : j2, pz = for_y ? j3 : w;
          // Corners must lie almost straight across: at a height of D, 1.1 D allows a sideways
          // shift of about 0.46 D.
          if (distance(f.POS[x], f.POS[px]) < 1.1 * D && distance(f.POS[y], f.POS[py]) < 1.1 * D &&
              distance(f.POS[z], f.POS[pz]) < 1.1 * D) {
            made += sheet_link(c, k, J, f.nodix_index(J, px));
            linked = true;
          }
        }
        if (linked) break;
      }
    }
    total += made;
  } while (made > 0);
  return total;
}

// Fills the prism between F G H and I L M, where F faces I, G faces L and H faces M. Only G-L and
// H-M must already be edges, being the sides of the wall; F-I may be missing.
int nodefront3::sheet_link(int a, int k, int b, int d) {
  TRACE("nodefront3::sheet_link");
  compmesh& f = *front_mesh;
  const uint8_t* R = tri_rotation[k];
  int F = f.NODIX(a, R[1]), G = f.NODIX(a, R[2]), H = f.NODIX(a, R[3]);
  const uint8_t* Rb = tri_rotation[d];
  int I = f.NODIX(b, Rb[1]), L = f.NODIX(b, Rb[3]), M = f.NODIX(b, Rb[2]);
  if (!in_ring(G, L)) pdedat::pause_quit(problem, "MISSING 2-2 LINK", 0);
  if (!in_ring(H, M)) pdedat::pause_quit(problem, "MISSING 3-3 LINK", 0);
  // One digit per side quadrilateral, naming the diagonal it has (the first of two).
  auto digit = [&](int p1, int q1, int p2, int q2) { return in_ring(p1, q1) ? 1 : in_ring(p2, q2) ? 2 : 0; };
  // With H-L and F-M present and neither diagonal on the third side, the pattern is 0x110.
  int pattern = digit(H, L, G, M) << 8 | digit(F, M, H, I) << 4 | digit(G, I, F, L);
  for (int tries = 0; tries < 3; ++tries) {
    int made = 0, want = 0;
    auto T = [&](int p, int q, int r, int s) { made += simple_taco(p, q, r, s); };
    switch (pattern) {
      case 0x100:
      case 0x110:
      case 0x112:
        // The order matters: for 0x100 the first tetrahedron brings in edge F-L, which the second
        // one builds on.
        want = 3, T(F, G, H, L), T(F, L, H, M), T(F, L, M, I);
        break;
      case 0x120:
      case 0x121:
        want = 3, T(G, H, F, I), T(I, G, H, L), T(I, L, H, M);
        break;
      case 0x200:
      case 0x210:
      case 0x212:
        want = 3, T(F, G, H, M), T(F, G, M, L), T(F, L, M, I);
        break;
      case 0x220:
      case 0x221:
        want = 3, T(G, H, F, I), T(G, H, I, M), T(G, M, I, L);
        break;
      case 0x111:
        // These three diagonals share no corner, so no cut into three tetrahedra fits them; a node
        // S splitting a front edge near the middle of G-M is needed. If no split is possible, want
        // stays 0 and the turned prism tries another edge.
        if (int S = split_taco(G, H, F, M)) want = 2, T(F, G, H, S), T(S, H, F, M);
        break;
      case 0x222:
        if (int S = split_taco(H, F, G, L)) want = 2, T(F, G, H, S), T(S, F, G, L);
        break;
      default:
        break;
    }
    if (want > 0) {
      if (made != want) sheet_link_failed(pattern);
      return made;
    }
    // Turn the prism and its pattern one step and try again.
    const int f0 = F, i0 = I;
    F = G, G = H, H = f0;
    I = L, L = M, M = i0;
    // The top digit moves to the bottom and the others move up, so 0x012 becomes 0x120, which has
    // a case.
    pattern = pattern >> 8 | (pattern << 4 & 0xff0);
  }
  // Reached when no side has a diagonal, or when all three splits of 0x111 or 0x222 were refused.
  return 0;
}
