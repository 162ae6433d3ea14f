// Tracing a straight path through a 2-D or 3-D cut mesh: where the path enters the
// mesh, and the walk from each entry cell by cell, one line cell per crossed cell, with
// two line nodes at one distance where the material changes.
#include <cmath>
#include <cstdlib>

#include "baselib/containers/dvector.h"
#include "baselib/numerics/segment3.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/plot/plotpath.h"

namespace {

// Tetrahedron faces opposite each vertex, in an order whose normal points into the cell.
constexpr int kTetFaces[5][3] = {{0, 0, 0}, {2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};

int code_cell(int code) { return code >> 4; }
int code_side(int code) { return (code >> 1) & 7; }

}  // namespace

void plotbase::hit_face(int c, int k, dpoint3vector& points, dvector& distances, lvector& codes, int mode,
                        double limit) {
  plotmesh& P = *pmesh;
  if (P.dim == 2) {
    const dpoint3& A = P.POS[P.NODIX(c, k % 3 + 1)];
    const dpoint3& B = P.POS[P.NODIX(c, (k + 1) % 3 + 1)];
    if (!pathline.segment_nearest(A, B, 0.01)) return;
    const dpoint3 n{B.y - A.y, -(B.x - A.x), 0};
    const double value = mode * dot(edir, n);
    if (value >= 0) return;
    points.push(pathline.hit);
    distances.push(pathline.last);
    codes.push(c * 16 + k * 2);
    return;
  }
  const int* f = kTetFaces[k];
  patchd face;
  face.set(P.POS[P.NODIX(c, f[0])], P.POS[P.NODIX(c, f[1])], P.POS[P.NODIX(c, f[2])]);
  const double value = -mode * dot(edir, face.N);
  if (value >= 0) return;
  const double l = face.ray_hit(pathline.origin, pathline.direction, limit, 0.001, false);
  if (!(std::fabs(l) < limit)) return;
  points.push(face.hit);
  distances.push(l);
  codes.push(c * 16 + k * 2);
}

void plotbase::line_intersections() {
  TRACE("plotbase1::line_intersections");
  plotmesh& P = *pmesh;
  pathline.set(epoint1, epoint2);
  pathline.lowest = 1e300;
  pathline.highest = -1e300;
  const double limit = 2 * cellsize + eleng;
  walk_points_.resize(0);
  walk_dist_.resize(0);
  walk_codes_.resize(0);
  for (int c = 1; c <= P.NCELLS; ++c) {
    P.poll(c);
    if (!P.cell_in_use(c)) continue;
    for (int k = 1; k <= P.dim + 1; ++k)
      if (P.NABOR(c, k) == 0) hit_face(c, k, walk_points_, walk_dist_, walk_codes_, 1, limit);
  }
  lvector order;
  walk_dist_.sort_index(order);
  samplepts.resize(0);
  sampledist.resize(0);
  samplecells.resize(0);
  const int n = order.length();
  int i = 1;
  while (i <= n) {
    // A group: every crossing within a thousandth of a cell of the group's first.
    const double first = walk_dist_[order[i]];
    int j = i;
    while (j + 1 <= n && walk_dist_[order[j + 1]] <= first + 0.001 * cellsize) ++j;
    int kept = order[i];
    if (j > i)
      for (int g = i; g <= j; ++g) {
        const int x = order[g];
        if (P.incell_linear(code_cell(walk_codes_[x]), walk_points_[x]) < 1e-6) kept = x;
      }
    samplepts.push(walk_points_[kept]);
    sampledist.push(walk_dist_[kept]);
    samplecells.push(walk_codes_[kept]);
    i = j + 1;
  }
}

int plotbase::line_start(int a) {
  plotmesh& P = *pmesh;
  plotmesh& L = *pmesh1;
  const double t = 0.01 * cellsize;
  if (a > 1 && sampledist[a] < edist - t) return 0;
  // A way into the cut mesh past the path's end (its cells reach beyond it) starts no
  // piece: the path ends where it ends.
  if (sampledist[a] > eleng + t) return 0;
  dpoint3 S = epoint1 + edist * edir;
  int d = code_cell(samplecells[a]);
  if (edist <= sampledist[a] + t) {
    S = samplepts[a];
    edist = sampledist[a];
  } else if (P.incell_linear(d, S) > 1e-6) {
    // The path starts inside the cut mesh: search outward from the crossing's cell.
    lvector& list = walk_codes_;
    list.resize(0);
    list.push(d);
    int tested = 0, found = 0;
    while (!found) {
      const int before = list.length();
      for (int i = tested + 1; i <= before && !found; ++i)
        if (P.incell_linear(list[i], S) < 1e-6) found = list[i];
      tested = before;
      if (found) break;
      for (int i = 1; i <= before; ++i)
        for (int k = 1; k <= P.dim + 1; ++k)
          if (P.NABOR(list[i], k) > 0) list.push_unique(P.NABOR(list[i], k));
      // In no cell: the path left the cut mesh again between the crossing behind its
      // start and the start, where straight cell sides follow a curved boundary. The
      // walk begins at the next crossing ahead instead.
      if (list.length() == before) return 0;
    }
    d = found;
  }
  int v = P.NODIX(d, 1);
  double best = distance2(P.POS[v], S);
  for (int j = 2; j <= P.dim + 1; ++j) {
    const int node = P.NODIX(d, j);
    const double d2 = distance2(P.POS[node], S);
    if (d2 < best) best = d2, v = node;
  }
  P.POS[v] = S;
  P.MODELPOS[v] = S;
  boxer1(edist, S);
  const int h = L.new_node(edist, P.CELLMAT[d]);
  L.MODELPOS[h] = S;
  marknodes.push(h);
  if (h == 1) endnodes.push(1);
  return v;
}

int plotbase::walk_line(int v) {
  plotmesh& P = *pmesh;
  plotmesh& L = *pmesh1;
  dpoint3 c = P.POS[v];
  int q = 0, m = 0, r = 0;
  // The last step's cell and exit side, and where its vertex stood before it was moved.
  int last_cell = 0, last_side = 0;
  dpoint3 moved_from;
  // Any exit ahead counts however far its cell reaches beyond the end, so that a path
  // ending inside a cell keeps its last stretch; the step that reaches the end is cut
  // there and is the walk's last.
  const double limit = kHuge;
  // Each step moves strictly ahead; the bound only guards a tangled cut mesh.
  for (int steps = 0; steps <= 4 * P.NCELLS + 16; ++steps) {
    walk_points_.resize(0);
    walk_dist_.resize(0);
    walk_codes_.resize(0);
    const lvector& around = P.NODECELLS[v];
    for (int i = 1; i <= around.length(); ++i) {
      const int cell = around[i];
      hit_face(cell, P.nodix_index(cell, v), walk_points_, walk_dist_, walk_codes_, -1, limit);
    }
    auto choose = [&](int region) {
      int pick = 0;
      for (int i = 1; i <= walk_dist_.length(); ++i) {
        if (!(walk_dist_[i] > edist)) continue;
        if (region != 0 && P.CELLREG[code_cell(walk_codes_[i])] != region) continue;
        if (pick == 0 || walk_dist_[i] > walk_dist_[pick]) pick = i;
      }
      return pick;
    };
    int pick = choose(r);
    if (pick == 0 && r != 0) pick = choose(0);
    if (pick == 0 && last_cell > 0 && edist < eleng * (1 - 1e-9)) {
      // The cut mesh holds only the cells along the path, so a vertex moved onto it can
      // draw the cells beside it off the path, leaving the stretch ahead (before the
      // path's end or the boundary) in no cell. Put the vertex back and leave the cell
      // beyond the last exit through whichever side the path crosses.
      P.POS[v] = moved_from;
      const int beyond = P.NABOR(last_cell, last_side);
      walk_points_.resize(0);
      walk_dist_.resize(0);
      walk_codes_.resize(0);
      if (beyond > 0)
        for (int k = 1; k <= P.dim + 1; ++k) hit_face(beyond, k, walk_points_, walk_dist_, walk_codes_, -1, limit);
      pick = choose(0);
    }
    if (pick == 0) break;
    const int C = code_cell(walk_codes_[pick]);
    const int side = code_side(walk_codes_[pick]);
    r = P.CELLREG[C];
    c = walk_points_[pick];
    const double dist = walk_dist_[pick];
    const double e = dist > eleng ? eleng : dist;
    const dpoint3 E = dist > eleng ? epoint1 + eleng * edir : c;
    const int T = L.new_cell(P.CELLREG[C]);
    L.NABOR(T, 2) = q;
    if (q > 0) {
      if (L.CELLMAT[q] != P.CELLMAT[C]) {
        const int doubled = L.new_node(L.POS[m].x, P.CELLMAT[C]);
        L.MODELPOS[doubled] = L.MODELPOS[m];
        marknodes.push(doubled);
      }
      L.NABOR(q, 1) = T;
    }
    L.CELLMAT[T] = P.CELLMAT[C];
    L.SOURCECELL[T] = P.SOURCECELL[C];
    L.NODIX(T, 1) = L.NODES;
    L.new_nodecell(L.NODES, T);
    m = L.new_node(e, P.CELLMAT[C]);
    L.NODIX(T, 2) = m;
    L.new_nodecell(m, T);
    L.MODELPOS[m] = E;
    if (P.dim == 2) {
      const int a = P.NODIX(C, side % 3 + 1), b = P.NODIX(C, (side + 1) % 3 + 1);
      v = distance2(P.POS[a], c) < distance2(P.POS[b], c) ? a : b;
    } else {
      const int* f = kTetFaces[side];
      const int f1 = P.NODIX(C, f[0]), f2 = P.NODIX(C, f[1]), f3 = P.NODIX(C, f[2]);
      const double d12 = point_segment_distance(c, P.POS[f1], P.POS[f2]);
      const double d23 = point_segment_distance(c, P.POS[f2], P.POS[f3]);
      const double d31 = point_segment_distance(c, P.POS[f3], P.POS[f1]);
      int a, b;
      if (d31 > d23 && d12 > d23)
        a = f2, b = f3;
      else if (d12 > d31)
        a = f1, b = f3;
      else
        a = f1, b = f2;
      // Ties go to the edge's second-listed node.
      v = distance2(P.POS[a], c) < distance2(P.POS[b], c) ? a : b;
    }
    last_cell = C;
    last_side = side;
    moved_from = P.POS[v];
    P.POS[v] = c;
    edist = emax = e;
    boxer1(e, E);
    q = T;
    if (dist >= eleng) break;
  }
  if (m > 0 && marknodes.find(m) == 0) marknodes.push(m);
  return v;
}

void plotbase::line_mesh(double size) {
  TRACE("plotbase1::line_mesh");
  plotmesh& L = fresh_line_mesh(size);
  line_intersections();
  edist = 0;
  for (int a = 1; a <= samplecells.length(); ++a) {
    const int v = line_start(a);
    if (v > 0) walk_line(v);
  }
  endnodes.push(L.NODES);
  plotpath::mark_pieces(L);
  plotpath::take_line_mesh(*this);
  samplepts.release();
  sampledist.release();
  samplecells.release();
}
