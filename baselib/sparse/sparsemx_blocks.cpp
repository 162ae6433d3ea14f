// SparseMx block sweeps: block symmetric Gauss-Seidel with the inverted diagonal
// blocks held in a tensor, and the tensor form of the diagonal block inverse.
#include <algorithm>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dtensor.h"
#include "baselib/runtime/exception.h"
#include "baselib/sparse/row_sums.h"
#include "baselib/sparse/sparsemx.h"

// Inverts each bs-by-bs diagonal block into its own tensor slice, and the block sweep then
// multiplies by those slices instead of solving per block. The sweep takes block size and count
// from the tensor, so the slices must be rebuilt once matrix values change. Its scratch vectors
// are members, so one matrix cannot run two sweeps at once.
void SparseMx::block_inverse(dtensor& out, int bs, bool root) const {
  if (bs < 1 || nrows % bs != 0) raise_uncle("Size Mismatch");
  int nb = nrows / bs;
  out.resize(nb, bs, bs, 0);
  dmatrix block, scratch;
  for (int t = 1; t <= nb; ++t) {
    diagonal_block(block, scratch, t, bs, root, false);
    out.set(t, block);
  }
}

void SparseMx::bsgs_solve(dvector& x, const dtensor& blocks, const dvector& b) {
  check_length(b.len);
  size_result(x);
  int n = nrows;
  int mid = std::max(1, n / 2);
  // Only the middle row is probed, a cheap test of whether the stored diagonal positions still fit
  // the pattern.
  if (n > 0 && (diagpos.len != n || diagpos[mid] < 1 || diagpos[mid] > row[mid].len ||
                row[mid].keys[diagpos[mid]] != mid))
    find_diagonals();
  int nb = blocks.slices, bs = blocks.rows;
  if (static_cast<int64_t>(nb) * bs > n) sparse_error(kVectorLengthError);
  if (workcol.len != bs) workcol.resize(bs, -1);
  dvector& result = blockwork_;
  auto block = [&](int t) {
    // A view, not a copy: with bs = 3, block 2 starts at stacked row 4.
    return dmatrixref(const_cast<double*>(blocks.m.row((t - 1) * bs + 1)), bs, blocks.m.cols);
  };
  for (int t = 1; t <= nb; ++t) {
    int c = (t - 1) * bs;
    for (int k = 1; k <= bs; ++k) {
      long double s = lower_dot(row[c + k], x.buf, c + 1);
      workcol[k] = static_cast<double>(b[c + k] - s);
    }
    block(t).mv(result, workcol);
    for (int k = 1; k <= bs; ++k) x[c + k] = result[k];
  }
  // x already holds D^-1 (b - L x), so going backward only D^-1 U x remains to be subtracted.
  for (int t = nb - 1; t >= 1; --t) {
    int c = (t - 1) * bs;
    for (int k = 1; k <= bs; ++k) {
      const ldvector& r = row[c + k];
      long double s = 0;
      for (int q = diagpos[c + k]; q <= r.len; ++q)
        if (r.keys[q] > c + bs && r.keys[q] <= x.len) s += static_cast<long double>(r.values[q]) * x[r.keys[q]];
      workcol[k] = static_cast<double>(s);
    }
    block(t).mv(result, workcol);
    for (int k = 1; k <= bs; ++k) x[c + k] -= result[k];
  }
}

void SparseMx::bsgs_solvet(dvector& x, const dtensor& blocks, const dvector& b) {
  check_length(b.len);
  size_result(x);
  if (cursor.len != nrows) cursor.resize(nrows, -1);
  cursor.fill(1);
  if (workcol.len != blocks.rows) workcol.resize(blocks.rows, -1);
  raise_uncle("bsgs_solvet not implemented");
}
