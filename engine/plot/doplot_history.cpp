// HISTORY items: one point per time step or stage into the problem's history axis and
// every item's series, thinning past HISTORY_LIMIT, and the integral of a series.
#include <algorithm>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/plot/doplot.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace doplot {

namespace {

// Finding the cell of an AT point.
constexpr double kAtTolerance = 0.01;

// Applies the runs of a compression to one series: a run of one or two entries is
// kept, a longer one becomes its minimum and its maximum.
void compress_series(dvector& v, const lvector& ends) {
  // The series is rewritten in place. A run never yields more entries than it had, so out stays
  // below start and no unread entry is overwritten. In a run of three or more, both extremes are
  // found before either is stored: 5, 1, 9, 4 becomes 1, 9.
  int out = 0;
  int start = 1;
  for (int r = 1; r <= ends.length(); ++r) {
    const int end = ends[r];
    // A series that ends before this run does is cut after the last run it fills completely.
    if (end > v.length()) break;
    if (end - start + 1 <= 2) {
      for (int i = start; i <= end; ++i) v[++out] = v[i];
    } else {
      double lo = v[start], hi = v[start];
      for (int i = start + 1; i <= end; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
      }
      v[++out] = lo;
      v[++out] = hi;
    }
    start = end + 1;
  }
  v.resize(out);
}

}  // namespace

void history_point(pderec* p, dvector2& solution, double axis) {
  TRACE("doplot::history_point");
  const nvector& list = p->plot_lists[pderec::kHistoryItems];
  // Without HISTORY items nothing is recorded, not even the axis.
  if (list.length() == 0) return;
  MutexLock hold(&p->plot_lock, "history_point");
  // Each call pushes one axis entry and then one entry per series, so entry j of a series belongs
  // to axis[j].
  p->hist_data[pderec::kHistoryAxis].push(axis);
  point_probe probe(p);
  probe.ev.values = &solution;
  probe.ev.time = axis;
  const int dim = p->dimension;
  for (int k = 1; k <= list.length(); ++k) {
    plotrec& r = *p->plots[list[k]];
    fit_ops::validate_fits(p, r.work16, solution, axis);
    const int nexpr = r.regiontrees.length();
    const int npoints = r.atpoints.length();
    if (npoints == 0) {
      // Without AT points a row is an expression; in layout 2 its columns are the modes, otherwise
      // there is one column.
      const int columns = r.layout == 2 ? p->MODES : 1;
      // The containers only grow here, so points recorded earlier are kept.
      r.series.resize(std::max(r.series.length(), nexpr));
      for (int e = 1; e <= nexpr; ++e) {
        tree* t = r.regiontrees[e].length() >= 1 ? r.regiontrees[e][1] : nullptr;
        probe.elem.cell = 0;
        probe.elem.region = 0;
        dvector2& row = r.series[e];
        row.resize(std::max(row.length(), columns));
        for (int c = 1; c <= columns; ++c) {
          if (r.layout == 2) p->mode = c;
          row[c].push(t ? probe.ev.value(t) : 0.0);
        }
      }
    } else {
      // In layout 1 the rows are the modes of the first expression; otherwise each expression has
      // its row. The columns are the AT points.
      const int rows = r.layout == 1 ? p->MODES : nexpr;
      r.series.resize(std::max(r.series.length(), rows));
      for (int rr = 1; rr <= rows; ++rr) r.series[rr].resize(std::max(r.series[rr].length(), npoints));
      for (int a = 1; a <= npoints; ++a) {
        dpoint3 at;
        probe.at_point(at, r, a, dim);
        // The point is located once and serves all rows. A point outside still pushes 0, which
        // keeps its series in step with the axis.
        const bool inside = probe.place(at, kAtTolerance) != 0;
        for (int rr = 1; rr <= rows; ++rr) {
          if (r.layout == 1) p->mode = rr;
          const treevector& trees = r.regiontrees[r.layout == 1 ? 1 : rr];
          r.series[rr][a].push(inside ? probe.value(trees) : 0.0);
        }
      }
    }
    if (r.vstree) r.vsvalues.push(probe.ev.value(r.vstree));
  }
  // Thinning waits until every item has its new entry, because one set of runs is applied to all
  // series. It relies on the lock taken above.
  if (p->hist_data[pderec::kHistoryAxis].length() > p->HISTORY_LIMIT) compress_history(p);
}

void compress_history(pderec* p) {
  TRACE("doplot::compress_history");
  dvector& axis = p->hist_data[pderec::kHistoryAxis];
  const int n = axis.length();
  if (n < 2) return;
  // Limits below 6 would leave no bin (or a negative one): one bin at least.
  const int bins = std::max(1, p->HISTORY_LIMIT / 3 - 1);
  const double width = (axis[n] - axis[1]) / bins;
  lvector ends;
  int j = 0;
  int k = 0;
  // A run also takes the entry that reaches the width. With a limit of 9 and an axis 0, 1 .. 10,
  // bins is 2 and width 5: the runs end at entries 6 and 11, and the axis becomes 1.25, 3.75, 7,
  // 9.
  do {
    const int s = j + 1;
    const double t0 = axis[s];
    k = s;
    while (k < n && axis[k] - t0 < width) ++k;
    ends.push(k);
    j = k;
  } while (k < n);
  // The axis: short runs stay, long ones become points at a quarter and three quarters.
  int out = 0;
  int start = 1;
  for (int r = 1; r <= ends.length(); ++r) {
    const int end = ends[r];
    if (end - start + 1 <= 2) {
      for (int i = start; i <= end; ++i) axis[++out] = axis[i];
    } else {
      // Start and span are read before the writes, since the first write can land on the run's own
      // first entry.
      const double t0 = axis[start], span = axis[end] - t0;
      axis[++out] = t0 + 0.25 * span;
      axis[++out] = t0 + 0.75 * span;
    }
    start = end + 1;
  }
  axis.resize(out);
  const nvector& list = p->plot_lists[pderec::kHistoryItems];
  for (int i = 1; i <= list.length(); ++i) {
    plotrec& r = *p->plots[list[i]];
    for (int a = 1; a <= r.series.length(); ++a)
      for (int b = 1; b <= r.series[a].length(); ++b) compress_series(r.series[a][b], ends);
    if (r.vsvalues.length() > 0) compress_series(r.vsvalues, ends);
  }
}

// Integrates n entries from first: a parabola through each three neighbouring points, then a
// trapezoid for the interval left over when n is even. One entry gives 0. Neighbouring abscissae
// must differ, as their distances are divisors.
double integrate_series(const dvector& x, const dvector& y, int first, int n) {
  double sum = 0;
  const int last = first + n - 1;
  int i = first;
  while (i + 1 < last) {
    const double h1 = x[i + 1] - x[i], h2 = x[i + 2] - x[i + 1], H = h1 + h2;
    // f and d are the divided differences of the parabola y[i] + f s + d s (s - h1), integrated
    // for s from 0 to H. For x = 0, 1, 3 and y = 0, 1, 9, f and d are both 1 and the sum is 9,
    // exact for x squared.
    const double f = (y[i + 1] - y[i]) / h1;
    const double d = ((y[i + 2] - y[i]) / H - f) / h2;
    sum += H * y[i] + H * H * (f - h1 * d) / 2 + d * H * H * H / 3;
    i += 2;
  }
  if (i + 1 == last) sum += (x[last] - x[i]) * (y[i] + y[last]) / 2;
  return sum;
}

}  // namespace doplot
