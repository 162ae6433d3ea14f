// SparseMx: the row-wise sparse matrix of the engine (sorted (column, value) rows),
// with its progress and abort hooks, kernels, structure builders, factorisations,
// preconditioner sweeps, element loading and diagnostics.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/containers/ldvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/mutex.h"
#include "baselib/sparse/column_index.h"
#include "baselib/sparse/sweep_choice.h"
#include "baselib/sparse/sweep_plan.h"

class dvectorpool;
class lvector2;
class bvector;
class bmatrix;
class dmatrix;
class dtensor;
class dbandmxp;

// Message of every product and sweep whose vector length differs from the row count.
extern const char* const kVectorLengthError;
// Raises a kind-1 error of the sparse matrices with the message.
[[noreturn]] void sparse_error(const char* message);
// Raises the solver's error for a singular diagonal block at the node row.
[[noreturn]] void throw_singular_block(int node);

// An addition to entry (row, col) kept for later: an assembly shared among threads
// keeps those to rows another thread writes, and one thread makes them afterwards in
// the order they were kept.
struct kept_add {
  int32_t row;
  int32_t col;
  double value;
};
using kept_adds = std::vector<kept_add>;

// The rows one thread of a shared assembly writes itself, with no lock: those whose
// owner (owner[row]) is `self`. Null owners: the thread writes every row.
struct row_owners {
  const uint8_t* owner = nullptr;
  int32_t rows = 0;  // owner[1..rows - 1]
  uint8_t self = 0;
  bool mine(int r) const { return !owner || (r >= 1 && r < rows && owner[r] == self); }
};

class SparseMx {
 public:
  SparseMx();
  SparseMx(int rows, int reserve);
  // Virtual because the engine's matrix derives with its own hooks and may be
  // deleted through a pointer to this base.
  virtual ~SparseMx();
  SparseMx(const SparseMx&) = delete;
  SparseMx& operator=(const SparseMx&) = delete;

  // ---- progress and abort hooks (silent here; the engine's matrix overrides them) ----
  virtual int progress_start(const char* title, int total);
  virtual void progress_step(int handle, int done);
  virtual void progress_end(int handle);
  virtual void report_residual(double value);
  virtual void idle();
  virtual bool stop_requested();

  // ---- storage ----
  void resize(int rows, int reserve);
  void release();
  // Releases every row and gives rows 1..lengths.len their lengths (entries not
  // set) end to end in one new block, as a solve's hold packs them, so that
  // filling them allocates nothing and the hold moves nothing; false, with the
  // rows untouched, when memory for the block is short.
  bool lay_rows(const lvector& lengths);

  double get_element(int i, int j) const;
  int store_element(int i, int j, double value, int hint);
  int add_element(int i, int j, double value, int hint);
  int scale_element(int i, int j, double factor, int hint);
  void clear();
  void clear_row(int i);
  void print(FILE* file, const char* title) const;
  void print_row(FILE* file, int i) const;
  void print_rows(FILE* file, const lvector& list, const lvector& map) const;

  // ---- kernels (range forms take first..last; last <= 0 means the whole matrix) ----
  void mv(dvector& y, const dvector& x, int first = 0, int last = 0) const;
  void mv(dvector& y, const dvector& x, ServiceThreadVector* pool) const;
  // Inner products of a product's result taken in the product's own pass:
  // with . y and y . y, each the very value dvector::dot gives over the same
  // pool (same ranges, same order, rounded once).
  struct product_dots {
    const dvector* with = nullptr;  // with . y when set
    bool self = false;              // y . y when set
    double with_y = 0;
    double y_y = 0;
  };
  void mv(dvector& y, const dvector& x, ServiceThreadVector* pool, product_dots& dots) const;
  void mtv(dvector& y, const dvector& x, int first = 0, int last = 0) const;
  void mtv(dvector& y, const dvector& x, ServiceThreadVector* pool) const;
  void mv_offdiag(dvector& y, const dvector& x, int first = 0, int last = 0) const;
  void mvw(dvector& y, double w, const dvector& x, int first = 0, int last = 0) const;
  void mv_add(dvector& y, const dvector& x) const;
  void mvw_add(dvector& y, double w, const dvector& x) const;
  void mtvw(dvector& y, double w, const dvector& x, int first = 0, int last = 0) const;
  void mtv_add(dvector& y, const dvector& x) const;
  void mtvw_add(dvector& y, double w, const dvector& x) const;

