// The index heap sort shared by every family that offers sort_index.
#pragma once

// perm (a 1-based integer vector) becomes 1..n ordered so that the items it
// indexes ascend by less(a, b); the items themselves are not touched. Equal
// items end in no guaranteed order.
template <class Perm, class Less>
void index_heap_sort(Perm& perm, int n, const Less& less) {
  if (perm.len != n || perm.capacity() < n) perm.resize(n, n);
  for (int k = 1; k <= n; ++k) perm.buf[k] = k;
  if (n < 2) return;  // one item is in order; the heap steps below need two
  int l = n / 2 + 1;
  int r = n;
  for (;;) {
    int t;
    if (l > 1) {
      t = perm.buf[--l];
    } else {
      t = perm.buf[r];
      perm.buf[r] = perm.buf[1];
      if (--r == 1) {
        perm.buf[1] = t;
        return;
      }
    }
    int i = l;
    int j = 2 * l;
    while (j <= r) {
      if (j < r && less(perm.buf[j], perm.buf[j + 1])) ++j;
      if (!less(t, perm.buf[j])) break;
      perm.buf[i] = perm.buf[j];
      i = j;
      j *= 2;
    }
    perm.buf[i] = t;
  }
}
