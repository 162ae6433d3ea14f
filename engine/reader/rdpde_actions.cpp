// The frame's own actions: END and the end of the text, TITLE, a plot range's place.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/rdexpr.h"
#include "engine/record/pderec.h"

namespace rdpde {

void end_location(parse_pde& p, parsevalue* v, int) {
  TRACE("rdpde::end_location");
  if (p.problem) p.problem->problem_loc = v[0].loc;
}

void range_location(parse_pde&, parsevalue* v, int) { v[0].loc = v[1].loc; }

}  // namespace rdpde

namespace rdomain {

void eof_end(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::eof_end");
  if (p.require_end) Thrower::parse_error(v[1].loc, "Unexpected End of File");
}

}  // namespace rdomain

namespace rdexpr {

void titlestring(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::titlestring");
  if (p.problem) p.problem->title.move(v[1].text);
  p.region = 0;
  if (p.mod) p.mod->compartment = 0;
  p.section = parse_pde::kNoSection;
}

}  // namespace rdexpr
