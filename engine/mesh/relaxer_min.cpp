// The relaxer's one-node minimisers: Newton steps on the barrier potential of a node's ring.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dplane.h"
#include "baselib/numerics/wide_exp.h"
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
inline int off_face(int n, const int32_t* k) { return n - (1 + (k[1] != k[0]) + (k[2] != k[0] && k[2] != k[1])); }

inline void limit_by_ring(double sum, int n, const int32_t* k, double& scale) {
  const int count = off_face(n, k);
  if (count > 0) scale = least(scale, std::sqrt(sum / count));
}

// Faces whose planes and Newton terms run side by side: each face keeps its own
// order of operations, but the faces no longer wait on one another.
constexpr int kLanes = 4;

// The faces of one star, one array per quantity (structure of arrays), each `stride`
// long, a multiple of the lanes: the lanes past the last face repeat the first.
enum face_field {
  kNx, kNy, kNz, kD0,           // the face's plane N . x = D0
  kScale, kScale2,              // its scale v and v^2
  kXX, kXY, kXZ, kYY, kYZ, kZZ, // the products of the normal's coordinates
  kU, kE,                       // one Newton step: the scaled distance and its exponential
  kHXX, kHXY, kHXZ, kHYY, kHYZ, kHZZ, kGX, kGY, kGZ,  // and the face's terms of the sums
  kFaceFields
};

struct star_faces {
  double* base;
  int stride;
  double* operator[](face_field f) const { return base + static_cast<ptrdiff_t>(f) * stride; }
};

// The planes and scales of faces [from, to), the products of their normals: the same
// operations in the same order as dplane::build, face by face.
void build_faces(const star_faces& F, const int32_t* corners, const dpoint3* rp, const double* rs, double Sa,
                 int from, int to) {
  for (int i = from; i < to; ++i) {
    const int32_t* k = corners + 3 * i;
    dplane P;
    P.build(rp[k[0]], rp[k[1]], rp[k[2]]);
    F[kNx][i] = P.N.x;
    F[kNy][i] = P.N.y;
    F[kNz][i] = P.N.z;
    F[kD0][i] = P.D0;
    F[kScale][i] = std::sqrt((rs[k[0]] + rs[k[1]] + rs[k[2]]) / 3 * Sa);
    F[kXX][i] = P.N.x * P.N.x;
    F[kXY][i] = P.N.x * P.N.y;
    F[kXZ][i] = P.N.x * P.N.z;
    F[kYY][i] = P.N.y * P.N.y;
    F[kYZ][i] = P.N.y * P.N.z;
    F[kZZ][i] = P.N.z * P.N.z;
  }
}

static_assert(sizeof(dpoint3) == 3 * sizeof(double), "a ring position is three doubles, end to end");

// The coordinates of corner c of four faces (corner lists k) in three lanes each: each
// point is read as four doubles (its three and the next point's first; the ring keeps
// one point more than it uses) and the four are turned over.
[[gnu::target("avx2"), gnu::always_inline]] inline void corner_lanes(const dpoint3* rp, const int32_t* const* k, int c,
                                                                     __m256d& x, __m256d& y, __m256d& z) {
  const __m256d p0 = _mm256_loadu_pd(&rp[k[0][c]].x), p1 = _mm256_loadu_pd(&rp[k[1][c]].x),
                p2 = _mm256_loadu_pd(&rp[k[2][c]].x), p3 = _mm256_loadu_pd(&rp[k[3][c]].x);
  const __m256d xz01 = _mm256_unpacklo_pd(p0, p1), y01 = _mm256_unpackhi_pd(p0, p1);
  const __m256d xz23 = _mm256_unpacklo_pd(p2, p3), y23 = _mm256_unpackhi_pd(p2, p3);
  x = _mm256_permute2f128_pd(xz01, xz23, 0x20);
  y = _mm256_permute2f128_pd(y01, y23, 0x20);
  z = _mm256_permute2f128_pd(xz01, xz23, 0x31);
}

