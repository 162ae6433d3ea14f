// The relaxer's one-node minimisers: Newton steps on the barrier potential of a node's ring.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/relax_stars.h"
#include "engine/mesh/relaxer.h"

namespace {

bool finite(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Grows a work vector to n entries; it keeps its largest capacity from node to node.
template <class V>
void fit(V& v, int n) {
  if (v.capacity() < n) v.resize(n, n + n / 2);
  else v.resize(n);
}

// The ring's nodes off the given ones, through the callback; returns their count.
template <class F>
int off_ring(const lvector& ring, int a, int b, int c, F each) {
  int count = 0;
  for (int j = 1; j <= ring.length(); ++j) {
    const int q = ring[j];
    if (q == a || q == b || q == c) continue;
    ++count;
    each(q);
  }
  return count;
}

// x, or +0 when drop is set.
inline double unless(bool drop, double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits &= static_cast<uint64_t>(drop) - 1;
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

// std::fmin without the library call, to the bit: the lesser of two ordered numbers (y
// when they are equal, as the library's), the number when the other is not one.
inline double least(double x, double y) {
  if (x < y) return x;
  if (y <= x) return y;
  return std::isnan(y) ? x : y;
}

// A face's limit from its sum over the ring's nodes off it (corners: its three ring
// positions).
inline void limit_by_ring(double sum, int n, const int32_t* k, double& scale) {
  const int corners_in_ring = 1 + (k[1] != k[0]) + (k[2] != k[0] && k[2] != k[1]);
  const int count = n - corners_in_ring;
  if (count > 0) scale = least(scale, std::sqrt(sum / count));
}

// Faces whose ring sums run side by side: each face's sum keeps its own order over the
// ring, but the sums no longer wait on one another.
constexpr int kLanes = 4;

// Limits the scales of W consecutive faces by the rms distance of the ring's nodes off
// each face from its plane; corners holds three ring positions per face.
template <int W>
void ring_limits(const dplane* P, const int32_t* corners, const dpoint3* rp, int n, double* scales) {
  double nx[W], ny[W], nz[W], d0[W], sum[W];
  int k0[W], k1[W], k2[W];
  for (int w = 0; w < W; ++w) {
    nx[w] = P[w].N.x;
    ny[w] = P[w].N.y;
    nz[w] = P[w].N.z;
    d0[w] = P[w].D0;
    sum[w] = 0;
    k0[w] = corners[3 * w];
    k1[w] = corners[3 * w + 1];
    k2[w] = corners[3 * w + 2];
  }
  for (int j = 0; j < n; ++j) {
    const dpoint3 q = rp[j];
#pragma GCC unroll 4
    for (int w = 0; w < W; ++w) {
      const double e = nx[w] * q.x + ny[w] * q.y + nz[w] * q.z - d0[w];
      // A corner adds +0, which leaves a sum of squares exactly as it was; masked rather
      // than branched on, as the corners come at no predictable place in the ring.
      const bool corner = (j == k0[w]) | (j == k1[w]) | (j == k2[w]);
      sum[w] += unless(corner, e * e);
    }
  }
  for (int w = 0; w < W; ++w) limit_by_ring(sum[w], n, corners + 3 * w, scales[w]);
}

// Four faces' sums in the 256-bit lanes of processors that have them: each lane forms the
// same products and sums in the same order as the plain form, so the same bits. Lanes
// past `live` (1..4) repeat the first face and are not written back.
[[gnu::target("avx2")]] void wide_ring_limits(const dplane* P, const int32_t* corners, const dpoint3* rp, int n,
                                              double* scales, int live) {
  const int f[4] = {0, live > 1 ? 1 : 0, live > 2 ? 2 : 0, live > 3 ? 3 : 0};
  const __m256d nx = _mm256_set_pd(P[f[3]].N.x, P[f[2]].N.x, P[f[1]].N.x, P[f[0]].N.x);
  const __m256d ny = _mm256_set_pd(P[f[3]].N.y, P[f[2]].N.y, P[f[1]].N.y, P[f[0]].N.y);
  const __m256d nz = _mm256_set_pd(P[f[3]].N.z, P[f[2]].N.z, P[f[1]].N.z, P[f[0]].N.z);
  const __m256d d0 = _mm256_set_pd(P[f[3]].D0, P[f[2]].D0, P[f[1]].D0, P[f[0]].D0);
  const int32_t *c0 = corners + 3 * f[0], *c1 = corners + 3 * f[1], *c2 = corners + 3 * f[2], *c3 = corners + 3 * f[3];
  const __m256i k0 = _mm256_set_epi64x(c3[0], c2[0], c1[0], c0[0]);
  const __m256i k1 = _mm256_set_epi64x(c3[1], c2[1], c1[1], c0[1]);
  const __m256i k2 = _mm256_set_epi64x(c3[2], c2[2], c1[2], c0[2]);
  __m256d sum = _mm256_setzero_pd();
  for (int j = 0; j < n; ++j) {
    const __m256d qx = _mm256_broadcast_sd(&rp[j].x), qy = _mm256_broadcast_sd(&rp[j].y),
                  qz = _mm256_broadcast_sd(&rp[j].z);
    const __m256d e =
        _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, qx), _mm256_mul_pd(ny, qy)), _mm256_mul_pd(nz, qz)), d0);
    const __m256i at = _mm256_set1_epi64x(j);
    const __m256i corner =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi64(at, k0), _mm256_cmpeq_epi64(at, k1)), _mm256_cmpeq_epi64(at, k2));
    sum = _mm256_add_pd(sum, _mm256_andnot_pd(_mm256_castsi256_pd(corner), _mm256_mul_pd(e, e)));
  }
  double lanes[4];
  _mm256_storeu_pd(lanes, sum);
  for (int w = 0; w < live; ++w) limit_by_ring(lanes[w], n, corners + 3 * w, scales[w]);
}

}  // namespace

