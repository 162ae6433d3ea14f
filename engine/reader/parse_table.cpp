// The TABLE file reader: tokens to TABLE symbols, the axis headers and values, the
// DATA blocks and their values, and the errors at the file's line and column.
#include "engine/reader/parse_table.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "baselib/numerics/dlintab.h"
#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/coordinate_fault.h"
#include "engine/reader/metrics.h"
#include "engine/reader/tables.h"
#include "engine/record/idrec.h"
#include "engine/record/pderec.h"
#include "engine/record/table.h"

// Reads a table's text file through an LR grammar and fills the table records its DATA blocks are
// meant for. readsymbol turns tokens into grammar symbols, and reduce runs the action of each
// recognised production. An axis header must come first, then exactly its declared count of
// coordinates, then DATA and one value for each grid cell. The actions share the axis count, the
// declared sizes and the cell indices i, j and k, so every check depends on what was read before.
// open must succeed before read is called, and faults leave through table_error with the file's
// position.
const lrtables& table_grammar_tables();

namespace {

// Symbols of the TABLE grammar.
enum table_symbol { kEofSym = 1, kIdentSym, kIntegerSym, kStringSym, kFloatSym, kPlusSym, kMinusSym, kDataSym };

// Actions of the TABLE grammar.
enum table_action { kCoord = 2, kCoordReal, kData, kDataReal, kIntegerNumber, kNegate };

// Lines the text file keeps in memory at once.
constexpr int kWindowLines = 10000;
// The largest 32-bit signed integer, since declared sizes are stored as int32_t.
constexpr int64_t kLargestCount = 2147483647;

const char* const kWrongCount = "Wrong Number of Coordinate Points\nPlease EXIT Morvane to repair the file.";

}  // namespace

parse_table::parse_table(pderec* p, Tablevec* l, const textlocator& where) : owner(p), list(l), location(where) {
  TRACE("tables::construct");
  table_bytes_ = load_tables();
  // The destructor subtracts this same sum, so table_bytes_ must not change in between.
  account_bytes(static_cast<int64_t>(sizeof(parse_table)) + table_bytes_);
}

parse_table::~parse_table() {
  TRACE_DESTRUCTOR("tables::destruct");
  delete_stack();
  account_bytes(-(static_cast<int64_t>(sizeof(parse_table)) + table_bytes_));
}

int64_t parse_table::load_tables() { return bind_tables(table_grammar_tables()); }

// One slot beyond the capacity makes the index equal to the capacity valid.
void parse_table::grow_stack(int capacity) { slots_.resize(static_cast<size_t>(capacity) + 1); }
void parse_table::delete_stack() { std::vector<slot>().swap(slots_); }
void parse_table::copy_stack(int to, int from) {
  slots_[to].text.move(slots_[from].text);
  slots_[to].count = slots_[from].count;
}
void parse_table::clear_value(int position) {
  slots_[position].text.resize(0);
  slots_[position].count = 0;
}

bool parse_table::open(const char* path) {
  TRACE("tables::open");
  if (!file_.open(path, kWindowLines)) return false;
  file_.named_in_errors = true;
  std::error_code ec;
  auto bytes = std::filesystem::file_size(path, ec);
  // A size that cannot be had becomes 0, which turns off the file-size test in coord rather than
  // failing the open.
  file_bytes_ = ec ? 0 : static_cast<int64_t>(bytes);
  tokens_.file = &file_;
  return true;
}

void parse_table::read() {
  TRACE("tables::read");
  data_blocks = 0;
  parse();
  // A block is normally checked when the next DATA arrives; the last one has no successor, so it
  // is checked here.
  check_block_complete();
}

// n is the number of a DATA block, counted from 1; targets maps it to an index in the list.
table& parse_table::target(int n) { return (*list)[targets[n]]; }

void parse_table::table_error(const char* message) {
  textlocator at;
  // Before open binds the file there is no position to ask for, and the locator keeps its initial
  // state.
  if (tokens_.file) file_.locate(at);
  Thrower::parse_error(at, message);
}

void parse_table::rpterror(int, int, const uint16_t*, int, int) { table_error("Illegal Symbol"); }

int parse_table::readsymbol(int position) {
  slot& v = slots_[position];
  v.text.resize(0);
  v.count = 0;
  for (;;) {
    int kind = tokens_.gettoken();
    if (tokens_.error > 0) {
      int code = tokens_.error;
      // The code is cleared before reporting. A code without a message is let through and its
      // token used as usual.
      tokens_.error = 0;
      if (const char* m = text_token::fault_message(code)) table_error(m);
    }
    switch (kind) {
      case btoken::kEof:
        return kEofSym;
      case btoken::kIdent:
        if (strcasecmp(tokens_.token.c_str(), names[kDataSym]) == 0) return kDataSym;
        v.text.assign(tokens_.token);
        return kIdentSym;
      case btoken::kInt:
        // Only integers are kept in the slot, for the count of an axis header. A real stays in
        // tokens_.real_value, so its action must run before another number is read.
        v.count = tokens_.int_value;
        return kIntegerSym;
      case btoken::kReal:
        return kFloatSym;
      case btoken::kChar:
        if (tokens_.ch == '+') return kPlusSym;
        if (tokens_.ch == '-') return kMinusSym;
        table_error("Illegal Character");
      case btoken::kString:
        v.text.assign(tokens_.string);
        return kStringSym;
      case btoken::kComment:
        continue;
      default:
        table_error("Illegal Symbol");
    }
  }
}

