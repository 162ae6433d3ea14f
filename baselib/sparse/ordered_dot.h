// The order in which the solver sums its inner products, for kernels that take
// one inside a pass of their own and must give the very value of the others.
#pragma once
#include <algorithm>
#include <cstdint>

#include "baselib/runtime/bthread.h"

// The sum of dvector::dot over first..last: four interleaved extended sums,
// element first + k going to sum k mod 4 while whole groups of four remain and
// to sum 0 after, combined as (s0 + s1) + (s2 + s3) and rounded once.
class range_dot {
 public:
  // Pieces handed to add are this many elements long (the last one may be
  // shorter): a multiple of four, small enough to stay in the first cache.
  static constexpr int kPiece = 512;

  range_dot(int first, int last) : grouped_(first + (last - first + 1) / 4 * 4) {}

  // Adds term(i) for i = from..to, the next piece of first..last in order: from
  // lies a whole number of pieces past first. The sums stay in registers
  // through the piece.
  template <class Term>
  void add(int from, int to, const Term& term) {
    long double s0 = s_[0], s1 = s_[1], s2 = s_[2], s3 = s_[3];
    int i = from;
    for (int end = std::min(to + 1, grouped_); i + 3 < end; i += 4) {
      s0 += term(i);
      s1 += term(i + 1);
      s2 += term(i + 2);
      s3 += term(i + 3);
    }
    for (; i <= to; ++i) s0 += term(i);
    s_[0] = s0;
    s_[1] = s1;
    s_[2] = s2;
    s_[3] = s3;
  }
  double value() const { return static_cast<double>((s_[0] + s_[1]) + (s_[2] + s_[3])); }

 private:
  int grouped_;
  long double s_[4] = {0, 0, 0, 0};
};

// Runs piece(from, to) over first..last in pieces of range_dot::kPiece.
template <class Piece>
inline void by_pieces(int first, int last, const Piece& piece) {
  for (int from = first; from <= last; from += range_dot::kPiece)
    piece(from, std::min(last, from + range_dot::kPiece - 1));
}

// The solver's inner products are taken in an order fixed by the length alone:
// 1..n is cut into kBlocks blocks, each summed as range_dot sums it and rounded
// once, and the block values are added in block order in extended precision.
// Splitting the blocks over a pool changes no bit, so a solve takes the same
// iterates on any number of workers, and a short one may leave the pool idle.
constexpr int kBlocks = 128;

// The first element of block k (0-based; block k ends where block k + 1 starts).
inline int block_start(int k, int n) {
  return 1 + static_cast<int>(static_cast<int64_t>(k) * n / kBlocks);
}

// Runs block(k, first, last) for every block k of 1..n, shared with the pool's
// workers when it has two or more and the pass's work (the elements it runs
// over, see ServiceThreadVector::share) pays for it (a share of whole blocks
// each), else in order on the calling thread.
template <class Block>
void over_blocks(ServiceThreadVector* pool, int n, int64_t work, const char* job, const Block& block) {
  auto run = [&](int k0, int k1) {
    for (int k = k0; k <= k1; ++k) block(k, block_start(k, n), block_start(k + 1, n) - 1);
  };
  if (pool && pool->count() > 1) pool->share(kBlocks, work, job, [&](int f, int l, int) { run(f - 1, l - 1); });
  else run(0, kBlocks - 1);
}

// The blocks' values added in block order, rounded once.
inline double block_total(const double* parts) {
  long double s = 0;
  for (int k = 0; k < kBlocks; ++k) s += static_cast<long double>(parts[k]);
  return static_cast<double>(s);
}
