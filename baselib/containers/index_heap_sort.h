// The index heap sort shared by every family that offers sort_index.
#pragma once

// a[1..n] ascends by less(x, y) after the call. Equal items end in no
// guaranteed order, but always the same one for the same input: sorting items
// that carry their own index gives exactly the order index_heap_sort gives.
template <class Item, class Less>
void heap_sort_items(Item* a, int n, const Less& less) {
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
