// SparseMx storage: construction, resizing, element access with a position hint,
// clearing, printing and the silent base hooks.
#include "baselib/sparse/sparsemx.h"

#include <algorithm>
#include <new>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

const char* const kVectorLengthError = "VECTOR LENGTH ERROR";

void sparse_error(const char* message) { throw rt_exception(message, 1); }

namespace {

// The row array: maxrows+1 empty rows, counted on the calling thread.
ldvector* new_rows(int count) {
  ldvector* rows = new ldvector[count + 1];
  account_bytes(static_cast<int64_t>(count + 1) * static_cast<int64_t>(sizeof(ldvector)));
  return rows;
}

void delete_rows(ldvector* rows, int count) {
  delete[] rows;
  account_bytes(-static_cast<int64_t>(count + 1) * static_cast<int64_t>(sizeof(ldvector)));
}

// The keys and values of one block of total entries (none for 0); false, with
// nothing taken, when memory runs out.
bool new_block(int64_t total, int32_t*& keys, double*& values) {
  if (total <= 0) return true;
  try {
    keys = new int32_t[total];
    values = new double[total];
  } catch (const std::bad_alloc&) {
    delete[] keys;
    keys = nullptr;
    return false;
  }
  return true;
}

}  // namespace

SparseMx::SparseMx() = default;

SparseMx::SparseMx(int rows, int reserve) {
  TRACE("sparsemx::construct");
  maxrows = std::max(rows, reserve);
  row = new_rows(maxrows);
  nrows = rows;
}

SparseMx::~SparseMx() {
  release();
  diagpos.release();
  cursor.release();
  workcol.release();
}

int SparseMx::progress_start(const char*, int) { return 0; }
void SparseMx::progress_step(int, int) {}
void SparseMx::progress_end(int) {}
void SparseMx::report_residual(double) {}
void SparseMx::idle() {}
bool SparseMx::stop_requested() { return false; }

void SparseMx::resize(int rows, int reserve) {
  TRACE("sparsemx::resize");
  int want = std::max(rows, reserve);
  if (want > maxrows) {
    ldvector* grown = new_rows(want);
    if (row) {
      for (int i = 0; i <= maxrows; ++i) grown[i].move(row[i]);
      delete_rows(row, maxrows);
    }
    row = grown;
    maxrows = want;
  }
  nrows = rows;
}

void SparseMx::release() {
  TRACE("sparsemx::release");
  if (row) {  // a matrix of no rows still holds record 0
    for (int i = 0; i <= maxrows; ++i) row[i].release();
    delete_rows(row, maxrows);
  }
  free_block();  // after the rows, which only forget their place in it
  spare_plan_.release();
  nrows = maxrows = 0;
  row = nullptr;
  unordered_rows_ = false;
  factor_form = no_factor;
}

// ---- packed rows ----

void SparseMx::free_block() {
  sweep_rows_ = {};
  row_slots_ = {};
  trail_lowest_ = {};
  drop_plans();
  if (!block_keys_) return;
  delete[] block_keys_;
  delete[] block_values_;
  account_bytes(-block_entries_ * static_cast<int64_t>(sizeof(int32_t) + sizeof(double)));
  block_keys_ = nullptr;
  block_values_ = nullptr;
  block_entries_ = 0;
}

// True when every row with entries sits in the block at its place in row order.
bool SparseMx::rows_packed() const {
  int64_t at = 0;
  for (int i = 1; i <= maxrows; ++i) {
    const ldvector& r = row[i];
    bool lent = r.lent();
    if (r.len == 0 && !lent) continue;
    if (!lent || r.keys != block_keys_ + at || r.values != block_values_ + at) return false;
    at += r.cap + 1;
  }
  return true;
}

void SparseMx::pack_rows() {
  if (!row || rows_packed()) return;
  int64_t total = 0;
  for (int i = 1; i <= maxrows; ++i)
    if (row[i].len > 0) total += row[i].len + 1;
  int32_t* keys = nullptr;
  double* values = nullptr;
  if (!new_block(total, keys, values)) return;  // the rows work as they are, only slower
  account_bytes(total * static_cast<int64_t>(sizeof(int32_t) + sizeof(double)));
  // A row whose release reports a corrupt slot 0 is packed all the same; the
  // report is raised once the matrix is whole again.
  rt_exception failure;
  int64_t at = 0;
  for (int i = 1; i <= maxrows; ++i) {
    ldvector& r = row[i];
    int n = r.len;
    if (n == 0 && !r.lent()) continue;
    if (n > 0) {
      std::copy(r.keys + 1, r.keys + 1 + n, keys + at + 1);
      std::copy(r.values + 1, r.values + 1 + n, values + at + 1);
    }
    try {
      r.release();
    } catch (const rt_exception& e) {
      if (failure.kind == 0) failure = e;
      r.release();  // the report cleared slot 0: this one frees
    }
    if (n > 0) {
      r.lend(keys + at, values + at, n);
      at += n + 1;
    }
  }
  free_block();
  block_keys_ = keys;
  block_values_ = values;
  block_entries_ = total;
  if (failure.kind > 0) throw failure;
}

