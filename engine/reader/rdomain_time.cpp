// The TIME section's range, steps, halt condition and critical times, and the checks a
// script passes at END.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdomain_state.h"
#include "engine/record/tree.h"

namespace {

// The value's constant; the time range names the latest time it reaches.
double time_value(parse_pde& p, parsevalue& v) {
  return rdexpr::constize(p, v);
}

// Shared by both start forms. Once tend2 has accepted an end time the range is complete, and
// another start stops the parse after its tree is released.
void start_time(parse_pde& p, parsevalue& v) {
  if (p.to_time_given) {
    trees::destruct(v.tree);
    Thrower::parse_error(v.loc, "TIME RANGE DUPLICATION");
  }
  pderec& r = *p.problem;
  // Copied first because time_value takes the value by reference and may change it.
  const textlocator at = v.loc;
  r.STARTTIME = time_value(p, v);
  if (!std::isfinite(r.STARTTIME))
    Thrower::parse_error(at, format_text("TIME %g is not a finite number", r.STARTTIME).c_str());
  // last_time only ever rises, whichever time comes first in the script.
  r.last_time = std::max(r.last_time, r.STARTTIME);
  r.timedep = 1;
}

}  // namespace

namespace rdomain {

void tstart1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::tstart1");
  start_time(p, v[0]);
}

void tstart2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::tstart2");
  start_time(p, v[1]);
}

// The start must have been read before this, as the end is compared with it: a start of 0 with an
// end of 0 is refused.
void tend2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::tend2");
  pderec& r = *p.problem;
  const textlocator at = v[1].loc;
  r.ENDTIME = time_value(p, v[1]);
  // A range that ends where it starts, or before, has no step to take.
  if (!std::isfinite(r.ENDTIME) || !(r.ENDTIME > r.STARTTIME))
    Thrower::parse_error(at, format_text("End TIME %g out of range: it must be a finite time after the start TIME %g",
                                         r.ENDTIME, r.STARTTIME)
                                 .c_str());
  r.last_time = std::max(r.last_time, r.ENDTIME);
  // Set only after the end has passed its checks; from here start_time refuses a second range.
  p.to_time_given = 1;
  rdexpr::set_timedep(p, v[1].loc);
}

void tby2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::tby2");
  p.problem->BY_step = time_value(p, v[1]);
}

void haltdt(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::haltdt");
  p.problem->HALT_step = time_value(p, v[2]);
}

void limitdt(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::limitdt");
  p.problem->LIMIT_step = time_value(p, v[2]);
}

void haltcondition(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::haltcondition");
  // A later condition replaces the earlier one, whose tree is released before its pointer is
  // overwritten.
  trees::destruct(p.problem->halt_condition);
  p.problem->halt_condition = v[2].tree;
  // The problem holds the tree now, so the stack value lets go of it.
  v[2].tree = nullptr;
}

void criticaltimes(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::criticaltimes");
  pderec& r = *p.problem;
  double t = time_value(p, v[1]);
  r.critical_times.push(t);
  // A critical time may lie past the end: with an end of 10 and a critical time of 12, last_time
  // becomes 12 while ENDTIME stays 10.
  r.last_time = std::max(r.last_time, t);
}

// Final checks for both END forms. Errors are placed at problem_loc, which end_location records.
void endup(parse_pde& p) {
  TRACE("rdomain::endup");
  const textlocator where = p.problem->problem_loc;
  rdexpr::tcheck(p, where);
  if (dom(p).edges.used == 0) Thrower::parse_error(where, "No BOUNDARIES Specified");
  // An open loop is reported where it begins, not at END, so the message points to the REPEAT that
  // lacks its close.
  if (const forlooprec* open = p.forms->loop_stack.innermost())
    Thrower::parse_error(open->location, "Unclosed REPEAT loop");
}

void end_key(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::end_key");
  endup(p);
}

void end_key1(parse_pde& p, parsevalue*, int) {
  TRACE("rdomain::end_key1");
  endup(p);
}

}  // namespace rdomain
