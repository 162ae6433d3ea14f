// dmatrix: the dense 1-based row-major matrix of doubles with its arithmetic,
// products, factorisations and eigen routines; dmatrixref views outside storage.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/matrix_model.h"
#include "baselib/numerics/dpoint.h"

struct dmworkspace;

class dmatrix : public matrix_model<dmatrix, double> {
 public:
  MATRIX_FAMILY_TEXTS(dmatrix);
  using matrix_model::matrix_model;

  // ---- values of one matrix ----
  dmatrix& scale(double x);
  dmatrix& negate();
  // Square only: a off the diagonal, b on it.
  dmatrix& identity(double a, double b) { return set_diagonal(a, b); }
  // Square only, in place.
  dmatrix& transpose();
  dmatrix& symmetrize();
  dmatrix& scale_rows(const dvector& v);
  dmatrix& scale_columns(const dvector& v);
  // src square; this takes its order and (i,j) = src(j,i).
  dmatrix& transpose_from(const dmatrix& src);

  // ---- element-wise with B; unequal shapes give the larger shape (see dmatrix.cpp) ----
  dmatrix& add(const dmatrix& B);
  dmatrix& sub(const dmatrix& B);
  dmatrix& addw(double x, const dmatrix& B);
  dmatrix& mul(const dmatrix& B);
  dmatrix& div(const dmatrix& B);
  // this = A + B and this = A + x B.
  dmatrix& add3(const dmatrix& A, const dmatrix& B);
  dmatrix& addw3(const dmatrix& A, double x, const dmatrix& B);

  // ---- products with vectors; y is resized (capacity = length) when its length differs ----
  dvector& mv(dvector& y, const dvector& x) const;
  dvector& mv_add(dvector& y, const dvector& x) const;
  dvector& mv_sub(dvector& y, const dvector& x) const;
  // Square only.
  dvector& mtv(dvector& y, const dvector& x) const;
  dvector& mtv_add(dvector& y, const dvector& x) const;
  dvector& mtv_sub(dvector& y, const dvector& x) const;
  // Square only; in and out hold one inner vector per column and out's inner
  // vectors already have their lengths: out[j][k] = sum over l of A(j,l) in[l][k]
  // for k up to the length of in[j] (mtv_columns: A(l,j)).
  void mv_columns(dvector2& out, const dvector2& in) const;
  void mtv_columns(dvector2& out, const dvector2& in) const;

  // ---- products of matrices: this = ...; this may not be an operand ----
  dmatrix& matmul(const dmatrix& A, const dmatrix& B);
  dmatrix& tmatmul(const dmatrix& A, const dmatrix& B);
  dmatrix& matmul_t(const dmatrix& A, const dmatrix& B);
  dmatrix& hadamard(const dmatrix& A, const dmatrix& B);

  // ---- printing ----
  void print(FILE* file, const char* title, int digits, int columns) const {
    print_blocks(file, title, digits, columns, digits + 1);
  }
  void print_rows(FILE* file, const char* title, int digits) const { print_each_row(file, title, digits); }
  // " %s" with the number text of x in digits characters.
  static void put_element(FILE* file, const double& x, int digits);

  // ---- LU, inversion and closed-form solvers (dmatrix_solve.cpp) ----
  // Crout LU with implicit row scaling and partial pivoting, in place; returns
  // the parity of the row exchanges, or 0 for no rows or an all-zero row.
  double lu_decompose(dvector& scale, lvector& pivots);
  // Solves with the factors; b is permuted in place and x may be b.
  dvector& lu_solve(dvector& x, dvector& b, const lvector& pivots) const;
  // LU (x serving as the scale vector unless it is b), then the solve;
  // "Singular Matrix" on a zero row.
  dvector& solve(dvector& x, dvector& b, lvector& pivots);
  double diagonal_product(double x) const;
  // Gauss-Jordan with full pivoting, in place; false when singular.
  bool invert(dmworkspace& work);
  int solve2(double out[2], const double rhs[2]) const;
  int solve2(double* x, double* y, double e, double f) const;
  int solve2(dvector& out, const dvector& rhs) const;
  int solve3(double& x, double& y, double& z, double r1, double r2, double r3) const;
  int solve3_vectors(dvector& out, const dvector& rhs) const;
  int solve3_vectors(dpoint3& out, const dpoint3& rhs) const;
  // Triangular substitutions whose diagonal holds reciprocals.
  dvector& forward_subst(dvector& y, const dvector& b) const;
  dvector& back_subst(dvector& x, const dvector& y) const;