// Four faces at a time in the processor's 256-bit lanes (the face of a lane past m is the
// first): each lane forms the plain form's operations in its order, so the same bits.
[[gnu::target("avx2")]] void wide_build_faces(const star_faces& F, const int32_t* corners, const dpoint3* rp,
                                              const double* rs, double Sa, int m) {
  const __m256d third = _mm256_set1_pd(3), sa = _mm256_set1_pd(Sa), zero = _mm256_setzero_pd();
  for (int i = 0; i < F.stride; i += kLanes) {
    const int32_t* k[4];
    for (int w = 0; w < 4; ++w) k[w] = corners + 3 * (i + w < m ? i + w : 0);
    __m256d x1, y1, z1, x2, y2, z2, x3, y3, z3;
    corner_lanes(rp, k, 0, x1, y1, z1);
    corner_lanes(rp, k, 1, x2, y2, z2);
    corner_lanes(rp, k, 2, x3, y3, z3);
    const __m256d ax = _mm256_sub_pd(x2, x1), ay = _mm256_sub_pd(y2, y1), az = _mm256_sub_pd(z2, z1);
    const __m256d bx = _mm256_sub_pd(x3, x1), by = _mm256_sub_pd(y3, y1), bz = _mm256_sub_pd(z3, z1);
    const __m256d cx = _mm256_sub_pd(_mm256_mul_pd(ay, bz), _mm256_mul_pd(az, by));
    const __m256d cy = _mm256_sub_pd(_mm256_mul_pd(az, bx), _mm256_mul_pd(ax, bz));
    const __m256d cz = _mm256_sub_pd(_mm256_mul_pd(ax, by), _mm256_mul_pd(ay, bx));
    const __m256d mag = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(cx, cx), _mm256_mul_pd(cy, cy)), _mm256_mul_pd(cz, cz)));
    // A flat face keeps its cross product as its normal.
    const __m256d flat = _mm256_cmp_pd(mag, zero, _CMP_EQ_OQ);
    const __m256d nx = _mm256_blendv_pd(_mm256_div_pd(cx, mag), cx, flat);
    const __m256d ny = _mm256_blendv_pd(_mm256_div_pd(cy, mag), cy, flat);
    const __m256d nz = _mm256_blendv_pd(_mm256_div_pd(cz, mag), cz, flat);
    _mm256_storeu_pd(F[kNx] + i, nx);
    _mm256_storeu_pd(F[kNy] + i, ny);
    _mm256_storeu_pd(F[kNz] + i, nz);
    _mm256_storeu_pd(F[kD0] + i,
                     _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, x1), _mm256_mul_pd(ny, y1)), _mm256_mul_pd(nz, z1)));
    const __m256d size = _mm256_set_pd(rs[k[3][0]], rs[k[2][0]], rs[k[1][0]], rs[k[0][0]]);
    const __m256d size1 = _mm256_set_pd(rs[k[3][1]], rs[k[2][1]], rs[k[1][1]], rs[k[0][1]]);
    const __m256d size2 = _mm256_set_pd(rs[k[3][2]], rs[k[2][2]], rs[k[1][2]], rs[k[0][2]]);
    _mm256_storeu_pd(F[kScale] + i,
                     _mm256_sqrt_pd(_mm256_mul_pd(_mm256_div_pd(_mm256_add_pd(_mm256_add_pd(size, size1), size2), third), sa)));
    _mm256_storeu_pd(F[kXX] + i, _mm256_mul_pd(nx, nx));
    _mm256_storeu_pd(F[kXY] + i, _mm256_mul_pd(nx, ny));
    _mm256_storeu_pd(F[kXZ] + i, _mm256_mul_pd(nx, nz));
    _mm256_storeu_pd(F[kYY] + i, _mm256_mul_pd(ny, ny));
    _mm256_storeu_pd(F[kYZ] + i, _mm256_mul_pd(ny, nz));
    _mm256_storeu_pd(F[kZZ] + i, _mm256_mul_pd(nz, nz));
  }
}