  // The pooled sums, copies and scalings share the pool from this many rows: below
  // it a pass costs less than waking the workers (a time step's matrix of 1752 rows
  // spent some 0.5 ms a pass handing its copy and sum to four workers on a busy
  // machine, the pass itself tens of microseconds). Every form gives the same bits.
  int pool_least_rows = 32768;
  void add(const SparseMx& b, int first = 0, int last = 0);
  void add(const SparseMx& b, ServiceThreadVector* pool);
  void addw(const SparseMx& b, double w, int first = 0, int last = 0);
  void addw(const SparseMx& b, double w, ServiceThreadVector* pool);
  void sub(const SparseMx& b, int first = 0, int last = 0);
  void copy(const SparseMx& b, int first = 0, int last = 0);
  void copy(const SparseMx& b, ServiceThreadVector* pool);
  void copyw(const SparseMx& b, double w, int first = 0, int last = 0);
  void copyw(const SparseMx& b, double w, ServiceThreadVector* pool);
  void rowscale(const dvector& v, int first = 0, int last = 0);
  void rowscale(const dvector& v, ServiceThreadVector* pool);
  void columnscale(const dvector& v, int first = 0, int last = 0);
  void columnscale(const dvector& v, ServiceThreadVector* pool);

  double row_norm2(int i, int limit) const;
  void column_norm2(dvector& v) const;
  void get_diagonal(dvector& v) const;

  // ---- structure ----
  void build_structure(lvector2& rowmap, bvector& blocksizes_out, const SparseMx& graph, const lvector& order,
                       const bmatrix& vartable, const bvector& blocksizes_in, int extra);
  // The same from a graph in its own numbering: perm (when not empty) gives each
  // node's position, order the node at each, as renumbering leaves them, and the
  // rows are those the renumbered graph gives.
  void build_structure(lvector2& rowmap, bvector& blocksizes_out, const SparseMx& graph, const lvector& order,
                       const lvector& perm, const bmatrix& vartable, const bvector& blocksizes_in, int extra);
  void renumber(lvector& perm, lvector& inv, bool weighted);
  // The same, each pass's centroids shared by the pool's workers for graphs of at
  // least pooled_rows nodes.
  static constexpr int kRenumberPooledRows = 1 << 18;
  void renumber(lvector& perm, lvector& inv, bool weighted, ServiceThreadVector* pool,
                int pooled_rows = kRenumberPooledRows);
  // The numbering renumber gives (perm[node] its position, inv[position] its
  // node), the rows left as they are.
  void renumbering(lvector& perm, lvector& inv, bool weighted, ServiceThreadVector* pool,
                   int pooled_rows = kRenumberPooledRows);
  void fill_pattern(const SparseMx& a);
  void level_fill_pattern(const SparseMx& a, int limit);
  void aat_pattern(const SparseMx& a, bool with_values);
  void aat(const SparseMx& a);
  void abt_pattern(const SparseMx& a, const SparseMx& b);
  void abt(const SparseMx& a, const SparseMx& b);
  void dense_product(const SparseMx& a, const SparseMx& b);
  void transpose(const SparseMx& a);
  void copy_pattern(const SparseMx& a);
  void copy_shape(const SparseMx& a);
  void symmetric_part(const SparseMx& a);
  void symmetrize();
  void mirror_lower();
  void drop_zeros();
  void compress();
  void keep_diagonal(int count);
  void bandwidth(int& lower, int& upper) const;
  void to_dense(dmatrix& m, int parts) const;

