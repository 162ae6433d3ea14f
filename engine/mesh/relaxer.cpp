// The node relaxer's record, its barrier constants and its sweeps over a mesh.
#include "engine/mesh/relaxer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/relax_shares.h"
#include "engine/mesh/relax_stars.h"
#include "engine/record/pderec.h"
#include "engine/record/pool_workers.h"

namespace {

// The rate settles in a handful of Newton steps for any ratio above 1.
constexpr int kRateSteps = 100;

}  // namespace

relaxer::relaxer(double v) : ratio(v) {
  TRACE("relaxer::relaxer");
  // phi'(1) = 0 fixes c = (t/2) e^-t; t makes phi(0) / phi(1) equal the ratio.
  double t = 1, step = 0;
  int k = 0;
  do {
    const double E = std::exp(t);
    step = (E * E / v - 2 * t * E + 1) / (2 * (1 - t) * E - (t + 1));
    t += step;
  } while (std::fabs(step) > 0.001 && ++k < kRateSteps);
  rate = t;
  quad = 0.5 * t * std::exp(-t);
  make_pool(kStartPool);
  __builtin_cpu_init();
  wide_lanes = __builtin_cpu_supports("avx2");
}

relaxer::~relaxer() {
  TRACE_DESTRUCTOR("relaxer::~relaxer");
  drop_pool();
}

void relaxer::make_pool(int capacity) {
  pool = new dmatrix[capacity + 1];
  pool_capacity = capacity;
  account_bytes(static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(dmatrix)));
}

void relaxer::drop_pool() {
  if (!pool) return;
  delete[] pool;
  account_bytes(-static_cast<int64_t>(pool_capacity + 1) * static_cast<int64_t>(sizeof(dmatrix)));
  pool = nullptr;
  pool_capacity = 0;
}

template <class Sweep, class Poll>
int relaxer::sweeps(double tolerance, Sweep sweep, Poll poll) {
  int s = 0;
  while (s < kSweeps) {
    ++s;
    int count = 0;
    const double sum = sweep(s, count);
    const double rms = sum > 0 ? std::sqrt(sum / count) : 0;
    poll();
    if (rms <= tolerance) break;
  }
  return s;
}

template <class Min>
double relaxer::node_sweep(coremesh* m, int region, const dvector& S, Min min, int& count) {
  double sum = 0;
  for (int k = 1; k <= m->NODES; ++k) {
    if (!relax_stars::moves(*m, k, region)) continue;
    ++count;
    const dpoint3 old = m->POS[k];
    min(k);
    sum += distance2(m->POS[k], old) / (S[k] * S[k]);
  }
  return sum;
}

int relaxer::relax2(coremesh* m, double tolerance, int region, const dvector& S) {
  TRACE("relaxer::relax2");
  relaxer r(4);
  r.mesh = m;
  return sweeps(
      tolerance, [&](int, int& count) { return node_sweep(m, region, S, [&](int k) { r.meshmin2(k, S); }, count); },
      [&] { m->test_interrupt(); });
}

int relaxer::relax3(coremesh* m, double tolerance, int region, const dvector& S, pderec* problem,
                    relax_stars* kept) {
  TRACE("relaxer::relax3");
  // Nodes only move while a mesh is relaxed: one build of the stars serves every sweep.
  relax_stars own;
  relax_stars& stars = kept ? *kept : own;
  stars.build(*m, region);
  const auto poll = [&] {
    if (problem) pdedat::check_interrupt(problem);
  };
  relaxer r(4);
  r.mesh = m;
  const auto min = [&](int k) { r.min3(k, S, stars.ring(k), stars.ring_length(k), stars.corners(k), stars.faces(k)); };
  if (problem && pdedat::pool_workers(problem, m->NODES) > 0)
    return shared_relax3(m, tolerance, region, S, stars, min, *problem->owner->pool(), poll);
  return sweeps(tolerance, [&](int, int& count) { return node_sweep(m, region, S, min, count); }, poll);
}

template <class Min, class Poll>
int relaxer::shared_relax3(coremesh* m, double tolerance, int region, const dvector& S, relax_stars& stars, Min min,
                           ServiceThreadVector& pool, Poll poll) {
  const int W = pool.count();
  relax_shares shares;
  std::vector<std::unique_ptr<relaxer>> movers;
  // Each node's move, at its place in the shares (each worker writes its own run),
  // summed in node order after the sweep as the one-thread sweep sums.
  std::vector<double> moved;
  // The shares are planned for the first sweep that goes to the pool. Each worker moves
  // nodes with a relaxer of its own, its work space grown beforehand to the largest
  // star: a move allocates nothing.
  const auto share = [&]() {
    stars.pace.axis = shares.plan(*m, stars, region, W, stars.pace.axis);
    int most_ring = 0, most_faces = 0;
    for (const int32_t k : shares.nodes()) {
      most_ring = std::max(most_ring, stars.ring_length(k));
      most_faces = std::max(most_faces, stars.faces(k));
    }
    for (int w = 0; w < W; ++w) {
      movers.push_back(std::make_unique<relaxer>(4));
      movers.back()->mesh = m;
      movers.back()->fit_star(most_ring, most_faces);
    }
    moved.assign(shares.nodes().size(), 0);
  };
  const auto shared_sweep = [&](int& count) {
    if (movers.empty()) share();
    shares.restart();
    pool.for_ranges(W, "Relax", [&](int, int, int worker) {
      relaxer& r = *movers[static_cast<size_t>(worker - 1)];
      shares.run_share(worker - 1, [&](int k, int32_t place) {
        const dpoint3 old = m->POS[k];
        r.min3(k, S, stars.ring(k), stars.ring_length(k), stars.corners(k), stars.faces(k));
        moved[static_cast<size_t>(place)] = distance2(m->POS[k], old) / (S[k] * S[k]);
      });
    });
    double sum = 0;
    for (const int32_t k : shares.nodes()) sum += moved[static_cast<size_t>(shares.place(k))];
    count = static_cast<int>(shares.nodes().size());
    return sum;
  };
  const auto sweep = [&](int, int& count) {
    const bool pooled = stars.pace.pooled();
    const auto start = std::chrono::steady_clock::now();
    const double sum = pooled ? shared_sweep(count) : node_sweep(m, region, S, min, count);
    stars.pace.note(pooled, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return sum;
  };
  return sweeps(tolerance, sweep, poll);
}

int relaxer::relax3(compmesh* m, double tolerance, int region, relax_stars* kept) {
  return relax3(m, tolerance, region, m->SCALE, m->problem, kept);
}
