// The relaxer's one-node minimisers: Newton steps on the barrier potential of a node's ring.
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"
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
  coremesh& M = *mesh;
  const lvector& cells = M.NODECELLS[a];
  const int m = cells.length();
  if (m == 0) return true;
  if (m > pool_capacity) {
    drop_pool();
    make_pool(m + 20);
  }
  hessian.Resize(3, 3, 0);
  fit(first, m);
  fit(second, m);
  fit(third, m);
  fit(scales, m);
  planes.resize(m, planes.cap < m ? m + m / 2 : 0);
  ring.resize(0);
  double total = 0;
  for (int i = 1; i <= m; ++i) {
    const int c = cells[i];
    const uint8_t* face = tet_face_nodes[1][M.nodix_index(c, a)];
    const int q = M.NODIX(c, face[1]), e = M.NODIX(c, face[2]), f = M.NODIX(c, face[3]);
    first[i] = q;
    second[i] = e;
    third[i] = f;
    ring.push_unique(q);
    ring.push_unique(e);
    ring.push_unique(f);
    dplane& P = planes[i];
    P.build(M.POS[q], M.POS[e], M.POS[f]);
    dmatrix& NN = pool[i];
    if (NN.rows != 3 || NN.cols != 3) NN.Resize(3, 3, 0);
    const double n[3] = {P.N.x, P.N.y, P.N.z};
    for (int r = 1; r <= 3; ++r)
      for (int s = 1; s <= 3; ++s) NN(r, s) = n[r - 1] * n[s - 1];
    scales[i] = std::sqrt((S[q] + S[e] + S[f]) / 3 * S[a]);
    total += scales[i];
  }
  const double stop = 0.001 * total / m;
  for (int i = 1; i <= m; ++i) {
    double sum = 0;
    const dplane& P = planes[i];
    const int count = off_ring(ring, first[i], second[i], third[i], [&](int q) {
      const double e = P.distance(M.POS[q]);
      sum += e * e;
    });
    if (count > 0) scales[i] = std::fmin(scales[i], std::sqrt(sum / count));
  }

  const dpoint3 start = M.POS[a];
  dpoint3 X = start;
  const double t = rate, c2 = 2 * quad;
  for (int step = 1; step <= kNewtonSteps; ++step) {
    hessian.fill(0);
    dpoint3 g{0, 0, 0};
    for (int i = 1; i <= m; ++i) {
      const double v = scales[i];
      const dplane& P = planes[i];
      const double u = P.distance(X) / v;
      const double E = std::exp(-t * u);
      hessian.addw((c2 + t * t * E) / (v * v), pool[i]);
      g = g - ((-t * E + c2 * u) / v) * P.N;
    }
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
    for (int i = 1; i <= m; ++i) w = std::fmin(w, planes[i].distance(at));
    return w;
  };
  const double before = worst(start);
  for (int half = 0; half <= kFoldBacks; ++half) {
    const double after = worst(X);
    if (after > 0 || after > before) return true;
    X = start + 0.5 * (X - start);
    M.POS[a] = X;
  }
  M.POS[a] = start;
  return false;
}
