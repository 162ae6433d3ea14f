// The index heap sort shared by every family that offers sort_index.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace heap_sort_steps {
// The steps both forms share: the heap a[l..r] is built from l = n/2 down, then its
// top goes to the end, r falling; sift(t, l, r) settles item t from position l.
template <class Item, class Sift>
void run(Item* a, int n, const Sift& sift) {
  if (n < 2) return;  // one item is in order; the heap steps below need two
  int l = n / 2 + 1;
  int r = n;
  for (;;) {
    Item t;
    if (l > 1) {
      t = a[--l];
    } else {
      t = a[r];
      a[r] = a[1];
      if (--r == 1) {
        a[1] = t;
        return;
      }
    }
    sift(t, l, r);
  }
}
}  // namespace heap_sort_steps

// a[1..n] ascends by less(x, y) after the call. Equal items end in no
// guaranteed order, but always the same one for the same input: sorting items
// that carry their own index gives exactly the order index_heap_sort gives.
template <class Item, class Less>
void heap_sort_items(Item* a, int n, const Less& less) {
  heap_sort_steps::run(a, n, [a, &less](const Item& t, int l, int r) {
    int i = l;
    int j = 2 * l;
    // While both children exist: the larger (the right one only when strictly
    // larger), chosen without a branch, which the sift's unpredictable
    // comparisons make the costly part; then a lone last child.
    while (j < r) {
      j += less(a[j], a[j + 1]);
      if (!less(t, a[j])) break;
      a[i] = a[j];
      i = j;
      j *= 2;
    }
    if (j == r && less(t, a[j])) {
      a[i] = a[j];
      i = j;
    }
    a[i] = t;
  });
}

// The same moves as heap_sort_items, made with about half its comparisons, for a
// strict weak order (no NaN keys). Each sift moves the larger children up all the
// way down their path, one comparison a level, then climbs back while the item is
// not below the one above: along that path the items never grow, so the climb
// stops at the very place the plain sift stops, with the same items moved.
// The path goes down two levels a step: both grandchild pairs are compared
// alongside the children, and the pair under the larger child taken without a
// branch, so one wait on memory and comparison serves two levels.
template <class Item, class Less>
void heap_sort_items_bottom_up(Item* a, int n, const Less& less) {
  if (n < 2) return;
  // One two-level step down the larger children from j (all four grandchildren
  // in the heap): j's place takes the larger child, that child's the larger
  // grandchild under it, whose place is returned.
  const auto down_two = [a, &less](long j) {
    const long c0 = 2 * j, g0 = 4 * j;
    const long right = less(a[c0], a[c0 + 1]);
    const long left_pair = less(a[g0], a[g0 + 1]);
    const long right_pair = less(a[g0 + 2], a[g0 + 3]);
    const long c = c0 + right;
    const long g = 2 * c + (left_pair ^ ((left_pair ^ right_pair) & -right));
    a[j] = a[c];
    a[c] = a[g];
    return g;
  };
  // The levels left under j in the heap a[1..r], one at a time; the place reached.
  const auto down_rest = [a, &less](long j, long r) {
    while (2 * j < r) {
      long c = 2 * j;
      c += less(a[c], a[c + 1]);
      a[j] = a[c];
      j = c;
    }
    if (2 * j == r) {
      a[j] = a[r];
      j = r;
    }
    return j;
  };
  // t climbs back from j while not below the item above, no higher than l.
  const auto climb = [a, &less](long j, long l, const Item& t) {
    while (j > l && !less(t, a[j / 2])) {
      a[j] = a[j / 2];
      j /= 2;
    }
    a[j] = t;
  };
  const auto sift = [&](const Item& t, long l, long r) {
    long j = l;
    while (4 * j + 3 <= r) j = down_two(j);
    climb(down_rest(j, r), l, t);
  };
  for (long l = n / 2; l >= 1; --l) {
    const Item t = a[l];
    sift(t, l, n);
  }
  // Taking the tops, two sifts go down together, each one's path a chain of
  // loads the other's does not wait for: the second follows a step behind, on
  // levels the first has left for good. Only the first's climb back could
  // reach them, and only when it moves two places or more: then the second's
  // moves are undone, and it starts again after the first.
  long r = n;
  while (r >= 64) {
    const Item first = a[r];  // the first sift's item; the top goes to r
    a[r] = a[1];
    const long r1 = r - 1, r2 = r - 2;
    long j1 = down_two(1);
    const Item top2 = a[1];  // the next top, in place for good after that step
    long j2 = 1;
    long steps2 = 0;
    while (4 * j1 + 3 <= r1) {
      j1 = down_two(j1);
      if (4 * j2 + 3 <= r2) {
        j2 = down_two(j2);
        ++steps2;
      }
    }
    j1 = down_rest(j1, r1);
    if (j1 / 2 > 1 && !less(first, a[j1 / 2]) && !less(first, a[j1 / 4])) {
      for (long i = 0; i < 2 * steps2; ++i) a[j2 >> i] = a[j2 >> (i + 1)];
      a[1] = top2;
      climb(j1, 1, first);
      r = r1;
      continue;
    }
    climb(j1, 1, first);
    const Item second = a[r1];
    a[r1] = top2;
    while (4 * j2 + 3 <= r2) j2 = down_two(j2);
    climb(down_rest(j2, r2), 1, second);
    r = r2;
  }
  for (;;) {
    const Item t = a[r];
    a[r] = a[1];
    if (--r == 1) {
      a[1] = t;
      return;
    }
    sift(t, 1, r);
  }
}

// perm (a 1-based integer vector) becomes 1..n ordered so that the items it
// indexes ascend by less(a, b); the items themselves are not touched. Equal
// items end in no guaranteed order.
template <class Perm, class Less>
void index_heap_sort(Perm& perm, int n, const Less& less) {
  if (perm.len != n || perm.capacity() < n) perm.resize(n, n);
  for (int k = 1; k <= n; ++k) perm.buf[k] = k;
  heap_sort_items(perm.buf, n, less);
}

// An index with its key beside it, moved through the heap as one item.
struct keyed_index {
  double key;
  int32_t index;
};

// perm becomes exactly the order index_heap_sort gives for key[a] < key[b]
// (key 1-based), ties included: each index moves with its key, so no comparison
// looks a key up, and keys without NaN take the bottom-up sift. items is the
// caller's work space, kept so that repeated calls allocate nothing.
template <class Perm>
void index_heap_sort_by_keys(Perm& perm, int n, const double* key, std::vector<keyed_index>& items) {
  if (perm.len != n || perm.capacity() < n) perm.resize(n, n);
  if (items.size() < static_cast<size_t>(n) + 1) items.resize(static_cast<size_t>(n) + 1);
  bool ordered = true;  // no NaN: the keys form a strict weak order
  for (int k = 1; k <= n; ++k) {
    items[k] = {key[k], k};
    ordered = ordered && !std::isnan(key[k]);
  }
  const auto less = [](const keyed_index& x, const keyed_index& y) { return x.key < y.key; };
  if (ordered) heap_sort_items_bottom_up(items.data(), n, less);
  else heap_sort_items(items.data(), n, less);
  for (int k = 1; k <= n; ++k) perm.buf[k] = items[k].index;
}
