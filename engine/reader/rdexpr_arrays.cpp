// ARRAY and MATRIX definitions: declarations, sizes, value lists and grids, filled
// forms over coordinate ranges, and single elements.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/truncate.h"
#include "engine/record/name_entries.h"
#include "engine/record/tree.h"

using namespace rdsupport;

namespace {

// Valid only once declare_array has run for this value: it leaves the parameter index in
// decl.integer, and the size, list and fill actions come back to the record through it.
paramrec& array_of(parse_pde& p, const parsevalue& decl) { return *p.forms->param_table.record(decl.integer); }

// A new ARRAY or MATRIX parameter for the value's name.
void declare_array(parse_pde& p, parsevalue& v, idkind kind, bool constant) {
  // The name and the room in the table are checked before new_param adds a record, so a refusal at
  // either check leaves no half-made parameter behind.
  require_new(v);
  idrec* e = v.entry;
  require_param_room(p.forms->param_table, v.loc);
  list_entry(inner_scope(p), e, v.loc);
  int k = p.forms->param_table.new_param(e);
  tree* t = leaf(undef, 0, v.loc);
  e->set(kind, k, 0, 0, t);
  params::define_param(p.forms->param_table, k, 0, 0, t);
  if (constant) p.forms->param_table.record(k)->constant = 1;
  v.integer = k;
  table_state& s = p.tabling;
  // Zero means "no size given". Without this reset, the sizes of an earlier declaration would be
  // held against the list or grid that follows this one.
  s.declared_length = s.declared_columns = 0;
  s.tabulate_mode = 0;
}

constexpr double kMaxElements = parse_pde::kMaxElements;

[[noreturn]] void too_many_elements(const parsevalue& v, const char* what, double n) {
  fail(v, format_text("%s size %g is out of range: at most %g elements", what, n, kMaxElements).c_str());
}

// A size written in brackets; 0 means none given.
int declared_size(parse_pde& p, parsevalue& v, const char* refusal, const char* what) {
  // The upper limit is tested on the double, not on the truncated integer, so the message can show
  // the size as it was asked for. A fraction above the limit is dropped: kMaxElements + 0.5 still
  // passes as kMaxElements.
  double x = rdexpr::constize(p, v);
  int n = rdexpr::truncate_to<int32_t>(x);
  if (n < 0) fail(v, refusal);
  if (x >= kMaxElements + 1) too_many_elements(v, what, x);
  return n;
}

// Raises the name's class to that of an element stored in it.
void raise_class(parse_pde& p, paramrec& r, tree* element) {
  // The class only goes up: with elements of class 1, 3 and 2 stored in turn, a node that began at
  // 0 ends at 3. Replacing an element later does not lower it again.
  int c = treeclas::classify_rhs(*p.mod, element);
  tree* node = r.global;
  if (node && c > node->rhsclass) node->rhsclass = static_cast<uint8_t>(c);
}

// Classifies a stored element, raising the name's class to it, and folds it in a CONST array.
void settle_element(parse_pde& p, paramrec& r, tree*& element) {
  raise_class(p, r, element);
  if (!r.constant) return;
  // The slot is emptied before constize is handed the tree, so if folding raises, the array holds
  // null there and not a tree it no longer owns. The location is saved first because the new
  // constant node needs it.
  textlocator at = element->loc;
  tree* t = element;
  element = nullptr;
  element = new tree(rdexpr::constize(p, t, at), at);
}

// Lists count from 1. Each slot is passed by reference, so a folded constant replaces its
// expression in place.
void settle_all(parse_pde& p, paramrec& r, treevector& list) {
  for (int i = 1; i <= list.length(); ++i) settle_element(p, r, list[i]);
}

// The form takes two integers: the expected length, then the one found.
[[noreturn]] void length_error(const parsevalue& at, const char* form, int a, int b) {
  fail(at, format_text(form, a, b).c_str());
}

// Pairs with close_fill_scope, which the fill action calls at its end. The loop bound is
// inclusive, so fill needs kMaxFills + 1 slots.
void open_fill_scope(parse_pde& p) {
  problem(p).scopes.nest();
  table_state& s = p.tabling;
  s.fill_count = 0;
  for (int k = 0; k <= table_state::kMaxFills; ++k) s.fill[k] = nullptr;
  s.tabulate_mode = 0;
}

void close_fill_scope(parse_pde& p) {
  name_entries::close_scope(problem(p).scopes);
  p.tabling.fill_count = 0;
}

// Owns the trees of a fill until it is done.
struct fill_trees {
  // The destructor also runs when a substitution or a fold raises in mid-loop. An array fill
  // leaves column null.
  tree* body = nullptr;
  tree* row = nullptr;
  tree* column = nullptr;
  ~fill_trees() {
    trees::destruct(body);
    trees::destruct(row);
    trees::destruct(column);
  }
};

}  // namespace

