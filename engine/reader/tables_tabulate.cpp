// TABULATE items and the coordinate ranges they share with filled arrays and
// matrices: the fill names, their values, and the table computed on their grid.
#include "baselib/numerics/dlintab.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/reader/parse_table.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/tables.h"
#include "engine/record/name_entries.h"
#include "engine/record/tree.h"

using namespace rdsupport;

namespace {

// Fill names are the arguments of this function number.
constexpr int kFillFunction = 2047;

// Pushes the fill values as the arguments of the fill function on the evaluator,
// and takes them off again whatever happens.
class fill_frame {
 public:
  // Call ids and argument frames run in step: the frame of the id just pushed stands at the same
  // index, which is the new length. Its slots are numbered from 1, as the fill names are.
  fill_frame(evaluator& ev, int count) : ev_(ev) {
    ev_.call_ids.push(static_cast<uint16_t>(kFillFunction));
    level_ = ev_.call_ids.length();
    ev_.arg_frames.resize(level_);
    ev_.arg_frames[level_].resize(count);
  }
  ~fill_frame() {
    // The id goes first, so that the shorter id list gives the length to which the frames are cut
    // back.
    ev_.call_ids.pop();
    ev_.arg_frames.resize(ev_.call_ids.length());
  }
  fill_frame(const fill_frame&) = delete;
  fill_frame& operator=(const fill_frame&) = delete;

  // Looks the frame up at each access, so no reference into arg_frames is held while an evaluation
  // runs.
  double& operator[](int k) { return ev_.arg_frames[level_][k]; }

 private:
  evaluator& ev_;
  int level_;
};

// The values of a constant array's elements, in order.
void array_values(parse_pde& p, parsevalue& name, const parsevalue& where, dvector& out) {
  idrec* e = name.entry;
  if (!e || e->kind != ArrayName || e->index < 1) fail(where, "Name is not an ARRAY");
  paramrec& rec = *p.forms->param_table.record(e->index);
  // An array computed from others (b = 2*a) has its elements only once it is fixed.
  if (!rec.element_list) p.forms->lock_array_param(rec);
  const treevector& elements = rec.elements;
  out.resize(elements.length());
  for (int i = 1; i <= elements.length(); ++i)
    if (!rdexpr::if_constant(p, elements[i], out[i])) fail(where, "A Constant value is required");
}

}  // namespace

