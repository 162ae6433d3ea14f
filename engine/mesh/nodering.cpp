// Triangulations of the node ring around a tetrahedral edge: the tables of every
// triangulation of a small polygon and the choice of the best one for a ring.
#include "engine/mesh/nodering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/mesh/compmesh.h"

namespace {

using triangle = std::array<int, 3>;
using triangulation = std::vector<triangle>;

// Every triangulation of the polygon lo, lo + 1, ..., hi, split at the triangle on lo-hi.
std::vector<triangulation> enumerate(int lo, int hi) {
  // A span of one edge yields one empty triangulation, not an empty list, so the nested loops in
  // the caller still run once for that side. For lo = 1, hi = 4, k = 2 gives {2,3,4}, {1,2,4} and
  // k = 3 gives {1,2,3}, {1,3,4}.
  if (hi - lo < 2) return {triangulation{}};
  std::vector<triangulation> out;
  for (int k = lo + 1; k < hi; ++k)
    for (const triangulation& left : enumerate(lo, k))
      for (const triangulation& right : enumerate(k, hi)) {
        triangulation t = left;
        t.insert(t.end(), right.begin(), right.end());
        t.push_back({lo, k, hi});
        out.push_back(t);
      }
  return out;
}

// The triangulation as ears cut in turn from the ring, the first ear found from the
// ring's start each time; the last triangle is what remains.
std::vector<uint16_t> ear_order(int n, triangulation t) {
  std::vector<int> ring(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ring[static_cast<size_t>(i)] = i + 1;
  auto code = [](int p, int q, int r) { return static_cast<uint16_t>(p * 256 + q * 16 + r); };
  auto has = [&](int a, int b, int c) {
    // Corners are compared sorted, since a triangle met across the ring's end, such as (4, 1, 2),
    // is stored as (1, 2, 4).
    triangle k{a, b, c};
    std::sort(k.begin(), k.end());
    for (size_t i = 0; i < t.size(); ++i) {
      triangle s = t[i];
      std::sort(s.begin(), s.end());
      if (s == k) {
        t.erase(t.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  };
  std::vector<uint16_t> out;
  // A triangulated polygon of four or more corners has at least two ears, so each pass removes one
  // node and the loop ends. The square {1,2,3}, {1,3,4} becomes 291 for (1, 2, 3), then 308 for
  // (1, 3, 4).
  while (ring.size() > 3) {
    const size_t m = ring.size();
    for (size_t i = 0; i < m; ++i) {
      const int p = ring[(i + m - 1) % m], q = ring[i], r = ring[(i + 1) % m];
      if (has(p, q, r)) {
        out.push_back(code(p, q, r));
        ring.erase(ring.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  out.push_back(code(ring[0], ring[1], ring[2]));
  return out;
}

struct tables {
  std::vector<std::vector<uint16_t>> by_size[nodering::kLargestRing + 1];
  tables() {
    for (int n = 3; n <= nodering::kLargestRing; ++n)
      for (const triangulation& t : enumerate(1, n)) by_size[n].push_back(ear_order(n, t));
  }
};

int pos_p(uint16_t c) { return c >> 8; }
int pos_q(uint16_t c) { return (c >> 4) & 15; }
int pos_r(uint16_t c) { return c & 15; }
// The smaller position goes first, so 4-2 and 2-4 both give 516. There is no middle field here:
// the second position is the whole low byte.
int chord_code(int i, int j) { return i < j ? i * 256 + j : j * 256 + i; }

}  // namespace

nodering::nodering()
    : chords(kEntries, kEntries), existing(0, kEntries), used(kEntries, kEntries), common(0, kEntries),
      existing_pairs(0, 2 * kEntries) {}

const std::vector<std::vector<uint16_t>>& nodering::triangulations(int n) {
  // Built once, read-only afterwards.
  static const tables all;
  static const std::vector<std::vector<uint16_t>> none;
  return n >= 3 && n <= kLargestRing ? all.by_size[n] : none;
}

int nodering::triangulate(compmesh& m, int apex, const lvector& ring, lvector& blocked, int force) {
  const int n = ring.length();
  value = 1e300;
  count = 0;
  if (n > kLargestRing || n < 3) return 0;
  auto node = [&](int i) { return ring[i]; };
  auto volume = [&](int p, int q, int r) { return m.tet_volume(node(p), node(r), node(q), apex); };
  // Chords the mesh already has must stay; one that cuts off a single node only when
  // that corner's tetrahedron with the apex is positive.
  existing.resize(0);
  for (int i = 1; i <= n; ++i)
    for (int j = i + 2; j <= n; ++j) {
      // Positions 1 and n are neighbours on the closed ring, so this pair is a side and not a
      // chord.
      if (i == 1 && j == n) continue;
      if (m.common_cell(node(i), node(j)) <= 0) continue;
      if (j == i + 2 && volume(i, i + 1, j) <= 0) continue;
      if (i == 1 && j == n - 1 && volume(n - 1, n, 1) <= 0) continue;
      existing.push(chord_code(i, j));
      // This changes the caller's list. A chord left both required and blocked would rule out
      // every triangulation.
      blocked.remove(chord_code(i, j));
    }
  const auto& all = triangulations(n);
  int best = -1;
  double best_spread = 1e300;
  for (size_t t = 0; t < all.size(); ++t) {
    const std::vector<uint16_t>& tri = all[t];
    bool rejected = false;
    for (size_t k = 0; k + 1 < tri.size() && !rejected; ++k)
      rejected = blocked.find(chord_code(pos_p(tri[k]), pos_r(tri[k]))) > 0;
    if (rejected) continue;
    double sum = 0, last = 0, vmin = 1e300, vmax = -1e300;
    int marked = 0;
    for (size_t k = 0; k < tri.size(); ++k) {
      const int p = pos_p(tri[k]), q = pos_q(tri[k]), r = pos_r(tri[k]);
      const double v = volume(p, q, r);
      vmin = std::min(vmin, v);
      vmax = std::max(vmax, v);
      last = m.POS[node(p)].distance2(m.POS[node(r)]);
      sum += last;
      if (k + 1 < tri.size() && existing.find(chord_code(p, r))) ++marked;
    }
    // Each diagonal is the p-r side of just one ear, so the count reaches existing.length() only
    // when all the kept chords are present. Kept chords that cross each other leave no candidate.
    if (marked < existing.length()) continue;
    // A positive force lifts only these volume limits; blocked and kept chords still bind. Without
    // it, volumes from 0.05 to 1 are refused because the smallest must exceed a tenth of the
    // largest.
    if (!(force > 0 || (vmin > 0 && vmin > 0.1 * vmax))) continue;
    // Root mean square length of the n - 3 diagonals, with the last triangle's p-r taken out
    // again. A ring of three has none, and the test avoids dividing by zero.
    const double v = n > 3 ? std::sqrt((sum - last) / (n - 3)) : 0;
    const double spread = vmax - vmin;
    // Lengths within 0.1 percent count as a tie, settled by the smaller volume spread. Against
    // value 1 and spread 0.5, a candidate of 1.0005 with spread 0.3 wins, while 1.002 loses at any
    // spread.
    if (best < 0 || (v < 1.001 * value && (v < 0.999 * value || spread < 0.999 * best_spread))) {
      best = static_cast<int>(t);
      value = v;
      best_spread = spread;
    }
  }
  // On failure count stays 0, but triangles, chords, longest and existing_pairs still hold an
  // earlier call's result, so callers must check the return first.
  if (best < 0) {
    value = 1e300;
    return 0;
  }
  const std::vector<uint16_t>& tri = all[static_cast<size_t>(best)];
  count = static_cast<int>(tri.size());
  longest = 0;
  chords.resize(count);
  for (int k = 0; k < count; ++k) {
    const uint16_t c = tri[static_cast<size_t>(k)];
    triangles[k][0] = node(pos_p(c));
    triangles[k][1] = node(pos_q(c));
    triangles[k][2] = node(pos_r(c));
    // chords counts from 1 and triangles from 0, so chords[k + 1] belongs to triangles[k].
    chords[k + 1] = m.POS[triangles[k][0]].distance(m.POS[triangles[k][2]]);
    longest = std::max(longest, chords[k + 1]);
  }
  existing_pairs.resize(0);
  // Ring positions become mesh nodes here, two entries per chord, so the pairs can be read without
  // the ring.
  for (int i = 1; i <= existing.length(); ++i) existing_pairs.push2(node(existing[i] >> 8), node(existing[i] & 255));
  return count;
}
