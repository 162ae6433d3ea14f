// The one model of every dense 1-based row-major matrix family: header, storage,
// growth, reference flag, accounting on the calling thread, and the life cycle.
//
// Making a new family: derive, naming the family and its element type, and give
// the texts (the family name for messages, the trace names of Create, Resize
// and Release) and the element printer the model reads:
//
//   class bmatrix : public matrix_model<bmatrix, uint8_t> {
//    public:
//     MATRIX_FAMILY_TEXTS(bmatrix);
//     static void put_element(FILE* file, const uint8_t& x, int width);
//   };
//
// A family may set kTraced or kCounted to false (no trace entries, no byte
// accounting). Rows beyond the rows in use, up to the allocation, are spare: a
// Resize with the same column count grows into them without moving anything,
// and rows that come back into use show the values they had.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "baselib/containers/matrix_support.h"
#include "baselib/containers/vector_support.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

#define MATRIX_FAMILY_TEXTS(NAME)                                \
  static constexpr const char* kName = #NAME;                    \
  static constexpr const char* kCreateTrace = #NAME "::Create";  \
  static constexpr const char* kResizeTrace = #NAME "::Resize";  \
  static constexpr const char* kReleaseTrace = #NAME "::Release"

namespace matrix_detail {

// A trace entry for the families that are traced, nothing for the others.
template <bool On>
struct optional_trace {
  explicit optional_trace(const char*) {}
};
template <>
struct optional_trace<true> : TraceGuard {
  using TraceGuard::TraceGuard;
};

}  // namespace matrix_detail

template <class Derived, class T>
class matrix_model {
 public:
  using value_type = T;
  static constexpr bool kTraced = true;
  static constexpr bool kCounted = true;

  // Header. data points at element (1,1); element (i,j) is data[(i-1)*cols + (j-1)].
  // capflag holds the reference flag in bits 0..3 and the row slots
  // (size/cols + 1, or rows for a view) above them.
  T* data = nullptr;
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t capflag = 0;
  int32_t size = 0;

  matrix_model() = default;
  matrix_model(int r, int c, int reserve) { Create(r, c, reserve); }
  // A view never frees what it views; an owning matrix frees its storage.
  ~matrix_model() {
    if (!is_reference()) free_storage();
  }
  matrix_model(const matrix_model&) = delete;
  matrix_model& operator=(const matrix_model&) = delete;

  int row_slots() const { return static_cast<int>(static_cast<uint32_t>(capflag) >> 4); }
  bool is_reference() const { return (capflag & 15) != 0; }
  // Rows the allocation holds (spare rows included).
  int allocated_rows() const { return cols > 0 ? size / cols : 0; }

  T& operator()(int i, int j) { return data[static_cast<int64_t>(i - 1) * cols + (j - 1)]; }
  const T& operator()(int i, int j) const { return data[static_cast<int64_t>(i - 1) * cols + (j - 1)]; }
  // Element (i,1); the row's elements follow it.
  T* row(int i) { return data + static_cast<int64_t>(i - 1) * cols; }
  const T* row(int i) const { return data + static_cast<int64_t>(i - 1) * cols; }

  // Zeroed storage of cols x max(r, reserve) elements on an empty header.
  void Create(int r, int c, int reserve) {
    matrix_detail::optional_trace<Derived::kTraced> trace(Derived::kCreateTrace);
    int32_t n = matrix_support::checked_size(Derived::kName, c, r, reserve);
    // The shape is set only once the storage is made: a failed allocation leaves
    // the header as it was.
    data = n > 0 ? allocate(n) : nullptr;
    rows = r;
    cols = c;
    size = n;
    if (c > 0) capflag = (n / c + 1) << 4;
    else capflag &= ~15;
  }

  // Same column count: grows in place (new elements 0), never shrinks. Another
  // column count: reshaped. An empty matrix is created.
  void Resize(int r, int c, int reserve) {
    matrix_detail::optional_trace<Derived::kTraced> trace(Derived::kResizeTrace);
    if (is_reference()) vector_support::reference_error(Derived::kName, "Resize");
    if (size == 0) {
      Create(r, c, reserve);
      return;
    }
    if (c != cols) {
      reshape(r, c, reserve);
      return;
    }
    int32_t need = matrix_support::checked_size(Derived::kName, c, r, reserve);
    if (need > size) {
      T* grown = allocate(need);
      std::copy(data, data + size, grown);
      release_storage(data, size);
      data = grown;
      size = need;
    }
    rows = r;
    capflag = ((size / cols + 1) << 4) | (capflag & 15);
  }

