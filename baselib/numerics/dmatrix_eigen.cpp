// Cholesky factor, symmetric-definite pencil, Householder and QL, Jacobi, inverse root and power iteration.
#include <algorithm>
#include <cmath>
#include <utility>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"
#include "baselib/numerics/ranfgen.h"
#include "baselib/numerics/square_scale.h"
#include "baselib/runtime/exception.h"

using matrix_support::dimension_error;

namespace {

// Reallocates only when the shape differs, so a matrix that already fits keeps its old entries and
// callers must overwrite or clear them.
void size_square(dmatrix& m, int n) {
  if (m.rows != n || m.cols != n) m.Resize(n, n, 0);
}

void swap_columns(dmatrix& m, int a, int b) {
  for (int k = 1; k <= m.rows; ++k) std::swap(m(k, a), m(k, b));
}

void column_to(dvector& v, const dmatrix& m, int j) {
  for (int i = 1; i <= m.rows; ++i) v[i] = m(i, j);
}

void column_from(dmatrix& m, int j, const dvector& v) {
  for (int i = 1; i <= m.rows; ++i) m(i, j) = v[i];
}

}  // namespace

// Reads only the lower triangle of B and works row by row, so each row uses the finished rows
// above it. The diagonal holds reciprocals of the usual pivots, which turns later divisions into
// multiplications. For B = (4 2; 2 5), L(1,1) = 0.5, L(2,1) = 2 * 0.5 = 1, and L(2,2) = 1 / sqrt(5
// - 1) = 0.5.
bool dmatrix::cholesky(const dmatrix& B, bool negate) {
  int n = B.rows;
  size_square(*this, n);
  dmatrix& L = *this;
  bool ok = true;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      double s = negate ? -B(i, j) : B(i, j);
      for (int k = 1; k < j; ++k) s -= L(i, k) * L(j, k);
      if (i != j) {
        L(i, j) = s * L(j, j);
      } else if (s > 0) {
        L(i, i) = 1.0 / std::sqrt(s);
      } else {
        // A pivot that is not positive does not stop the factorization: it continues with the
        // absolute value, and only the return value tells that the matrix was not positive
        // definite.
        L(i, i) = 1.0 / std::sqrt(std::fabs(s));
        ok = false;
      }
    }
  }
  // The factor is mirrored into the upper triangle, so L(i, j) and L(j, i) both give the same
  // element afterwards.
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) L(j, i) = L(i, j);
  return ok;
}

// A x = lambda B x through C = L^-1 A L^-T with B = L L^T (or -B = L L^T when
// B(1,1) < 0, the eigenvalues then changing sign at the end).
bool dmatrix::sym_general_eigen(dvector& w, const dmatrix& A, const dmatrix& B) {
  int n = A.rows;
  if (B.rows != n) raise_uncle("Dimension Error");
  dmatrix& V = *this;
  size_square(V, n);
  if (w.len != n) w.resize(n, n);
  dvector col(n, n), solved(n, n), e(n, n);
  dmatrix L;
  // All diagonal entries of a definite matrix share one sign, so the first one decides whether B
  // or -B is factored.
  bool negate = n > 0 && B(1, 1) < 0;
  if (!L.cholesky(B, negate)) return false;
  // The first pass forms L^-1 A and transposes it, which for symmetric A gives A L^-T. The second
  // pass solves with L again and leaves L^-1 A L^-T in V, with no explicit inverse.
  for (int pass = 0; pass < 2; ++pass) {
    for (int j = 1; j <= n; ++j) {
      column_to(col, pass == 0 ? A : V, j);
      L.forward_subst(solved, col);
      column_from(V, j, solved);
    }
    if (pass == 0) V.transpose();
  }
  V.tridiagonalize(w, e);
  if (!V.tridiag_ql(w, e)) return false;
  V.sort_eigen(w);
  for (int j = 1; j <= n; ++j) {
    // The sort goes by absolute value, so changing the signs after it leaves the order intact.
    if (negate) w[j] = -w[j];
    column_to(col, V, j);
    // V holds eigenvectors z of C here. Solving L^T x = z returns to the original problem, and x
    // is then scaled to unit Euclidean length, not to x^T B x = 1.
    L.back_subst(solved, col);
    double norm = std::sqrt(solved.selfdot());
    for (int i = 1; i <= n; ++i) V(i, j) = solved[i] / norm;
  }
  return true;
}