void parse_table::reduce(int action, int base, int last) {
  switch (action) {
    case kCoord:
      coord(slots_[base], slots_[base + 1]);
      break;
    case kCoordReal:
      coordreal(tokens_.real_value);
      break;
    case kData:
      data();
      break;
    case kDataReal:
      datareal(tokens_.real_value);
      break;
    case kIntegerNumber:
      // Integers and reals meet in real_value, where the value actions and kNegate look: 5 becomes
      // 5.0, and negation then gives -5.0.
      tokens_.real_value = static_cast<double>(tokens_.int_value);
      break;
    case kNegate:
      tokens_.real_value = -tokens_.real_value;
      break;
    default:
      break;
  }
  // The slot at base stays for the production's result. With base 5 and last 2, slots 7 and 6 are
  // cleared.
  for (int n = base + last; n > base; --n) clear_value(n);
}

// ---- axis headers and values ---------------------------------------------------

int parse_table::dependency_of(bstring& axis_name) {
  axis_name.upper();
  pderec& p = *owner;
  SYMtable* names_table = p.scopes.top >= 1 ? p.scopes.tables[1] : nullptr;
  if (!names_table) table_error("NO NAME TABLE SELECTED.");
  auto* e = static_cast<idrec*>(names_table->find(axis_name, axis_name.hash()));
  if (e) {
    // A name that is found but has no dependency code is an error even when the axis already has a
    // code.
    int code = tables::dependency_code(e);
    if (code == 0) table_error("Unknown Dependency");
    return code;
  }
  int axis = naxes - 1;
  // Time may not be in the name table yet. If the axis has no code and bears the fourth coordinate
  // name, time is entered now and the problem becomes time dependent.
  if (p.coord_names.length() >= 4 && axis < kMaxAxes && codes[axis] == 0 && axis_name.compare(p.coord_names[4].c_str()) == 0) {
    metrics::timecoord(p.metric, *names_table, p.coord_names, &p.names);
    p.timedep = 1;
    return 4;
  }
  return 0;
}

void parse_table::coord(slot& head, const slot& count) {
  TRACE("tables::coord");
  // A new header closes the axis before it: 5 declared and 4 read stops here.
  if (naxes > 0 && axis_read != declared[naxes - 1]) table_error(kWrongCount);
  if (naxes >= kMaxAxes) table_error("Too Many Table Axes (3 at most)");
  ++naxes;
  int found = dependency_of(head.text);
  axis_read = 0;
  int64_t n = count.count;
  if (n <= 1) {
    char* buffer = thread_record()->message;
    std::snprintf(buffer, threadrec::kMessageSize, "Table <%s> Has NO DATA\nPlease EXIT Morvane and repair it.",
                  table_name.c_str());
    table_error(buffer);
  }
  // Every value takes at least one byte of the file: a count beyond them, or a
  // grid beyond 32 bits, cannot be filled and is not allocated.
  int64_t cells = n;
  // Stopping once the product passes the limit keeps it within 64 bits. With three axes of 100000,
  // the first product is already 10000000000 and the third factor is never applied.
  for (int a = 0; a < naxes - 1 && cells <= kLargestCount; ++a) cells *= declared[a];
  if (n > kLargestCount || cells > kLargestCount || (file_bytes_ > 0 && cells > file_bytes_)) table_error("Table Too Large");
  int axis = naxes - 1;
  declared[axis] = static_cast<int32_t>(n);
  // A code set beforehand wins over the one found from the header's name; with neither, the name
  // is undefined.
  if (codes[axis] == 0) codes[axis] = static_cast<int16_t>(found);
  if (codes[axis] == 0) table_error("UNDEFINED NAME");
  axes[axis].resize(declared[axis], -1);
}

// A number the file may hold that a run cannot use: a value past 1e150 overflows the
// integrals it enters (the solver failed at no place), as a coordinate would.
void parse_table::check_range(const char* what, double v) {
  // A NaN fails this comparison too, so it is refused along with oversized values.
  if (std::fabs(v) <= kLargestCoordinate) return;
  table_error(format_text("Table %s %g is out of range: at most %g in size", what, v, kLargestCoordinate).c_str());
}

void parse_table::coordreal(double v) {
  check_range("coordinate", v);
  int axis = naxes - 1;
  if (++axis_read > declared[axis]) table_error("Too Many Coordinate Points");
  dvector& a = axes[axis];
  a[axis_read] = v;
  if (axis_read < 2) return;
  // Equality is tested first to give it its own message; together the two tests demand strictly
  // increasing coordinates.
  if (v == a[axis_read - 1])
    table_error("Duplicate Coordinate Entry\nMorvane cannot interpolate in a zero-width interval.");
  if (v < a[axis_read - 1]) table_error("Table coordinates must be monotonic increasing.");
}

