// Band matrix storage, product, transpose, Crout factorisation and band LU with partial pivoting.
#include "baselib/numerics/dbandmx.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <utility>

#include "baselib/runtime/exception.h"

namespace {

// A right-hand side of another length than the order: thrown without a report line of its own.
void check_length(const dvector& b, int n) {
  if (b.len != n) throw rt_exception("SIZE MISMATCH", 1);
}

}  // namespace

dbandmx::dbandmx(int n, int lo, int up) { init(n, lo, up); }

// The widths are 16-bit fields: a band they cannot describe is refused before
// anything changes.
void dbandmx::set_widths(int lo, int up) {
  if (up < 0) up = lo;
  if (lo < 0 || lo + up + 1 > UINT16_MAX)
    raise_uncle(format_text("Illegal band widths %d:%d", lo, up).c_str());
  lower = static_cast<uint16_t>(lo);
  upper = static_cast<uint16_t>(up);
  width = static_cast<uint16_t>(lo + up + 1);
}

void dbandmx::init(int n, int lo, int up) {
  set_widths(lo, up);
  Release();
  Create(n, width, 0);
}

void dbandmx::release() {
  lower = upper = width = 0;
  Release();
}

void dbandmx::resize(int n, int lo, int up) {
  set_widths(lo, up);
  if (rows != n || cols != width) Resize(n, width, 0);
}

void dbandmx::identity() {
  fill(0);
  for (int i = 1; i <= rows; ++i) (*this)(i, lower + 1) = 1;
}

void dbandmx::transpose() {
  if (lower != upper) raise_uncle("transpose unsymmetric band matrix");
  for (int i = 2; i <= rows; ++i)
    for (int k = 1; k <= lower; ++k) {
      int c = i - lower - 1 + k;
      if (c >= 1) std::swap((*this)(i, k), (*this)(c, width + 1 - k));
    }
}

dvector& dbandmx::mv(dvector& y, const dvector& x) const {
  int n = rows;
  if (x.len != n) raise_uncle("SIZE MISMATCH");
  if (y.len != n) y.resize(n, n);
  for (int i = 1; i <= n; ++i) {
    const double* r = row(i);
    int first = std::max(1, lower + 2 - i), last = std::min<int>(width, n + lower + 1 - i);
    double s = 0;
    for (int k = first; k <= last; ++k) s += r[k - 1] * x[i - lower - 1 + k];
    y[i] = s;
  }
  return y;
}

// Row by row: the diagonal and super-diagonals of row i, the division of the
// super-diagonals by the diagonal, then column i below the diagonal. Every sum
// stays inside both bands, so unequal widths are served as well.
void dbandmx::crout() {
  int n = rows, c = lower + 1, w = width;
  for (int i = 1; i <= n; ++i) {
    double* ri = row(i);
    int last = std::min(w, n + c - i);
    for (int j = c; j <= last; ++j) {
      double s = ri[j - 1];
      for (int t = 1; t <= lower && i - t >= 1 && j + t <= w; ++t) s -= ri[c - t - 1] * row(i - t)[j + t - 1];
      ri[j - 1] = s;
    }
    for (int j = c + 1; j <= last; ++j) ri[j - 1] /= ri[c - 1];
    for (int r = i + 1; r <= n && i - r + c >= 1; ++r) {
      double* rr = row(r);
      int pos = i - r + c;  // column i in row r
      double s = rr[pos - 1];
      for (int t = 1; i - t >= 1 && pos - t >= 1 && c + t <= w; ++t) s -= rr[pos - t - 1] * row(i - t)[c + t - 1];
      rr[pos - 1] = s;
    }
  }
}