// Householder reduction of a symmetric matrix to tridiagonal form, the
// orthogonal transformation accumulated in place: d the diagonal, e the
// sub-diagonal in e(2..n).
void dmatrix::tridiagonalize(dvector& d, dvector& e) {
  dmatrix& a = *this;
  int n = rows;
  if (d.len != n || d.capacity() < n) d.resize(n, n);
  if (e.len != n || e.capacity() < n) e.resize(n, n);
  for (int i = n; i >= 2; --i) {
    int l = i - 1;
    double h = 0, scale = 0;
    if (l > 1) {
      // Dividing the row by the sum of its magnitudes keeps the squares in h from overflowing or
      // underflowing.
      for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
    }
    if (l == 1 || scale == 0) {
      e[i] = a(i, l);
    } else {
      for (int k = 1; k <= l; ++k) {
        a(i, k) /= scale;
        h += a(i, k) * a(i, k);
      }
      double f = a(i, l);
      // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. A row part
      // (3, 4) has scale 7, f = 4/7 and g = -5/7, hence e[i] = -5 and h = 25/49 + 20/49 = 45/49.
      double g = f >= 0 ? -std::sqrt(h) : std::sqrt(h);
      e[i] = scale * g;
      h -= f * g;
      a(i, l) = f - g;
      f = 0;
      for (int j = 1; j <= l; ++j) {
        // Column i keeps u / h beside u in row i; the accumulation loop at the end needs both.
        a(j, i) = a(i, j) / h;
        g = 0;
        // Only the lower triangle is current, so the product with row j switches to column j past
        // the diagonal. The still unused e(1..l) serves as scratch for the result.
        for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
        for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
        e[j] = g / h;
        f += e[j] * a(i, j);
      }
      double hh = f / (h + h);
      for (int j = 1; j <= l; ++j) {
        f = a(i, j);
        // e[j] must be corrected before the inner loop, which reads e[1..j] in corrected form for
        // the symmetric rank-two update.
        e[j] = g = e[j] - hh * f;
        for (int k = 1; k <= j; ++k) a(j, k) -= f * e[k] + g * a(i, k);
      }
    }
    // Until the accumulation, d[i] holds h, and zero marks a row that needed no reflection.
    d[i] = h;
  }
  if (n >= 1) {
    d[1] = 0;
    e[1] = 0;
  }
  for (int i = 1; i <= n; ++i) {
    int l = i - 1;
    if (d[i] != 0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0;
        for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    // The diagonal is saved before row and column i become those of the identity, which the next,
    // larger reflection expects.
    d[i] = a(i, i);
    a(i, i) = 1;
    for (int j = 1; j <= l; ++j) a(j, i) = a(i, j) = 0;
  }
}

// QL with implicit shifts on the tridiagonal (d, e), rotating the columns of
// this matrix; false after 30 iterations on one eigenvalue.
bool dmatrix::tridiag_ql(dvector& d, dvector& e) {
  dmatrix& z = *this;
  int n = d.len;
  // After the shift e[i] couples d[i] and d[i + 1].
  for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
  if (n >= 1) e[n] = 0;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    int m;
    do {
      for (m = l; m < n; ++m) {
        double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // An off-diagonal element counts as zero when adding it to its two diagonal neighbours
        // changes nothing in floating point. Without such an element m ends at n.
        if (std::fabs(e[m]) + dd == dd) break;
      }
      if (m != l) {
        if (iter++ == 30) return false;
        double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
        double r = std::sqrt(g * g + 1.0);
        // g becomes d[m] minus the shift, an eigenvalue of the leading 2 x 2 block. The sign given
        // to r keeps the denominator at least 1 in magnitude. With d = (2, 2) and e[l] = 1 the
        // shift is 2 - 1 / (0 + 1) = 1, and a single sweep yields d = (1, 3).
        g = d[m] - d[l] + e[l] / (g + (g >= 0 ? r : -r));
        double s = 1, c = 1, p = 0;
        for (int i = m - 1; i >= l; --i) {
          double f = s * e[i], b = c * e[i];
          // Dividing the smaller of f and g by the larger keeps the ratio within 1, so its square
          // cannot overflow.
          if (std::fabs(f) >= std::fabs(g)) {
            c = g / f;
            r = std::sqrt(c * c + 1.0);
            e[i + 1] = f * r;
            s = 1.0 / r;
            c *= s;
          } else {
            s = f / g;
            r = std::sqrt(s * s + 1.0);
            e[i + 1] = g * r;
            c = 1.0 / r;
            s *= c;
          }
          g = d[i + 1] - p;
          r = (d[i] - g) * s + 2.0 * c * b;
          p = s * r;
          d[i + 1] = g + p;
          g = c * r - b;
          for (int k = 1; k <= z.rows; ++k) {
            double zi = z(k, i), zi1 = z(k, i + 1);
            z(k, i + 1) = s * zi + c * zi1;
            z(k, i) = c * zi - s * zi1;
          }
        }
        d[l] -= p;
        e[l] = g;
        e[m] = 0;
      }
    } while (m != l);
  }
  return true;
}