// Limits the scales of W consecutive faces from `first` by the rms distance of the ring's
// nodes off each face from its plane; corners holds three ring positions per face.
template <int W>
void ring_limits(const star_faces& F, int first, const int32_t* corners, const dpoint3* rp, int n) {
  double nx[W], ny[W], nz[W], d0[W], sum[W];
  int k0[W], k1[W], k2[W];
  for (int w = 0; w < W; ++w) {
    nx[w] = F[kNx][first + w];
    ny[w] = F[kNy][first + w];
    nz[w] = F[kNz][first + w];
    d0[w] = F[kD0][first + w];
    sum[w] = 0;
    k0[w] = corners[3 * (first + w)];
    k1[w] = corners[3 * (first + w) + 1];
    k2[w] = corners[3 * (first + w) + 2];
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
  for (int w = 0; w < W; ++w) limit_by_ring(sum[w], n, corners + 3 * (first + w), F[kScale][first + w]);
}

// The ring's moments about its first node, for telling apart the faces whose ring lies
// plainly off their plane: those the ring does not limit, and they need no ring sum.
struct ring_moments {
  int n = 0;
  dpoint3 c;                              // the first node
  double sx = 0, sy = 0, sz = 0;          // sum of q - c
  double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;  // sum of (q - c)(q - c)^T
  double far = 0;                         // the largest coordinate of the ring, in size

  void build(const dpoint3* rp, int count) {
    n = count;
    c = rp[0];
    for (int j = 0; j < n; ++j) {
      const double x = rp[j].x - c.x, y = rp[j].y - c.y, z = rp[j].z - c.z;
      sx += x;
      sy += y;
      sz += z;
      xx += x * x;
      xy += x * y;
      xz += x * z;
      yy += y * y;
      yz += y * z;
      zz += z * z;
      // A NaN coordinate leaves `far` alone, but makes the sums NaN: no face passes then.
      const double size = std::max(std::fabs(rp[j].x), std::max(std::fabs(rp[j].y), std::fabs(rp[j].z)));
      far = size > far ? size : far;
    }
  }

  // Whether the face's ring sum is sure to leave its scale v as it is. The moments give
  // the sum of squared distances of every ring node (its corners add next to nothing)
  // in another order of operations; the margin, 10^-9 n A^2 with A a bound of every
  // distance, lies some 10^5 times above what rounding can move either sum, so a face
  // that passes would come out unlimited to the bit, and any other (or one with values
  // out of range) takes the sum.
  bool leaves(double nx, double ny, double nz, double d0, double v, double count) const {
    const double a = (std::fabs(nx) + std::fabs(ny) + std::fabs(nz)) * far + std::fabs(d0);
    if (!(a >= 1e-100 && a <= 1e100 && v >= 1e-100 && v <= 1e100)) return false;
    const double e = d0 - (nx * c.x + ny * c.y + nz * c.z);
    const double quad = nx * (nx * xx + 2 * (ny * xy + nz * xz)) + ny * (ny * yy + 2 * nz * yz) + nz * nz * zz;
    const double sum = quad - 2 * e * (nx * sx + ny * sy + nz * sz) + n * e * e;
    return sum - 1e-9 * n * a * a >= count * v * v * (1 + 1e-6);
  }
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256d mul(__m256d x, __m256d y) { return _mm256_mul_pd(x, y); }
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d add(__m256d x, __m256d y) { return _mm256_add_pd(x, y); }
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d at(double x) { return _mm256_set1_pd(x); }

// The same test of four faces from `first` in the 256-bit lanes, as a mask of the lanes
// that pass (its rounding differs from the plain form's, but not past the margin).
[[gnu::target("avx2")]] unsigned wide_leaves(const ring_moments& R, const star_faces& F, const double* count,
                                             int first) {
  const __m256d nx = _mm256_loadu_pd(F[kNx] + first), ny = _mm256_loadu_pd(F[kNy] + first),
                nz = _mm256_loadu_pd(F[kNz] + first), d0 = _mm256_loadu_pd(F[kD0] + first),
                v = _mm256_loadu_pd(F[kScale] + first);
  const __m256d sign = _mm256_set1_pd(-0.0), two = _mm256_set1_pd(2), n = _mm256_set1_pd(R.n);
  const __m256d a = add(mul(add(add(_mm256_andnot_pd(sign, nx), _mm256_andnot_pd(sign, ny)), _mm256_andnot_pd(sign, nz)),
                            at(R.far)),
                        _mm256_andnot_pd(sign, d0));
  const __m256d e = _mm256_sub_pd(d0, add(add(mul(nx, at(R.c.x)), mul(ny, at(R.c.y))), mul(nz, at(R.c.z))));
  const __m256d quad = add(add(mul(nx, add(mul(nx, at(R.xx)), mul(two, add(mul(ny, at(R.xy)), mul(nz, at(R.xz)))))),
                               mul(ny, add(mul(ny, at(R.yy)), mul(two, mul(nz, at(R.yz)))))),
                           mul(mul(nz, nz), at(R.zz)));
  const __m256d sum = add(_mm256_sub_pd(quad, mul(mul(two, e), add(add(mul(nx, at(R.sx)), mul(ny, at(R.sy))), mul(nz, at(R.sz))))),
                          mul(mul(n, e), e));
  const __m256d lhs = _mm256_sub_pd(sum, mul(mul(at(1e-9), n), mul(a, a)));
  const __m256d rhs = mul(mul(mul(_mm256_loadu_pd(count + first), v), v), at(1 + 1e-6));
  __m256d ok = _mm256_cmp_pd(lhs, rhs, _CMP_GE_OQ);
  ok = _mm256_and_pd(ok, _mm256_and_pd(_mm256_cmp_pd(a, at(1e-100), _CMP_GE_OQ), _mm256_cmp_pd(a, at(1e100), _CMP_LE_OQ)));
  ok = _mm256_and_pd(ok, _mm256_and_pd(_mm256_cmp_pd(v, at(1e-100), _CMP_GE_OQ), _mm256_cmp_pd(v, at(1e100), _CMP_LE_OQ)));
  return static_cast<unsigned>(_mm256_movemask_pd(ok));
}

// Limits every face's scale by its ring where the ring may limit it; kU holds each
// face's count of ring nodes off it until the Newton steps.
void limit_faces(const star_faces& F, const int32_t* corners, const dpoint3* rp, int n, int m, bool wide) {
  ring_moments R;
  R.build(rp, n);
  double* count = F[kU];
  for (int f = 0; f < F.stride; ++f) count[f] = f < m ? off_face(n, corners + 3 * f) : 0;
  for (int i = 0; i < m; i += kLanes) {
    unsigned pass = 0;
    if (wide) {
      pass = wide_leaves(R, F, count, i);
    } else {
      for (int w = 0; w < kLanes && i + w < m; ++w) {
        const int f = i + w;
        pass |= static_cast<unsigned>(R.leaves(F[kNx][f], F[kNy][f], F[kNz][f], F[kD0][f], F[kScale][f], count[f])) << w;
      }
    }
    for (int w = 0; w < kLanes && i + w < m; ++w)
      if (count[i + w] > 0 && !(pass >> w & 1)) ring_limits<1>(F, i + w, corners, rp, n);
  }
}

// The least signed distance of a point from the faces' planes, NaNs passed over, as the
// plain form's running `least` gives it (to the sign of a zero).
[[gnu::target("avx2")]] double wide_worst(const star_faces& F, const dpoint3& at) {
  const __m256d x = _mm256_set1_pd(at.x), y = _mm256_set1_pd(at.y), z = _mm256_set1_pd(at.z);
  __m256d w = _mm256_set1_pd(1e300);
  for (int i = 0; i < F.stride; i += kLanes) {
    const __m256d d = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(F[kNx] + i), x),
                                                                _mm256_mul_pd(_mm256_loadu_pd(F[kNy] + i), y)),
                                                  _mm256_mul_pd(_mm256_loadu_pd(F[kNz] + i), z)),
                                    _mm256_loadu_pd(F[kD0] + i));
    // The second operand where either is a NaN: a NaN distance leaves w as it was.
    w = _mm256_min_pd(d, w);
  }
  double lanes[4];
  _mm256_storeu_pd(lanes, w);
  return least(least(lanes[0], lanes[1]), least(lanes[2], lanes[3]));
}

