// COORDINATES: the coordinate system, new names for its coordinates and for time.
#include "baselib/runtime/trace.h"
#include "engine/reader/metrics.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"

using namespace rdsupport;

namespace {

// The system named by the value, with n coordinates asked for (0: the system's own).
void dometric(parse_pde& p, parsevalue& system, int n) {
  TRACE("rdomain::dometric");
  pderec& r = problem(p);
  if (r.metric.kind != nometric || r.metric.built) fail(system, "SECTION OUT OF ORDER");
  bstring name(system.entry ? system.entry->name : system.text);
  int got = metrics::get_metric(r.metric, name.c_str(), n, r.coord_names);
  if (got == 0 || (n > 0 && got != n)) fail(system, "BAD COORDINATE SPECIFIER");
  // SPECIAL names a system of the script's own, which the coordinates cannot be built for.
  if (r.metric.kind >= user1d) fail(system, "USER METRIC UNIMPLEMENTED");
  r.coordinates_loc = system.loc;
  p.section = parse_pde::kNoSection;
}

void named_system(parse_pde& p, parsevalue* v, int count) {
  dometric(p, v[1], count);
  for (int k = 1; k <= count; ++k) rdexpr::set_coordname(p, k, v[1 + 2 * k]);
  rdexpr::build_coords(p);
}

}  // namespace

namespace rdomain {

void coordspec0(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::coordspec0");
  dometric(p, v[1], 0);
  rdexpr::build_coords(p);
}

void coordspec(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::coordspec");
  dometric(p, v[1], v[3].integer);
  rdexpr::build_coords(p);
}

void coordspec1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::coordspec1");
  named_system(p, v, 1);
}

void coordspec2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::coordspec2");
  named_system(p, v, 2);
}

void coordspec3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::coordspec3");
  named_system(p, v, 3);
}

void coordeq(parse_pde&, parsevalue* v, int) { fail(v[3], "This Feature is currently Unimplemented"); }

void coordtime(parse_pde& p, parsevalue* v, int) {
  TRACE("rdomain::coordtime");
  pderec& r = problem(p);
  rdexpr::set_coordname(p, 4, v[3]);
  metrics::timecoord(r.metric, global_scope(p), r.coord_names, &r.names, &v[3].loc);
  r.timedep = 1;
}

}  // namespace rdomain
