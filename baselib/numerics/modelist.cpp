// The mode listing: QZ eigenvalues of a sparse matrix's dense copy and the spread of its spectrum.
#include "baselib/numerics/modelist.h"

#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/sparse/sparsemx.h"

void modelist::sort_by_modulus() {
  dmatrix no_vectors;  // no rows: only the two vectors are ordered
  no_vectors.sort_eigen_complex(alfr, alfi);
}

// A diagnostic: an infinite eigenvalue divides by a zero beta, and a failed
// iteration or inversion is listed as it stands.
void modelist::show_modes(SparseMx& M, const char* title, int matz, bool print) {
  FILE* out = thread_out();
  std::fprintf(out, "SHOW_MODES %s\n", title);
  int handle = M.progress_start("Analyzing Matrix", 9);
  M.to_dense(A, 0);
  if (print) A.print(out, "EXPLODED", 10, 10);
  M.progress_step(handle, 1);
  AT.transpose_from(A);
  if (print) AT.print(out, "TRANSPOSED", 10, 10);
  M.progress_step(handle, 2);
  if (B.rows != A.rows || B.cols != A.cols) B.Resize(A.rows, A.cols, 0);
  B.identity(0, 1);
  int ierr = 0;
  A.qz_eigen(B, alfr, alfi, beta, matz, Z, ierr);
  alfr.div(beta);
  alfi.div(beta);
  M.progress_step(handle, 3);
  if (matz & 0xFFFF) {
    Z.sort_eigen_complex(alfr, alfi);
    alfr.print(out, "LambdaR", 10, 10);
    alfi.print(out, "LambdaI", 10, 10);
    Z.print(out, "EigeNVectors", 10, 10);
    M.progress_step(handle, 4);
  } else {
    sort_by_modulus();
    alfr.print(out, "LambdaR", 10, 10);
    alfi.print(out, "LambdaI", 10, 10);
  }
  M.to_dense(A, 0);
  std::fprintf(out, "BIGGEST = (%g,%g)\n", A.max_eigenvalue(0, 1.0, 0.001), AT.max_eigenvalue(0, 1.0, 0.001));
  M.progress_step(handle, 5);
  A.invert(work);
  M.progress_step(handle, 6);
  double inverse = A.max_eigenvalue(0, 1.0, 0.001);
  M.progress_step(handle, 7);
  AT.invert(work);
  M.progress_step(handle, 8);
  double inverse_t = AT.max_eigenvalue(0, 1.0, 0.001);
  std::fprintf(out, "1/SMALLEST = (%g,%g)\n", inverse, inverse_t);
  M.progress_end(handle);
}