// A Newton step's first half over faces [from, to): each face's scaled distance u from X
// and the exponent -t u.
void step_distances(const star_faces& F, const dpoint3& X, double t, int from, int to) {
  for (int i = from; i < to; ++i) {
    const double d = F[kNx][i] * X.x + F[kNy][i] * X.y + F[kNz][i] * X.z - F[kD0][i];
    const double u = d / F[kScale][i];
    F[kU][i] = u;
    F[kE][i] = -t * u;
  }
}

[[gnu::target("avx2")]] void wide_step_distances(const star_faces& F, const dpoint3& X, double t) {
  const __m256d x = _mm256_set1_pd(X.x), y = _mm256_set1_pd(X.y), z = _mm256_set1_pd(X.z), minus_t = _mm256_set1_pd(-t);
  for (int i = 0; i < F.stride; i += kLanes) {
    const __m256d d = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(F[kNx] + i), x),
                                                                _mm256_mul_pd(_mm256_loadu_pd(F[kNy] + i), y)),
                                                  _mm256_mul_pd(_mm256_loadu_pd(F[kNz] + i), z)),
                                    _mm256_loadu_pd(F[kD0] + i));
    const __m256d u = _mm256_div_pd(d, _mm256_loadu_pd(F[kScale] + i));
    _mm256_storeu_pd(F[kU] + i, u);
    _mm256_storeu_pd(F[kE] + i, _mm256_mul_pd(minus_t, u));
  }
}