// Exchange sorts: equal keys are not exchanged with each other.
void dmatrix::sort_eigen(dvector& w) {
  int n = w.len;
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (std::fabs(w[i]) > std::fabs(w[j])) {
        std::swap(w[i], w[j]);
        swap_columns(*this, i, j);
      }
}

void dmatrix::sort_eigen_complex(dvector& re, dvector& im) {
  int n = re.len;
  // Captures by reference, so each comparison sees the exchanges already made.
  auto modulus = [&](int k) { return std::sqrt(re[k] * re[k] + im[k] * im[k]); };
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (modulus(i) > modulus(j)) {
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
        swap_columns(*this, i, j);
      }
}

// Cyclic Jacobi rotations on the upper triangle; V collects the rotations.
int dmatrix::jacobi_eigen(dvector& d, dmatrix& V, dmworkspace& work) {
  dmatrix& a = *this;
  int n = rows;
  if (n == 0) return 0;
  size_square(V, n);
  V.identity(0, 1);
  dvector& b = work.sweep_sums;
  dvector& z = work.sweep_updates;
  for (dvector* v : {&d, &b, &z})
    if (v->len != n) v->resize(n, -1);
  for (int p = 1; p <= n; ++p) {
    b[p] = d[p] = a(p, p);
    z[p] = 0;
  }
  int rotations = 0;
  auto rotate = [](double& x, double& y, double s, double tau) {
    double g = x, h = y;
    // Equals c * x - s * y, since 1 - s * tau = c; written as a small correction to x it loses
    // less to rounding.
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };
  for (int sweep = 1; sweep <= 50; ++sweep) {
    double sm = 0;
    for (int p = 1; p < n; ++p)
      for (int q = p + 1; q <= n; ++q) sm += std::fabs(a(p, q));
    if (sm == 0) return rotations;
    // The first three sweeps rotate only the larger elements; later ones take every nonzero
    // element that is not negligible.
    double threshold = sweep < 4 ? 0.2 * sm / (n * n) : 0.0;
    for (int p = 1; p < n; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        double g = 100.0 * std::fabs(a(p, q));
        if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
          a(p, q) = 0;
        } else if (std::fabs(a(p, q)) > threshold) {
          double h = d[q] - d[p];
          double t;
          // When h dwarfs the element, theta squared could overflow, so t uses the limit 1 / (2
          // theta).
          if (std::fabs(h) + g == std::fabs(h)) {
            t = a(p, q) / h;
          } else {
            double theta = h / (2.0 * a(p, q));
            // This is the smaller root, so the angle stays within 45 degrees. For d[p] = d[q] = 2
            // and a(p, q) = 1, theta = 0 and t = 1, giving 1 and 3.
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0) t = -t;
          }
          double c = 1.0 / std::sqrt(1 + t * t), s = t * c, tau = s / (1.0 + c);
          h = t * a(p, q);
          z[p] -= h;
          z[q] += h;
          d[p] -= h;
          d[q] += h;
          a(p, q) = 0;
          // Three ranges keep all accesses above the diagonal: rows before p, indices between p
          // and q, and columns after q.
          for (int j = 1; j < p; ++j) rotate(a(j, p), a(j, q), s, tau);
          for (int j = p + 1; j < q; ++j) rotate(a(p, j), a(j, q), s, tau);
          for (int j = q + 1; j <= n; ++j) rotate(a(p, j), a(q, j), s, tau);
          for (int j = 1; j <= n; ++j) rotate(V(j, p), V(j, q), s, tau);
          ++rotations;
        }
      }
    }
    for (int p = 1; p <= n; ++p) {
      // Rebuilding d from the sweep's summed updates limits the rounding gathered by the many
      // small changes.
      b[p] += z[p];
      d[p] = b[p];
      z[p] = 0;
    }
  }
  raise_uncle("Convergence Failure.");
}

