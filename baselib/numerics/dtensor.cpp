// Tensor sizing, slice access and printing.
#include "baselib/numerics/dtensor.h"

#include <algorithm>

#include "baselib/runtime/exception.h"

// Keeps equal matrices as consecutive row blocks of one dmatrix. resize and create set the storage
// and then the counts by which slice finds a block, so one of them must run before slices are
// used. set and get copy through such views after comparing shapes, while print reads m directly.
void dtensor::resize(int n, int r, int c, int reserve) {
  // Only the total row count is compared: with the same columns, going from 2 slices of 3 rows to
  // 3 of 2 can leave m untouched and just regroup its 6 rows.
  if (m.rows != n * r || m.cols != c || m.allocated_rows() < r * reserve) m.Resize(n * r, c, r * reserve);
  slices = n;
  rows = r;
  stride = r * c;
}

void dtensor::create(int n, int r, int c, int reserve) {
  m.Release();
  m.Create(n * r, c, r * reserve);
  slices = n;
  rows = r;
  stride = r * c;
}

void dtensor::identity() {
  for (int k = 1; k <= slices; ++k) slice(k).identity(0, 1);
}

void dtensor::set(int k, const dmatrix& M) {
  if (M.rows != rows || M.cols != m.cols) raise_trap("Size Mismatch in dtensor::set");
  slice(k).copy(M);
}

void dtensor::get(dmatrix& M, int k) {
  if (M.rows != rows || M.cols != m.cols) raise_trap("Size Mismatch in dtensor::get");
  M.copy(slice(k));
}

void dtensor::print(FILE* file, const char* title, int digits, int perline) const {
  std::fprintf(file, "%s\n", title ? title : "");
  int cols = m.cols;
  // 5 columns at perline 2 print as blocks 1-2, 3-4 and 5, each running through the slices again.
  int step = perline < 1 ? std::max(cols, 1) : perline;
  for (int first = 1; first <= cols; first += step) {
    int last = std::min(cols, first + step - 1);
    std::fputs("    ", file);
    for (int j = first; j <= last; ++j) std::fprintf(file, "%*d", digits + 2, j);
    std::fputc('\n', file);
    for (int s = 1; s <= slices; ++s) {
      std::fprintf(file, "--- %d ------------------------------\n", s);
      for (int i = 1; i <= rows; ++i) {
        std::fprintf(file, "%6d", i);
        for (int j = first; j <= last; ++j) dmatrix::put_element(file, m((s - 1) * rows + i, j), digits);
        std::fputc('\n', file);
      }
    }
  }
}
