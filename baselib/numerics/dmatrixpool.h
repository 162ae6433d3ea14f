// Collections of dense matrices: dmatrix2 (a vector of matrix headers), dmatrixv
// (a vector of matrix pointers) and dmatrixpool (the locked pool of work matrices).
#pragma once
#include <cstdint>

#include "baselib/containers/pointer_vector.h"
#include "baselib/numerics/dmatrix.h"

// Matrices items[1..len] of an array of cap+1 headers; the array is counted as
// (cap+1) headers, the matrices' storage by the matrices.
class dmatrix2 {
 public:
  int32_t len = 0;
  int32_t cap = 0;
  dmatrix* items = nullptr;

  dmatrix2() = default;
  ~dmatrix2() { free_items(); }
  dmatrix2(const dmatrix2&) = delete;
  dmatrix2& operator=(const dmatrix2&) = delete;

  dmatrix& operator[](int i) { return items[i]; }
  const dmatrix& operator[](int i) const { return items[i]; }

  // An array of max(n, c)+1 empty matrices; applied to an empty collection.
  void Create(int n, int c);
  // Releases every matrix and the array (with all, those holding storage first, in ascending order).
  void Release(bool all);
  // Sets the length; a larger capacity moves every header into a new array.
  void resize(int n, int c = -1);
  // Length n; every matrix 1..n that is not m x m is resized to m x m.
  void resize_all(int n, int m);
  // Same count and capacity as other, each matrix created with other's shape
  // and row slots as reserve; values are not copied.
  void create_like(const dmatrix2& other);

 private:
  void free_items();
};

// Pointers buf[1..len] to matrices; owning releases delete the matrices.
class dmatrixv : public owned_pointers<dmatrixv, dmatrix, vector_model<dmatrixv, dmatrix*>> {
 public:
  static constexpr const char* kName = "dmatrixv";
  static constexpr const char* kCreateTrace = "dmatrixv::create";
  using owned_pointers::owned_pointers;
  using owned_pointers::release;

  static void release_item(dmatrix& m) { m.Release(); }
  // Frees the pointer array only (a reference is refused).
  void release_array() { vector_model::release(); }
  // Every matrix 1..len becomes a copy of m (an empty slot gets a matrix first).
  void fill(const dmatrix& m) { copy_into_slots(m); }
};

// Work matrices lent under the pool's lock: a matrix with 0 rows is free.
// A returned matrix keeps its storage, so the pool stops allocating once warm.
class dmatrixpool : public work_pool<dmatrixpool, dmatrixv, dmatrix> {
 public:
  static constexpr const char* kHolder = "matrixpool::get_work";
  using work_pool::work_pool;

  static bool is_free(const dmatrix& m) { return m.rows == 0; }
  static void fit_free(dmatrix& m, int rows, int cols) {
    if (m.rows != rows || m.cols != cols) m.Resize(rows, cols, 0);
  }
  static void fit_new(dmatrix& m, int rows, int cols) { fit_free(m, rows, cols); }
  static void set_free(dmatrix& m) { m.rows = 0; }

  // m becomes free again; a matrix from elsewhere is left alone.
  void return_work(dmatrix* m) { put_work(m); }
};