void dmatrix::inverse_root(const dmatrix& A, int k, dmworkspace& work) {
  int n = A.rows;
  if (n == 0) return;
  if (A.cols != n) dimension_error();
  auto inverse_power = [k](double value) {
    double r = std::fabs(value);
    // k square roots give the power 1 / 2^k: 16 yields 1/4 for k = 1 and 1/2 for k = 2. The sign
    // of the value is dropped.
    for (int t = 0; t < k; ++t) r = std::sqrt(r);
    return 1.0 / r;
  };
  if (n == 1) {
    double a = A(1, 1);
    size_square(*this, 1);
    (*this)(1, 1) = a != 0 ? inverse_power(a) : 1.0;
    return;
  }
  dmatrix& C = work.working;
  // jacobi_eigen overwrites its matrix, so it runs on a copy and A stays intact.
  C.copy(A);
  size_square(*this, n);
  C.jacobi_eigen(work.eigenvalues, work.eigenvectors, work);
  identity(0, 0);
  for (int i = 1; i <= n; ++i) (*this)(i, i) = inverse_power(work.eigenvalues[i]);
  // With the diagonal matrix D in *this, C takes D V^T, and the last product forms V D V^T. C is
  // free for this once the eigenvalues are found.
  C.matmul_t(*this, work.eigenvectors);
  matmul(work.eigenvectors, C);
}

double dmatrix::max_eigenvalue(double spread, double start, double tolerance) const {
  dvector x(rows, rows), y(rows, rows);
  return max_eigenvalue(spread, start, tolerance, x, y);
}

// The power of two that brings the largest entry near 1, or 0 while the iteration's
// products stay far from overflow and underflow (then the plain iteration runs).
int dmatrix::eigen_scale_exponent() const {
  double largest = 0;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) largest = std::max(largest, std::fabs((*this)(i, j)));
  return square_scale::exponent(largest);
}

double dmatrix::max_eigenvalue(double spread, double start, double tolerance, dvector& x, dvector& y) const {
  int n = rows;
  if (x.len != n) x.resize(n);
  if (y.len != n) y.resize(n);
  // With spread 0 the start vector is fixed, start and -start in turn, so the run is repeatable
  // and draws no random numbers.
  for (int i = 1; i <= n; ++i)
    x[i] = spread != 0 ? ranf() * spread + start : (i % 2 == 1 ? start : -start);
  // The Rayleigh numerator grows as the cube of the entries: with entries past about
  // 1e100 (or below 1e-100) it overflows (or falls below the floor) and the estimate is
  // nonsense. The iteration then runs on the matrix times 2^-k, which scales every
  // quantity by an exact power of two, and its estimate is scaled back.
  const int k = eigen_scale_exponent();
  const double down = std::ldexp(1.0, -k);
  double previous = down;
  for (int step = 1; step <= 101; ++step) {
    double s = x.selfdot();
    if (s < 1e-300) return 0;
    // The matrix is const, so the factor 2^-k goes into x before the product and is taken out
    // again before the dot product.
    if (k != 0)
      for (int i = 1; i <= n; ++i) x[i] *= down;
    mv(y, x);
    if (k != 0)
      for (int i = 1; i <= n; ++i) x[i] = std::ldexp(x[i], k);
    double e = x.dot(y);
    if (std::fabs(e) < 1e-300) return 0;
    double lambda = e / s;
    double norm = std::sqrt(s);
    // Dividing by the length of the old x leaves the new one with a length near |lambda|, not 1,
    // which is why the quotient divides by s each time.
    for (int i = 1; i <= n; ++i) x[i] = y[i] / norm;
    // The tolerance is relative to the estimate. Step 101 returns the current value even when it
    // has not settled.
    if (std::fabs(lambda - previous) <= std::fabs(lambda) * tolerance || step == 101) return std::ldexp(lambda, k);
    previous = lambda;
  }
  return 0;
}
