// The centroid pull of tetrahedron meshes, weighted by the node sizes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <immintrin.h>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"

namespace {

constexpr int kSweeps3 = 101;
// A blocked step is tried at half, quarter and eighth length before the node stays.
constexpr int kHalvings = 3;

// A node's position padded to four doubles, so that the wide pull reads it in one load.
struct alignas(32) point4 {
  double x, y, z, pad;
};

// The corners of a cell and the square of its mean size. Nodes only move during the pass,
// so the cells' corners and sizes are read from the mesh once rather than every sweep.
struct pull_cell {
  int32_t v[4];
  double s2;
};

// The live cells of each moving node, as their four corners in cell order: the fold test
// of a move reads them without going through the node's cell list and the cell table.
struct node_cells {
  std::vector<int32_t> start;  // per moving node (0-based): its first corner; one more at the end
  std::vector<int32_t> corners;
  void build(const coremesh& m, const lvector& nodes) {
    start.assign(static_cast<size_t>(nodes.length()) + 1, 0);
    size_t n = 0;
    for (int i = 1; i <= nodes.length(); ++i) n += static_cast<size_t>(m.NODECELLS[nodes[i]].length());
    corners.reserve(4 * n);
    for (int i = 1; i <= nodes.length(); ++i) {
      const lvector& cells = m.NODECELLS[nodes[i]];
      for (int j = 1; j <= cells.length(); ++j) {
        const int c = cells[j];
        if (!m.cell_in_use(c)) continue;
        for (int k = 1; k <= 4; ++k) corners.push_back(m.NODIX(c, k));
      }
      start[static_cast<size_t>(i)] = static_cast<int32_t>(corners.size());
    }
  }
};

// Whether the cell's volume, tet_signed_volume's product over 6, is positive: the product
// itself above three of the least subnormal (below that the division by 6 rounds to 0).
[[gnu::always_inline]] inline bool positive(const point4* Q, const int32_t* v) {
  const point4 &p1 = Q[v[0]], &p2 = Q[v[1]], &p3 = Q[v[2]], &p4 = Q[v[3]];
  const dpoint3 a{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z}, b{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
  return dot(dpoint3{p4.x - p1.x, p4.y - p1.y, p4.z - p1.z}, cross(a, b)) > 0x1.8p-1073;
}

// Whether the cell, not positive now, was positive with the node at `from`.
bool was_positive(point4* Q, int node, const point4& from, const int32_t* v) {
  const point4 to = Q[node];
  Q[node] = from;
  const bool was = positive(Q, v);
  Q[node] = to;
  return was;
}

// Whether one of the node's cells (corners first .. last) that was positive with the node
// at `from` is not now.
bool turns_a_cell(point4* Q, int node, const point4& from, const int32_t* first, const int32_t* last) {
  for (const int32_t* v = first; v != last; v += 4)
    if (!positive(Q, v) && was_positive(Q, node, from, v)) return true;
  return false;
}

// The coordinates of corner c of four cells in three lanes each, from their padded points.
[[gnu::target("avx2"), gnu::always_inline]] inline void corner_lanes(const double* q, const int32_t* const* v, int c,
                                                                     __m256d& x, __m256d& y, __m256d& z) {
  const __m256d p0 = _mm256_load_pd(q + 4 * v[0][c]), p1 = _mm256_load_pd(q + 4 * v[1][c]),
                p2 = _mm256_load_pd(q + 4 * v[2][c]), p3 = _mm256_load_pd(q + 4 * v[3][c]);
  const __m256d xz01 = _mm256_unpacklo_pd(p0, p1), y01 = _mm256_unpackhi_pd(p0, p1);
  const __m256d xz23 = _mm256_unpacklo_pd(p2, p3), y23 = _mm256_unpackhi_pd(p2, p3);
  x = _mm256_permute2f128_pd(xz01, xz23, 0x20);
  y = _mm256_permute2f128_pd(y01, y23, 0x20);
  z = _mm256_permute2f128_pd(xz01, xz23, 0x31);
}

// positive for four cells at once, a lane per cell, as a mask of the lanes that pass:
// each lane forms positive's operations in its order, so the same answers.
[[gnu::target("avx2")]] unsigned wide_positive(const point4* Q, const int32_t* const* v) {
  const double* q = &Q[0].x;
  __m256d x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4;
  corner_lanes(q, v, 0, x1, y1, z1);
  corner_lanes(q, v, 1, x2, y2, z2);
  corner_lanes(q, v, 2, x3, y3, z3);
  corner_lanes(q, v, 3, x4, y4, z4);
  const __m256d ax = _mm256_sub_pd(x2, x1), ay = _mm256_sub_pd(y2, y1), az = _mm256_sub_pd(z2, z1);
  const __m256d bx = _mm256_sub_pd(x3, x1), by = _mm256_sub_pd(y3, y1), bz = _mm256_sub_pd(z3, z1);
  const __m256d dx = _mm256_sub_pd(x4, x1), dy = _mm256_sub_pd(y4, y1), dz = _mm256_sub_pd(z4, z1);
  const __m256d cx = _mm256_sub_pd(_mm256_mul_pd(ay, bz), _mm256_mul_pd(az, by));
  const __m256d cy = _mm256_sub_pd(_mm256_mul_pd(az, bx), _mm256_mul_pd(ax, bz));
  const __m256d cz = _mm256_sub_pd(_mm256_mul_pd(ax, by), _mm256_mul_pd(ay, bx));
  const __m256d det =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, cx), _mm256_mul_pd(dy, cy)), _mm256_mul_pd(dz, cz));
  return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(det, _mm256_set1_pd(0x1.8p-1073), _CMP_GT_OQ)));
}

