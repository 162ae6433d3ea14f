// The problem-bound hooks of the engine's sparse matrix and the block-diagonal
// inverse preconditioner.
#include "engine/record/cmatrix.h"

#include <cmath>
#include <cstdio>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

// Counts of rows or iterations against their total: the bar shows the share, its text the count.
int cmatrix::progress_start(const char* title, int total) {
  if (problem && problem->progress) problem->progress->start(title, total, 0);
  // A problem has one progress bar, so the handle carries nothing, and the step and end hooks
  // ignore it.
  return 0;
}

void cmatrix::progress_step(int, int done) {
  if (problem && problem->progress) problem->progress->update(done);
}

void cmatrix::progress_end(int) {
  if (problem && problem->progress) problem->progress->start("", 100, 0);
}

void cmatrix::report_residual(double value) {
  if (!problem || !problem->sidepanel) return;
  StatusPlot* plot = problem->sidepanel->plots[SidePanel::conv_plot];
  if (!plot) return;
  // Each residual is placed one step after the last point, so the curve continues from whatever
  // the plot already holds.
  plot->push_xy(0, plot->last_x() + 1, value);
  plot->sync();
}

void cmatrix::idle() {
  if (problem) pdedat::check_interrupt(problem);
}

// The Stop menu's stop-solver level is 106; finishing the stage (105) lets the solver end.
bool cmatrix::stop_requested() { return problem && problem->stoplevel.load() > 105; }

void cmatrix::diag_bip(SparseMx& A, SparseMx& P, const dvector& norms, const bvector& blocks, int nodes, bool root) {
  TRACE("cmatrix::diag_bip");
  const int n = A.nrows;
  P.resize(n, -1);
  const int h = A.progress_start("Build Preconditioner", n);
  dmatrix block, scratch;
  dmworkspace& ws = *dmworkspace_get();
  // d counts the rows already covered, so node k owns rows d + 1 to d + blocks[k]. With blocks 2,
  // 0, 3 and n = 7, node 1 has rows 1-2, node 3 has rows 3-5, and rows 6-7 take norms[1] and
  // norms[2].
  int d = 0;
  for (int k = 1; k <= nodes; ++k) {
    const int f = blocks[k];
    if (f == 0) continue;
    if (k % 256 == 0) A.progress_step(h, d);
    // inverse_root reads one matrix and writes another, so its input goes to scratch; invert works
    // in place on block.
    dmatrix& dense = root ? scratch : block;
    auto read_block = [&] {
      if (dense.rows != f || dense.cols != f) dense.Resize(f, f, -1);
      // Entries the sparse row does not store must count as 0, and the matrix still holds the
      // previous node's values.
      dense.fill(0.0);
      for (int i = 1; i <= f; ++i) {
        const ldvector& r = A.row[d + i];
        // Couplings to unknowns of other nodes are dropped; only the diagonal block is inverted.
        for (int q = 1; q <= r.len; ++q)
          if (r.keys[q] > d && r.keys[q] <= d + f) dense(i, r.keys[q] - d) = r.values[q];
      }
    };
    read_block();
    if (root) {
      if (block.rows != f || block.cols != f) block.Resize(f, f, -1);
      block.inverse_root(scratch, 1, ws);
    } else if (!block.invert(ws)) {
      FILE* out = thread_out();
      std::fprintf(out, "SINGULAR DIAGONAL AT BLOCK ROW %d (%d-%d)!\n", k, d + 1, d + f);
      // The block as it was: the failed inversion left it changed.
      read_block();
      block.print(out, "BLOCK", 10, 10);
      std::fflush(out);
      throw_singular_block(k);
    }
    for (int i = 1; i <= f; ++i) {
      ldvector& r = P.row[d + i];
      r.resize(f, -1);
      for (int j = 1; j <= f; ++j) {
        // The inverse is stored in full, zeros included, with the keys ascending.
        r.keys[j] = d + j;
        r.values[j] = block(i, j);
      }
    }
    d += f;
  }
  for (int i = 1; d + i <= n; ++i) {
    const double norm = i <= norms.length() ? norms[i] : 0;
    // A missing or zero norm leaves the row as identity instead of dividing by zero. A norm of 4
    // gives 0.25, or 0.5 with root.
    const double v = norm == 0 ? 1 : (root ? 1 / std::sqrt(norm) : 1 / norm);
    ldvector& r = P.row[d + i];
    r.resize(1, -1);
    r.keys[1] = d + i;
    r.values[1] = v;
  }
  A.progress_end(h);
}
