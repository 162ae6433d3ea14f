// Dense LU decomposition and solve, Gauss-Jordan inversion, triangular substitutions and closed-form 2 x 2 and 3 x 3 solvers.
#include <cmath>
#include <utility>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"
#include "baselib/runtime/exception.h"

using matrix_support::dimension_error;

namespace {

// Solves dense square systems and inverts matrices in place. Control in solve runs from
// lu_decompose, which overwrites the matrix with its factors and records row swaps in pivots, to
// lu_solve, which replays those swaps on the right-hand side. The inversion keeps its pivot
// history in the work space it is given, and the two substitutions expect a triangular matrix with
// reciprocals on its diagonal. The small solvers end in solve_2x2 or solve_3x3, which apply
// Cramer's rule and return 0 when the determinant is zero.
template <class V>
void size_to(V& v, int n) {
  if (v.len != n) v.resize(n, -1);
}

}  // namespace

// Crout's method with implicit row scaling and partial pivoting, computed in
// the right-looking order: each element receives the same products, subtracted
// one by one in ascending k, as in the column-by-column form, but the inner
// loops run along rows. The pivot of column j is the first row of largest
// scaled magnitude; an exactly zero pivot is replaced by 1e-20, so only an
// all-zero row fails.
double dmatrix::lu_decompose(dvector& scale, lvector& pivots) {
  int n = rows;
  if (n == 0) return 0;
  size_to(scale, n);
  size_to(pivots, n);
  for (int i = 1; i <= n; ++i) {
    const double* r = row(i);
    double big = 0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(r[j]));
    // Returning here leaves the matrix unchanged, since elimination starts only after every row
    // has a scale.
    if (big == 0) return 0;
    scale[i] = 1.0 / big;
  }
  // The sign flips with each row swap. For rows (0, 2) and (4, 1) the scales are 0.5 and 0.25, so
  // row 2 wins column 1 with 1 against 0; the factors become (4, 1) and (0, 2) with parity -1, and
  // the determinant is -1 * 4 * 2 = -8.
  double parity = 1;
  for (int j = 1; j <= n; ++j) {
    int p = j;
    double best = 0;
    for (int i = j; i <= n; ++i) {
      double candidate = scale[i] * std::fabs((*this)(i, j));
      if (candidate > best) {
        best = candidate;
        p = i;
      }
    }
    if (p != j) {
      // Whole rows are swapped, multipliers included, so lu_solve can apply the swaps one at a
      // time as it moves forward.
      std::swap_ranges(row(p), row(p) + n, row(j));
      parity = -parity;
      // The old row j now sits at p and needs its scale there; scale[j] is not read again.
      scale[p] = scale[j];
    }
    pivots[j] = p;
    double* pivot_row = row(j);
    if (pivot_row[j - 1] == 0) pivot_row[j - 1] = 1e-20;
    double pivot = pivot_row[j - 1];
    for (int i = j + 1; i <= n; ++i) {
      double* r = row(i);
      double f = r[j - 1] / pivot;
      // The multiplier takes the place of the element it eliminates, so L, whose unit diagonal is
      // implied, and U share the matrix.
      r[j - 1] = f;
      for (int c = j; c < n; ++c) r[c] -= f * pivot_row[c];
    }
  }
  return parity;
}

// Needs the factors and pivots left by lu_decompose. The contents of b are disturbed by the swaps,
// and x may be b itself because each entry is read before x[i] is written.
dvector& dmatrix::lu_solve(dvector& x, dvector& b, const lvector& pivots) const {
  int n = rows;
  if (b.len != n) dimension_error();
  size_to(x, n);
  for (int i = 1; i <= n; ++i) {
    // Undoes one recorded swap per step. With the factors (4, 1), (0, 2), pivots 2, 2 and b = (2,
    // 5), the forward pass gives x = (5, 2) and the backward pass x2 = 2 / 2 = 1, x1 = (5 - 1) / 4
    // = 1.
    int p = pivots[i];
    double v = b[p];
    b[p] = b[i];
    const double* r = row(i);
    long double s = v;
    for (int j = 1; j < i; ++j) s -= static_cast<long double>(r[j - 1]) * x[j];
    x[i] = static_cast<double>(s);
  }
  for (int i = n; i >= 1; --i) {
    const double* r = row(i);
    long double s = x[i];
    for (int j = i + 1; j <= n; ++j) s -= static_cast<long double>(r[j - 1]) * x[j];
    // The diagonal of U is stored as it is, hence a division here, unlike in back_subst.
    x[i] = static_cast<double>(s / r[i - 1]);
  }
  return x;
}