// turns_a_cell with four cells' products at a time; the lanes past the last cell repeat it.
[[gnu::target("avx2")]] bool wide_turns_a_cell(point4* Q, int node, const point4& from, const int32_t* first,
                                               const int32_t* last) {
  const int cells = static_cast<int>(last - first) / 4;
  for (int i = 0; i < cells; i += 4) {
    const int32_t* v[4];
    for (int w = 0; w < 4; ++w) v[w] = first + 4 * std::min(i + w, cells - 1);
    const unsigned lanes = cells - i >= 4 ? 0xFu : (1u << (cells - i)) - 1;
    for (unsigned bad = ~wide_positive(Q, v) & lanes; bad != 0; bad &= bad - 1)
      if (was_positive(Q, node, from, v[__builtin_ctz(bad)])) return true;
  }
  return false;
}

// Each cell's pull on its corners: the weight w = |C - P|^2 / s^2 of its centre C,
// added to the corner's sums of w C and of w (T, four a node: x, y, z, w).
void plain_pull(const std::vector<pull_cell>& cells, const point4* Q, double* T) {
  for (const pull_cell& p : cells) {
    const point4 &a = Q[p.v[0]], &b = Q[p.v[1]], &c = Q[p.v[2]], &d = Q[p.v[3]];
    // A quarter is exact: the product and the quotient by 4 round the same number.
    const dpoint3 C = 0.25 * dpoint3{((a.x + b.x) + c.x) + d.x, ((a.y + b.y) + c.y) + d.y, ((a.z + b.z) + c.z) + d.z};
    for (int k : p.v) {
      const point4& P = Q[k];
      const double w = distance2(C, dpoint3{P.x, P.y, P.z}) / p.s2;
      double* t = T + 4 * k;
      t[0] += w * C.x;
      t[1] += w * C.y;
      t[2] += w * C.z;
      t[3] += w;
    }
  }
}

// The same in the processor's 256-bit lanes: a lane per coordinate for the centre and the
// sums, a lane per corner for the weights; each lane forms the plain form's operations in
// its order, so the same bits.
[[gnu::target("avx2")]] void wide_pull(const std::vector<pull_cell>& cells, const point4* Q, double* T) {
  const double* q = &Q[0].x;
  const __m256d quarter = _mm256_set1_pd(0.25), one = _mm256_setr_pd(0, 0, 0, 1);
  for (const pull_cell& p : cells) {
    const __m256d a = _mm256_load_pd(q + 4 * p.v[0]), b = _mm256_load_pd(q + 4 * p.v[1]),
                  c = _mm256_load_pd(q + 4 * p.v[2]), d = _mm256_load_pd(q + 4 * p.v[3]);
    const __m256d C = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a, b), c), d), quarter);
    const __m256d da = _mm256_sub_pd(C, a), db = _mm256_sub_pd(C, b), dc = _mm256_sub_pd(C, c),
                  dd = _mm256_sub_pd(C, d);
    const __m256d sa = _mm256_mul_pd(da, da), sb = _mm256_mul_pd(db, db), sc = _mm256_mul_pd(dc, dc),
                  sd = _mm256_mul_pd(dd, dd);
    // Transposed: a lane per corner.
    const __m256d lo_ab = _mm256_unpacklo_pd(sa, sb), hi_ab = _mm256_unpackhi_pd(sa, sb);
    const __m256d lo_cd = _mm256_unpacklo_pd(sc, sd), hi_cd = _mm256_unpackhi_pd(sc, sd);
    const __m256d X = _mm256_permute2f128_pd(lo_ab, lo_cd, 0x20), Y = _mm256_permute2f128_pd(hi_ab, hi_cd, 0x20),
                  Z = _mm256_permute2f128_pd(lo_ab, lo_cd, 0x31);
    const __m256d w = _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(X, Y), Z), _mm256_set1_pd(p.s2));
    const __m256d C1 = _mm256_blend_pd(C, one, 0x8);
    const __m256d w0 = _mm256_permute4x64_pd(w, 0x00), w1 = _mm256_permute4x64_pd(w, 0x55),
                  w2 = _mm256_permute4x64_pd(w, 0xAA), w3 = _mm256_permute4x64_pd(w, 0xFF);
    // One corner after another: a cell naming a node twice adds to it twice, in order.
    double* t0 = T + 4 * p.v[0];
    _mm256_storeu_pd(t0, _mm256_add_pd(_mm256_loadu_pd(t0), _mm256_mul_pd(w0, C1)));
    double* t1 = T + 4 * p.v[1];
    _mm256_storeu_pd(t1, _mm256_add_pd(_mm256_loadu_pd(t1), _mm256_mul_pd(w1, C1)));
    double* t2 = T + 4 * p.v[2];
    _mm256_storeu_pd(t2, _mm256_add_pd(_mm256_loadu_pd(t2), _mm256_mul_pd(w2, C1)));
    double* t3 = T + 4 * p.v[3];
    _mm256_storeu_pd(t3, _mm256_add_pd(_mm256_loadu_pd(t3), _mm256_mul_pd(w3, C1)));
  }
}

}  // namespace

