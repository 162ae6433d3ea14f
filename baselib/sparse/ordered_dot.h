// The order in which dvector::dot sums, for kernels that take an inner product
// inside a pass of their own and must give the very value dot gives.
#pragma once
#include <algorithm>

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

// dvector::dot's pooled total: the workers' partials (1..workers) added in
// worker order in extended precision, rounded once.
inline double worker_total(const double* parts, int workers) {
  long double s = parts[1];
  for (int w = 2; w <= workers; ++w) s += static_cast<long double>(parts[w]);
  return static_cast<double>(s);
}
