// The node relaxer's record, its barrier constants and its sweeps over a mesh.
#include "engine/mesh/relaxer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/fem/compmesh.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/relax_stars.h"
#include "engine/record/pderec.h"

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

template <class Min, class Poll>
int relaxer::sweeps(coremesh* m, double tolerance, int region, const dvector& S, Min min, Poll poll) {
  int sweep = 0;
  while (sweep < kSweeps) {
    ++sweep;
    double sum = 0;
    int count = 0;
    for (int k = 1; k <= m->NODES; ++k) {
      if (!relax_stars::moves(*m, k, region)) continue;
      ++count;
      const dpoint3 old = m->POS[k];
      min(k);
      sum += distance2(m->POS[k], old) / (S[k] * S[k]);
    }
    const double rms = sum > 0 ? std::sqrt(sum / count) : 0;
    poll();
    if (rms <= tolerance) break;
  }
  return sweep;
}

int relaxer::relax2(coremesh* m, double tolerance, int region, const dvector& S) {
  TRACE("relaxer::relax2");
  relaxer r(4);
  r.mesh = m;
  return sweeps(m, tolerance, region, S, [&](int k) { r.meshmin2(k, S); }, [&] { m->test_interrupt(); });
}

int relaxer::relax3(coremesh* m, double tolerance, int region, const dvector& S, pderec* problem,
                    relax_stars* kept) {
  TRACE("relaxer::relax3");
  relaxer r(4);
  r.mesh = m;
  // Nodes only move while a mesh is relaxed: one build of the stars serves every sweep.
  relax_stars own;
  relax_stars& stars = kept ? *kept : own;
  stars.build(*m, region);
  const auto min = [&](int k) { r.min3(k, S, stars.ring(k), stars.ring_length(k), stars.corners(k), stars.faces(k)); };
  return sweeps(m, tolerance, region, S, min,
                [&] {
                  if (problem) pdedat::check_interrupt(problem);
                });
}

int relaxer::relax3(compmesh* m, double tolerance, int region, relax_stars* kept) {
  return relax3(m, tolerance, region, m->SCALE, m->problem, kept);
}
