// Plot records, their geometries and their time records: defaults, mode copies,
// shared geometries and the growth of the time records.
#include <gtest/gtest.h>

#include "engine/expr/tree_utils.h"
#include "engine/plot/plotbase.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/plottimerec.h"
#include "support/tree_build.h"

namespace {

// A record's init reads its defaults from the problem, so they must be set on p first. A copy then
// takes over the settings but not the index, and gets expression trees of its own.
TEST(PlotRecords, ARecordTakesTheProblemsDefaultsAndCopiesAreItsOwn) {
  pderec p(nullptr, bstring("t"), bstring("/tmp/"), 1, false);
  p.NOTIPS = 1;
  p.PRINTMERGE = 1;
  p.MINMAX = 1;
  p.LOGLIMIT = 70000;
  p.color_mode = 2;
  p.CONTOURS = 12;
  plotrec a;
  a.init(3, contourplot, 1, &p);
  EXPECT_EQ(a.index, 3);
  EXPECT_EQ(a.kind, contourplot);
  EXPECT_EQ(a.painted, 1);
  EXPECT_EQ(a.owner, &p);
  EXPECT_EQ(a.notips, 1);
  EXPECT_EQ(a.merge, 1);
  EXPECT_EQ(a.minmax, 1);
  EXPECT_EQ(a.loglimit, 32767);  // a 16-bit field saturates
  EXPECT_EQ(a.color_mode, 2);
  EXPECT_EQ(a.contours, 12);

  a.range_low = tb::num(1);
  a.args.push(tb::add(tb::num(2), tb::coord(1)));
  a.captions.append("title");
  a.levels.push(0.5);
  a.picture_width[plotrec::kEPS] = 640;
  plotrec b;
  // Set up with a different index and painted flag than a, so the checks can tell copied fields
  // from kept ones: painted turns from 0 to 1, index stays 4.
  b.init(4, contourplot, 0, &p);
  b.copy(a);
  EXPECT_EQ(b.index, 4);  // its own identity
  EXPECT_EQ(b.painted, 1);
  ASSERT_NE(b.range_low, nullptr);
  EXPECT_NE(b.range_low, a.range_low);
  EXPECT_NE(b.args[1], a.args[1]);
  EXPECT_TRUE(trees::equal(b.args[1], a.args[1]));
  EXPECT_STREQ(b.captions[1].c_str(), "title");
  EXPECT_EQ(b.levels[1], 0.5);
  EXPECT_EQ(b.picture_width[plotrec::kEPS], 640);
}

// assign_plot_mesh looks up the last entry and returns the index of an earlier equal one, or the
// entry's own index if there is none. Matched entries keep their slot: the third matches 1, yet
// the next new one is 4.
TEST(PlotRecords, EqualGeometriesAreFoundAndUnequalOnesStay) {
  plotbasevector v;
  auto make = [&](int density, tree* zoom) {
    int i = plotbase_table::push(v);
    v[i]->init(i, density, 1, textlocator{});
    v[i]->zxtree = zoom;
    return i;
  };
  make(20, nullptr);
  make(30, nullptr);
  EXPECT_EQ(plotbase_table::assign_plot_mesh(v), 2);
  make(20, nullptr);
  EXPECT_EQ(plotbase_table::assign_plot_mesh(v), 1);
  make(20, tb::num(1));
  EXPECT_EQ(plotbase_table::assign_plot_mesh(v), 4);
  make(20, tb::num(1));
  EXPECT_EQ(plotbase_table::assign_plot_mesh(v), 4);
  make(20, tb::num(2));
  EXPECT_EQ(plotbase_table::assign_plot_mesh(v), 6);
  // Changes entry 6 after its lookup, so the seventh, alike in density and zoom, no longer matches
  // and keeps 7.
  v[v.used]->OnRegion.push(2);
  make(20, tb::num(2));
  EXPECT_EQ(plotbase_table::assign_plot_mesh(v), 7);
}

TEST(PlotRecords, TimeRecordsKeepTheirTimesAsTheVectorGrows) {
  plottimevector v;
  for (int n = 1; n <= 25; ++n) {
    // Capacity grows first with the count unchanged, then the count within it. The added 10
    // matters at zero, where 6/5 alone would stay zero: 0, 10, 22, 36.
    if (v.count >= v.capacity) plot::resize_timerecs(v, v.count, v.capacity * 6 / 5 + 10);
    plot::resize_timerecs(v, v.count + 1, v.capacity);
    v[n].times.push(n);
    v[n].cycle = n;
  }
  EXPECT_EQ(v.count, 25);
  EXPECT_GE(v.capacity, 25);
  // Read back only after the last growth, so a time list lost in an earlier one would show.
  for (int n = 1; n <= 25; ++n) {
    ASSERT_EQ(v[n].times.length(), 1);
    EXPECT_EQ(v[n].times[1], n);
    EXPECT_EQ(v[n].cycle, n);
  }
}

TEST(PlotRecords, ExportKinds) {
  // Export kinds must stay together at the end of the enumeration, from cdfexport on.
  for (int k = noplot; k < kPlotKinds; ++k) EXPECT_EQ(is_export_kind(k), k >= cdfexport) << plotkind_name(k);
  EXPECT_FALSE(is_export_kind(-1));
  EXPECT_STREQ(plotkind_name(lineout), "lineout");
  EXPECT_STREQ(plotkind_name(99), "noplot");
}

}  // namespace
