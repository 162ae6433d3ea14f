// Stand-ins for the error measures, weak so that the engine's own take their place
// as soon as they are linked: ranges from the values, an RMS residual norm.
#include <algorithm>
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "engine/fem/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/solve/measures.h"

namespace measures {

__attribute__((weak)) void get_range(pderec* p, const dvector2& u) {
  for (int v = 1; v <= p->n_vars && v <= u.length(); ++v) {
    const dvector& x = u[v];
    double lo = 0, hi = 0;
    for (int k = 1; k <= x.length(); ++k) {
      lo = k == 1 ? x[k] : std::min(lo, x[k]);
      hi = k == 1 ? x[k] : std::max(hi, x[k]);
    }
    p->variables[v]->scale = hi > lo ? hi - lo : 1.0;
  }
}

__attribute__((weak)) void build_measure(pderec*, dvector2&, double) {}

__attribute__((weak)) double res_norm(pderec* p, dvector& norms, bool) {
  norms.resize(p->n_vars);
  norms.fill(0.0);
  double s = 0;
  const dvector& r = p->residual;
  for (int i = 1; i <= r.length(); ++i) {
    const double x = p->residual_scaled && p->row_scale[i] != 0 ? r[i] / p->row_scale[i] : r[i];
    s += x * x;
  }
  return r.length() > 0 ? std::sqrt(s / r.length()) : 0.0;
}

__attribute__((weak)) double measure_ss(pderec*, dvector2&, double, bool) { return 0; }
__attribute__((weak)) double resolve(pderec*, double) { return 0; }
__attribute__((weak)) double map_fronts(pderec*) { return 0; }
__attribute__((weak)) double max_measure(pderec*, compmesh&) { return 0; }

}  // namespace measures