bool relaxer::meshmin2(int a, const dvector& S) {
  TRACE("relaxer::meshmin2");
  coremesh& M = *mesh;
  const lvector& cells = M.NODECELLS[a];
  const int m = cells.length();
  if (m == 0) return true;
  fit(second, m);
  fit(third, m);
  fit(normals, m);
  fit(offsets, m);
  fit(scales, m);
  fit(nxx, m);
  fit(nxy, m);
  fit(nyy, m);
  ring.resize(0);
  double total = 0;
  for (int i = 1; i <= m; ++i) {
    const int c = cells[i];
    const int k = M.nodix_index(c, a);
    const int h = M.NODIX(c, tri_rotation[k][2]), f = M.NODIX(c, tri_rotation[k][3]);
    second[i] = h;
    third[i] = f;
    ring.push_unique(h);
    ring.push_unique(f);
    const dpoint3 &Ph = M.POS[h], &Pf = M.POS[f];
    dpoint n{-(Pf.y - Ph.y), Pf.x - Ph.x};
    n = (1 / std::hypot(n.x, n.y)) * n;
    normals[i] = n;
    offsets[i] = n.x * Ph.x + n.y * Ph.y;
    scales[i] = (S[a] + S[h] + S[f]) / 3;
    nxx[i] = n.x * n.x;
    nxy[i] = n.x * n.y;
    nyy[i] = n.y * n.y;
    total += scales[i];
  }
  const double stop = 0.001 * total / m;
  // No side may ask for more room than the ring around it gives.
  for (int i = 1; i <= m; ++i) {
    double sum = 0;
    const dpoint n = normals[i];
    const int count = off_ring(ring, second[i], third[i], 0, [&](int q) {
      const double e = n.x * M.POS[q].x + n.y * M.POS[q].y - offsets[i];
      sum += e * e;
    });
    if (count > 0) scales[i] = std::fmin(scales[i], std::sqrt(0.5 * sum / count));
  }

  const dpoint3 start = M.POS[a];
  double X = start.x, Y = start.y;
  const double t = rate, c2 = 2 * quad;
  for (int step = 1; step <= kNewtonSteps; ++step) {
    double hxx = 0, hxy = 0, hyy = 0, gx = 0, gy = 0;
    for (int i = 1; i <= m; ++i) {
      const double v = scales[i];
      const double u = (normals[i].x * X + normals[i].y * Y - offsets[i]) / v;
      const double E = std::exp(-t * u);
      const double d1 = (-t * E + c2 * u) / v;
      const double d2 = (t * t * E + c2) / (v * v);
      hxx += d2 * nxx[i];
      hxy += d2 * nxy[i];
      hyy += d2 * nyy[i];
      gx -= d1 * normals[i].x;
      gy -= d1 * normals[i].y;
    }
    double Dx = 0, Dy = 0;
    if (!solve_2x2(Dx, Dy, hxx, hxy, hxy, hyy, gx, gy) || !finite(Dx, Dy, 0) || !finite(X + Dx, Y + Dy, 0)) {
      M.POS[a] = start;
      return false;
    }
    X += Dx;
    Y += Dy;
    M.POS[a].x = X;
    M.POS[a].y = Y;
    if (std::hypot(Dx, Dy) <= stop) break;
  }
  return true;
}

bool relaxer::meshmin3(int a, const dvector& S) {
  TRACE("relaxer::meshmin3");
  // A node without cells has no star.
  if (mesh->NODECELLS[a].length() == 0) return true;
  star_ring.clear();
  star_corners.clear();
  relax_stars::add(*mesh, a, star_ring, star_corners);
  return min3(a, S, star_ring.data(), static_cast<int>(star_ring.size()), star_corners.data(),
              static_cast<int>(star_corners.size() / 3));
}