namespace tables {

// Gives one spelling two entries: the outside one, kept as the surrogate, and a new one in the
// inner scope that stands for the fill value. A filled array or matrix runs it with tabulate_mode
// off and so skips the dependency code.
void tabulation_arg(parse_pde& p, parsevalue& name) {
  TRACE("tables::tabulation_arg");
  table_state& s = p.tabling;
  idrec* outside = name.entry;
  if (s.tabulate_mode) {
    if (!outside || outside->kind == Nullid)
      fail(name, "Surrogate TABLE coordinates must be known names\n(In order that value may later be computed.)");
    int code = dependency_code(outside);
    if (code == 0) fail(name, "Bad dependency selector");
    table& rec = table_list(p)[s.tabulate];
    // The first free slot takes the code, so codes follow the order of the ranges: variable 2 is
    // stored as 6, parameter 3 as 103.
    for (int16_t& c : rec.codes)
      if (c == 0) {
        c = static_cast<int16_t>(code);
        break;
      }
  }
  const bstring& text = outside->name;
  // Looks in the inner scope alone: a name known outside is expected here, and what is refused is
  // a second range of the same name.
  if (inner_scope(p).find(text, text.hash())) fail(name, "Duplicate Table Coordinate Name");
  // Tested before the count goes up, so k below stays within 1 to 3; slot 0 of both arrays is not
  // used for a name.
  if (s.fill_count >= table_state::kMaxFills) fail(name, "Too Many Table Axes (3 at most)");
  idrec* e = problem(p).names.make(text, text.hash(), false);
  list_entry(inner_scope(p), e, name.loc);
  int k = ++s.fill_count;
  s.fill[k] = e;
  s.surrogate[k] = outside;
  // Function number and argument number share one index: the second fill name gets 2047 * 16 + 2 =
  // 32754.
  e->set(FunctionArgument, kFillFunction * 16 + k, 0, 0, nullptr);
}

void coordrange1(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::coordrange1");
  tabulation_arg(p, v[0]);
  treevector& list = v[2].trees;
  dvector& out = v[0].values;
  out.resize(list.length());
  for (int i = 1; i <= list.length(); ++i) {
    tree* t = list[i];
    // The list lets go of the tree before constize receives it, so the two do not both hold it if
    // an error is thrown.
    list[i] = nullptr;
    out[i] = rdexpr::constize(p, t, v[2].loc);
  }
}

void coordrange2(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::coordrange2");
  tabulation_arg(p, v[0]);
  array_values(p, v[2], v[2], v[0].values);
}

// One name serves as fill name and as array. tabulation_arg leaves v[0].entry at the outside
// entry, so array_values still finds the array and not the new fill name.
void coordrange3(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::coordrange3");
  tabulation_arg(p, v[0]);
  array_values(p, v[0], v[0], v[0].values);
}

// Opens the item and must run before its ranges: they need the record, the reader, the nested
// scope and tabulate_mode set here. modtabulatex closes the scope and clears the mode.
void tabulate0(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::tabulate0");
  table_state& s = p.tabling;
  s.drop_reader();
  s.reader = new parse_table(p.problem, &table_list(p), v[0].loc);
  table& rec = new_table(p, bstring("Internal"), v[0].loc);
  give_linear(p, rec);
  // The index is kept, not a reference, since a later push may grow the table list.
  s.tabulate = rec.index;
  s.reader->spline = s.spline;
  s.reader->simplex = s.simplex;
  s.reader->targets.resize(0);
  s.reader->targets.push(static_cast<uint16_t>(rec.index));
  v[0].tree = leaf(tableval, rec.index, v[0].loc);
  problem(p).scopes.nest();
  s.fill_count = 0;
  for (idrec*& e : s.surrogate) e = nullptr;
  s.tabulate_mode = 1;
}

// Runs once for each range, adding axis d to the record. tabulation_arg has already refused a
// fourth name, so d is at most 3.
void tabulate1(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::tabulate1");
  table_state& s = p.tabling;
  table& rec = table_list(p)[s.tabulate];
  dlintab& t = *rec.linear;
  const dvector& values = v[2].values;
  // Written as a negated test so that a NaN is refused as well as an equal or falling value: 1, 2,
  // 2 fails at the third.
  for (int i = 2; i <= values.length(); ++i)
    if (!(values[i] > values[i - 1])) fail(v[2], "Table Coordinates must be ascending");
  int d = rec.dimension + 1;
  // The grid is evaluated and held point by point: two axes of a million values each ran
  // out of memory at no place.
  double points = values.length();
  // The product is formed in double, so huge axes cannot overflow an integer before the limit is
  // tested: 2000 by 3000 values give 6e6 points.
  for (int a = 0; a < d - 1; ++a) points *= s.reader->declared[a];
  if (points > parse_pde::kMaxElements)
    fail(v[2], format_text("TABULATE table of %g points is out of range: at most %g points", points,
                           parse_pde::kMaxElements).c_str());
  rec.dimension = d;
  t.dim = d;
  s.reader->naxes = d;
  dvector& axis = d == 1 ? t.X : d == 2 ? t.Y : t.Z;
  axis.copy(values);
  s.reader->axes[d - 1].copy(values);
  s.reader->declared[d - 1] = values.length();
}

namespace {

// The expression on the grid of the axes, into the record's linear table.
void fill_grid(parse_pde& p, table& rec, tree* t) {
  dlintab& tab = *rec.linear;
  // A missing axis counts as one point, so the three loops below serve one, two and three
  // dimensions alike.
  const int n1 = tab.X.length(), n2 = rec.dimension >= 2 ? tab.Y.length() : 1, n3 = rec.dimension >= 3 ? tab.Z.length() : 1;
  tab.size_values(n1, n2, n3);
  evaluator& ev = mrvnTLS::of_thread()->evaluators[0];
  if (ev.cur_elem) ev.cur_elem->region = p.region;
  params::trace_params(p.forms->param_table, t, p.forms->param_table.used_set);
  fill_frame fills(ev, rec.dimension);
  // X runs fastest and is the last subscript. With X = 1, 2 and Y = 10, 20, 30 there are six
  // evaluations, and F2[3][1] holds the value at x = 1, y = 30.
  for (int k = 1; k <= n3; ++k) {
    if (rec.dimension >= 3) fills[3] = tab.Z[k];
    for (int j = 1; j <= n2; ++j) {
      if (rec.dimension >= 2) fills[2] = tab.Y[j];
      for (int i = 1; i <= n1; ++i) {
        fills[1] = tab.X[i];
        double x = ev.eval(t);
        if (rec.dimension == 1) tab.F1[i] = x;
        else if (rec.dimension == 2) tab.F2[j][i] = x;
        else tab.F3[k][j][i] = x;
      }
    }
  }
}

// A spline TABULATE: its axes and values become the reader's spline data.
void spline_data(parse_table& r, const table& rec) {
  const dlintab& tab = *rec.linear;
  if (rec.dimension == 1) {
    r.spline1.copy(tab.F1);
  } else if (rec.dimension == 2) {
    // The reader's spline grid has X as its first subscript, the linear table has it last, so the
    // values are transposed: F2[3][1] goes to spline2[1][3]. Three axes copy nothing here, and
    // generate refuses them.
    r.spline2.resize_all(tab.X.length(), tab.Y.length());
    for (int i = 1; i <= tab.X.length(); ++i)
      for (int j = 1; j <= tab.Y.length(); ++j) r.spline2[i][j] = tab.F2[j][i];
  }
}

}  // namespace

// Ends the item: the expression is prepared and evaluated while the fill scope is open, then the
// table is post-processed and the name defined.
void modtabulatex(parse_pde& p, parsevalue* v, int n) {
  TRACE("tables::tabulatex");
  // With a modifier the reference and the expression stand one place later.
  parsevalue& ref = n == 6 ? v[3] : v[2];
  parsevalue& expr = n == 6 ? v[5] : v[4];
  table_state& s = p.tabling;
  parse_table& r = *s.reader;
  table& rec = table_list(p)[s.tabulate];
  if (rec.dimension == 0) Thrower::parse_error(r.location, "TABULATE needs a coordinate range");
  tree* t = treemods::intercept_params(*p.mod, expr.tree, s.surrogate, rec.dimension);
  // The tree now belongs to hold; clearing the pointer keeps expr from holding it too.
  expr.tree = nullptr;
  held_tree hold(t);
  treesimp::simplify_in_place(*p.mod, hold.get());
  treeclas::classify_rhs(*p.mod, hold.get());
  treeclas::classify_value(*p.mod, hold.get());
  fill_grid(p, rec, hold.get());
  name_entries::close_scope(problem(p).scopes);
  s.fill_count = 0;
  // Smoothing comes before blocking, which turns N points into 2N - 1 with steep steps that a
  // later smoothing would round off. Both refuse a spline table themselves.
  if (s.smooth > 0) smooth(p, r, s.smooth);
  if (s.block > 0) block_table(r, s.block);
  if (s.spline > 0) {
    // The linear table only carried the grid values: they must be copied before generate fits
    // them, and after that the table is deleted and its bytes are taken off the account.
    spline_data(r, rec);
    generate(r);
    delete rec.linear;
    rec.linear = nullptr;
    account_bytes(-static_cast<int64_t>(sizeof(dlintab)));
  }
  // From here r refers to a deleted reader. The modifiers are cleared so that they do not reach
  // the next item; simplex is left as it is.
  s.drop_reader();
  s.spline = 0;
  s.smooth = 0;
  s.block = 0;
  s.tabulate_mode = 0;
  s.tabulate = 0;
  // ref carries the table leaf that tabulate0 made, so the name is bound to the finished record.
  rdexpr::define(p, v[0], ref);
}

}  // namespace tables