  // ---- factorisations and preconditioner sweeps ----
  // With a pool of two or more and the rows laid out in one block, the rows of
  // each level of the lower sweep's pooled plan factor on the workers at once,
  // each by the very operations of one thread, and the plan stays for the
  // sweeps of the next hold. The pool's factor and one thread's are timed per
  // entry, as the sweeps' ways are (see sweep_choice), one thread's first, and
  // the quicker takes the next factors: the same bits either way.
  bool ic_factor(int firmrows, ServiceThreadVector* pool = nullptr);
  // Times both ways afresh, the pool's first.
  void retime_factors() { factor_choice_ = sweep_choice(sweep_choice::first::pool); }
  double rowdot(int i, int j, int lim) const;
  // The sweeps of held rows share their work among the workers of a pool
  // where that pays, with the very bits of one thread's sweep.
  void ic_lower_solve(dvector& x, const dvector& b, ServiceThreadVector* pool = nullptr) const;
  void ic_upper_solve(dvector& x, const dvector& b, ServiceThreadVector* pool = nullptr) const;
  void ic_solve(dvector& x, const dvector& b, ServiceThreadVector* pool = nullptr) const;
  // ic_upper_solve (x, b) and then a.mv (y, x, pool), to the same bits: on a
  // pool of two or more with both matrices held, one worker sweeps while the
  // others sum the product's rows behind it, each row once the sweep has
  // finished every row it reads, so that the product costs no time of its own.
  void ic_upper_solve_mv(dvector& x, const dvector& b, const SparseMx& a, dvector& y,
                         ServiceThreadVector* pool) const;
  void factor(dvector& d);
  void lu_solve(dvector& x, const dvector& d, const dvector& b, ServiceThreadVector* pool = nullptr);
  // The two halves of lu_solve: x = L^-1 b (unit lower factor; sets diagpos)
  // and x = U^-1 b (pivots in d); x and b may be the same vector.
  void lu_lower_solve(dvector& x, const dvector& b, ServiceThreadVector* pool = nullptr);
  void lu_upper_solve(dvector& x, const dvector& d, const dvector& b, ServiceThreadVector* pool = nullptr);
  void lu_solvet(dvector& x, const dvector& d, const dvector& b);
  void sgs_solve(dvector& x, const dvector& b);
  void sgs_solvet(dvector& x, const dvector& b);
  void bsgs_solve(dvector& x, const dtensor& blocks, const dvector& b);
  void bsgs_solvet(dvector& x, const dtensor& blocks, const dvector& b);
  void find_diagonals();
  void diag_inverse(dvector& v, bool root) const;
  void column_scale_factors(dvector& v, int times) const;
  void block_inverse(SparseMx& out, int bs, bool root) const;
  void block_inverse(dtensor& out, int bs, bool root) const;
  void to_band(dbandmxp& band, int w);
  // An iterative solve holds its matrices for its whole run, and the pattern
  // must stay as it is until the hold ends. Holding packs the rows into one
  // block in row order (they stay packed afterwards), so that the products and
  // sweeps stream through memory, and lets the transposed sweeps build the
  // column view of the pattern once; the end of the hold frees the view.
  void hold_for_solve(bool hold);

  // ---- element loading and row edits ----
  void load_submatrix(const lvector& list, const dmatrix& m, const lvector& rowmap, const lvector& colmap);
  void load_submatrix(const lvector& rows, const lvector& cols, const dmatrix& m);
  // The first form without the lock, by a thread of a shared assembly: the rows it owns
  // take their entries at once, every other row's entries go to `rest`, in order.
  void load_submatrix(const lvector& list, const dmatrix& m, const lvector& rowmap, const lvector& colmap,
                      const row_owners& owners, kept_adds& rest);
  // Asks the memory for the rows rowmap[list[a]] ahead of a load into them; no effect
  // on any value.
  void prefetch_rows(const lvector& list, const lvector& rowmap) const;
  // The kept additions, in order, each as add_element makes it.
  void add_kept(const kept_adds& adds);
  void Load_Mapped_Block(const lvector& list, const dmatrix& m);
  void Load_Mapped_Row(int i, const lvector& cols, const dvector& values);
  void store_block(const lvector2& nodemap, int rownode, int colnode, const SparseMx& b);
  void add_block(const lvector2& nodemap, int rownode, int colnode, const SparseMx& b);
  void fix_row(int i, double value);
  void merge_row(int target, int source);
  void store_row(int target, int source);
  void lump(int count, bool absolute);

  // ---- symmetry tests and diagnostics ----
  bool check_symmetry(double tol, int first, int last) const;
  // The same over every row, its rows shared on the pool when given.
  bool check_symmetry(double tol, ServiceThreadVector* pool) const;
  bool probe_symmetry(dvectorpool& vectors, double tol, int groups, const bmatrix* grouptable,
                      const bvector* blocksizes, const lvector* order, ServiceThreadVector* pool = nullptr) const;
  double big_eigen(dvectorpool& vectors, double scale, double offset, double tol, bool normal,
                   dvector* ratios) const;
  bool check_mv(const dvector& y, const dvector& x) const;
  bool check_mtv(const dvector& y, const dvector& x) const;
  void print_columns(FILE* file, const char* title) const;
  void print_profile(FILE* file, const char* title) const;
  void print_pattern(FILE* file, const char* title) const;
  void print_blocks(FILE* file, const char* title, const bvector& blocksizes) const;
  void print_dense(FILE* file, int first, int last, const char* title) const;

  // The incomplete factor the rows hold, for the solves that apply it: set by
  // ic_factor (L with 1/L_ii on the diagonal and L^T above it) and by factor
  // (L U, its pivots kept apart).
  enum factor_forms : uint8_t { no_factor, cholesky_factor, lu_factor };
  uint8_t factor_form = no_factor;