bool relaxer::min3(int a, const dvector& S, const int32_t* ring_nodes, int n, const int32_t* corners, int m) {
  coremesh& M = *mesh;
  if (m == 0) return true;
  if (m > pool_capacity) {
    drop_pool();
    make_pool(m + 20);
  }
  hessian.Resize(3, 3, 0);
  fit(scales, m);
  fit(ring_pos, n);
  fit(ring_size, n);
  planes.resize(m, planes.cap < m ? m + m / 2 : 0);
  for (int j = 0; j < n; ++j) {
    ring_pos[j + 1] = M.POS[ring_nodes[j]];
    ring_size[j + 1] = S[ring_nodes[j]];
  }
  const dpoint3* rp = &ring_pos[1];
  const double* rs = &ring_size[1];
  double total = 0;
  for (int i = 1; i <= m; ++i) {
    const int32_t* k = corners + 3 * (i - 1);
    dplane& P = planes[i];
    P.build(rp[k[0]], rp[k[1]], rp[k[2]]);
    scales[i] = std::sqrt((rs[k[0]] + rs[k[1]] + rs[k[2]]) / 3 * S[a]);
    total += scales[i];
  }
  const double stop = 0.001 * total / m;
  // No face may ask for more room than the ring around it gives.
  int i = 1;
  if (wide_lanes)
    for (; i <= m; i += kLanes)
      wide_ring_limits(&planes[i], corners + 3 * (i - 1), rp, n, &scales[i], m - i + 1 < kLanes ? m - i + 1 : kLanes);
  for (; i + kLanes - 1 <= m; i += kLanes) ring_limits<kLanes>(&planes[i], corners + 3 * (i - 1), rp, n, &scales[i]);
  for (; i <= m; ++i) ring_limits<1>(&planes[i], corners + 3 * (i - 1), rp, n, &scales[i]);

  const dpoint3 start = M.POS[a];
  dpoint3 X = start;
  const double t = rate, c2 = 2 * quad;
  for (int step = 1; step <= kNewtonSteps; ++step) {
    // The Newton matrix is summed in place of its dmatrix straight from the normals (the
    // products N N^T are formed here, not stored per face and read back): the same sums in
    // the same order. N N^T is symmetric to the bit, and so is the sum: its upper half is
    // formed and mirrored.
    double hxx = 0, hxy = 0, hxz = 0, hyy = 0, hyz = 0, hzz = 0;
    dpoint3 g{0, 0, 0};
    for (int i = 1; i <= m; ++i) {
      const double v = scales[i];
      const dplane& P = planes[i];
      const double u = P.distance(X) / v;
      const double E = std::exp(-t * u);
      const double w = (c2 + t * t * E) / (v * v);
      const dpoint3 N = P.N;
      hxx = hxx + w * (N.x * N.x);
      hxy = hxy + w * (N.x * N.y);
      hxz = hxz + w * (N.x * N.z);
      hyy = hyy + w * (N.y * N.y);
      hyz = hyz + w * (N.y * N.z);
      hzz = hzz + w * (N.z * N.z);
      g = g - ((-t * E + c2 * u) / v) * N;
    }
    hessian(1, 1) = hxx;
    hessian(1, 2) = hessian(2, 1) = hxy;
    hessian(1, 3) = hessian(3, 1) = hxz;
    hessian(2, 2) = hyy;
    hessian(2, 3) = hessian(3, 2) = hyz;
    hessian(3, 3) = hzz;
    dpoint3 D;
    if (!hessian.solve3_vectors(D, g) || !finite(D.x, D.y, D.z) || !finite(X.x + D.x, X.y + D.y, X.z + D.z)) {
      M.POS[a] = start;
      return false;
    }
    X = X + D;
    M.POS[a] = X;
    if (D.magnitude() <= stop) break;
  }
  // The barrier is finite on the faces: in a thin layer the minimum can lie beyond one,
  // which would turn its cell inside out. The node then goes part of the way, as far as
  // every cell stays positive, or stays; a node whose cells were already folded may move
  // only where the worst of them gets better.
  auto worst = [&](const dpoint3& at) {
    double w = 1e300;
    for (int i = 1; i <= m; ++i) w = least(w, planes[i].distance(at));
    return w;
  };
  // The worst cell at the start is needed only once a move folds one.
  double before = 0;
  bool before_known = false;
  for (int half = 0; half <= kFoldBacks; ++half) {
    const double after = worst(X);
    if (after > 0) return true;
    if (!before_known) {
      before = worst(start);
      before_known = true;
    }
    if (after > before) return true;
    X = start + 0.5 * (X - start);
    M.POS[a] = X;
  }
  M.POS[a] = start;
  return false;
}
