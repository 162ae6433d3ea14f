// History tables carried from one stage's records to the next stage's: every series
// of many AT points in its own place, output counters, and saves the new stage lacks.
#include <gtest/gtest.h>

#include <string>

#include "engine/plot/histsaves.h"
#include "engine/record/plotrec.h"
#include "support/capture_log.h"
#include "support/raised.h"

namespace {

// A stage's records: a CONTOUR and a HISTORY of one item at `points` AT points.
void stage_records(plotrecvector& plots, int points) {
  plots.push();
  plots.items[1]->kind = contourplot;
  plots.push();
  plotrec& h = *plots.items[2];
  h.kind = historyplot;
  h.series.resize_all(1, points);
}

TEST(HistorySaves, ManyPointsReturnToTheirOwnSeries) {
  plotrecvector first;
  stage_records(first, 300);
  dvector times;
  for (int t = 1; t <= 2; ++t) {
    times.push(t);
    for (int k = 1; k <= 300; ++k) first.items[2]->series[1][k].push(1000.0 * k + t);
  }
  first.items[1]->frame = 40000;
  first.items[2]->frame = 7;
  histsaves saved;
  plot::save_histories(first, saved, times);

  plotrecvector second;
  stage_records(second, 300);
  second.push();
  dvector restored;
  plot::restore_histories(second, saved, restored);
  EXPECT_EQ(restored.length(), 2);
  for (int k = 1; k <= 300; ++k) {
    const dvector& s = second.items[2]->series[1][k];
    ASSERT_EQ(s.length(), 2) << k;
    EXPECT_EQ(s[1], 1000.0 * k + 1);
    EXPECT_EQ(s[2], 1000.0 * k + 2);
  }
  EXPECT_EQ(second.items[1]->frame, 40000);
  EXPECT_EQ(second.items[2]->frame, 7);
  // A record the new stage adds starts counting at 0.
  EXPECT_EQ(second.items[3]->frame, 0);
  EXPECT_EQ(saved.records.length(), 0);
}

TEST(HistorySaves, ASaveTheNewStageLacksIsInconsistent) {
  struct row {
    const char* what;
    int points;
    bool history;
    int records;
  };
  const row rows[] = {{"fewer points", 299, true, 2}, {"not a history", 300, false, 2}, {"no record", 300, true, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    CaptureLog log;
    plotrecvector first;
    stage_records(first, 300);
    dvector times;
    histsaves saved;
    plot::save_histories(first, saved, times);
    plotrecvector second;
    stage_records(second, r.points);
    if (!r.history) second.items[2]->kind = contourplot;
    if (r.records == 1) {
      plotrecvector one;
      one.push();
      const rt_exception e = raised([&] { plot::restore_histories(one, saved, times); });
      EXPECT_NE(std::string(e.text() ? e.text() : "").find("Inconsistent History Restore"), std::string::npos);
      continue;
    }
    const rt_exception e = raised([&] { plot::restore_histories(second, saved, times); });
    EXPECT_NE(std::string(e.text() ? e.text() : "").find("Inconsistent History Restore"), std::string::npos);
  }
}

}  // namespace
