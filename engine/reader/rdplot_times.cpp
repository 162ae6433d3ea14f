// Plot time selectors: FOR CYCLE, FOR TIME and FOR the time coordinate, with lists
// of times and BY ... TO runs.
#include <strings.h>

#include <cmath>

#include "baselib/containers/vector_support.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/reader/truncate.h"
#include "engine/record/plottimerec.h"

using namespace rdsupport;

namespace {

plottimerec& current_times(parse_pde& p) { return problem(p).timerecs[p.plotting.timerec]; }

void add_time(parse_pde& p, double t) {
  current_times(p).times.push(t);
  double& top = problem(p).plot_tmax;
  if (t > top) top = t;
}

void refuse_mixed(parse_pde& p, const parsevalue& at) {
  if (current_times(p).cycle > 0) fail(at, "Mixed Plot Time Forms");
}

}  // namespace

namespace rdplot {

void new_timerec(parse_pde& p) {
  TRACE("rdplot::new_timerec");
  plottimevector& v = problem(p).timerecs;
  if (v.count >= v.capacity) plot::resize_timerecs(v, v.count, v.capacity * 6 / 5 + 10);
  plot::resize_timerecs(v, v.count + 1, v.capacity);
  plottimerec& t = v[v.count];
  t.monitor = p.plotting.mode == plot_state::kMonitors ? 1 : 0;
  t.cycle = 0;
  t.times.resize(0);
  p.plotting.timerec = v.count;
}

void fortime(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::fortime");
  new_timerec(p);
  const bstring& name = v[1].entry ? v[1].entry->name : v[1].text;
  const bstringvector& coords = problem(p).coord_names;
  if (strcasecmp(name.c_str(), "CYCLE") == 0) {
    // A cycle of 0 leaves a list of no times: its items are drawn only when a HALT
    // condition forces every plot.
    // Fewer than none is surely a slip.
    const int32_t every = rdexpr::truncate_to<int32_t>(rdexpr::constize(p, v[2]));
    if (every < 0) fail(v[2], "NEGATIVE time interval");
    current_times(p).cycle = every;
  } else if (coords.length() >= 4 && strcasecmp(name.c_str(), coords[4].c_str()) == 0) {
    add_time(p, rdexpr::constize(p, v[2]));
  } else {
    fail(v[1], "Illegal name");
  }
  v[0].loc = v[2].loc;
}

void fortimet(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::fortimet");
  new_timerec(p);
  add_time(p, rdexpr::constize(p, v[2]));
  v[0].loc = v[2].loc;
}

void nextime(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::nextime");
  refuse_mixed(p, v[1]);
  add_time(p, rdexpr::constize(p, v[1]));
  v[0].loc = v[1].loc;
}

void bytime(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::bytime");
  refuse_mixed(p, v[4]);
  const double step = rdexpr::constize(p, v[2]);
  const double end = rdexpr::constize(p, v[4]);
  if (step == 0) fail(v[2], "ZERO time interval");
  const dvector& times = current_times(p).times;
  double t = (times.length() > 0 ? times[times.length()] : 0) + step;
  // A step away from the end would never reach it.
  if (step < 0 && t < end - 0.1 * step) fail(v[2], "NEGATIVE time interval");
  // A step so small that the run's times cannot all be held: an error at the step at
  // once, where the list grew until it failed at no place in the script.
  if (t < end - 0.1 * step && t + step == t) fail(v[2], "ZERO time interval");
  const double count = std::floor((end - t) / step) + 1;
  if (count > vector_support::kMaxCapacity - times.length())
    fail(v[2], format_text("Too many plot times (%.3g in this BY ... TO run): at most %d", count,
                           vector_support::kMaxCapacity - times.length())
                   .c_str());
  while (t < end - 0.1 * step) {
    add_time(p, t);
    const double next = t + step;
    if (next == t) fail(v[2], "ZERO time interval");
    t = next;
  }
  add_time(p, end);
  v[0].loc = v[4].loc;
}

}  // namespace rdplot
