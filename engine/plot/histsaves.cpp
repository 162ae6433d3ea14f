// Saving and restoring the history tables between the stages of a staged run.
#include "engine/plot/histsaves.h"

#include <algorithm>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/record/plotrec.h"

namespace plot {

// Carries history state from one stage's records to the next. Saving flattens every history series
// into parallel lists, where entry k of values belongs to records[k], rows[k] and columns[k], and
// restoring walks those lists to put each series back. Values are copied, but an open dataset
// pointer is moved, so it sits either in its record or in the saves. With no records the function
// returns at once and leaves the saves as they were.
void save_histories(const plotrecvector& plots, histsaves& s, const dvector& times) {
  TRACE("plot::save_histories");
  const int n = plots.used;
  if (n < 1) return;
  s.times.copy(times);
  s.vsvalues.resize(n);
  s.frames.resize(n);
  s.values.resize(0);
  s.records.resize(0);
  s.rows.resize(0);
  s.columns.resize(0);
  for (int i = 1; i <= n; ++i) {
    const plotrec& r = *plots.items[i];
    s.frames[i] = r.frame;
    s.vsvalues[i].resize(0);
    // The record gives up its dataset pointer here, which leaves the saves as its holder until a
    // restore or a drop. Records with a parent are passed over and keep theirs.
    if (r.kind == cdfexport && r.cdf && !r.parent) {
      s.datasets.push_back({i, r.cdf, r.exportname, r.cdf_low, r.cdf_high});
      plots.items[i]->cdf = nullptr;
    }
    if (r.kind != historyplot) continue;
    if (r.vstree) s.vsvalues[i].copy(r.vsvalues);
    for (int row = 1; row <= r.series.length(); ++row)
      for (int col = 1; col <= r.series[row].length(); ++col) {
        s.records.push(i);
        s.rows.push(row);
        s.columns.push(col);
        const int k = s.records.length();
        // A record 2 with two columns in row 1 and one in row 2 adds the entries (2,1,1), (2,1,2)
        // and (2,2,1), and k indexes the same entry in all four lists.
        s.values.resize(k);
        s.values[k].copy(r.series[row][col]);
      }
  }
}

void restore_histories(plotrecvector& plots, histsaves& s, dvector& times) {
  TRACE("plot::restore_histories");
  times.copy(s.times);
  // Records the new stage adds keep their counter at 0.
  const int n = std::min(plots.used, s.frames.length());
  for (int i = 1; i <= n; ++i) plots.items[i]->frame = s.frames[i];
  for (int k = 1; k <= s.records.length(); ++k) {
    const int i = s.records[k], row = s.rows[k], col = s.columns[k];
    plotrec* r = i >= 1 && i <= plots.used ? plots.items[i] : nullptr;
    // The order of the tests matters: the record must exist before its series is looked at, and
    // the row must be in range before its columns are counted.
    if (!r || r->kind != historyplot || row > r->series.length() || col > r->series[row].length())
      Thrower::internal_error("Inconsistent History Restore");
    r->series[row][col].copy(s.values[k]);
    if (r->vstree && i <= s.vsvalues.length()) r->vsvalues.copy(s.vsvalues[i]);
  }
  for (const histsaves::open_dataset& d : s.datasets) {
    plotrec* r = d.record <= plots.used ? plots.items[d.record] : nullptr;
    if (!r || r->kind != cdfexport) Thrower::internal_error("Inconsistent History Restore");
    r->cdf = d.cdf;
    r->exportname.assign(d.name);
    r->cdf_low = d.low;
    r->cdf_high = d.high;
  }
  // The records hold the datasets again, so the list has to be emptied before drop_histories,
  // which would otherwise discard the very datasets just handed over.
  s.datasets.clear();
  drop_histories(s);
}

void drop_histories(histsaves& s) {
  TRACE("plot::drop_histories");
  for (const histsaves::open_dataset& d : s.datasets) exporter::discard_dataset(d.cdf);
  s.datasets.clear();
  s.times.resize(0);
  s.vsvalues.resize(0);
  s.values.resize(0);
  s.records.resize(0);
  s.rows.resize(0);
  s.columns.resize(0);
  // Empty frames are the sign that nothing is pending.
  s.frames.resize(0);
}

}  // namespace plot
