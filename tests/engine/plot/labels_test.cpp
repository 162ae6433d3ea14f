// The caption block of a plot and its status line: the third line with modes, stages,
// REPORTs and integrals, and the prefixes of integrals by coordinate system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawlist.h"
#include "engine/plot/doplot.h"
#include "engine/record/plotrec.h"
#include "production_fixture.h"
#include "support/drawlist_decoder.h"

namespace {

// Returns the strings of the DLprint commands in drawing order, so a test can pick a caption line
// by its index.
std::vector<std::string> texts(const drawlist& list) {
  std::vector<std::string> out;
  for (const dlcommand& c : decode_load(list))
    if (c.op == DLprint) out.push_back(c.text());
  return out;
}

// The SUMMARY comes first under PLOTS and so becomes plots[1]. Its two REPORTs, a bare text and 2
// + 3 under a name, give the "note  sum=  5.000000" that opens each expected third line.
const char* const kPlate =
    "TITLE 'plate'\nSELECT\n  errlim = 1e-3\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 'plate'\n    START(0, 0)\n"
    "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
    "  SUMMARY\n    REPORT 'note'\n    REPORT 2 + 3 AS 'sum'\nEND\n";

TEST_F(ProductionTest, StatusLineNamesGridOrderAndCounts) {
  pderec& p = solve("plate", kPlate);
  // Set by hand, so the expected "Grid#3" does not depend on how many grids the solve went
  // through.
  p.grid = 3;
  bstring line, scratch;
  doplot::status_string(&p, line, scratch);
  const std::string s = line.c_str();
  // rfind with position 0 matches at the start alone. Node counts and the error depend on the
  // mesh, so just their labels are looked for.
  EXPECT_EQ(s.rfind("plate:  Grid#3  P2  Nodes=", 0), 0u) << s;
  EXPECT_NE(s.find(" Cells="), std::string::npos) << s;
  EXPECT_NE(s.find(" RMS Err="), std::string::npos) << s;
}

TEST_F(ProductionTest, CaptionLinesCarryReportsAndIntegrals) {
  pderec& p = solve("plate", kPlate);
  plotrec& r = *p.plots[1];
  struct row {
    const char* what;
    int kind;
    bool axisymmetric;
    bool volume;
    int integrals;
    std::string expected;
  };
  // Cartesian rows say plain Integral, numbered once there are two. Axisymmetric rows choose the
  // prefix from the kind of plot and the volume flag.
  const row rows[] = {
      {"one integral", contourplot, false, false, 1, "note  sum=  5.000000  Integral=  1.500000 "},
      {"two integrals", contourplot, false, false, 2,
       "note  sum=  5.000000  Integral(1)=  1.500000 Integral(2)=  2.500000 "},
      {"axisymmetric area", contourplot, true, false, 1, "note  sum=  5.000000  Area_Integral=  1.500000 "},
      {"axisymmetric volume", surfaceplot, true, true, 1, "note  sum=  5.000000  Vol_Integral=  1.500000 "},
      {"axisymmetric line", lineout, true, false, 1, "note  sum=  5.000000  Line_Integral=  1.500000 "},
      {"axisymmetric elevation surface", lineout, true, true, 1, "note  sum=  5.000000  Surf_Integral=  1.500000 "},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    r.kind = c.kind;
    r.integrate = 1;
    r.integrate_kind = c.volume;
    p.metric.kind = c.axisymmetric ? cyl2x : cart2d;
    r.work1.resize(c.integrals);
    // Gives 1.5 for the first integral and 2.5 for the second, the numbers in the expected texts.
    for (int i = 1; i <= c.integrals; ++i) r.work1[i] = i + 0.5;
    // Each row must start from an empty list. Otherwise the captions of the row before would still
    // come first and t[2] would be theirs.
    r.draw.page->PlotList->erase_load();
    doplot::plot_labels(r, &p, true);
    const std::vector<std::string> t = texts(*r.draw.page->PlotList);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "plate");
    EXPECT_EQ(t[2], c.expected);
  }
}

}  // namespace