namespace rdexpr {

// The four declarations differ only in the name's kind and the constant flag; that flag is what
// later makes settle_element fold each element to a number.
void arraydecl(parse_pde& p, parsevalue* v, int) { declare_array(p, v[0], ArrayName, false); }
void constarraydecl(parse_pde& p, parsevalue* v, int) { declare_array(p, v[0], ArrayName, true); }
void matrixdecl(parse_pde& p, parsevalue* v, int) { declare_array(p, v[0], MatrixName, false); }
void constmatrixdecl(parse_pde& p, parsevalue* v, int) { declare_array(p, v[0], MatrixName, true); }

void arraysize(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::arraysize");
  int n = declared_size(p, v[2], "Invalid ARRAY Index", "ARRAY");
  paramrec& r = array_of(p, v[0]);
  // The length set here is also the range elementdef accepts, so single elements can be defined
  // without a list.
  r.elements.resize(n, n);
  r.element_list = 1;
  p.tabling.declared_length = n;
}

void matrixsize(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::matrixsize");
  int m = declared_size(p, v[2], "Invalid MATRIX Index", "MATRIX");
  int n = declared_size(p, v[3], "Invalid MATRIX Index", "MATRIX");
  // Each size may pass on its own while the product does not. It is formed in double because 50000
  // by 50000, for one, is 2.5e9 and overflows a 32-bit int.
  if (static_cast<double>(m) * n > kMaxElements) too_many_elements(v[3], "MATRIX", static_cast<double>(m) * n);
  paramrec& r = array_of(p, v[0]);
  r.rows.resize(m, m);
  for (int i = 1; i <= m; ++i) r.rows[i].resize(n, n);
  r.element_list = 1;
  p.tabling.declared_length = m;
  p.tabling.declared_columns = n;
}

// ---- value lists and grids ----

void simplexlist1(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::simplexlist1");
  v[0].trees.release(true);
  v[0].trees.push(v[0].tree);
  // The list owns the tree now; leaving the pointer would give it two owners.
  v[0].tree = nullptr;
}

void simplexlist2(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::simplexlist2");
  v[0].trees.push(v[2].tree);
  v[2].tree = nullptr;
  v[0].loc = v[2].loc;
}

void simplexlist3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::simplexlist3");
  treevector& list = v[0].trees;
  // The run starts from the last value already in the list, which stays there; only a copy is
  // folded.
  double a = constize(p, trees::copy(list[list.length()]), v[0].loc);
  double b = constize(p, v[2]);
  double c = constize(p, v[4]);
  if (b == 0) fail(v[2], "Loop Increment is ZERO");
  // Counts the values to add, the end included. From 0 by 0.1 to 1 the quotient is 10, giving
  // 10.99999 and so 10 values; from 1 by 2 to 6 it is 2.5, giving 3.49999 and so 3 values: 3, 5
  // and 6. Adding a full 1 would give one value too many whenever the step divides the range
  // evenly.
  const double count = (c - a) / b + 0.99999;
  // Written as a negated "less than" so that a NaN count is refused too, before the conversion to
  // an integer.
  if (!(count < kMaxElements + 1))
    fail(v[4], format_text("A list of %g values is out of range: at most %g values", std::floor(count), kMaxElements)
                   .c_str());
  int k = truncate_to<int32_t>(count);
  // Reached when the step points away from the end, or when the end equals the start: 0.99999
  // truncates to 0.
  if (k <= 0) fail(v[4], "Empty List");
  for (int j = 1; j < k; ++j) {
    a += b;
    list.push(new tree(a, v[4].loc));
  }
  // The end is stored as given, not as the accumulated sum, so rounding in the additions cannot
  // shift it. The last step may be shorter than the others.
  list.push(new tree(c, v[4].loc));
  v[0].loc = v[4].loc;
}

void simplexgrid1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::simplexgrid1");
  const int cols = p.tabling.declared_columns, n = v[1].trees.length();
  if (cols != 0 && cols != n) length_error(v[1], "Incompatible Row Length (%d : %d)", cols, n);
  treevector2& grid = v[0].treelists;
  grid.release(true);
  grid.resize(1, 5);
  treevector::move(grid[1], v[1].trees);
  v[0].loc = v[2].loc;
}

void simplexgrid2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::simplexgrid2");
  treevector2& grid = v[0].treelists;
  const int n = v[3].trees.length();
  // Without declared columns, a row is measured against the one before it, which keeps the whole
  // grid as wide as its first row.
  const int expected = p.tabling.declared_columns != 0 ? p.tabling.declared_columns : grid[grid.length()].length();
  if (n != expected) length_error(v[3], "Incompatible Row Length (%d : %d)", expected, n);
  grid.resize(grid.length() + 1, -1);
  treevector::move(grid[grid.length()], v[3].trees);
  v[0].loc = v[4].loc;
}

// ---- lists of elements ----

void array1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::array1");
  const int declared = p.tabling.declared_length, n = v[2].trees.length();
  if (declared != 0 && declared != n) length_error(v[2], "Incompatible ARRAY Length (%d : %d)", declared, n);
  paramrec& r = array_of(p, v[0]);
  r.element_list = 1;
  treevector::move(r.elements, v[2].trees);
  // Settling follows the move because it replaces trees in the record's own slots.
  settle_all(p, r, r.elements);
}