  Mutex mutex;
  int32_t nrows = 0;
  int32_t maxrows = 0;
  ldvector* row = nullptr;
  dvector workcol;
  // Row positions are full 32-bit integers so that rows of any length work.
  lvector cursor;
  lvector diagpos;

 protected:
  // Logs "%s %d :: %d" and raises the vector length error when n differs from nrows.
  void check_length(int n) const;
  // Sizes y to nrows when its length differs (its old values stay).
  void size_result(dvector& y) const;
  // The whole form of a product: sizes y, then checks x's length.
  void size_and_check(dvector& y, const dvector& x) const {
    size_result(y);
    check_length(x.len);
  }
  // Resolves a range form's (first, last): 0 means 1 and nrows.
  void whole_range(int& first, int& last) const;
  // Logs the label's size line and raises "MATRIX SIZE MISMATCH" when b's row count differs.
  void check_rows(const SparseMx& b, const char* label) const;

 private:
  int element_error(int i, int j, const char* op) const;
  int mapped_position(int r, int c, const char* message) const;
  template <bool Add>
  void put_block(const lvector2& nodemap, int rownode, int colnode, const SparseMx& b);
  template <bool Merge>
  void move_row(int target, int source);
  ldvector& fill_row(int handle, int i, int room);
  void diagonal_block(dmatrix& block, dmatrix& scratch, int t, int bs, bool root, bool flush) const;
  template <bool Add>
  int put_element(int i, int j, double value, int hint);
  // Adds m(a, b) at (row_of(a), col_of(b)) for a <= nr, b <= nc, as add_element
  // would one entry at a time; rows for which elsewhere(a, row) holds are left to it.
  template <class RowOf, class ColOf, class Elsewhere>
  void add_submatrix(int nr, int nc, const RowOf& row_of, const ColOf& col_of, const dmatrix& m,
                     const Elsewhere& elsewhere);
  template <class Put>
  void each_row_sum(dvector& y, const dvector& x, int first, int last, const Put& put) const;
  template <class Op>
  void merge_rows(const SparseMx& b, int first, int last, const char* label, Op op);
  // Column index of the stored pattern (rows ascending in each column), built
  // for the transposed sweeps so that they visit only stored entries; a held
  // view is built once.
  void build_column_index();
  // Sum of a_ri x_r over the rows r that store column i, ascending: those above
  // the diagonal (r < i) or those below it (r > i).
  long double column_dot(int i, const dvector& x, bool above) const;
  column_index columns_;
  bool hold_columns_ = false;
  dvector blockwork_;  // one block's product in the block sweeps

