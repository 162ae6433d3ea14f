// What happens to a table once it is read: smoothing, blocking into steps, and the
// spline fitted through it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/numerics/dlintab.h"
#include "baselib/numerics/dnurbcurve.h"
#include "baselib/numerics/dnurbsurf.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/parse_table.h"
#include "engine/reader/table_state.h"
#include "engine/reader/tables.h"
#include "engine/record/table.h"

namespace {

constexpr int kMaxSweeps = 1000;
constexpr double kConverged = 1e-6;

// An over-relaxed update (factor 1.8): w := -0.8 w + 1.8 G; the square of the change is returned.
double relax(double& w, double g) {
  double old = w;
  w = -0.8 * w + 1.8 * g;
  return (w - old) * (w - old);
}

// The smoothed value: the data at weight e and the neighbours' sum at weight a, over
// e + a * width. A length so long that its weight a overflows (past about 1e154) gave
// infinity over infinity; the same mean divided through by a stands in, in which the
// data's weight vanishes as it does for any very long length.
double blend(double e, double data, double a, double neighbours, double width) {
  const double g = (e * data + a * neighbours) / (e + a * width);
  if (std::isfinite(g) || !std::isfinite(data) || !std::isfinite(neighbours)) return g;
  return (e / a * data + neighbours) / (e / a + width);
}

// One sweep along an axis A over the points 2..n-1 of a line whose data and
// values are read and written through d(i) and w(i).
template <class Data, class Values>
double sweep_line(const dvector& A, double a, const Data& d, const Values& w) {
  double change = 0;
  for (int i = 2; i < A.length(); ++i) {
    double hl = A[i] - A[i - 1], hr = A[i + 1] - A[i], h = A[i + 1] - A[i - 1];
    double e = hl * h * hr;
    double g = blend(e, d(i), a, hl * w(i + 1) + hr * w(i - 1), h);
    change += relax(w(i), g);
  }
  return change;
}

double trapezoid(const dvector& X, const dvector& f) {
  double s = 0;
  for (int i = 2; i <= X.length(); ++i) s += 0.5 * (f[i] + f[i - 1]) * (X[i] - X[i - 1]);
  return s;
}

// Sweeps until the change is a millionth of the data, at most 1000 times. Data of
// zeros never meet the test (0 / 0) and run every sweep, staying zero.
template <class Sweep>
void relax_until_settled(double data_squares, const Sweep& sweep) {
  for (int n = 0; n < kMaxSweeps; ++n)
    if (std::sqrt(sweep() / data_squares) < kConverged) break;
}

void smooth_1d(dlintab& t, double alpha, int index) {
  const dvector& X = t.X;
  const dvector& d = t.F1;
  dvector w;
  w.copy(d);
  double S = 0;
  for (int i = 1; i <= d.length(); ++i) S += d[i] * d[i];
  const double a = 2 * alpha;
  relax_until_settled(S, [&] {
    return sweep_line(X, a, [&](int i) { return d[i]; }, [&](int i) -> double& { return w[i]; });
  });
  std::fprintf(thread_out(), "SMOOTHED TABLE %d INTEGRAL=%g DATA INTEGRAL=%g\n", index, trapezoid(X, w),
               trapezoid(X, d));
  t.F1.copy(w);
}

// Two axes: F2[j][i] holds the value at (X[i], Y[j]).
void smooth_2d(dlintab& t, double alpha) {
  const dvector& X = t.X;
  const dvector& Y = t.Y;
  const dvector2& d = t.F2;
  dvector2 w;
  w.copy(d);
  double S = 0;
  for (int j = 1; j <= d.length(); ++j)
    for (int i = 1; i <= d[j].length(); ++i) S += d[j][i] * d[j][i];
  const double a = 2 * alpha;
  const int N = X.length(), M = Y.length();
  auto row = [&](int j) {
    return sweep_line(X, a, [&](int i) { return d[j][i]; }, [&](int i) -> double& { return w[j][i]; });
  };
  relax_until_settled(S, [&] {
    double change = row(1);
    for (int j = 2; j < M; ++j) {
      double kl = Y[j] - Y[j - 1], kr = Y[j + 1] - Y[j], k = Y[j + 1] - Y[j - 1];
      double f = kl * k * kr;
      for (int i : {1, N}) {
        double g = blend(f, d[j][i], a, kl * w[j + 1][i] + kr * w[j - 1][i], k);
        change += relax(w[j][i], g);
      }
      for (int i = 2; i < N; ++i) {
        double hl = X[i] - X[i - 1], hr = X[i + 1] - X[i], h = X[i + 1] - X[i - 1];
        double e = hl * h * hr;
        double g = blend(f * e, d[j][i], a,
                         (hl * w[j][i + 1] + hr * w[j][i - 1]) * f + (kl * w[j + 1][i] + kr * w[j - 1][i]) * e,
                         h * f + k * e);
        change += relax(w[j][i], g);
      }
    }
    if (M > 1) change += row(M);
    return change;
  });
  t.F2.copy(w);
}

}  // namespace

