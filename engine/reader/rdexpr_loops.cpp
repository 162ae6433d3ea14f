// REPEAT ... ENDREPEAT by reading the body's text again, SUM headers with their index,
// and string expressions with "$" conversions of numbers.
#include <cmath>
#include <cstdint>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/truncate.h"
#include "engine/record/name_entries.h"

using namespace rdsupport;

namespace {

std::string too_many_passes() {
  return "REPEAT loops may make at most " + std::to_string(parse_pde::kMaxRepeatPasses) + " passes in all";
}

// Opens the loop of `name`: its own scope, its record, its entry.
void open_loop(parse_pde& p, parsevalue& name, parsevalue& start, parsevalue* step, parsevalue& limit,
               const textlocator& resume) {
  rdsupport::require_new(name);
  problem(p).scopes.nest();
  list_entry(inner_scope(p), name.entry, name.loc);
  double first = rdexpr::constize(p, start);
  double by = step ? rdexpr::constize(p, *step) : 1;
  double last = rdexpr::constize(p, limit);
  const parsevalue& at = step ? *step : start;
  // A step lost in the value's rounding would never reach the limit.
  if (by == 0 || first + by == first) fail(at, "Loop Increment is ZERO");
  // Refused before the first pass: the count is known here. A limit that is no number
  // would never be passed.
  double count = std::floor((last - first) / by) + 1;
  if (std::isnan(last) || count > static_cast<double>(parse_pde::kMaxRepeatPasses))
    fail(limit, too_many_passes().c_str());
  int k = p.forms->loop_stack.new_forloop(name.entry->name, first, by, last, resume);
  name.entry->set(RepeatVariable, k, 0, 0, nullptr);
}

// The "$" conversion of a number: an integer in a field of the width, otherwise the
// number with the width as its significant digits.
void convert(bstring& out, double x, int width) {
  if (x == std::trunc(x) && std::fabs(x) <= 2147483647.0) {
    out.from_int(static_cast<int>(x), width == 0 ? 1 : width);
    return;
  }
  // The conversion counts the point among its characters and leads with the sign.
  out.from_real(x, (width == 0 ? 6 : width) + 1, true);
  if (out.length() > 0 && out[0] == ' ') out.remove(1, 1);
}

}  // namespace

namespace rdexpr {

// ---- REPEAT ----

void repeater(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::repeater");
  open_loop(p, v[1], v[3], nullptr, v[5], v[5].loc);
}

void repeatbyto(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::repeatbyto");
  open_loop(p, v[1], v[3], &v[5], v[7], v[7].loc);
}

void repeattoby(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::repeattoby");
  open_loop(p, v[1], v[3], &v[7], v[5], v[7].loc);
}

void endrepeat(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::endrepeat");
  forloops& loops = p.forms->loop_stack;
  forlooprec* loop = loops.innermost();
  if (!loop) fail(v[0], "ENDREPEAT has no matching REPEAT");
  if (loop->current + loop->step == loop->current) Thrower::parse_error(loop->location, "Loop Increment is ZERO");
  if (loops.end_pass()) {
    loops.pop();
    // The loop variable leaves every lookup; nodes that name it keep its entry.
    name_entries::close_scope(problem(p).scopes);
    return;
  }
  const textlocator& at = loop->location;
  // Nested loops multiply their passes: the whole parse has one allowance.
  if (++p.repeat_passes >= parse_pde::kMaxRepeatPasses) Thrower::parse_error(at, too_many_passes().c_str());
  if (at.file) at.file->seek(at.line, at.column);
}

// ---- SUM ----

void sumheader(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::sumheader");
  require_new(v[2]);
  problem(p).scopes.nest();
  list_entry(inner_scope(p), v[2].entry, v[2].loc);
  int k = ++p.sum_count;
  v[2].entry->set(SumVariable, k, 0, 0, nullptr);
  // A SUM adds its terms at every evaluation: limits known here that ask for more terms
  // than a REPEAT may make passes evaluated for ever (SUM(i, 1, 1e12, i)).
  double first = 0, last = 0;
  if (rdexpr::if_constant(p, v[3].tree, first) && rdexpr::if_constant(p, v[4].tree, last) &&
      !(std::trunc(last) - std::trunc(first) < static_cast<double>(parse_pde::kMaxRepeatPasses)))
    fail(v[4], format_text("SUM of %g terms is out of range: at most %lld terms",
                           std::trunc(last) - std::trunc(first) + 1,
                           static_cast<long long>(parse_pde::kMaxRepeatPasses)).c_str());
  tree* t = leaf(sumop, k, v[0].loc);
  t->child1 = v[3].tree;
  t->child2 = v[4].tree;
  v[3].tree = v[4].tree = nullptr;
  v[0].tree = t;
}

void sumend(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::sumend");
  v[0].tree->child3 = v[1].tree;
  v[1].tree = nullptr;
  v[0].number = 0;
  name_entries::close_scope(problem(p).scopes);
}

// ---- strings ----

void sumstring(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::sumstring");
  v[0].text.append(v[2].text);
  v[2].text.release();
}

void usestring(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::usestring");
  const tree* t = v[0].entry ? v[0].entry->value : nullptr;
  if (t && t->op == treestring && t->text)
    v[0].text.assign(*t->text);
  else
    v[0].text.resize(0);
}

void dollar0(parse_pde&, parsevalue* v, int) { v[0].integer = 0; }

void dollar1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::dollar1");
  v[0].integer = truncate_to<int32_t>(constize(p, v[2]));
}

void intstring(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::intstring");
  double x = constize(p, v[1]);
  convert(v[0].text, x, v[0].integer);
  v[0].symbol = pdesym::string;
  v[0].loc = v[1].loc;
}

void copystring(parse_pde&, parsevalue* v, int) {
  TRACE("rdexpr::copystring");
  v[0].text.release();
  v[0].text.move(v[1].text);
  v[0].symbol = pdesym::string;
  v[0].loc = v[1].loc;
}

}  // namespace rdexpr
