// Vectors of pointers to separately allocated vectors (dvectorv, lvectorv) and the
// locked pools that lend those vectors as work vectors (dvectorpool, lvectorpool).
//
// A pointer family derives from owned_pointers over the layer it offers
// (vector_model or vector_list of V*); a pool derives from work_pool over such a
// family and names the holder under which its lock is taken (kHolder). Pools of
// items other than vectors (the matrix pool) hide the item hooks below: how an
// item is released, when it is free, how it is fitted to a request and freed.
#pragma once
#include <algorithm>
#include <cstdint>

#include "baselib/containers/vector_list.h"
#include "baselib/runtime/mutex.h"

template <class Derived, class V, class Layer>
class owned_pointers : public Layer {
 public:
  using Layer::buf;
  using Layer::capacity;
  using Layer::kGrowMin;
  using Layer::kGrowRatio;
  using Layer::len;
  using Layer::Layer;
  using Layer::resize;

  // Nulls every slot 1..capacity, first releasing and deleting the vector it
  // points to when owning; then frees the pointer array (a reference array
  // raises its release error after the slots are done).
  void release(bool owning) {
    if constexpr (requires { Derived::kReleaseTrace; }) {
      TRACE(Derived::kReleaseTrace);
      release_slots(owning);
    } else {
      release_slots(owning);
    }
  }

  static void release_item(V& v) { v.release(); }

  // Capacity grows to capacity*5/4 + max(n, 8); every new slot gets a new empty vector.
  void grow(int n) {
    int old = capacity();
    int64_t want = static_cast<int64_t>(old) * (kGrowRatio + 1) / kGrowRatio + std::max(n, kGrowMin);
    resize(len, vector_support::checked_capacity(Derived::kName, want));
    for (int i = old + 1; i <= capacity(); ++i) buf[i] = new V();
  }

 protected:
  // Every item of slots 1..len becomes a copy of v (an empty slot gets an item first).
  void copy_into_slots(const V& v) {
    for (int i = 1; i <= len; ++i) {
      if (!buf[i]) buf[i] = new V();
      buf[i]->copy(v);
    }
  }

  void release_slots(bool owning) {
    for (int i = 1; i <= capacity(); ++i) {
      V* v = buf[i];
      if (!v) continue;
      if (owning) {
        Derived::release_item(*v);
        delete v;
      }
      buf[i] = nullptr;
    }
    Layer::release();
  }
  // The destructor's form: never throws; pointed views are left alone by their
  // own destructors.
  void delete_pointees() noexcept {
    for (int i = 1; i <= capacity(); ++i) {
      delete buf[i];
      buf[i] = nullptr;
    }
  }
};

template <class Derived, class VV, class V>
class work_pool : public VV {
 public:
  using VV::buf;
  using VV::capacity;
  using VV::len;

  // n slots counted as handed out (all null), room for max(n, c).
  explicit work_pool(int n = 0, int c = 0) { VV::create(n, c); }
  // Every pooled vector is freed and deleted, then the pointer array.
  ~work_pool() { VV::delete_pointees(); }

  // A vector of length 0 is free. A request of length 0 leaves a free vector
  // free: borrowers ask for at least 1.
  static bool is_free(const V& v) { return v.len == 0; }
  static void fit_free(V& v, int n, int c) {
    if (n != 0 || v.capacity() < c) v.resize(n, c);
  }
  static void fit_new(V& v, int n, int c) {
    if (v.len != n || v.capacity() < c) v.resize(n, c);
  }
  static void set_free(V& v) { v.len = 0; }

  // The first free item fitted to (n, c), or a new slot when none is free.
  V* get_work(int n, int c) {
    MutexLock hold(&lock_, Derived::kHolder);
    for (int i = 1; i <= len; ++i) {
      if (!buf[i]) buf[i] = new V();
      V* v = buf[i];
      if (Derived::is_free(*v)) {
        Derived::fit_free(*v, n, c);
        return v;
      }
    }
    int m = len + 1;
    if (m > capacity()) VV::grow(m / 2);
    len = m;
    if (!buf[m]) buf[m] = new V();
    V* v = buf[m];
    Derived::fit_new(*v, n, c);
    return v;
  }

  // Gives v back: it becomes free, its storage and values stay.
  void put_work(V* v) {
    MutexLock hold(&lock_, Derived::kHolder);
    for (int i = 1; i <= len; ++i)
      if (buf[i] == v) Derived::set_free(*v);
  }

 private:
  Mutex lock_;
};