namespace tables {

void smooth(parse_pde&, parse_table& r, double length) {
  TRACE("tables::smooth");
  const double alpha = length * length;
  for (int n = 1; n <= r.targets.length(); ++n) {
    table& rec = r.target(n);
    // Errors of a file's table stand where the file was read; of a TABULATE, at it.
    auto refuse = [&](const char* message) {
      if (r.has_file()) r.table_error(message);
      Thrower::parse_error(r.location, message);
    };
    if (rec.spline) refuse("Spline Table smoothing is not implemented.");
    if (rec.dimension >= 3) refuse("3D Table smoothing is not implemented.");
    if (rec.dimension < 1 || !rec.linear) continue;
    if (rec.dimension == 1) smooth_1d(*rec.linear, alpha, rec.index);
    else smooth_2d(*rec.linear, alpha);
  }
}

void block_table(parse_table& r, double fraction) {
  TRACE("tables::block_table");
  const double c0 = fraction / 2;
  for (int n = 1; n <= r.targets.length(); ++n) {
    table& rec = r.target(n);
    if (rec.spline) Thrower::parse_error(r.location, "Cannot BLOCK Spline Tables");
    if (rec.dimension > 1) Thrower::parse_error(r.location, "Only 1D Tables can be BLOCKed");
    dlintab& t = *rec.linear;
    const dvector& X = t.X;
    const dvector& F = t.F1;
    const int N = X.length();
    if (N < 2) Thrower::parse_error(r.location, "Cannot BLOCK a single-point Table");
    dvector bx, bf;
    bx.resize(0, 2 * N - 1);
    bf.resize(0, 2 * N - 1);
    bx.push(X[1]);
    bf.push(F[1]);
    for (int i = 2; i <= N; ++i) {
      double gap = X[i] - X[i - 1];
      double c = c0 * (i < N ? std::min(gap, X[i + 1] - X[i]) : gap);
      bx.push(X[i] - c);
      bf.push(F[i - 1]);
      bx.push(X[i] + c);
      bf.push(F[i]);
    }
    t.X.move(bx);
    t.F1.move(bf);
    t.xhint = t.xbrk = 0;
  }
}

void generate(parse_table& r) {
  TRACE("tables::generate");
  for (int n = 1; n <= r.targets.length(); ++n) {
    table& rec = r.target(n);
    if (rec.dimension == 1) {
      rec.curve = new dNurbCurve();
      account_bytes(static_cast<int64_t>(sizeof(dNurbCurve)));
      rec.curve->fit_vector(r.axes[0], r.spline1, 3, 0);
    } else if (rec.dimension == 2) {
      rec.surface = new dNurbSurf();
      account_bytes(static_cast<int64_t>(sizeof(dNurbSurf)));
      rec.surface->surfit(r.axes[0], r.axes[1], r.spline2, 3, 0);
    } else {
      Thrower::parse_error(r.location, "3D Spline Tables are not supported");
    }
  }
}

}  // namespace tables
