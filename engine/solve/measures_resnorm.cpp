// The residual norm: the last residual turned into errors of the variables by the
// error factors around each node, and their mean-p norms per variable and in total.
#include <algorithm>

#include "baselib/numerics/lpnorm.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/pool_workers.h"
#include "engine/solve/measures.h"

namespace measures {

double res_norm(pderec* p, dvector& norms, bool double_time) {
  TRACE("measures::res_norm");
  compmesh& m = problem_mesh(p);
  const int n = nodal_count(p);
  norms.resize(p->variables.used);
  norms.fill(0.0);
  const int size = p->residual.length();
  dvector& work = *p->vecpool.get_work(size, size);
  work.fill(0.0);
  // Each node's errors go to its own rows only, so workers may share the nodes;
  // each range has its own matrices.
  const int nodes = std::min(m.NODES, p->node_blocks.length());
  const bool scaled = p->residual_scaled;
  const auto errors = [&](int first, int last) {
    dmatrix M;
    dvector b(n, n), x(n, n);
    lvector pivots;
    for (int i = first; i <= last; ++i) {
      const int count = p->node_blocks[i];
      if (count == 0) continue;
      b.fill(0.0);
      for (int k = 1; k <= count; ++k) {
        const int v = p->node_vars(i, k);
        const int g = p->rowmap[v][i];
        if (g < 1 || g > size) continue;
        b[v] = scaled && p->row_scale[g] != 0 ? p->residual[g] / p->row_scale[g] : p->residual[g];
      }
      node_factors(m, p->error_factors, n, M, i);
      M.solve(x, b, pivots);
      for (int k = 1; k <= count; ++k) {
        const int v = p->node_vars(i, k);
        const int g = p->rowmap[v][i];
        if (g >= 1 && g <= size) work[g] = x[v];
      }
    }
  };
  if (pdedat::pool_workers(p, nodes) > 0)
    p->owner->pool()->for_ranges(nodes, "measures::resnormthread", [&](int first, int last, int) { errors(first, last); });
  else
    errors(1, nodes);
  lpnorm total, one;
  total.init(1 << p->ENORM);
  one.init(1 << p->ENORM);
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int j = p->eq_vars[a];
    if (j < 1 || j > n || j > p->rowmap.length()) continue;
    one.clear();
    const lvector& rows = p->rowmap[j];
    for (int i = 1; i <= rows.length(); ++i)
      if (rows[i] >= 1 && rows[i] <= size) one.add(work[rows[i]]);
    norms[j] = one.norm();
    total.merge(one);
    if (double_time && p->variables[j]->time_deriv) total.merge(one);
  }
  p->vecpool.put_work(&work);
  return total.norm();
}

}  // namespace measures
