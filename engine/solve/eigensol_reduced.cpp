// The reduced eigenproblem of the subspace, its ordering, and the change measure of
// the eigenvalues between passes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "baselib/containers/dvector.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/solve/eigensol.h"

namespace eigensol {

namespace {

constexpr const char* kRggFailure = "RGG failure";
constexpr const char* kCholeskyFailure = "Choleski Factorization Failed";

// Exchange sort by magnitude: equal magnitudes keep the solver's order. An infinite
// value (or one without any number) goes after every finite one.
void order(dvector& lambda, dmatrix& Q, int s) {
  auto key = [](double x) { return std::isnan(x) ? std::numeric_limits<double>::infinity() : std::fabs(x); };
  for (int a = 1; a < s; ++a)
    for (int i = a + 1; i <= s; ++i) {
      if (!(key(lambda[a]) > key(lambda[i]))) continue;
      std::swap(lambda[a], lambda[i]);
      for (int r = 1; r <= s; ++r) std::swap(Q(r, a), Q(r, i));
    }
}

}  // namespace

void reduced_eigen(dvector& lambda, dmatrix& Q, const dmatrix& K, const dmatrix& M, int s, bool eispack, int modes,
                   const textlocator& modes_at) {
  TRACE("eigensol::reduced_eigen");
  if (lambda.length() != s) lambda.resize(s, s);
  if (eispack) {
    // The QZ method overwrites both matrices.
    dmatrix A, B;
    A.copy(K);
    B.copy(M);
    dvector alfr, alfi, beta;
    int ierr = 0;
    A.qz_eigen(B, alfr, alfi, beta, 1, Q, ierr);
    if (ierr != 0) Thrower::internal_error(kRggFailure);
    for (int i = 1; i <= s; ++i)
      lambda[i] = beta[i] != 0 ? alfr[i] / beta[i] : std::numeric_limits<double>::infinity();
  } else {
    dmatrix A, B, T;
    A.copy(K);
    B.copy(M);
    T.transpose_from(B);
    B.add(T).scale(0.5);
    if (!Q.sym_general_eigen(lambda, A, B)) Thrower::internal_error(kCholeskyFailure);
  }
  order(lambda, Q, s);
  // Infinite values come from directions without mass, such as nodes held by a
  // VALUE: a mesh with fewer free unknowns than MODES has no more finite modes.
  int finite = 0;
  while (finite < s && std::isfinite(lambda[finite + 1])) ++finite;
  if (finite < std::min(modes, s))
    Thrower::error_at(modes_at, format_text("Only %d of the %d MODES have a finite eigenvalue: the mesh has too few "
                                            "free unknowns for them (raise NGRID or ask fewer MODES)",
                                            finite, modes)
                                    .c_str());
}

double change_error(const dvector& before, const dvector& after, int modes) {
  const int n = std::min({modes, before.length(), after.length()});
  if (n < 1) return 0;
  double largest = 0;
  for (int i = 1; i <= n; ++i) largest = std::max(largest, std::fabs(after[i]));
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    const double d = after[i] - before[i];
    double term;
    if (after[i] != 0) term = d / after[i];
    else if (largest > 0) term = d / largest;
    else term = d == 0 ? 0 : 1;
    sum += term * term;
  }
  return std::sqrt(sum / n);
}

}  // namespace eigensol