void matrix1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::matrix1");
  // Only the number of rows is checked here; the row lengths were checked as the grid was built.
  const int declared = p.tabling.declared_length, n = v[2].treelists.length();
  if (declared != 0 && declared != n) length_error(v[2], "Incompatible Column Length (%d : %d)", declared, n);
  paramrec& r = array_of(p, v[0]);
  r.element_list = 1;
  treevector2::move(r.rows, v[2].treelists);
  for (int i = 1; i <= r.rows.length(); ++i) settle_all(p, r, r.rows[i]);
}

// ---- filled arrays and matrices ----

void arrayversus(parse_pde& p, parsevalue*, int) { open_fill_scope(p); }
void matrixversus(parse_pde& p, parsevalue*, int) { open_fill_scope(p); }

void arrayrange(parse_pde&, parsevalue* v, int) { v[0].values.move(v[1].values); }

void matrixrange(parse_pde&, parsevalue* v, int) {
  // The fill action reads its ranges from v[0]: values for the rows, values2 for the columns.
  v[0].values.move(v[1].values);
  v[0].values2.move(v[3].values);
}

void arrayfill(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::arrayfill");
  fill_trees own;
  own.body = treemods::intercept_params(*p.mod, v[2].tree, p.tabling.fill, 1);
  v[2].tree = nullptr;
  paramrec& r = array_of(p, v[0]);
  const dvector& xs = v[0].values;
  r.elements.release(true);
  r.elements.resize(xs.length(), xs.length());
  // One node serves every turn, with only its number rewritten. The loop relies on arg_substitute
  // not keeping the node itself, since fill_trees frees it at the end.
  own.row = new tree(0.0);
  for (int k = 1; k <= xs.length(); ++k) {
    own.row->rvalue = xs[k];
    r.elements[k] = treemods::arg_substitute(*p.mod, trees::copy(own.body), own.row, nullptr);
    // Settled after substitution, as class and constant depend on the coordinate: a CONST fill of
    // x*x over 1, 2, 3 stores 1, 4, 9.
    settle_element(p, r, r.elements[k]);
  }
  // xs refers to this vector, so it can be released only after the loop.
  v[0].values.release();
  r.element_list = 1;
  close_fill_scope(p);
}

void matrixfill(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::matrixfill");
  fill_trees own;
  own.body = treemods::intercept_params(*p.mod, v[2].tree, p.tabling.fill, 2);
  v[2].tree = nullptr;
  paramrec& r = array_of(p, v[0]);
  const dvector& rows = v[0].values;
  const dvector& cols = v[0].values2;
  r.rows.release(true);
  r.rows.resize(rows.length(), rows.length());
  own.row = new tree(0.0);
  own.column = new tree(0.0);
  for (int i = 1; i <= rows.length(); ++i) {
    own.row->rvalue = rows[i];
    treevector& row = r.rows[i];
    row.resize(cols.length(), cols.length());
    for (int k = 1; k <= cols.length(); ++k) {
      own.column->rvalue = cols[k];
      // The body is copied for each cell, so 2 rows by 3 columns make 6 separate trees.
      row[k] = treemods::arg_substitute(*p.mod, trees::copy(own.body), own.row, own.column);
      settle_element(p, r, row[k]);
    }
  }
  v[0].values.release();
  v[0].values2.release();
  r.element_list = 1;
  close_fill_scope(p);
}

// ---- single elements ----

void elementdef(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::elementdef");
  int i = truncate_to<int32_t>(constize(p, v[2]));
  idrec* e = v[0].entry;
  // The index is used as an array's only after the kind is confirmed; here it comes from the name
  // entry, not from a declaration's value.
  if (!e || e->kind != ArrayName) fail(v[0], "Invalid ARRAY Identifier");
  treevector& elements = p.forms->param_table.record(e->index)->elements;
  // An element can be replaced but the array never grows here: the index must lie within 1 and the
  // present length.
  if (i < 1 || i > elements.length()) fail(v[2], "Invalid ARRAY Index");
  // Stored as written, but an element that varies makes the array vary.
  raise_class(p, *p.forms->param_table.record(e->index), v[5].tree);
  elements.set(i, v[5].tree);
  v[5].tree = nullptr;
  p.forms->param_table.record(e->index)->element_list = 1;
}

void melementdef(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::melementdef");
  int i = truncate_to<int32_t>(constize(p, v[2]));
  int j = truncate_to<int32_t>(constize(p, v[3]));
  idrec* e = v[0].entry;
  if (!e || e->kind != MatrixName) fail(v[0], "Invalid MATRIX Identifier");
  treevector2& rows = p.forms->param_table.record(e->index)->rows;
  // The order of the tests matters: rows[i] is read only once i is known to be in range.
  if (i < 1 || i > rows.length() || j < 1 || j > rows[i].length()) fail(v[0], "Invalid MATRIX Index");
  // Classified while v[6] still owns the tree, before it is handed to the row.
  raise_class(p, *p.forms->param_table.record(e->index), v[6].tree);
  rows[i].set(j, v[6].tree);
  v[6].tree = nullptr;
}

}  // namespace rdexpr