// On return the matrix holds its factors and b is overwritten. A matrix with 0 rows also throws,
// because lu_decompose returns 0 for it.
dvector& dmatrix::solve(dvector& x, dvector& b, lvector& pivots) {
  // x holds the row scales until the solve, unless it is b itself, which must
  // keep the right-hand side until then.
  dvector& scale = &x == &b ? dmworkspace_get()->solve_scale : x;
  if (lu_decompose(scale, pivots) == 0) throw rt_exception("Singular Matrix", 1);
  return lu_solve(x, b, pivots);
}

// Starting from the parity returned by lu_decompose, this yields the determinant; starting from 1,
// the bare product of the diagonal.
double dmatrix::diagonal_product(double x) const {
  for (int i = 1; i <= rows; ++i) x *= (*this)(i, i);
  return x;
}

// Gauss-Jordan elimination with full pivoting; the later of equal candidates
// wins. A false result leaves the matrix partly transformed.
bool dmatrix::invert(dmworkspace& work) {
  int n = rows;
  if (n == 1) {
    if (data[0] == 0) return false;
    data[0] = 1.0 / data[0];
    return true;
  }
  lvector& marks = work.pivot_marks;
  size_to(marks, n);
  marks.fill(0);
  size_to(work.pivot_rows, n);
  size_to(work.pivot_cols, n);
  for (int step = 1; step <= n; ++step) {
    double big = 0;
    int prow = 0, pcol = 0;
    for (int j = 1; j <= n; ++j) {
      if (marks[j] == 1) continue;
      const double* r = row(j);
      for (int k = 1; k <= n; ++k) {
        if (marks[k] > 1) return false;
        // A column that has already served as pivot column is excluded. Since >= admits zeros, a
        // remainder of zeros still selects a pivot, which the zero test below rejects.
        if (marks[k] == 0 && std::fabs(r[k - 1]) >= big) {
          big = std::fabs(r[k - 1]);
          prow = j;
          pcol = k;
        }
      }
    }
    if (pcol == 0) return false;  // no candidate at all (every one was NaN)
    ++marks[pcol];
    // Brings the pivot onto the diagonal; the column exchange this implies is only recorded and is
    // settled by the final loop.
    if (prow != pcol) std::swap_ranges(row(prow), row(prow) + n, row(pcol));
    work.pivot_rows[step] = prow;
    work.pivot_cols[step] = pcol;
    double* pr = row(pcol);
    if (pr[pcol - 1] == 0) return false;
    double inverse = 1.0 / pr[pcol - 1];
    // Setting the pivot to 1 before scaling leaves its reciprocal in place, so the inverse grows
    // inside the matrix without a second one.
    pr[pcol - 1] = 1;
    for (int l = 0; l < n; ++l) pr[l] *= inverse;
    for (int other = 1; other <= n; ++other) {
      if (other == pcol) continue;
      double* r = row(other);
      // The factor must be saved before its element is cleared, as that slot then receives a
      // column entry of the inverse.
      double f = r[pcol - 1];
      r[pcol - 1] = 0;
      for (int l = 0; l < n; ++l) r[l] -= pr[l] * f;
    }
  }
  // Row swaps made on the matrix become column swaps of the inverse, undone last to first. For
  // rows (0, 2) and (4, 0), elimination leaves (0.25, 0) and (0, 0.5); swapping columns 2 and 1
  // gives (0, 0.25) and (0.5, 0).
  for (int step = n; step >= 1; --step) {
    int a = work.pivot_rows[step], b = work.pivot_cols[step];
    if (a == b) continue;
    for (int k = 1; k <= n; ++k) std::swap((*this)(k, a), (*this)(k, b));
  }
  return true;
}

