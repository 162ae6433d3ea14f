// modelist: a diagnostic listing of the eigenvalues of a sparse matrix through its dense copy.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"

class SparseMx;

class modelist {
 public:
  dmatrix A;      // the dense copy of the sparse matrix
  dmatrix AT;     // its transpose
  dmatrix spare;
  dmatrix B;      // the identity of the pencil
  dmatrix Z;      // eigenvectors
  dvector alfr, alfi, beta;
  dmworkspace work;

  // Lists the eigenvalues (and with matz the eigenvectors) of M on the calling
  // thread's log, then the dominant eigenvalues of M, its transpose and their
  // inverses; with print, also the dense matrix and its transpose.
  void show_modes(SparseMx& M, const char* title, int matz, bool print);
  // Orders alfr and alfi by increasing modulus.
  void sort_by_modulus();
};
