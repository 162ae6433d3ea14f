// The node relaxer's record, its barrier constants and its sweeps over a mesh.
#include "engine/mesh/relaxer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/fem/compmesh.h"
#include "engine/mesh/coremesh.h"
#include "engine/record/pderec.h"

namespace {

// The rate settles in a handful of Newton steps for any ratio above 1.
constexpr int kRateSteps = 100;

// The nodes a sweep moves: free interior nodes of the region (0: all).
bool moves(const coremesh& m, int k, int region) {
  return m.node_in_use(k) && m.NODEKIND[k] == interior_node && (region == 0 || m.KINDEX[k] == region);
}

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
  hessian.Create(3, 3, 0);
  make_pool(kStartPool);
}

relaxer::~relaxer() {
  TRACE("relaxer::~relaxer");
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
      if (!moves(*m, k, region)) continue;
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

void relaxer::star_table::build(const coremesh& m, int region) {
  ring_start.resize(m.NODES + 1, m.NODES + 1);
  face_start.resize(m.NODES + 1, m.NODES + 1);
  // Room for every star at once: three corners per cell of a node, and a ring of about
  // half as many nodes as cells (a closed triangulated sphere has m / 2 + 2 vertices).
  int64_t faces = 0, nodes = 0;
  for (int k = 1; k <= m.NODES; ++k)
    if (moves(m, k, region)) {
      faces += m.NODECELLS[k].length();
      ++nodes;
    }
  ring.clear();
  corners.clear();
  ring.reserve(static_cast<size_t>(faces + 4 * nodes));
  corners.reserve(static_cast<size_t>(3 * faces));
  lvector seen(m.NODES, m.NODES), place(m.NODES, m.NODES);
  for (int k = 1; k <= m.NODES; ++k) {
    ring_start[k] = static_cast<int32_t>(ring.size());
    face_start[k] = static_cast<int32_t>(corners.size());
    if (moves(m, k, region)) add_star(m, k, ring, corners, &seen, &place);
  }
  ring_start[m.NODES + 1] = static_cast<int32_t>(ring.size());
  face_start[m.NODES + 1] = static_cast<int32_t>(corners.size());
}

int relaxer::relax3(coremesh* m, double tolerance, int region, const dvector& S, pderec* problem) {
  TRACE("relaxer::relax3");
  relaxer r(4);
  r.mesh = m;
  star_table stars;
  stars.build(*m, region);
  const auto min = [&](int k) {
    const int ring0 = stars.ring_start[k], corner0 = stars.face_start[k];
    const int n = stars.ring_start[k + 1] - ring0, corners = stars.face_start[k + 1] - corner0;
    r.min3(k, S, stars.ring.data() + ring0, n, stars.corners.data() + corner0, corners / 3);
  };
  return sweeps(m, tolerance, region, S, min,
                [&] {
                  if (problem) pdedat::check_interrupt(problem);
                });
}

int relaxer::relax3(compmesh* m, double tolerance, int region) {
  return relax3(m, tolerance, region, m->SCALE, m->problem);
}
