// The index heap sort shared by every family that offers sort_index.
#pragma once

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
  heap_sort_steps::run(a, n, [a, &less](const Item& t, int l, int r) {
    int j = l;
    while (4 * j + 3 <= r) {  // all four grandchildren in the heap
      const int c0 = 2 * j, g0 = 4 * j;
      const int right = less(a[c0], a[c0 + 1]);
      const int left_pair = less(a[g0], a[g0 + 1]);
      const int right_pair = less(a[g0 + 2], a[g0 + 3]);
      const int c = c0 + right;
      const int g = 2 * c + (left_pair ^ ((left_pair ^ right_pair) & -right));
      a[j] = a[c];
      a[c] = a[g];
      j = g;
    }
    while (2 * j < r) {
      int c = 2 * j;
      c += less(a[c], a[c + 1]);
      a[j] = a[c];
      j = c;
    }
    if (2 * j == r) {
      a[j] = a[r];
      j = r;
    }
    while (j > l && !less(t, a[j / 2])) {
      a[j] = a[j / 2];
      j /= 2;
    }
    a[j] = t;
  });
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