// Reads only the lower triangle and diagonal. The diagonal must hold reciprocals: for a factor
// entry of 4 it stores 0.25, so s = 12 gives 3.
dvector& dmatrix::forward_subst(dvector& y, const dvector& b) const {
  int n = rows;
  size_to(y, n);
  for (int i = 1; i <= n; ++i) {
    const double* r = row(i);
    double s = b[i];
    for (int j = 1; j < i; ++j) s -= r[j - 1] * y[j];
    y[i] = s * r[i - 1];
  }
  return y;
}

// Counterpart of forward_subst on the upper triangle, running upwards because each x[i] needs the
// later ones.
dvector& dmatrix::back_subst(dvector& x, const dvector& y) const {
  int n = rows;
  size_to(x, n);
  for (int i = n; i >= 1; --i) {
    const double* r = row(i);
    double s = y[i];
    for (int j = i + 1; j <= n; ++j) s -= r[j - 1] * x[j];
    x[i] = s * r[i - 1];
  }
  return x;
}

// ---- closed-form solvers ----

double det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33) {
  return a11 * det2(a22, a23, a32, a33) - a12 * det2(a21, a23, a31, a33) + a13 * det2(a21, a22, a31, a32);
}

double triple_product(const dpoint3& r1, const dpoint3& r2, const dpoint3& r3) {
  return det3(r1.x, r1.y, r1.z, r2.x, r2.y, r2.z, r3.x, r3.y, r3.z);
}

// Solves a x + b y = e, c x + d y = f. For 2x + y = 5 and x + 3y = 10, det is 5, x = (15 - 10) / 5
// = 1 and y = (20 - 5) / 5 = 3. When it returns 0, x and y keep their old values.
int solve_2x2(double& x, double& y, double a, double b, double c, double d, double e, double f) {
  double det = det2(a, b, c, d);
  if (det == 0) return 0;
  x = det2(e, b, f, d) / det;
  y = det2(a, e, c, f) / det;
  return 1;
}

int solve_2x2_rows(dpoint& out, const dpoint& r1, const dpoint& r2, const dpoint& rhs) {
  return solve_2x2(out.x, out.y, r1.x, r1.y, r2.x, r2.y, rhs.x, rhs.y);
}

int solve_3x3(double& x, double& y, double& z, double a11, double a12, double a13, double a21, double a22,
              double a23, double a31, double a32, double a33, double r1, double r2, double r3) {
  double det = det3(a11, a12, a13, a21, a22, a23, a31, a32, a33);
  // The test is exact, so a nearly singular system is still solved.
  if (det == 0) return 0;
  x = det3(r1, a12, a13, r2, a22, a23, r3, a32, a33) / det;
  y = det3(a11, r1, a13, a21, r2, a23, a31, r3, a33) / det;
  z = det3(a11, a12, r1, a21, a22, r2, a31, a32, r3) / det;
  return 1;
}

int solve_3x3_rows(dpoint3& out, const dpoint3& r1, const dpoint3& r2, const dpoint3& r3, const dpoint3& rhs) {
  return solve_3x3(out.x, out.y, out.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z, r3.x, r3.y, r3.z, rhs.x, rhs.y,
                   rhs.z);
}

int dmatrix::solve2(double* x, double* y, double e, double f) const {
  const dmatrix& M = *this;
  return solve_2x2(*x, *y, M(1, 1), M(1, 2), M(2, 1), M(2, 2), e, f);
}

int dmatrix::solve2(double out[2], const double rhs[2]) const { return solve2(&out[0], &out[1], rhs[0], rhs[1]); }

// Entries 1 and 2 of out must already exist, as the vector is not resized here.
int dmatrix::solve2(dvector& out, const dvector& rhs) const { return solve2(&out[1], &out[2], rhs[1], rhs[2]); }

int dmatrix::solve3(double& x, double& y, double& z, double r1, double r2, double r3) const {
  const dmatrix& M = *this;
  return solve_3x3(x, y, z, M(1, 1), M(1, 2), M(1, 3), M(2, 1), M(2, 2), M(2, 3), M(3, 1), M(3, 2), M(3, 3), r1,
                   r2, r3);
}

int dmatrix::solve3_vectors(dvector& out, const dvector& rhs) const {
  return solve3(out[1], out[2], out[3], rhs[1], rhs[2], rhs[3]);
}

int dmatrix::solve3_vectors(dpoint3& out, const dpoint3& rhs) const {
  return solve3(out.x, out.y, out.z, rhs.x, rhs.y, rhs.z);
}
