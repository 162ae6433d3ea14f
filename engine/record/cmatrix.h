// The engine's sparse matrix: a SparseMx whose progress, convergence, interrupt and stop
// hooks reach the problem it belongs to, and the block-diagonal inverse preconditioner.
#pragma once
#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/sparse/sparsemx.h"

class pderec;

class cmatrix : public SparseMx {
 public:
  cmatrix() = default;
  explicit cmatrix(pderec* owner) : problem(owner) {}

  int progress_start(const char* title, int total) override;
  void progress_step(int handle, int done) override;
  void progress_end(int handle) override;
  void report_residual(double value) override;
  void idle() override;
  bool stop_requested() override;

  // P gets the inverse (or, with root, the inverse square root) of every node's diagonal
  // block of A, then 1 / norm (1 / sqrt(norm)) on each remaining row; blocks[k] is the
  // number of unknowns at node k.
  static void diag_bip(SparseMx& A, SparseMx& P, const dvector& norms, const bvector& blocks, int nodes, bool root);

  // Null until an owner binds the matrix; an unbound matrix ignores every hook.
  pderec* problem = nullptr;
};
