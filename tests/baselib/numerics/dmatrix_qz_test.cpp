// QZ eigensolver: the small cases of the method, eigenvector residuals, and random pencils against LAPACK's dggev.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <vector>

#include "baselib/numerics/dmatrix.h"
#include "support/matrix_values.h"
#include "support/raised.h"

// Checks a solver for the generalized problem beta A x = alpha B x, first on small pencils with
// known answers and then on random ones compared with LAPACK. Each solve runs on copies, so the
// untouched A and B can afterwards measure the eigenvector residual or be handed to dggev.
// Eigenvalues stay as (alfr, alfi, beta) triples, which lets beta = 0 stand for an infinite one;
// they are divided out only where finite values are compared. Complex pairs must sit in adjacent
// positions, because the residual check reads two neighbouring columns of Z as one vector.
extern "C" void dggev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* b,
                       const int* ldb, double* alphar, double* alphai, double* beta, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info, size_t, size_t);

namespace {

using cplx = std::complex<double>;


// The generator is passed by reference and advances, so successive calls give different matrices
// in a sequence fixed by the seed.
void random_matrix(dmatrix& m, int n, std::mt19937_64& gen) {
  std::normal_distribution<double> u(0, 1);
  m.Resize(n, n, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = u(gen);
}

struct qz_result {
  dvector alfr, alfi, beta;
  dmatrix Z;
  // Starts at a value other than 0, so a solve that never sets it cannot pass for a success.
  int ierr = -1;
};

// Runs the solver on copies of A and B.
void solve(const dmatrix& A, const dmatrix& B, int matz, qz_result& out) {
  // qz_eigen is called on one matrix and handed the other, both non-const; the residual needs the
  // originals.
  dmatrix a, b;
  a.copy(A);
  b.copy(B);
  a.qz_eigen(b, out.alfr, out.alfi, out.beta, matz, out.Z, out.ierr);
}

// Largest |beta A x - alpha B x| / (|A| + |B|) over the eigenvectors, with x
// complex for a pair (real part in column j, imaginary part in column j+1).
double vector_residual(const dmatrix& A, const dmatrix& B, const qz_result& r) {
  int n = A.rows;
  double scale = 0, worst = 0;
  // Walks both arrays with A's size, so B must have the same shape.
  for (int k = 0; k < A.size; ++k) scale += std::fabs(A.data[k]) + std::fabs(B.data[k]);
  for (int j = 1; j <= n; ++j) {
    bool pair = r.alfi[j] != 0;
    cplx alpha(r.alfr[j], r.alfi[j]);
    for (int i = 1; i <= n; ++i) {
      cplx ax = 0, bx = 0;
      for (int k = 1; k <= n; ++k) {
        // The imaginary part from column j+1 goes with the sign of alfi[j], the first of the pair.
        cplx x = pair ? cplx(r.Z(k, j), r.Z(k, j + 1)) : cplx(r.Z(k, j), 0);
        ax += A(i, k) * x;
        bx += B(i, k) * x;
      }
      // The undivided form also holds for an infinite eigenvalue: with beta = 0 it reduces to
      // |alpha B x|, which must vanish.
      worst = std::max(worst, std::abs(r.beta[j] * ax - alpha * bx) / scale);
    }
    // A and B are real, so the conjugate vector has a residual of the same size and needs no check
    // of its own.
    if (pair) ++j;  // the conjugate follows
  }
  return worst;
}

// The finite eigenvalues, for comparing sets; a beta below 1e-10 |alpha|
// counts as infinite (rounding leaves it near 0, not at 0).
std::vector<cplx> eigenvalues(const double* alfr, const double* alfi, const double* beta, int n) {
  std::vector<cplx> v;
  // The arrays count from 0 here. For alpha = 3 + 4i the limit is 5e-10; the strict comparison
  // also drops alpha = beta = 0, so nothing is divided by zero.
  for (int j = 0; j < n; ++j)
    if (beta[j] > 1e-10 * std::hypot(alfr[j], alfi[j])) v.emplace_back(alfr[j] / beta[j], alfi[j] / beta[j]);
  return v;
}

}  // namespace

TEST(QzEigen, DiagonalPencilGivesItsDiagonal) {
  dmatrix A, B;
  set_rows(A, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  set_rows(B, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  qz_result r;
  solve(A, B, 1, r);
  EXPECT_EQ(r.ierr, 0);
  std::vector<double> lambda;
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(r.alfi[j], 0);
    EXPECT_GE(r.beta[j], 0);
    lambda.push_back(r.alfr[j] / r.beta[j]);
    // A unit vector e_k with lambda = k, its largest component 1.
    int k = static_cast<int>(std::lround(lambda.back()));
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(std::fabs(r.Z(i, j)), i == k ? 1 : 0, 1e-15);
  }
  // The solver's order is left open, so the values are sorted before comparison, after each was
  // matched to its own vector above.
  std::sort(lambda.begin(), lambda.end());
  EXPECT_NEAR(lambda[0], 1, 1e-15);
  EXPECT_NEAR(lambda[1], 2, 1e-15);
  EXPECT_NEAR(lambda[2], 3, 1e-15);
}

TEST(QzEigen, RotationGivesAConjugatePair) {
  dmatrix A, B;
  set_rows(A, {{0, -1}, {1, 0}});
  set_rows(B, {{1, 0}, {0, 1}});
  qz_result r;
  // det(A - lambda I) = lambda^2 + 1, so the eigenvalues are i and -i; the checks accept either
  // one first.
  solve(A, B, 1, r);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_NEAR(r.alfr[1], 0, 1e-15);
  EXPECT_NEAR(r.alfr[2], 0, 1e-15);
  EXPECT_DOUBLE_EQ(r.beta[1], r.beta[2]);
  EXPECT_DOUBLE_EQ(r.alfi[1], -r.alfi[2]);
  EXPECT_NEAR(std::fabs(r.alfi[1] / r.beta[1]), 1, 1e-15);
  EXPECT_LT(vector_residual(A, B, r), 1e-15);
  // The largest component of the complex vector has modulus 1.
  double big = 0;
  for (int i = 1; i <= 2; ++i) big = std::max(big, std::hypot(r.Z(i, 1), r.Z(i, 2)));
  EXPECT_NEAR(big, 1, 1e-15);
}

TEST(QzEigen, SingularBGivesInfiniteEigenvalues) {
  dmatrix A, B;
  set_rows(A, {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}});
  set_rows(B, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
  qz_result r;
  // det(A - lambda B) = (2 lambda - 5)^2 has degree 2 for order 3: a double root at 2.5 and one
  // infinite eigenvalue, whose beta must be exactly 0.
  solve(A, B, 1, r);
  EXPECT_EQ(r.ierr, 0);
  int infinite = 0;
  for (int j = 1; j <= 3; ++j) infinite += r.beta[j] == 0;
  EXPECT_EQ(infinite, 1);
  EXPECT_LT(vector_residual(A, B, r), 1e-14);
}

TEST(QzEigen, OrderOneAndWrongShapes) {
  struct row {
    double a, b, alfr, beta;
  };
  // A negative B passes its sign to alpha, as 3 / -2 becomes -3 / 2, keeping beta nonnegative; B =
  // 0 leaves alpha as it is with beta 0.
  for (row c : {row{3, 2, 3, 2}, row{3, -2, -3, 2}, row{-1, 0, -1, 0}}) {
    dmatrix A, B;
    set_rows(A, {{c.a}});
    set_rows(B, {{c.b}});
    qz_result r;
    solve(A, B, 1, r);
    EXPECT_EQ(r.alfr[1], c.alfr);
    EXPECT_EQ(r.alfi[1], 0);
    EXPECT_EQ(r.beta[1], c.beta);
    EXPECT_EQ(r.Z(1, 1), 1);
  }
  dmatrix A, B, Z;
  set_rows(A, {{1, 2}, {3, 4}});
  set_rows(B, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  dvector alfr, alfi, beta;
  int ierr = -1;
  // Called directly rather than through solve, so the checks below can see that the mismatch was
  // raised before A or the outputs changed.
  EXPECT_EQ(raised_text([&] { A.qz_eigen(B, alfr, alfi, beta, 1, Z, ierr); }), "B: Size Mismatch");
  EXPECT_EQ(alfr.len, 0);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(A(2, 1), 3);
}

TEST(QzEigen, RandomPencilsAgreeWithLapack) {
  // One generator serves all sizes and trials, so changing either list changes the matrices that
  // follow.
  std::mt19937_64 gen(2024);
  for (int n : {2, 3, 4, 5, 7, 10, 16, 25}) {
    for (int trial = 0; trial < 4; ++trial) {
      dmatrix A, B;
      random_matrix(A, n, gen);
      random_matrix(B, n, gen);
      if (trial == 3)  // a singular B: one infinite eigenvalue
        for (int j = 1; j <= n; ++j) B(n, j) = 0;
      qz_result with, without;
      solve(A, B, 1, with);
      // 0x10000 has its low 16 bits clear, so this run computes eigenvalues alone; they are held
      // to the same tolerance as those of the full run.
      solve(A, B, 0x10000, without);  // only the low 16 bits ask for vectors
      ASSERT_EQ(with.ierr, 0);
      EXPECT_LT(vector_residual(A, B, with), 1e-12) << "n=" << n;

      // LAPACK takes the matrices column by column.
      std::vector<double> a(n * n), b(n * n), ar(n), ai(n), be(n), vr(n * n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
          // With n = 3, A(2, 1) lands at index 1 and A(1, 2) at index 3.
          a[(j - 1) * n + i - 1] = A(i, j);
          b[(j - 1) * n + i - 1] = B(i, j);
        }
      // dggev needs a workspace of at least 8 n; the unused vector arrays still need a leading
      // dimension of at least 1.
      int lwork = 16 * n, info = 0, one = 1;
      std::vector<double> work(lwork);
      dggev_("N", "N", &n, a.data(), &n, b.data(), &n, ar.data(), ai.data(), be.data(), nullptr, &one, vr.data(),
             &n, work.data(), &lwork, &info, 1, 1);
      ASSERT_EQ(info, 0);

      // Element 1 of a dvector is at buf[1], hence the offset to match the vectors that count from
      // 0.
      std::vector<cplx> ours = eigenvalues(with.alfr.buf + 1, with.alfi.buf + 1, with.beta.buf + 1, n);
      std::vector<cplx> bare = eigenvalues(without.alfr.buf + 1, without.alfi.buf + 1, without.beta.buf + 1, n);
      std::vector<cplx> theirs = eigenvalues(ar.data(), ai.data(), be.data(), n);
      ASSERT_EQ(ours.size(), theirs.size());
      ASSERT_EQ(bare.size(), theirs.size());
      for (const cplx& t : theirs) {
        // The two solvers may order eigenvalues differently, so each reference value is compared
        // with its nearest neighbour.
        auto near = [&](const std::vector<cplx>& set) {
          double best = HUGE_VAL;
          for (const cplx& o : set) best = std::min(best, std::abs(o - t));
          // The error is absolute up to modulus 1 and relative beyond: for |t| = 200 a distance of
          // 1e-6 counts as 5e-9 and passes.
          return best / std::max(1.0, std::abs(t));
        };
        EXPECT_LT(near(ours), 1e-8) << "n=" << n << " lambda=" << t;
        EXPECT_LT(near(bare), 1e-8) << "n=" << n << " lambda=" << t;
      }
    }
  }
}
