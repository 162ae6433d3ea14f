// Plot events of a time-dependent run: the next plot time, the selectors due at a
// time or a cycle, the forced output of a halt, and the installed display.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_tables.h"
#include "engine/record/plotrec.h"
#include "engine/solve/time_display.h"
#include "engine/solve/timsolve.h"

namespace {
// Decides when each selector draws and passes its items to the installed display, which is the
// silent one until another is set. Time selectors keep a cursor into their list of times, and
// cycle selectors keep the next cycle due; both live in the record's tstate. next_plot_time and
// showplots move the same cursors, so asking for the next time at t before showplots has run at t
// skips a plot due exactly then.
time_display silent;
time_display* installed = &silent;

// Every selector has a cursor (from 1) and a next cycle; a new run starts them afresh.
void size_cursors(pderec* p) {
  timestate& s = p->tstate;
  const int n = p->timerecs.length();
  // Matching sizes leave both arrays alone, so progress survives repeated calls.
  if (s.cursors.length() == n && s.next_cycles.length() == n) return;
  s.cursors.resize(n);
  s.cursors.fill(1);
  s.next_cycles.resize(n);
  s.next_cycles.fill(0);
}

void fire(pderec* p, const plottimerec& r) {
  if (r.monitor) {
    tdisplay().show_monitor_items(p, r.plots);
    return;
  }
  tdisplay().show_plots(p, r.plots);
  tdisplay().do_exports(p, r.exports);
}

}  // namespace

time_display& tdisplay() { return *installed; }

// Null puts the silent display back. The result is never null and can be passed in later to
// restore the former display; nothing is deleted here, so the caller keeps ownership.
time_display* set_time_display(time_display* d) {
  time_display* old = installed;
  installed = d ? d : &silent;
  return old;
}

bool time_display_installed() { return installed != &silent; }

namespace timsolve {

void warn_late_times(pderec* p) {
  TRACE("timsolve::warn_late_times");
  const double end = p->ENDTIME;
  // The margin is relative: a run from 0 to 10 tolerates 1e-8 past the end, which absorbs rounding
  // in computed times.
  const double slack = 1e-9 * std::max(std::fabs(end), std::fabs(end - p->STARTTIME));
  for (int i = 1; i <= p->timerecs.length(); ++i) {
    const plottimerec& r = p->timerecs[i];
    double late = end;
    for (int k = 1; k <= r.times.length(); ++k) late = std::max(late, r.times[k]);
    if (r.cycle > 0 || !(late > end + slack)) continue;
    // Said at the selector's first item: the times themselves keep no place.
    textlocator where;
    if (r.plots.length() > 0 && r.plots[1] >= 1 && r.plots[1] <= p->plots.used) where = p->plots[r.plots[1]]->source;
    else if (r.exports.length() > 0 && r.exports[1] >= 1 && r.exports[1] <= p->plots.used)
      where = p->plots[r.exports[1]]->source;
    pdedat::log_message(p,
                        format_text("Line %d Col %d: plot time %g lies after the end of TIME (%g): nothing is "
                                    "drawn at it\n",
                                    where.line, where.column, late, end)
                            .c_str(),
                        "");
  }
}

double next_plot_time(pderec* p, double t) {
  TRACE("timsolve::next_plot_time");
  size_cursors(p);
  double result = p->ENDTIME;
  for (int i = 1; i <= p->timerecs.length(); ++i) {
    const plottimerec& r = p->timerecs[i];
    if (r.cycle > 0) continue;
    int& c = p->tstate.cursors[i];
    c = std::max(c, 1);
    while (c <= r.times.length() && r.times[c] <= t) ++c;
    // Starting from ENDTIME and taking minima keeps the answer from passing the end of the run.
    if (c <= r.times.length()) result = std::min(result, r.times[c]);
  }
  return result;
}

void showplots(pderec* p, double t, double dt, int cycle, bool force) {
  TRACE("timsolve::showplots");
  size_cursors(p);
  tdisplay().plots_stale(p, false);
  const double saved = p->time;
  p->time = t;
  const bool all = p->stoplevel.load() > 106;
  bool fired = false;
  for (int i = 1; i <= p->timerecs.length(); ++i) {
    const plottimerec& r = p->timerecs[i];
    if (r.cycle <= 0) {
      int& c = p->tstate.cursors[i];
      c = std::max(c, 1);
      if (c > r.times.length()) continue;
      // A forced monitor draws without using up its time, and does not count as fired for the
      // histories.
      if (r.monitor && force) {
        fire(p, r);
      } else if (t + 0.01 * dt > r.times[c] || all) {
        fire(p, r);
        fired = true;
        ++c;
      }
    } else {
      int& next = p->tstate.next_cycles[i];
      if (r.monitor && force) {
        fire(p, r);
      } else if (cycle >= next || all) {
        fire(p, r);
        fired = true;
        // Counting from the old due cycle keeps the spacing: an interval of 5 fires at 0, 5, 10,
        // even when a call comes late.
        next += r.cycle;
      }
    }
  }
  if (fired && p->AUTOHIST) tdisplay().show_histories(p);
  p->time = saved;
}

void forceplots(pderec* p) {
  TRACE("timsolve::forceplots");
  for (int i = 1; i <= p->timerecs.length(); ++i)
    if (!p->timerecs[i].monitor) fire(p, p->timerecs[i]);
}

}  // namespace timsolve