// Its second half, given each face's exponential E: the face's terms of the Newton
// matrix, w N N^T with w = (c2 + t^2 E) / v^2, and of the gradient, (c2 u - t E) / v N.
void step_terms(const star_faces& F, double t, double c2, int from, int to) {
  for (int i = from; i < to; ++i) {
    const double v = F[kScale][i], u = F[kU][i], E = F[kE][i];
    const double w = (c2 + t * t * E) / F[kScale2][i];
    F[kHXX][i] = w * F[kXX][i];
    F[kHXY][i] = w * F[kXY][i];
    F[kHXZ][i] = w * F[kXZ][i];
    F[kHYY][i] = w * F[kYY][i];
    F[kHYZ][i] = w * F[kYZ][i];
    F[kHZZ][i] = w * F[kZZ][i];
    const double c = (-t * E + c2 * u) / v;
    F[kGX][i] = c * F[kNx][i];
    F[kGY][i] = c * F[kNy][i];
    F[kGZ][i] = c * F[kNz][i];
  }
}

[[gnu::target("avx2")]] void wide_step_terms(const star_faces& F, double t, double c2) {
  const __m256d tt = _mm256_set1_pd(t * t), minus_t = _mm256_set1_pd(-t), cc = _mm256_set1_pd(c2);
  for (int i = 0; i < F.stride; i += kLanes) {
    const __m256d E = _mm256_loadu_pd(F[kE] + i), u = _mm256_loadu_pd(F[kU] + i);
    const __m256d w = _mm256_div_pd(_mm256_add_pd(cc, _mm256_mul_pd(tt, E)), _mm256_loadu_pd(F[kScale2] + i));
    _mm256_storeu_pd(F[kHXX] + i, _mm256_mul_pd(w, _mm256_loadu_pd(F[kXX] + i)));
    _mm256_storeu_pd(F[kHXY] + i, _mm256_mul_pd(w, _mm256_loadu_pd(F[kXY] + i)));
    _mm256_storeu_pd(F[kHXZ] + i, _mm256_mul_pd(w, _mm256_loadu_pd(F[kXZ] + i)));
    _mm256_storeu_pd(F[kHYY] + i, _mm256_mul_pd(w, _mm256_loadu_pd(F[kYY] + i)));
    _mm256_storeu_pd(F[kHYZ] + i, _mm256_mul_pd(w, _mm256_loadu_pd(F[kYZ] + i)));
    _mm256_storeu_pd(F[kHZZ] + i, _mm256_mul_pd(w, _mm256_loadu_pd(F[kZZ] + i)));
    const __m256d c =
        _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(minus_t, E), _mm256_mul_pd(cc, u)), _mm256_loadu_pd(F[kScale] + i));
    _mm256_storeu_pd(F[kGX] + i, _mm256_mul_pd(c, _mm256_loadu_pd(F[kNx] + i)));
    _mm256_storeu_pd(F[kGY] + i, _mm256_mul_pd(c, _mm256_loadu_pd(F[kNy] + i)));
    _mm256_storeu_pd(F[kGZ] + i, _mm256_mul_pd(c, _mm256_loadu_pd(F[kNz] + i)));
  }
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

void relaxer::fit_star(int n, int m) {
  if (m > pool_capacity) {
    drop_pool();
    make_pool(m + 20);
  }
  // One position more than the ring's: the lanes read four doubles from the last.
  fit(ring_pos, n + 1);
  fit(ring_size, n);
  const int stride = (m + kLanes - 1) / kLanes * kLanes;
  const size_t room = static_cast<size_t>(kFaceFields) * static_cast<size_t>(stride);
  if (face_work.size() < room) face_work.resize(room + room / 2);
}

