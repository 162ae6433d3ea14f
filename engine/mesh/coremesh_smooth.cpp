// Smoothing passes of triangle meshes: the centroid pull and the ideal-apex pull.
#include <cmath>

#include "baselib/containers/tfvector.h"
#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/surface_push.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/surface_set.h"

namespace {

// Moves the interior nodes of a triangle mesh, with at most kSweeps sweeps a pass. A sweep first
// sums weighted targets over the cells while the positions stand still, then moves each node
// halfway to its weighted mean. stretch_mesh takes cell centroids as targets; relax_mesh takes the
// apexes that ortho2 raises over the edge opposite the node. Both return the number of sweeps
// done, whether or not the tolerance was met.
constexpr int kSweeps = 40;
// The apex search converges in a handful of steps on any smooth surface; a surface that
// keeps it moving gets its last apex.
constexpr int kApexSteps = 100;

bool finite(const dpoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// A node shared by several regions gets the region of its first listed cell, and one without cells
// gets 0.
int coremesh::first_cell_region(int node) const {
  const lvector& cells = NODECELLS[node];
  return cells.length() > 0 ? CELLREG[cells[1]] : 0;
}

int coremesh::stretch_mesh(double tolerance, const dvector& S, const treevector& surfaces, const treevector& slopes,
                           evaluator* ev, const lvector& excluded) {
  TRACE("coremesh2::stretch_mesh");
  const surface_set surface{surfaces, slopes, ev};
  const bool on_surface = surface.any();
  dpoint3vector target(NODES, NODES);
  dvector weight(NODES, NODES);
  tfvector skip(NCELLS, NCELLS);
  skip.fill(0);
  for (int c = 1; c <= NCELLS; ++c)
    for (int i = 1; i <= excluded.length(); ++i)
      if (CELLREG[c] == excluded[i]) skip[c] = 1;

  int sweep = 0;
  while (sweep < kSweeps) {
    ++sweep;
    target.fill(dpoint3{});
    weight.fill(0);
    for (int c = 1; c <= NCELLS; ++c) {
      if (!cell_in_use(c) || skip[c]) continue;
      const int a = NODIX(c, 1), b = NODIX(c, 2), d = NODIX(c, 3);
      dpoint3 C = (POS[a] + POS[b] + POS[d]) / 3;
      if (on_surface) surface.push(C, CELLREG[c], std::fmin(S[a], std::fmin(S[b], S[d])));
      for (int v : {a, b, d}) {
        // Farther centroids pull harder: distances 1 and 2 weigh 1 and 4, so the mean lies four
        // fifths of the way to the farther one.
        const double w = distance2(POS[v], C);
        target[v] = target[v] + w * C;
        weight[v] += w;
      }
    }
    double sum = 0;
    int count = 0;
    for (int k = 1; k <= NODES; ++k) {
      // Nodes whose cells are all skipped have weight 0 and stay put; the negated test also
      // rejects a NaN weight.
      if (!node_in_use(k) || NODEKIND[k] != interior_node || (NODEFLAGS[k] & kBreakNode) || !(weight[k] > 0))
        continue;
      dpoint3 T = target[k] / weight[k];
      const int r = first_cell_region(k);
      if (on_surface) surface.push(T, r, S[k]);
      const dpoint3 d = T - POS[k];
      ++count;
      // Measures the full offset against the node size, not the half step taken: an offset of 0.2
      // at size 0.5 adds 0.16.
      sum += d.magnitude2() / (S[k] * S[k]);
      POS[k] = POS[k] + 0.5 * d;
      // The midpoint of two surface points can leave a curved surface, so the moved node is pushed
      // again.
      if (on_surface) surface.push(POS[k], r, S[k]);
    }
    const double rms = count > 0 ? std::sqrt(sum / count) : sum;
    if (rms <= tolerance) break;
  }
  return sweep;
}

// Adds the weighted apex over edge AB to acc and returns its weight. When it returns 0, acc is
// untouched, so the caller's sum and weight stay in step.
double coremesh::ortho2(dpoint3& acc, const dpoint3& A, const dpoint3& B, double s, tree* surface, tree* slope,
                        evaluator* ev) {
  TRACE("coremesh2::ortho2");
  const bool curved = ev && surface && slope;
  auto push = [&](dpoint3& p) {
    if (curved) push_to_surface(p, surface, slope, s, *ev);
  };
  dpoint3 M = 0.5 * (A + B);
  push(M);
  dpoint3 n{0, 0, 1};
  if (curved) ev->vector_value_at(n, slope, M);
  const dpoint3 d = B - A;
  // Points to the left of A to B when seen against n, so swapping the ends puts the apex on the
  // other side.
  const dpoint3 P = cross(n, d);
  double u = d.magnitude();
  if (u == 0) return 0;
  double r, f;
  if (s > 0) {
    r = 0.55 * s / u;
    f = 1 / s;
  } else {
    r = 0.866025 / u;
    f = 1;
  }
  dpoint3 Q;
  for (int step = 1; step <= kApexSteps; ++step) {
    Q = M + r * P;
    push(Q);
    const double w0 = 0.4 + 0.2 * ranf();
    const double a = distance(Q, M);
    const double w = w0 * u + (1 - w0) * a;
    // The product r * u stays constant over the steps. On a flat surface with s > 0 the height
    // therefore settles near sqrt(0.55 * s * edge), about 0.74 for size 1 and edge 1.
    r = r * u / w;
    if (std::fabs(u - w) < 0.01 * w) break;
    u = w;
  }
  if (!finite(Q) || !std::isfinite(f)) return 0;
  acc = acc + f * Q;
  return f;
}

int coremesh::relax_mesh(double tolerance, const dvector& S, const treevector& surfaces, const treevector& slopes,
                         evaluator* ev) {
  TRACE("coremesh2::relax_mesh");
  const surface_set surface{surfaces, slopes, ev};
  dpoint3vector target(NODES, NODES);
  dvector weight(NODES, NODES);
  // The box of the moved nodes holds the origin from the start and grows over all sweeps.
  dpoint3 low{0, 0, 0}, high{0, 0, 0};
  int sweep = 0;
  while (sweep < kSweeps) {
    ++sweep;
    target.fill(dpoint3{});
    weight.fill(0);
    for (int c = 1; c <= NCELLS; ++c) {
      if (!cell_in_use(c)) continue;
      const int v[3] = {NODIX(c, 1), NODIX(c, 2), NODIX(c, 3)};
      const int r = CELLREG[c];
      const double s = (S[v[0]] + S[v[1]] + S[v[2]]) / 3;
      for (int i = 0; i < 3; ++i) {
        const int k = v[i];
        if (NODEKIND[k] != interior_node) continue;
        // Taking the next two corners cyclically keeps the cell's orientation, so ortho2 raises
        // each apex on a consistent side.
        weight[k] += ortho2(target[k], POS[v[(i + 1) % 3]], POS[v[(i + 2) % 3]], s, surface.surface(r),
                            surface.slope(r), ev);
      }
    }
    double sum = 0;
    for (int k = 1; k <= NODES; ++k) {
      if (!node_in_use(k) || NODEKIND[k] != interior_node || !(weight[k] > 0)) continue;
      const dpoint3& p = POS[k];
      // The box takes the position before this sweep's move.
      low = dpoint3{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
      high = dpoint3{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
      const dpoint3 d = target[k] / weight[k] - POS[k];
      POS[k] = POS[k] + 0.5 * d;
      surface.push(POS[k], first_cell_region(k), S[k]);
      sum += d.magnitude2();
    }
    // Compares the root of the summed squares, not a mean, with the box diagonal: tolerance 0.001
    // and diagonal 10 stop at 0.01. If no node can move, both sides are 0 or the left one is, and
    // the first sweep ends the pass for a tolerance of 0 or more.
    if (std::sqrt(sum) <= tolerance * distance(low, high)) break;
  }
  return sweep;
}
