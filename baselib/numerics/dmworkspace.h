// The per-thread work space of dense inversion and the inverse root, kept in the thread's record.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dmatrix.h"

// Its vectors and matrices only grow, so that the block preconditioners stop
// allocating once they have reached the block size; each frees its own storage.
struct dmworkspace {
  lvector pivot_marks;  // times each column has been the pivot column (inversion)
  lvector pivot_rows;   // pivot row of each step (inversion)
  lvector pivot_cols;   // pivot column of each step (inversion)
  dvector sweep_sums;     // diagonal accumulated per Jacobi sweep
  dvector sweep_updates;  // diagonal updates within one sweep
  dvector eigenvalues;    // of the inverse root
  dvector solve_scale;    // row scales of a solve whose solution is its right-hand side
  dmatrix spare;
  dmatrix eigenvectors;  // of the inverse root
  dmatrix working;       // copy of the inverse root's input, then D V^T
};

// The calling thread's work space, made on first use.
dmworkspace* dmworkspace_get();
// Deletes the calling thread's work space and clears its slot.
void dmworkspace_release();
