// History tables: thinning past HISTORY_LIMIT keeps short runs and each long run's
// envelope, stays bounded for any limit, and series integrate exactly on quadratics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "baselib/containers/dvector2.h"
#include "engine/plot/doplot.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

std::vector<double> as_vector(const dvector& v) { return std::vector<double>(v.buf + 1, v.buf + 1 + v.length()); }

class HistoryTable : public testing::Test {
 protected:
  HistoryTable() : rec(std::make_unique<pderec>(nullptr, bstring("h"), bstring("/tmp/"), 1, true)) {
    const int i = rec->plots.push();
    plotrec& r = *rec->plots[i];
    r.init(i, historyplot, 0, rec.get());
    r.series.resize_all(1, 1);
    rec->plot_lists[pderec::kHistoryItems].push(static_cast<uint16_t>(i));
  }
  plotrec& history() { return *rec->plots[1]; }
  dvector& axis() { return rec->hist_data[pderec::kHistoryAxis]; }
  void add(double t, double v, bool versus = false) {
    axis().push(t);
    history().series[1][1].push(v);
    if (versus) history().vsvalues.push(-v);
  }

  RecordingFrontend front;
  std::unique_ptr<pderec> rec;
};

TEST_F(HistoryTable, RunsOfTwoStayAndLongerRunsKeepTheirEnvelope) {
  // Limit 9: two bins over [0, 10]. The first bin holds 0..4 (five points), the
  // second 5..10 ends at the last point.
  rec->HISTORY_LIMIT = 9;
  const double t[] = {0, 1, 2, 3, 4, 5, 10};
  const double v[] = {3, -1, 7, 2, 0, 4, 5};
  for (int i = 0; i < 7; ++i) add(t[i], v[i], true);
  doplot::compress_history(rec.get());
  // First run 0..5 (ends at the first point at or past 5): six points become two.
  EXPECT_EQ(as_vector(axis()), (std::vector<double>{1.25, 3.75, 10}));
  EXPECT_EQ(as_vector(history().series[1][1]), (std::vector<double>{-1, 7, 5}));
  EXPECT_EQ(as_vector(history().vsvalues), (std::vector<double>{-7, 1, -5}));
}

TEST_F(HistoryTable, ARunOfTwoInOneBinIsCopied) {
  // Width 10: the first run ends at 11, the first point past 0 + 10.
  rec->HISTORY_LIMIT = 9;
  const double t[] = {0, 11, 20};
  for (double x : t) add(x, x * x);
  doplot::compress_history(rec.get());
  EXPECT_EQ(as_vector(axis()), (std::vector<double>{0, 11, 20}));
  EXPECT_EQ(as_vector(history().series[1][1]), (std::vector<double>{0, 121, 400}));
}

TEST_F(HistoryTable, SmallLimitsStayBoundedAndKeepTheExtremes) {
  for (int limit : {4, 2, 0, -5}) {
    SCOPED_TRACE(limit);
    rec->HISTORY_LIMIT = limit;
    axis().resize(0);
    history().series[1][1].resize(0);
    history().vsvalues.resize(0);
    int longest = 0;
    for (int i = 1; i <= 1000; ++i) {
      // The extremes sit in the middle of the run.
      const double v = i == 400 ? -50 : i == 600 ? 80 : std::sin(i);
      add(i, v);
      if (axis().length() > std::max(limit, 0)) doplot::compress_history(rec.get());
      longest = std::max(longest, axis().length());
    }
    EXPECT_LE(longest, std::max(limit, 0) + 3);
    const std::vector<double> s = as_vector(history().series[1][1]);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), -50);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 80);
    EXPECT_EQ(s.size(), static_cast<size_t>(axis().length()));
  }
}

TEST(IntegrateSeries, ExactOnQuadraticsTrapezoidOnTwoPoints) {
  dvector x, y;
  for (double t : {0.0, 0.3, 1.0, 1.2, 2.5}) {
    x.push(t);
    y.push(3 * t * t - 2 * t + 1);
  }
  auto F = [](double t) { return t * t * t - t * t + t; };
  // Five points: two quadratic pieces.
  EXPECT_NEAR(doplot::integrate_series(x, y, 1, 5), F(2.5) - F(0), 1e-12);
  // Four points: one quadratic piece and a trapezoid over the last interval.
  const double trapezoid = (x[4] - x[3]) * (y[3] + y[4]) / 2;
  EXPECT_NEAR(doplot::integrate_series(x, y, 1, 4), F(1.0) - F(0) + trapezoid, 1e-12);
  EXPECT_NEAR(doplot::integrate_series(x, y, 2, 2), (x[3] - x[2]) * (y[2] + y[3]) / 2, 1e-15);
  // From a later first point.
  EXPECT_NEAR(doplot::integrate_series(x, y, 3, 3), F(2.5) - F(1.0), 1e-12);
}

}  // namespace