bool relaxer::min3(int a, const dvector& S, const int32_t* ring_nodes, int n, const int32_t* corners, int m) {
  coremesh& M = *mesh;
  if (m == 0) return true;
  fit_star(n, m);
  const int stride = (m + kLanes - 1) / kLanes * kLanes;
  const star_faces F{face_work.data(), stride};
  for (int j = 0; j < n; ++j) {
    ring_pos[j + 1] = M.POS[ring_nodes[j]];
    ring_size[j + 1] = S[ring_nodes[j]];
  }
  const dpoint3* rp = &ring_pos[1];
  const double* rs = &ring_size[1];
  if (wide_lanes) wide_build_faces(F, corners, rp, rs, S[a], m);
  else build_faces(F, corners, rp, rs, S[a], 0, m);
  double total = 0;
  for (int i = 0; i < m; ++i) total += F[kScale][i];
  const double stop = 0.001 * total / m;
  // No face may ask for more room than the ring around it gives.
  if (ring_bounds) {
    limit_faces(F, corners, rp, n, m, wide_lanes);
  } else {
    int i = 0;
    for (; i + kLanes <= m; i += kLanes) ring_limits<kLanes>(F, i, corners, rp, n);
    for (; i < m; ++i) ring_limits<1>(F, i, corners, rp, n);
  }
  // The lanes past the last face (unused) take the first face's scale.
  for (int j = 0; j < stride; ++j) {
    const double v = F[kScale][j < m ? j : 0];
    F[kScale][j] = v;
    F[kScale2][j] = v * v;
  }

  // The node is written once, where it ends: the workers sharing a sweep read the
  // positions of the nodes next to theirs, and each write takes the line from them.
  const dpoint3 start = M.POS[a];
  dpoint3 X = start;
  const double t = rate, c2 = 2 * quad;
  // The lanes past the last face hold the first face's exponent in the wide form.
  const bool wide_exp = wide_lanes && lanes::wide_exp_exact();
  for (int step = 1; step <= kNewtonSteps; ++step) {
    // The faces' terms are formed side by side, then summed face by face in their order.
    // N N^T is symmetric to the bit, and so is the sum: its upper half is formed.
    if (wide_lanes) wide_step_distances(F, X, t);
    else step_distances(F, X, t, 0, m);
    if (wide_exp) lanes::wide_exp(F[kE], stride);
    else
      for (int f = 0; f < m; ++f) F[kE][f] = std::exp(F[kE][f]);
    if (wide_lanes) wide_step_terms(F, t, c2);
    else step_terms(F, t, c2, 0, m);
    double hxx = 0, hxy = 0, hxz = 0, hyy = 0, hyz = 0, hzz = 0;
    dpoint3 g{0, 0, 0};
    for (int f = 0; f < m; ++f) {
      hxx = hxx + F[kHXX][f];
      hxy = hxy + F[kHXY][f];
      hxz = hxz + F[kHXZ][f];
      hyy = hyy + F[kHYY][f];
      hyz = hyz + F[kHYZ][f];
      hzz = hzz + F[kHZZ][f];
      g = g - dpoint3{F[kGX][f], F[kGY][f], F[kGZ][f]};
    }
    dpoint3 D;
    if (!solve_3x3(D.x, D.y, D.z, hxx, hxy, hxz, hxy, hyy, hyz, hxz, hyz, hzz, g.x, g.y, g.z) ||
        !finite(D.x, D.y, D.z) || !finite(X.x + D.x, X.y + D.y, X.z + D.z))
      return false;
    X = X + D;
    if (D.magnitude() <= stop) break;
  }
  // The barrier is finite on the faces: in a thin layer the minimum can lie beyond one,
  // which would turn its cell inside out. The node then goes part of the way, as far as
  // every cell stays positive, or stays; a node whose cells were already folded may move
  // only where the worst of them gets better.
  // Only its sign and its order against the start's matter, which a zero's sign leaves alone.
  auto worst = [&](const dpoint3& at) {
    if (wide_lanes) return wide_worst(F, at);
    double w = 1e300;
    for (int f = 0; f < m; ++f) w = least(w, F[kNx][f] * at.x + F[kNy][f] * at.y + F[kNz][f] * at.z - F[kD0][f]);
    return w;
  };
  // The worst cell at the start is needed only once a move folds one.
  double before = 0;
  bool before_known = false;
  for (int half = 0; half <= kFoldBacks; ++half) {
    const double after = worst(X);
    if (!before_known && after <= 0) {
      before = worst(start);
      before_known = true;
    }
    if (after > 0 || after > before) {
      M.POS[a] = X;
      return true;
    }
    X = start + 0.5 * (X - start);
  }
  return false;
}