  // New storage of the new shape keeping the overlapping block, the rest 0.
  void reshape(int r, int c, int reserve) {
    if (is_reference()) vector_support::reference_error(Derived::kName, "Reshape");
    if (size == 0) {
      Create(r, c, reserve);
      return;
    }
    Derived fresh;
    fresh.Create(r, c, reserve);
    int keep_rows = std::min(rows, r), keep_cols = std::min(cols, c);
    for (int i = 1; i <= keep_rows; ++i) std::copy(row(i), row(i) + keep_cols, fresh.row(i));
    take_storage(fresh);
  }

  void Release() {
    matrix_detail::optional_trace<Derived::kTraced> trace(Derived::kReleaseTrace);
    if (is_reference()) vector_support::reference_error(Derived::kName, "Release");
    free_storage();
  }

  // Takes over other's storage, freeing this matrix's own first; other is left
  // empty. The moved storage stays counted where it was counted.
  void Move(Derived& other) {
    if (&other == &self()) return;
    if (is_reference() || other.is_reference()) matrix_support::move_reference_error();
    take_storage(other);
  }

  // A reference target must have src's shape; any other takes it.
  Derived& copy(const Derived& src) {
    if (&src == &self()) return self();
    if (rows != src.rows || cols != src.cols) {
      if (is_reference()) matrix_support::dimension_error();
      Resize(src.rows, src.cols, 0);
    }
    if (rows > 0 && cols > 0) std::copy(src.data, src.data + static_cast<int64_t>(rows) * cols, data);
    return self();
  }

  // Every allocated element, spare rows included.
  Derived& fill(T x) {
    std::fill(data, data + size, x);
    return self();
  }

  // Square matrices only: off everywhere, diag on the diagonal.
  Derived& set_diagonal(T off, T diag) {
    if (rows != cols) matrix_support::dimension_error();
    std::fill(data, data + static_cast<int64_t>(rows) * cols, off);
    for (int i = 1; i <= rows; ++i) (*this)(i, i) = diag;
    return self();
  }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  // Blocks of perline columns under a numbered header, rows labelled "%6d|"
  // (or "%6d" without the bar); each element by the family's put_element.
  void print_blocks(FILE* file, const char* title, int width, int perline, int header_width, bool bar = true) const {
    print_context c{this, file, width};
    matrix_support::print_blocks(file, title, rows, cols, perline, header_width, bar, &put_at, &c);
  }
  // The title, then one line per row.
  void print_each_row(FILE* file, const char* title, int width) const {
    print_context c{this, file, width};
    matrix_support::print_rows(file, title, rows, cols, &put_at, &c);
  }

  // Empties the header without freeing: its storage now belongs elsewhere.
  void forget() {
    data = nullptr;
    rows = 0;
    cols = 0;
    size = 0;
    capflag &= 15;
  }

  void free_storage() {
    if (size > 0) release_storage(data, size);
    forget();
  }

  // Frees this matrix's storage and takes other's header (not its flag); other is left empty.
  void take_storage(Derived& other) {
    if (size > 0) release_storage(data, size);
    data = other.data;
    rows = other.rows;
    cols = other.cols;
    size = other.size;
    capflag = (other.capflag & ~15) | (capflag & 15);
    other.forget();
  }

 private:
  static T* allocate(int32_t n) {
    T* p = new T[n]();
    if constexpr (Derived::kCounted) account_bytes(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T)));
    return p;
  }
  static void release_storage(T* p, int32_t n) {
    delete[] p;
    if constexpr (Derived::kCounted) account_bytes(-static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T)));
  }
  struct print_context {
    const matrix_model* m;
    FILE* file;
    int width;
  };
  static void put_at(const void* context, int i, int j) {
    const print_context* c = static_cast<const print_context*>(context);
    Derived::put_element(c->file, (*c->m)(i, j), c->width);
  }
};