  // ---- Cholesky and symmetric eigen routines (dmatrix_eigen.cpp) ----
  // This becomes the factor of B (or -B): L below, L mirrored above, 1/L(i,i) on
  // the diagonal; false when a pivot was not positive.
  bool cholesky(const dmatrix& B, bool negate);
  // This becomes the unit eigenvectors of A x = lambda B x, w the eigenvalues.
  bool sym_general_eigen(dvector& w, const dmatrix& A, const dmatrix& B);
  void tridiagonalize(dvector& d, dvector& e);
  bool tridiag_ql(dvector& d, dvector& e);
  void sort_eigen(dvector& w);
  void sort_eigen_complex(dvector& re, dvector& im);
  int jacobi_eigen(dvector& d, dmatrix& V, dmworkspace& work);
  // This = V diag(1/|lambda|^(1/2^k)) V^T of the symmetric A; this may be A.
  void inverse_root(const dmatrix& A, int k, dmworkspace& work);
  double max_eigenvalue(double spread, double start, double tolerance) const;
  // The same with the caller's two work vectors, which it sizes (no allocation once grown).
  double max_eigenvalue(double spread, double start, double tolerance, dvector& x, dvector& y) const;
  // The power of two the power iteration scales by: 0 for entries of ordinary size.
  int eigen_scale_exponent() const;

  // ---- generalized real eigenproblem by QZ (dmatrix_qz.cpp) ----
  // This is A; both A and B are overwritten. Eigenvalues (alfr + i alfi) / beta.
  void qz_eigen(dmatrix& B, dvector& alfr, dvector& alfi, dvector& beta, int matz, dmatrix& Z, int& ierr);
  void qz_hessenberg(dmatrix& B, int matz, dmatrix& Z);
  void qz_iterate(dmatrix& B, double eps, int matz, dmatrix& Z, int& ierr);
  void qz_values(dmatrix& B, dvector& alfr, dvector& alfi, dvector& beta, int matz, dmatrix& Z);

 private:
  template <class Op>
  dmatrix& elementwise(const dmatrix& B, bool missing_is_zero, Op op);
  template <int Sign>
  dvector& product(dvector& y, const dvector& x, bool transposed) const;
  void column_product(dvector2& out, const dvector2& in, bool transposed) const;
  void qz_vectors(dmatrix& B, dvector& alfr, dvector& alfi, dvector& beta, dmatrix& Z);
};

// A dmatrix header over storage owned elsewhere: p[0] is element (1,1), rows of
// cols consecutive doubles. It may be read and written but not resized,
// reshaped, moved or released.
class dmatrixref : public dmatrix {
 public:
  dmatrixref(double* p, int rows, int cols);
  ~dmatrixref();
};

// Closed-form 2 x 2 and 3 x 3 solvers: 1, or 0 (nothing written) when the
// determinant, expanded along the first row, is exactly 0.
int solve_2x2(double& x, double& y, double a, double b, double c, double d, double e, double f);
int solve_2x2_rows(dpoint& out, const dpoint& r1, const dpoint& r2, const dpoint& rhs);
int solve_3x3(double& x, double& y, double& z, double a11, double a12, double a13, double a21, double a22,
              double a23, double a31, double a32, double a33, double r1, double r2, double r3);
int solve_3x3_rows(dpoint3& out, const dpoint3& r1, const dpoint3& r2, const dpoint3& r3, const dpoint3& rhs);
inline double det2(double a, double b, double c, double d) { return a * d - c * b; }
double det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33);
double triple_product(const dpoint3& r1, const dpoint3& r2, const dpoint3& r3);
