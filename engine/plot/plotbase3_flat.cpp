// Flattening of a 3-D plot mesh: the section of every tetrahedron with the cut plane,
// or the faces on the plotted surface, as triangles of a flat mesh; flat nodes are
// matched by place through a hash of the tolerance grid (the first match in node order).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

namespace {

// Turns the tetrahedra left in pmesh into a flat triangle mesh in pmesh1, which then replaces
// pmesh. A cut classifies each tetrahedron's vertices against the plane, joins section points
// through flat_nodes and adds triangles through flat_cell, while a surface plot takes whole faces
// and reuses nodes by number. Both carry region, material, source cell and boundary ids over to
// the triangles. Positions stay in space until all triangles exist; only then does POS become plot
// coordinates, with MODELPOS keeping the points in space. finish_flat comes last, as it deletes
// the 3-D mesh.
constexpr int kTetFaces[5][3] = {{0, 0, 0}, {2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};

// Flat nodes by place: a node matches a point when each coordinate differs by less than
// the tolerance; of several matches the lowest-numbered wins, as a scan in node order would.
class flat_nodes {
 public:
  flat_nodes(plotmesh& m, double tol, int expected) : m_(m), tol_(tol) {
    // A power of two, so that mask_ can replace a remainder; 3000 expected nodes give 8192 slots.
    size_t n = 1024;
    while (n < 2 * static_cast<size_t>(expected)) n *= 2;
    head_.assign(n, 0);
    mask_ = n - 1;
  }

  // Searches the 27 grid cells around the point, because near points can fall in different cells:
  // with tolerance 0.1, x = 0.19 is in cell 1 and x = 0.21 in cell 2. Coordinates are compared as
  // well, since unrelated cells may share a slot. Only nodes added here are found, and their POS
  // must not change while the table is in use.
  int find_or_add(const dpoint3& p, int kindex) {
    // The grid divides by the tolerance, so without a positive one the mesh's own search does the
    // matching.
    if (!(tol_ > 0)) return m_.unique_node(p, tol_, 0);
    const int64_t cx = cell(p.x), cy = cell(p.y), cz = cell(p.z);
    int best = 0;
    for (int64_t i = cx - 1; i <= cx + 1; ++i)
      for (int64_t j = cy - 1; j <= cy + 1; ++j)
        for (int64_t k = cz - 1; k <= cz + 1; ++k)
          for (int n = head_[slot(i, j, k)]; n > 0; n = next_[n]) {
            const dpoint3& q = m_.POS[n];
            if (std::fabs(q.x - p.x) < tol_ && std::fabs(q.y - p.y) < tol_ && std::fabs(q.z - p.z) < tol_ &&
                (best == 0 || n < best))
              best = n;
          }
    if (best > 0) return best;
    const int n = m_.new_node(p, kindex);
    if (next_.length() < n) next_.resize(n, std::max(2 * n, 1024));
    const size_t s = slot(cx, cy, cz);
    // New nodes go to the head of their chain; node numbers start at 1, so 0 ends a chain.
    next_[n] = head_[s];
    head_[s] = n;
    return n;
  }

 private:
  // Rounding down keeps cells equally wide across zero; a cast alone would merge the cells on
  // either side of it.
  int64_t cell(double x) const { return static_cast<int64_t>(std::floor(x / tol_)); }
  size_t slot(int64_t i, int64_t j, int64_t k) const {
    const uint64_t h = static_cast<uint64_t>(i) * 73856093u ^ static_cast<uint64_t>(j) * 19349663u ^
                       static_cast<uint64_t>(k) * 83492791u;
    return static_cast<size_t>(h) & mask_;
  }

  plotmesh& m_;
  double tol_;
  std::vector<int32_t> head_;
  lvector next_;
  size_t mask_ = 0;
};

// The flat mesh of a 3-D plot mesh: triangles, no domain, positions in space.
plotmesh* start_flat(const plotmesh& P, pderec* problem) {
  plotmesh* F = new plotmesh(tri3, nullptr);
  F->problem = problem;
  F->coord_dim = 3;
  F->NREGIONS = P.NREGIONS;
  F->NMATERIALS = P.NMATERIALS;
  return F;
}

}  // namespace

// Adds a triangle wound so that its normal agrees with the plane's, and returns its number,
// negative if b and c were swapped. It returns 0 for a triangle with a repeated node or one
// already present, as happens when two tetrahedra share a face lying in the plane; the first one's
// region and material then stand.
int plotbase::flat_cell(int a, int b, int c, int region) {
  plotmesh& F = *pmesh1;
  if (a == b || b == c || a == c) return 0;
  const dpoint3 n = cross(F.POS[b] - F.POS[a], F.POS[c] - F.POS[a]);
  int sign = 1;
  if (n.x * pcoef[1] + n.y * pcoef[2] + n.z * pcoef[3] < 0) {
    std::swap(b, c);
    sign = -1;
  }
  const lvector& cells = F.NODECELLS[a];
  // Both triangles have the same winding by now, so looking at the two nodes that follow a in
  // order is enough to find a duplicate.
  for (int i = 1; i <= cells.length(); ++i) {
    const int k = F.nodix_index(cells[i], a);
    if (k > 0 && F.NODIX(cells[i], k % 3 + 1) == b && F.NODIX(cells[i], (k + 1) % 3 + 1) == c) return 0;
  }
  const int t = F.new_tri(a, b, c, region);
  for (int node : {a, b, c}) F.MODELPOS[node] = F.POS[node];
  return sign * t;
}

// Normalises the flat mesh's lines as 2-D plots do, doubles its interface nodes and makes
// it the plot's mesh.
static void finish_flat(plotbase& g) {
  plotmesh& F = *g.pmesh1;
  // The side marks below read NABOR, so neighbours must be resolved first, and nodes are doubled
  // only once the marks are final.
  F.resolve_nabors2();
  const bool features = g.pdedat && g.pdedat->FEATUREPLOT != 255;
  for (int c = 1; c <= F.NCELLS; ++c)
    for (int k = 1; k <= 3; ++k) {
      if (F.BDID(c, k) <= 0) continue;
      F.BDID(c, k) = 1;
      const int n = F.NABOR(c, k);
      if (n > 0 && F.CELLMAT[n] == F.CELLMAT[c]) F.BDID(c, k) = features ? 2 : 0;
    }
  if (g.splittable) F.replicate2();
  // The 3-D mesh goes here and the plot owns the flat one from now on; references to the old mesh
  // held by the callers are dead after this.
  delete g.pmesh;
  g.pmesh = g.pmesh1;
  g.pmesh1 = nullptr;
}

void plotbase::flatten_3dcut() {
  TRACE("plotbase3::flatten_3dcut");
  plotmesh& P = *pmesh;
  const domain* D = refmesh->domain;
  const double tol = D ? D->bounds.fuzz : 0;
  dvector d;
  d.resize(P.NODES);
  for (int n = 1; n <= P.NODES; ++n) {
    d[n] = cutplane.distance(P.POS[n]);
    // Nodes close to the plane are moved onto it, which avoids sliver triangles; with cell size
    // 0.13 that means within 0.0013. The distance becomes exactly 0, which crossing relies on to
    // use the node itself.
    if (std::fabs(d[n]) < 0.01 * cellsize) {
      dpoint3 q;
      cutplane.project_point(q, P.POS[n]);
      P.POS[n] = q;
      d[n] = 0;
    }
  }
  delete pmesh1;
  pmesh1 = start_flat(P, pdedat);
  plotmesh& F = *pmesh1;
  flat_nodes index(F, tol, P.NCELLS);
  for (int t = 1; t <= P.NCELLS; ++t) {
    P.poll(t);
    if (!P.cell_in_use(t)) continue;
    const int region = P.CELLREG[t];
    int above[4], below[4], on[4], na = 0, nb = 0, no = 0;
    for (int j = 1; j <= 4; ++j) {
      const double dj = d[P.NODIX(t, j)];
      if (dj > tol)
        above[na++] = j;
      else if (dj < -tol)
        below[nb++] = j;
      else
        on[no++] = j;
    }
    // A flat node and the tetrahedron vertices (as a bit mask) whose face or edge holds it.
    struct source {
      int node, mask, vertex;
    };
    auto at_node = [&](int j) {
      dpoint3 q;
      cutplane.project_point(q, P.POS[P.NODIX(t, j)]);
      return source{index.find_or_add(q, region), 1 << (j - 1), j};
    };
    auto crossing = [&](int i, int j) {
      const int a = P.NODIX(t, i), b = P.NODIX(t, j);
      if (d[a] == 0) return at_node(i);
      if (d[b] == 0) return at_node(j);
      // Distances 3 and -1 give s = 3 / 4, three quarters of the way from a to b. The mask names
      // both ends of the edge, since the point lies on the two faces that share it.
      const double s = std::fabs(d[a]) / std::fabs(d[a] - d[b]);
      return source{index.find_or_add(P.POS[a] + s * (P.POS[b] - P.POS[a]), region), (1 << (i - 1)) | (1 << (j - 1)),
                    0};
    };
    // Adds a triangle and gives its sides the boundary ids of the faces that hold them.
    auto triangle = [&](source a, source b, source c, int in_plane_face) {
      // Only the number matters here, not the sign that reports a swap.
      const int cell = std::abs(flat_cell(a.node, b.node, c.node, region));
      if (cell == 0) return;
      F.SOURCECELL[cell] = P.SOURCECELL[t];
      F.CELLMAT[cell] = P.CELLMAT[t];
      const source s[3] = {a, b, c};
      // flat_cell may have swapped two corners, so sources are looked up by node number rather
      // than by position.
      auto of = [&](int node) {
        for (const source& x : s)
          if (x.node == node) return x;
        return source{0, 0, 0};
      };
      auto mask_of = [&](int node) { return of(node).mask; };
      for (int k = 1; k <= 3; ++k) {
        const int p = F.NODIX(cell, k % 3 + 1), q = F.NODIX(cell, (k + 1) % 3 + 1);
        const int m = mask_of(p) | mask_of(q);
        int id = 0;
        if (std::popcount(static_cast<unsigned>(m)) == 3) {
          // Three vertices in the mask span one face, and the missing vertex gives its number:
          // points on edges 1-2 and 1-3 have masks 3 and 5, together 7, so vertex 4 is missing and
          // the side lies on face 4. A quadrilateral's diagonal involves all four vertices and
          // gets no id.
          const int face = 1 + std::countr_zero(static_cast<unsigned>(~m & 15));
          id = P.BDID(t, face);
          if (id == 0 && in_plane_face > 0 && D) {
            const int ni = P.NODIX(t, of(p).vertex), nj = P.NODIX(t, of(q).vertex);
            id = D->common_edge(P.NODEKIND[ni], P.KINDEX[ni], P.NODEKIND[nj], P.KINDEX[nj]);
            if (id == 0) {
              const int f = D->common_face(P.NODEKIND[ni], P.KINDEX[ni], P.NODEKIND[nj], P.KINDEX[nj]);
              // The face lying in the plane itself is no line of the section, so an id equal to
              // its own is ignored.
              if (f != P.BDID(t, in_plane_face)) id = f;
            }
          }
        } else if (std::popcount(static_cast<unsigned>(m)) == 2 && in_plane_face < 0 && D) {
          // The side is an edge of the tetrahedron lying in the plane, and the lowest and highest
          // bits are its ends: mask 10 gives vertices 2 and 4.
          const int i = std::countr_zero(static_cast<unsigned>(m)) + 1;
          const int j = 31 - std::countl_zero(static_cast<unsigned>(m)) + 1;
          const int ni = P.NODIX(t, i), nj = P.NODIX(t, j);
          id = D->common_face(P.NODEKIND[ni], P.KINDEX[ni], P.NODEKIND[nj], P.KINDEX[nj]);
        }
        F.BDID(cell, k) = id;
      }
    };
    if (no >= 3) {
      // A face in the plane; the fourth node tells which face it is.
      const int J = na > 0 ? above[0] : nb == 0 ? on[3] : below[0];
      const source a = at_node(on[0]), b = at_node(on[1]), c = at_node(on[2]);
      // Each side's face holds the side and J.
      const int j = 1 << (J - 1);
      triangle(source{a.node, a.mask | j, a.vertex}, source{b.node, b.mask | j, b.vertex},
               source{c.node, c.mask | j, c.vertex}, J);
    } else if (no == 2 && na == 1 && nb == 1) {
      triangle(at_node(on[0]), at_node(on[1]), crossing(above[0], below[0]), -1);
    } else if (na == 1 || (nb == 1 && na != 1)) {
      const int alone = na == 1 ? above[0] : below[0];
      source s[3];
      int k = 0;
      for (int j = 1; j <= 4; ++j)
        if (j != alone) s[k++] = crossing(alone, j);
      triangle(s[0], s[1], s[2], 0);
    } else if (na == 2 && nb == 2) {
      // The points run round the quadrilateral: each shares an above or a below vertex with the
      // next, so p1-p3 and p2-p4 are the diagonals.
      const source p1 = crossing(above[0], below[0]), p2 = crossing(above[0], below[1]);
      const source p3 = crossing(above[1], below[1]), p4 = crossing(above[1], below[0]);
      // Split along the shorter diagonal; the diagonal lies on no face.
      if (distance2(F.POS[p1.node], F.POS[p3.node]) <= distance2(F.POS[p2.node], F.POS[p4.node])) {
        triangle(p1, p2, p3, 0);
        triangle(p1, p3, p4, 0);
      } else {
        triangle(p1, p2, p4, 0);
        triangle(p2, p3, p4, 0);
      }
    }
  }
  // Projection waits until here because node matching and the winding test both need positions in
  // space.
  for (int n = 1; n <= F.NODES; ++n) {
    F.MODELPOS[n] = F.POS[n];
    dpoint q;
    project(q, F.POS[n]);
    F.POS[n] = dpoint3{q.x, q.y, 0};
  }
  finish_flat(*this);
}

void plotbase::flatten_3dsurface() {
  TRACE("plotbase3::flatten_3dsurface");
  plotmesh& P = *pmesh;
  const domain* D = refmesh->domain;
  delete pmesh1;
  pmesh1 = start_flat(P, pdedat);
  plotmesh& F = *pmesh1;
  lvector map;
  map.resize(P.NODES);
  map.fill(0);
  // Gives each used vertex one flat node on first use; 0 means none yet. The tetrahedra already
  // share nodes, so no matching by place is needed.
  auto flat = [&](int n) {
    if (map[n] == 0) map[n] = F.new_node(P.POS[n], 0);
    return map[n];
  };
  for (int t = 1; t <= P.NCELLS; ++t) {
    P.poll(t);
    if (!P.cell_in_use(t)) continue;
    for (int k = 1; k <= 4; ++k) {
      if (plotfaces.find(P.BDID(t, k)) == 0) continue;
      const int v[3] = {P.NODIX(t, kTetFaces[k][0]), P.NODIX(t, kTetFaces[k][1]), P.NODIX(t, kTetFaces[k][2])};
      const int cell = F.new_tri(flat(v[0]), flat(v[1]), flat(v[2]), P.CELLREG[t]);
      F.CELLMAT[cell] = P.CELLMAT[t];
      F.SOURCECELL[cell] = P.SOURCECELL[t];
      for (int s = 1; s <= 3; ++s) {
        // Side s lies opposite corner s: side 1 joins the second and third corners, side 3 the
        // first and second.
        const int a = v[s % 3], b = v[(s + 1) % 3];
        F.BDID(cell, s) = D ? D->common_edge(P.NODEKIND[a], P.KINDEX[a], P.NODEKIND[b], P.KINDEX[b]) : 0;
      }
    }
  }
  for (int n = 1; n <= F.NODES; ++n) {
    // The full point must be saved before z is cleared; x and y serve as the plot coordinates.
    F.MODELPOS[n] = F.POS[n];
    F.POS[n].z = 0;
  }
  finish_flat(*this);
}