int coremesh::stretch_mesh3(double tolerance, int region, const dvector& S, bool lanes) {
  TRACE("coremesh3::stretch_mesh3");
  const uint32_t start = clock_ms(0);
  __builtin_cpu_init();
  const bool wide = lanes && __builtin_cpu_supports("avx2");
  std::vector<pull_cell> cells;
  lvector nodes;
  for (int c = 1; c <= NCELLS; ++c)
    if (cell_in_use(c) && (region == 0 || CELLREG[c] == region)) {
      pull_cell p{{NODIX(c, 1), NODIX(c, 2), NODIX(c, 3), NODIX(c, 4)}, 0};
      const double s = (S[p.v[0]] + S[p.v[1]] + S[p.v[2]] + S[p.v[3]]) / 4;
      p.s2 = s * s;
      cells.push_back(p);
    }
  for (int k = 1; k <= NODES; ++k)
    if (node_in_use(k) && NODEKIND[k] == interior_node && (region == 0 || KINDEX[k] == region)) nodes.push(k);
  node_cells own;
  own.build(*this, nodes);
  // The pass works on padded copies of the positions and writes the moving nodes back.
  std::vector<point4> Q(static_cast<size_t>(NODES) + 1);
  for (int k = 1; k <= NODES; ++k) Q[static_cast<size_t>(k)] = point4{POS[k].x, POS[k].y, POS[k].z, 0};
  std::vector<double> T(4 * (static_cast<size_t>(NODES) + 1));
  int sweep = 0;
  while (sweep < kSweeps3) {
    ++sweep;
    std::fill(T.begin(), T.end(), 0.0);
    if (wide) wide_pull(cells, Q.data(), T.data());
    else plain_pull(cells, Q.data(), T.data());
    double sum = 0;
    for (int i = 1; i <= nodes.length(); ++i) {
      const int k = nodes[i];
      const double* t = &T[4 * static_cast<size_t>(k)];
      if (t[3] == 0) continue;
      const point4 from = Q[static_cast<size_t>(k)];
      const dpoint3 d = dpoint3{t[0], t[1], t[2]} / t[3] - dpoint3{from.x, from.y, from.z};
      // The pull toward centroids can carry a node through a face of its own cells (a
      // mesh still growing has cells on one side only): the step is halved until no cell
      // of the node turns over, or the node stays.
      const int32_t* first = own.corners.data() + own.start[static_cast<size_t>(i - 1)];
      const int32_t* last = own.corners.data() + own.start[static_cast<size_t>(i)];
      dpoint3 step = 0.5 * d;
      for (int tries = 0;; ++tries, step = 0.5 * step) {
        Q[static_cast<size_t>(k)] = point4{from.x + step.x, from.y + step.y, from.z + step.z, 0};
        if (!(wide ? wide_turns_a_cell(Q.data(), k, from, first, last) : turns_a_cell(Q.data(), k, from, first, last)))
          break;
        if (tries == kHalvings) {
          Q[static_cast<size_t>(k)] = from;
          step = dpoint3{};
          break;
        }
      }
      sum += (2 * step).magnitude2();
    }
    if (std::sqrt(sum) < tolerance) break;
  }
  for (int i = 1; i <= nodes.length(); ++i) {
    const point4& q = Q[static_cast<size_t>(nodes[i])];
    POS[nodes[i]] = dpoint3{q.x, q.y, q.z};
  }
  std::fprintf(thread_out(), "STRETCH_MESH3 TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  return sweep;
}