  // Moves every row 1..maxrows that holds entries into one block, in row order,
  // unless they are there already; a row keeps its entries, its capacity becomes
  // its length. Without memory for the block the rows stay as they are.
  void pack_rows();
  bool rows_packed() const;
  void free_block();
  int32_t* block_keys_ = nullptr;
  double* block_values_ = nullptr;
  int64_t block_entries_ = 0;
  // While held, with every row packed in ascending columns inside 1..nrows, the
  // triangular sweeps walk the block straight through and read per row only
  // its length and its count of entries left of the diagonal: no row record,
  // no column test. Empty when the rows do not qualify.
  std::vector<sweep_row> sweep_rows_;  // rows 1..nrows at [1..nrows]
  int64_t sweep_end_ = 0;               // block slot just past row nrows
  // Block slot of each such row, rows 1..nrows+1: the products read 8 bytes a
  // row instead of the row record.
  std::vector<int64_t> row_slots_;
  // The lowest column read by each piece of the product that trails the upper
  // sweep (ic_upper_solve_mv), made with row_slots_.
  std::vector<int32_t> trail_lowest_;
  template <class Put>
  void held_row_sums(const double* x, int first, int last, const Put& put) const;
  void build_sweep_rows();
  // The work of a product over every row, as ServiceThreadVector::share weighs it.
  int64_t product_work() const;
  bool sweeps_packed() const { return sweep_rows_.size() == static_cast<size_t>(nrows) + 1; }
  // The order and entries of the lower (0) and upper (1) sweep of held rows,
  // built at the sweep's first use in a hold (its windows and copy shared on
  // the pool when given): the hold keeps values as well as the pattern. Null
  // when the rows do not qualify or memory ran short.
  const sweep_plan* plan_for(bool upper, ServiceThreadVector* pool = nullptr) const;
  // The same for the pool's workers, built at the first pooled sweep; null
  // without a pool of two or more, or when sharing does not pay.
  // A plan the pool once lost on the pattern is built again only when asked
  // with `even_lost`.
  const sweep_plan* pooled_plan_for(bool upper, ServiceThreadVector* pool, bool even_lost = false) const;
  // Walks the held rows of the lower or upper part by the pooled plan or the
  // one-thread plan, whichever has lately been the quicker (see sweep_choice):
  // body(i, count, has_diagonal, cols, vals, diagonal). One thread calls
  // pause() every 256 rows, a pool once before it starts. False when the rows
  // are not held as the plans need.
  template <class Pause, class Body>
  bool held_sweep(bool upper, ServiceThreadVector* pool, const Pause& pause, const Body& body) const;
  void drop_plans();
  // Row i of a factor whose rows all ascend inside 1..nrows: its entries left
  // of the diagonal and the diagonal, from the finished rows it reads; sets
  // dpos[i] and finite_rows[i] (every entry left of the diagonal finite).
  // known is zero on entry and on return. False when the row fails.
  bool ic_spread_row(int i, int firmrows, int32_t* dpos, uint8_t* finite_rows, double* known);
  // ic_factor on the pool's workers by the lower sweep's plan: 1 or 0 for its
  // result, -1 when the rows do not qualify (nothing changed).
  int ic_factor_pooled(int firmrows, ServiceThreadVector& pool, int32_t* dpos);
  // ic_factor on the calling thread, each row after the one before; spread
  // when every row ascends inside 1..nrows.
  bool ic_factor_rows(int firmrows, bool spread, lvector& dpos);
  // check_symmetry's walk of rows first..last against the mirrors in columns up
  // to cols, each row's cursor in cursor_at; stops once asymmetric is set,
  // setting it when a row is not symmetric.
  bool symmetric_rows(double tol, int first, int last, int cols, lvector& cursor_at,
                      std::atomic<bool>& asymmetric) const;
  // The pooled lower plan was built by the factor, for the next hold.
  bool factor_plan_ = false;
  // The pool's factor (its plan's making included) against one thread's, in
  // seconds per stored entry; kept from factor to factor, as patterns change.
  // A run factors once, and the pool's factor (with its waits and its plan) may be
  // the slower: one thread factors first, the pool is tried at the first retry.
  sweep_choice factor_choice_{sweep_choice::first::one_thread};
  // The last pooled lower plan dropped, with its pattern's digest: a later
  // factor, or the next hold, of rows with the very entries it was built from
  // takes it up again instead of weighing the shares anew.
  mutable sweep_plan spare_plan_;
  mutable uint64_t spare_pattern_ = 0;
  mutable sweep_choice spare_choice_;  // the lower sweep's choice when it was dropped
  mutable sweep_plan plans_[2];
  mutable bool plan_tried_[2] = {false, false};
  mutable sweep_plan pooled_plans_[2];
  mutable int pooled_tried_[2] = {0, 0};  // the pool size last tried
  mutable sweep_choice sweep_choices_[2];
  // ic_upper_solve_mv's product trailing its sweep (the pool's way) against the
  // two steps apart (one thread's sweep).
  mutable sweep_choice trail_choice_;
  // The pooled transposed product against one thread's, timed per entry.
  mutable sweep_choice mtv_choice_;
  void pooled_mtv(dvector& y, const dvector& x, ServiceThreadVector& pool) const;
  void trail_upper_solve_mv(const sweep_plan& plan, dvector& x, const dvector& b, const SparseMx& a, dvector& y,
                            ServiceThreadVector& pool) const;
  // By sweep: the pattern the pool's plan was built for, and the pattern on which
  // one thread's plan was the quicker when a hold ended. A later hold of that
  // pattern builds no pool's plan: its grouping trials cost more than its sweeps
  // won back. (It still takes up the spare lower plan, which costs no trials.)
  mutable uint64_t pooled_pattern_[2] = {0, 0};
  mutable uint64_t pooled_lost_[2] = {0, 0};
  // By sweep: the pattern and pool size for which the pool's plan was last
  // declined (sharing would not pay), which not even the factor tries again.
  struct declined_plan {
    uint64_t pattern = 0;
    int workers = 0;
  };
  mutable declined_plan pooled_declined_[2];
  // A digest of the held pattern: the rows' lengths and columns.
  uint64_t held_pattern() const;
  // Set by mirror_lower, whose appended entries may follow larger columns: the
  // products then test every column against the vector's length.
  bool unordered_rows_ = false;
};