dvector& dbandmx::crout_solve(dvector& x, const dvector& b) const {
  int n = rows, c = lower + 1;
  check_length(b, n);
  if (x.len != n) x.resize(n, -1);
  for (int j = 1; j <= n; ++j) {
    const double* r = row(j);
    double s = b[j];
    for (int t = 1; t <= lower && j - t >= 1; ++t) s -= r[c - t - 1] * x[j - t];
    x[j] = s / r[c - 1];
  }
  for (int i = n - 1; i >= 1; --i) {
    const double* r = row(i);
    for (int t = 1; c + t <= width && i + t <= n; ++t) x[i] -= r[c + t - 1] * x[i + t];
  }
  return x;
}

// ---- band LU with partial pivoting ----

double dbandmxp::decompose() {
  int n = rows, m1 = lower, mm = width;
  if (n == 0) return 1;
  if (multipliers.rows != n || multipliers.cols != m1) multipliers.Resize(n, m1, 0);
  if (pivots.len != n) pivots.resize(n, -1);
  // Left-justify the first rows, whose leading positions lie left of column 1.
  for (int i = 1; i <= std::min(m1, n); ++i) {
    double* r = row(i);
    int l = m1 + 1 - i;
    std::copy(r + l, r + mm, r);
    std::fill(r + mm - l, r + mm, 0.0);
  }
  // A pivot at or below n eps times the largest entry is no pivot: the matrix is singular.
  double largest = 0;
  for (int i = 1; i <= n; ++i) {
    const double* r = row(i);
    for (int j = 0; j < mm; ++j) largest = std::max(largest, std::fabs(r[j]));
  }
  const double floor = n * std::numeric_limits<double>::epsilon() * largest;
  bool singular = false;
  double parity = 1;
  // A band wider than the matrix reaches no row past the last.
  int l = std::min(m1, n);
  for (int k = 1; k <= n; ++k) {
    if (l < n) ++l;
    int p = k;
    double big = (*this)(k, 1);
    for (int j = k + 1; j <= l; ++j)
      if (std::fabs((*this)(j, 1)) > std::fabs(big)) {
        big = (*this)(j, 1);
        p = j;
      }
    pivots[k] = p;
    double* rk = row(k);
    if (std::fabs(big) <= floor) singular = true;
    // The elimination still runs, so that the factors stay finite for a caller that looks.
    if (big == 0) rk[0] = 1e-20;
    if (p != k) {
      std::swap_ranges(rk, rk + mm, row(p));
      parity = -parity;
    }
    for (int i = k + 1; i <= l; ++i) {
      double* ri = row(i);
      double f = ri[0] / rk[0];
      multipliers(k, i - k) = f;
      for (int j = 1; j < mm; ++j) ri[j - 1] = ri[j] - f * rk[j];
      ri[mm - 1] = 0;
    }
  }
  return singular ? 0 : parity;
}

dvector& dbandmxp::forward(dvector& x, const dvector& b) const {
  int n = rows;
  check_length(b, n);
  if (&x != &b) x.copy(b);
  // A band wider than the matrix reaches no row past the last.
  int l = std::min<int>(lower, n);
  for (int k = 1; k <= n; ++k) {
    int p = pivots[k];
    if (p != k) std::swap(x[k], x[p]);
    if (l < n) ++l;
    for (int i = k + 1; i <= l; ++i) x[i] -= multipliers(k, i - k) * x[k];
  }
  return x;
}

dvector& dbandmxp::backward(dvector& x, const dvector& y) const {
  int n = rows, mm = width;
  check_length(y, n);
  if (x.len != n) x.resize(n, -1);
  int l = 1;
  for (int i = n; i >= 1; --i) {
    const double* r = row(i);
    double s = y[i];
    for (int k = 2; k <= l; ++k) s -= r[k - 1] * x[k + i - 1];
    x[i] = s / r[0];
    if (l < mm) ++l;
  }
  return x;
}

dvector& dbandmxp::solve(dvector& x, const dvector& b) const {
  forward(x, b);
  return backward(x, x);
}

void dbandmxp::release() {
  pivots.release();
  multipliers.Release();
  dbandmx::release();
}
