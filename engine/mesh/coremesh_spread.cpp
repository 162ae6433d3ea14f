// Graded node spacing along a straight run: node positions that follow a size law
// growing from the end sizes toward the largest size, with at least m cells.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"

void coremesh::spreadout(dvector& X, dvector& H, const double* sizes, double L, double g, int m) {
  TRACE("coremesh1::spreadout");
  if (!(L > 0)) {
    X.resize(1);
    H.resize(1);
    X[1] = 0;
    H[1] = 0;
    return;
  }
  double h_max = sizes[1];
  double h_start = sizes[0] > 0 ? sizes[0] : h_max;
  double h_end = sizes[2] > 0 ? sizes[2] : h_max;
  double h_min = std::min({h_max, h_start, h_end});
  // The sample step divides by the smallest size: a largest size that is not a
  // positive finite length would ask for endless samples.
  double quotient = L / std::min(h_min, L);
  if (!(h_max > 0) || !std::isfinite(h_max) || !(quotient < 2147483646.0))
    Thrower::internal_error(
        format_text("SPREADOUT SIZES (%g, %g, %g) LENGTH %g", sizes[0], sizes[1], sizes[2], L).c_str());
  int n = static_cast<int>(std::trunc(quotient));
  int N = std::max(n + 1, 2);
  double step = L / (N - 1);

  dvector s(N, N), h(N, N), I(N, N);
  for (int i = 1; i <= N; ++i) {
    s[i] = (i - 1) * step;
    h[i] = std::min({h_start + g * s[i], h_end + g * (L - s[i]), h_max});
  }
  I[1] = 0;
  for (int i = 2; i <= N; ++i) I[i] = I[i - 1] + (s[i] - s[i - 1]) / ((h[i] + h[i - 1]) / 2);
  double T = I[N];

  int k = T >= 0 ? static_cast<int>(std::trunc(T + 0.5)) : -static_cast<int>(std::trunc(std::fabs(T) + 0.5));
  k = std::max(k, m);
  int count = k > 0 ? k + 1 : 2;
  double du = k > 0 ? T / k : T;
  X.resize(count);
  H.resize(count);
  int p = 1;
  for (int i = 1; i <= count; ++i) {
    double u = (i - 1) * du;
    while (u >= I[p + 1] && p < N - 1) ++p;
    double t = (u - I[p]) / (I[p + 1] - I[p]);
    X[i] = s[p] + t * (s[p + 1] - s[p]);
    H[i] = h[p] + t * (h[p + 1] - h[p]);
  }
  H[1] = std::min(H[1], X[2] - X[1]);
  for (int i = 2; i < count; ++i) H[i] = std::min(H[i], (X[i + 1] - X[i - 1]) / 2);
  H[count] = std::min(H[count], X[count] - X[count - 1]);
}