bool SparseMx::lay_rows(const lvector& lengths) {
  if (!row || lengths.len > maxrows) return false;
  int64_t total = 0;
  for (int i = 1; i <= lengths.len; ++i)
    if (lengths[i] > 0) total += lengths[i] + 1;
  int32_t* keys = nullptr;
  double* values = nullptr;
  if (!new_block(total, keys, values)) return false;  // the rows are then sized one by one
  // As in pack_rows: a corrupt slot 0 is reported once the matrix is whole again.
  rt_exception failure;
  for (int i = 1; i <= maxrows; ++i) {
    try {
      row[i].release();
    } catch (const rt_exception& e) {
      if (failure.kind == 0) failure = e;
      row[i].release();
    }
  }
  free_block();
  account_bytes(total * static_cast<int64_t>(sizeof(int32_t) + sizeof(double)));
  int64_t at = 0;
  for (int i = 1; i <= lengths.len; ++i) {
    if (lengths[i] <= 0) continue;
    row[i].lend(keys + at, values + at, lengths[i]);
    at += lengths[i] + 1;
  }
  block_keys_ = keys;
  block_values_ = values;
  block_entries_ = total;
  if (failure.kind > 0) throw failure;
  return true;
}

double SparseMx::get_element(int i, int j) const {
  if (i < 1 || i > nrows || !row) return 0;
  const ldvector& r = row[i];
  if (r.len <= 0 || j < r.keys[1] || j > r.keys[r.len]) return 0;
  int k = r.find(j);
  return k > 0 ? r.values[k] : 0;
}

// A bad reference is logged with the traceback and shown, never thrown, so that
// an assembly loop goes on after one bad index.
int SparseMx::element_error(int i, int j, const char* op) const {
  FILE* out = thread_out();
  std::fprintf(out, "BAD ELEMENT (%d,%d) IN SparseMx::%s\n", i, j, op);
  if (TBtable* t = thread_trace()) t->print_traceback(out);
  std::fflush(out);
  std::string text = format_text("BAD Matrix Reference (%d,%d)", i, j);
  if (threadrec* rec = thread_record()) std::snprintf(rec->message, threadrec::kMessageSize, "%s", text.c_str());
  frontend().errormsg("Error", text.c_str());
  return 0;
}

namespace {

// Position of column j in row r scanning from position from+1, or 0.
int scan_from(const ldvector& r, int j, int from) {
  for (int k = std::max(from, 0) + 1; k <= r.len; ++k)
    if (r.keys[k] == j) return k;
  return 0;
}

}  // namespace

template <bool Add>
int SparseMx::put_element(int i, int j, double value, int hint) {
  if (i <= 0 || j <= 0) return element_error(i, j, Add ? "ADD" : "STORE");
  if (i > nrows) sparse_error("BAD MATRIX MAP ROW");
  ldvector& r = row[i];
  // A store outside the row's column range cannot find the column: insert at once.
  bool scan = Add || (r.len > 0 && j >= r.keys[1] && j <= r.keys[r.len]);
  if (scan) {
    int k = scan_from(r, j, hint);
    if (k == 0 && hint > 0) k = scan_from(r, j, 0);
    if (k > 0) {
      if (Add) r.values[k] += value;
      else r.values[k] = value;
      return k;
    }
  }
  return r.store_sorted(j, value);
}

int SparseMx::store_element(int i, int j, double value, int hint) { return put_element<false>(i, j, value, hint); }
int SparseMx::add_element(int i, int j, double value, int hint) { return put_element<true>(i, j, value, hint); }

int SparseMx::scale_element(int i, int j, double factor, int hint) {
  if (i > nrows) sparse_error("BAD MATRIX MAP ROW");
  if (i < 1) return 0;
  ldvector& r = row[i];
  int k = scan_from(r, j, hint);
  if (k > 0) r.values[k] *= factor;
  return k;
}

void SparseMx::clear() {
  for (int i = 1; i <= nrows; ++i) clear_row(i);
}

void SparseMx::clear_row(int i) {
  if (i < 1 || i > nrows) return;
  ldvector& r = row[i];
  std::fill(r.values + 1, r.values + 1 + r.len, 0.0);
}

void SparseMx::print(FILE* file, const char* title) const {
  std::fprintf(file, "\n%s\n", title);
  if (!row) return;
  for (int i = 1; i <= nrows; ++i) print_row(file, i);
}

void SparseMx::print_row(FILE* file, int i) const {
  if (!row || i < 1 || i > nrows) return;
  const ldvector& r = row[i];
  int keybytes = r.cap > 0 ? static_cast<int>((r.cap + 1) * sizeof(int32_t)) : 0;
  int valbytes = r.cap > 0 ? static_cast<int>((r.cap + 1) * sizeof(double)) : 0;
  std::fprintf(file, "ROW %u @%p MAP @%p(%d) DATA @%p(%d)\n", static_cast<unsigned>(i),
               static_cast<const void*>(&r), static_cast<const void*>(r.keys), keybytes,
               static_cast<const void*>(r.values), valbytes);
  bstring text;
  for (int k = 1; k <= r.len; ++k) {
    text.from_double(r.values[k]);
    std::fprintf(file, "(%5d)%10s ", r.keys[k], text.c_str());
    if (k % 5 == 0 || k == r.len) std::fputc('\n', file);
  }
}

void SparseMx::print_rows(FILE* file, const lvector& list, const lvector& map) const {
  for (int k = 1; k <= list.len; ++k) print_row(file, map[list[k]]);
}

void SparseMx::check_length(int n) const {
  if (n == nrows) return;
  std::fprintf(thread_out(), "%s %d :: %d\n", kVectorLengthError, n, nrows);
  sparse_error(kVectorLengthError);
}

void SparseMx::size_result(dvector& y) const {
  if (y.len != nrows) y.resize(nrows, -1);
}

void SparseMx::whole_range(int& first, int& last) const {
  if (first <= 0) first = 1;
  if (last <= 0) last = nrows;
}