void parse_table::check_block_complete() {
  if (data_blocks == 0 || naxes < 1) return;
  const int64_t n1 = declared[0], n2 = naxes >= 2 ? declared[1] : 1, n3 = naxes >= 3 ? declared[2] : 1;
  // The indices point at the next cell, from 1. On a 3 by 2 grid after four values, i and j are 2,
  // giving 3 + 1 = 4 of 6.
  const int64_t read = (static_cast<int64_t>(k) - 1) * n1 * n2 + (static_cast<int64_t>(j) - 1) * n1 + (i - 1);
  if (read >= n1 * n2 * n3) return;
  char* buffer = thread_record()->message;
  std::snprintf(buffer, threadrec::kMessageSize, "Too few data points: %lld of %lld in DATA block %d",
                static_cast<long long>(read), static_cast<long long>(n1 * n2 * n3), static_cast<int>(data_blocks));
  table_error(buffer);
}

void parse_table::data() {
  TRACE("tables::data");
  // This must precede the reset of i, j and k and the new block number, because it judges the
  // previous block by them.
  check_block_complete();
  if (naxes > 0 && axis_read != declared[naxes - 1]) table_error(kWrongCount);
  if (data_blocks >= targets.length()) {
    char* buffer = thread_record()->message;
    std::snprintf(buffer, threadrec::kMessageSize, "Too Many DATA Blocks (%d expected)", targets.length());
    table_error(buffer);
  }
  table& rec = target(++data_blocks);
  rec.owner = owner;
  for (int a = 0; a < kMaxAxes; ++a) rec.codes[a] = codes[a];
  rec.name.assign(table_name);
  rec.spline = spline;
  rec.dimension = naxes;
  i = j = k = 1;
  int n1 = declared[0], n2 = naxes >= 2 ? declared[1] : 1, n3 = naxes >= 3 ? declared[2] : 1;
  // Spline values are gathered in this object's own arrays, and the record's linear table is left
  // alone.
  if (spline) {
    if (naxes == 1) {
      spline1.resize(n1, -1);
    } else if (naxes == 2) {
      spline2.resize_all(n1, n2);
    } else {
      // Here the first axis is the outermost index, the reverse of F3 in the linear table.
      spline3.resize(n1, -1);
      for (int a = 1; a <= n1; ++a) spline3[a].resize_all(n2, n3);
    }
    return;
  }
  // The record may hold the table made when it was named; the data replace it.
  if (rec.linear) {
    delete rec.linear;
    account_bytes(-static_cast<int64_t>(sizeof(dlintab)));
  }
  rec.linear = new dlintab(simplex != 0);
  account_bytes(static_cast<int64_t>(sizeof(dlintab)));
  dlintab& t = *rec.linear;
  t.dim = naxes;
  t.X.copy(axes[0]);
  if (naxes >= 2) t.Y.copy(axes[1]);
  if (naxes >= 3) t.Z.copy(axes[2]);
  t.size_values(n1, n2, n3);
}

void parse_table::too_many_points() {
  char* buffer = thread_record()->message;
  const char* tail = "\nPlease EXIT Morvane to repair the file.";
  if (naxes == 1)
    std::snprintf(buffer, threadrec::kMessageSize, "Too many data points [%d] of [%d]%s", i, declared[0], tail);
  else if (naxes == 2)
    std::snprintf(buffer, threadrec::kMessageSize, "Too many data points [%d][%d] of [%d][%d]%s", j, i, declared[1],
                  declared[0], tail);
  else
    std::snprintf(buffer, threadrec::kMessageSize, "Too many data points [%d][%d][%d] of [%d][%d][%d]%s", k, j, i,
                  declared[2], declared[1], declared[0], tail);
  // Indices are printed slowest axis first: a seventh value on a 3 by 2 grid reads [3][1] of
  // [2][3].
  table_error(buffer);
}

void parse_table::datareal(double v) {
  check_range("value", v);
  // The first axis runs fastest. The carry waits for the next value, so a full block rests at i =
  // declared[0] + 1, which check_block_complete counts correctly, and only a surplus value raises
  // the error.
  if (i > declared[0]) {
    if (naxes == 1) too_many_points();
    i = 1;
    if (++j > declared[1]) {
      if (naxes == 2) too_many_points();
      j = 1;
      if (++k > declared[2]) too_many_points();
    }
  }
  if (spline) {
    if (naxes == 1) spline1[i] = v;
    else if (naxes == 2) spline2[i][j] = v;
    else spline3[i][j][k] = v;
  } else {
    dlintab& t = *target(data_blocks).linear;
    if (naxes == 1) t.F1[i] = v;
    else if (naxes == 2) t.F2[j][i] = v;
    else t.F3[k][j][i] = v;
  }
  ++i;
}
