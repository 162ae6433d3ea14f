// Plot production on solved problems: TABLE exports and SUMMARY prints against the
// closed form, FORMAT tables, the plot-file groups, fixed ranges and the plot lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "drawing/drawlist.h"
#include "engine/plot/doplot.h"
#include "engine/plot/plotbase.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"
#include "production_fixture.h"
#include "support/drawlist_decoder.h"
#include "support/table_text.h"

namespace {

// The plate of the examples: u = x(1-x)y(1-y) with ERRLIM 1e-4.
std::string plate_script(const std::string& plots) {
  // The source term is minus the Laplacian of x(1-x)y(1-y), and that product is zero on the whole
  // edge, so the closed form solves the problem exactly. The text in plots is pasted straight
  // before END, so each plot line passed in must close with its own newline.
  return "TITLE 'plate'\nSELECT\n  errlim = 1e-4\nVARIABLES\n  u\nEQUATIONS\n"
         "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 'plate'\n    START(0, 0)\n"
         "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n" +
         plots + "END\n";
}

// A 5 x 5 print table holds field(a, b) at each of its points (a, b).
template <class Field>
void expect_grid_of(const std::string& text, const Field& field) {
  // Values are stored with the first axis fastest, so index 5*j + i is the point (axes[0][i],
  // axes[1][j]); index 7, for instance, is i = 2, j = 1. The field is evaluated at the axes the
  // table itself reports, so this checks the values against those points and not where the window
  // lies. A failed ASSERT leaves only this helper, and the calling test goes on.
  const table_file t = read_table(text);
  ASSERT_EQ(t.axes.size(), 2u);
  ASSERT_EQ(t.data.size(), 1u);
  ASSERT_EQ(t.data[0].size(), 25u);
  for (size_t j = 0; j < 5; ++j)
    for (size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(t.data[0][5 * j + i], field(t.axes[0][i], t.axes[1][j]), 1e-3) << i << "," << j;
}

std::string lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, hence the step through unsigned
  // char where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The peak is 1/16, at (0.5, 0.5), and the integral over the unit square is (1/6)*(1/6) = 1/36;
// the tests take their expected values and scaled tolerances from these.
double exact(double x, double y) { return x * (1 - x) * y * (1 - y); }

// The number after "label=" in a summary print.
double report_value(const std::string& text, const std::string& label) {
  // The leading space keeps a label from matching the tail of a longer word. The 3 added below
  // skips that space, the equals sign and the space after it, so the number starts right behind. A
  // missing label gives NAN, which fails any EXPECT_NEAR because comparisons with NaN are false.
  const size_t at = text.find(" " + label + "= ");
  if (at == std::string::npos) return NAN;
  return std::stod(text.substr(at + label.size() + 3));
}

TEST_F(ProductionTest, PlateTableAndSummaryMatchTheClosedForm) {
  // One solve serves both outputs: the table lands in plate.tbl01 and the printed summary in
  // plate.p01, both named after the script. They are written by do_finalplots, so neither can be
  // read before that call.
  pderec& p = solve("plate", plate_script("  TABLE(u) POINTS = 5\n  SUMMARY PRINT\n"
                                          "    REPORT val(u, 0.5, 0.5) AS 'centre'\n"
                                          "    REPORT integral(u) AS 'total'\n"));
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  const table_file t = read_table(folder.read("plate.tbl01"));
  // Coordinate names are not case-sensitive in scripts.
  ASSERT_EQ(t.names.size(), 2u);
  EXPECT_EQ(lower(t.names[0]) + lower(t.names[1]), "xy");
  // Multiples of a quarter are exact in binary, so the axes read back from the text can be
  // compared for equality instead of within a tolerance.
  const std::vector<double> grid{0, 0.25, 0.5, 0.75, 1};
  EXPECT_EQ(t.axes[0], grid);
  EXPECT_EQ(t.axes[1], grid);
  ASSERT_EQ(t.data.size(), 1u);
  ASSERT_EQ(t.data[0].size(), 25u);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(t.data[0][static_cast<size_t>(5 * j + i)], exact(grid[size_t(i)], grid[size_t(j)]), 1e-4 / 16)
          << i << "," << j;
  const std::string print = folder.read("plate.p01");
  EXPECT_NE(print.find("\nTitle: SUMMARY\n"), std::string::npos) << print;
  // The tolerances are the script's ERRLIM scaled by the size of each expected value: 1e-4 of 1/16
  // for the centre and 1e-4 of 1/36 for the integral.
  EXPECT_NEAR(report_value(print, "centre"), 1.0 / 16, 1e-4 / 16) << print;
  EXPECT_NEAR(report_value(print, "total"), 1.0 / 36, 1e-4 / 36) << print;
}

TEST_F(ProductionTest, FormatTablesWriteOneLinePerPoint) {
  pderec& p = solve("plate", plate_script("  TABLE(x+2*y) POINTS = 3 FORMAT '#x #y#b#1'\n"));
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  const std::string text = folder.read("plate.tbl01");
  // The heading repeats the layout of the FORMAT string: the two coordinates, a tab where #b
  // stands, then the text of the expression that #1 refers to. The closing brace ends the header.
  EXPECT_NE(text.find("\n<X>  <Y> \t<x+2*y> \n}\n"), std::string::npos) << text;
  // The sample row is the point x = 0.5, y = 1, where x + 2*y = 2.5; with three points an axis
  // runs 0, 0.5, 1.
  EXPECT_NE(text.find("\n   0.5000000000    1.0000000000\t  2.5\n"), std::string::npos) << text;
  // Nine points, x fastest.
  const size_t body = text.find("}\n") + 2;
  // Counting starts just after the brace line, so header lines do not add to the 3 x 3 rows.
  EXPECT_EQ(std::count(text.begin() + long(body), text.end(), '\n'), 9);
}

TEST_F(ProductionTest, TableCountsOfOneAndBelowStayFinite) {
  // One point sits at the box's start; a count below 1 counts as not given.
  pderec& p = solve("plate", plate_script("  TABLE(u) POINTS = (0, 1)\n"));
  // The first count, 0, falls back on the count held by the plot's base. Setting that to 3 gives
  // the short axis 0, 0.5, 1 expected below; it has to happen after the solve, which creates the
  // record, and before the plots are made.
  p.plotbases[p.plots[1]->base]->npointx = 3;
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  const table_file t = read_table(folder.read("plate.tbl01"));
  ASSERT_EQ(t.axes.size(), 2u);
  EXPECT_EQ(t.axes[0], (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(t.axes[1], (std::vector<double>{0}));
  ASSERT_EQ(t.data.size(), 1u);
  // With a single point, a spacing taken over count minus one would divide by zero; this catches
  // an infinity or NaN that such a step would leave in the values.
  for (double v : t.data[0]) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ProductionTest, AZoomedTableSpansItsZoomBox) {
  // ZOOM(x, y, width, height): the points lie over the box, the values are the field's there.
  pderec& p = solve("plate", plate_script("  TABLE(u) ZOOM(0.25, 0.5, 0.5, 0.25) POINTS = (3, 2)\n"));
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  const table_file t = read_table(folder.read("plate.tbl01"));
  ASSERT_EQ(t.axes.size(), 2u);
  // The box starts at 0.25 with width 0.5, so three points fall at 0.25, 0.5 and 0.75. In y it
  // starts at 0.5 with height 0.25, so two points fall on its ends, 0.5 and 0.75.
  EXPECT_EQ(t.axes[0], (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(t.axes[1], (std::vector<double>{0.5, 0.75}));
  ASSERT_EQ(t.data.size(), 1u);
  ASSERT_EQ(t.data[0].size(), 6u);
  for (size_t j = 0; j < 2; ++j)
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(t.data[0][3 * j + i], exact(t.axes[0][i], t.axes[1][j]), 1e-4 / 16) << i << "," << j;
}

TEST_F(ProductionTest, AnElevationPrintedAtPointsRunsFromItsStartToItsEnd) {
  // u = x(1-x) on a rod, paths taken either way along it; the printed points lie evenly
  // from the path's first point to its last, with the field's values there.
  pderec& p = solve("rod", "TITLE 'rod'\nCOORDINATES\n  cartesian1\nVARIABLES\n  u\nEQUATIONS\n"
                           "  u: dxx(u) + 2 = 0\nBOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n"
                           "    LINE TO (1) POINT VALUE(u) = 0\nPLOTS\n"
                           "  ELEVATION(u) FROM (0.25) TO (0.75) PRINT(3)\n"
                           "  ELEVATION(u) FROM (0.75) TO (0.25) PRINT(3)\n"
                           "  ELEVATION(u) FROM (2) TO (-1) PRINT(5)\nEND\n");
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  // The third path, from 2 to -1, overshoots the rod at both ends. Only its part on the rod is
  // expected, still in the path's direction: five points from 1 down to 0 in steps of 0.25.
  const std::vector<double> points[] = {{0.25, 0.5, 0.75}, {0.75, 0.5, 0.25}, {1, 0.75, 0.5, 0.25, 0}};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // Print files are numbered in the order of the plots in the script, so file k belongs to
    // points[k - 1].
    const table_file t = read_table(folder.read("rod.p0" + std::to_string(k)));
    ASSERT_EQ(t.axes.size(), 1u);
    ASSERT_EQ(t.data.size(), 1u);
    const std::vector<double>& x = points[k - 1];
    ASSERT_EQ(t.axes[0].size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(t.axes[0][i], x[i], 1e-12) << i;
      EXPECT_NEAR(t.data[0][i], x[i] * (1 - x[i]), 1e-6) << i;
    }
  }
}

TEST_F(ProductionTest, AZoomedContourPrintHasTheFieldAtEveryPointOfItsWindow) {
  // u = x + 2y, held on the whole edge of a 2 x 1 plate; the windows' corners lie inside.
  pderec& p = solve("strip", "TITLE 'strip'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n"
                             "  REGION 1\n    START(0, 0) VALUE(u) = x + 2*y\n"
                             "    LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
                             "  CONTOUR(u) ZOOM(1, 0.5, 0.5, 0.5) PRINT(5, 5)\n"
                             "  SURFACE(u) ZOOM(0.3, 0.2, 0.5, 0.5) PRINT(5, 5)\nEND\n");
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    expect_grid_of(folder.read("strip.p0" + std::to_string(k)), [](double a, double b) { return a + 2 * b; });
  }
}

TEST_F(ProductionTest, AZoomedPrintOfACutPlaneHasTheFieldAtEveryPointOfItsWindow) {
  // u = x + 2y + 3z in a 2 x 1 x 1 box; each window's corners lie inside it.
  pderec& p = solve("box", "TITLE 'box'\nSELECT\n  ngrid = 3\n  regrid = off\nCOORDINATES\n  cartesian3\n"
                           "VARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1\n"
                           "BOUNDARIES\n  REGION 1\n    SURFACE 1 VALUE(u) = x + 2*y\n"
                           "    SURFACE 2 VALUE(u) = x + 2*y + 3\n    START(0, 0) VALUE(u) = x + 2*y + 3*z\n"
                           "    LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
                           "  CONTOUR(u) ON y = 0.5 ZOOM(0.3, 0.2, 0.5, 0.5) PRINT(5, 5)\n"
                           "  SURFACE(u) ON x = 0.7 ZOOM(0.3, 0.2, 0.5, 0.5) PRINT(5, 5)\n"
                           "  VECTOR(grad(u)) ON y = 0.5 ZOOM(0.3, 0.2, 0.5, 0.5) PRINT(5, 5)\nEND\n");
  EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
  {
    // One line per point, at its x, y and z, the arrow (1, 3) of grad(u) in the plane's (x, z) axes.
    const std::string text = folder.read("box.p03");
    // The vector print has one row per point rather than a grid, so it is parsed by hand from just
    // after its header.
    std::istringstream lines(text.substr(text.find("}\n") + 2));
    std::string line;
    int points = 0;
    while (std::getline(lines, line)) {
      std::istringstream in(line);
      double x, y, z, vx, vz;
      // Lines that do not begin with five numbers are passed over. The count of 25 after the loop
      // keeps this from hiding missing or malformed rows.
      if (!(in >> x >> y >> z >> vx >> vz)) continue;
      ++points;
      EXPECT_NEAR(y, 0.5, 1e-9) << line;
      // The full gradient is (1, 2, 3); on the plane y = 0.5 the component 2 is normal to the
      // plane and drops out, leaving 1 along x and 3 along z.
      EXPECT_NEAR(vx, 1, 1e-3) << line;
      EXPECT_NEAR(vz, 3, 1e-3) << line;
    }
    EXPECT_EQ(points, 25);
  }
  // The plane's own axes: (x, z) on y = 0.5, (y, z) on x = 0.7.
  const auto field = [](int k, double a, double b) { return k == 1 ? a + 1 + 3 * b : 0.7 + 2 * a + 3 * b; };
  // Putting the cut into x + 2y + 3z gives the two formulas: y = 0.5 leaves x + 1 + 3z, and x =
  // 0.7 leaves 0.7 + 2y + 3z.
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    expect_grid_of(folder.read("box.p0" + std::to_string(k)), [&](double a, double b) { return field(k, a, b); });
  }
}

TEST_F(ProductionTest, AZoomedPrintOfSomeRegionsOrLayersHasTheFieldAtEachOfItsPoints) {
  // u = x + 2y + 3z in two regions side by side, or in 3-D in two layers; each window
  // (the shown part's own extent) lies where the plot shows the field.
  const struct {
    // The name is used both for the script and for the stem of the print file, so each case must
    // have its own or it would overwrite another's files.
    const char* name;
    const char* script;
    // Both windows stay within the shown part. In the first, x runs from 0.3 to 0.8 in a region
    // ending at 1; in the second, z runs from 0.1 to 0.45 in a layer ending at 0.5. The second
    // formula has y = 0.5 put in, hence its constant 1.
    double (*field)(double, double);  // at the plane's two axes
  } cases[] = {
      {"regions",
       "TITLE 'regions'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n"
       "  REGION 'a'\n    START(0, 0) VALUE(u) = x + 2*y\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
       "  REGION 'b'\n    START(1, 0) VALUE(u) = x + 2*y\n    LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\n"
       "PLOTS\n  CONTOUR(u) ON REGION 'a' ZOOM(0.3, 0.2, 0.5, 0.5) PRINT(5, 5)\nEND\n",
       [](double x, double y) { return x + 2 * y; }},
      {"layers",
       "TITLE 'layers'\nSELECT\n  ngrid = 3\n  regrid = off\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
       "EQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION\n  z = 0, 0.5, 1\nBOUNDARIES\n  REGION 1\n"
       "    SURFACE 1 VALUE(u) = x + 2*y\n    SURFACE 3 VALUE(u) = x + 2*y + 3\n"
       "    START(0, 0) VALUE(u) = x + 2*y + 3*z\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
       "PLOTS\n  CONTOUR(u) ON y = 0.5 ON LAYER 1 ZOOM(0.3, 0.1, 0.5, 0.35) PRINT(5, 5)\nEND\n",
       [](double x, double z) { return x + 1 + 3 * z; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each solve replaces the fixture's record and destroys the one before, so a reference from an
    // earlier pass must not be kept.
    pderec& p = solve(c.name, c.script);
    EXPECT_EQ(control::do_finalplots(&p), control::state_next_stage);
    const table_file t = read_table(folder.read(std::string(c.name) + ".p01"));
    ASSERT_EQ(t.axes.size(), 2u);
    ASSERT_EQ(t.data.size(), 1u);
    ASSERT_EQ(t.data[0].size(), 25u);
    for (size_t j = 0; j < 5; ++j)
      for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(t.data[0][5 * j + i], c.field(t.axes[0][i], t.axes[1][j]), 2e-3) << i << "," << j;
  }
}

TEST_F(ProductionTest, PlotFileGroupsHoldEachGraphicItemAndItsLists) {
  pderec& p = solve("plate", plate_script("  SUMMARY\n    REPORT 'one'\n  SUMMARY('two')\n  TABLE(u)\n"));
  const std::string path = folder.file("plate.pg6");
  bfilio out;
  ASSERT_TRUE(out.openput(4096, path.c_str()));
  // The record only borrows the stream, a local of this test. The pointer is cleared after
  // closing, because the record lives on until TearDown, when the stream is already gone.
  p.pg_stream = &out;
  int number = 0;
  // Graphic items get consecutive stored numbers, here 1 and 2 for the summaries, while the table
  // is left out. These are the numbers read back at the head of each item below.
  for (int k = 1; k <= p.plots.used; ++k)
    if (!is_export_kind(p.plots[k]->kind)) p.plots[k]->stored = static_cast<int16_t>(++number);
  doplot::show_plots(&p, p.plot_lists[pderec::kPlotItems]);
  // A list of exports only writes no group.
  doplot::show_plots(&p, p.plot_lists[pderec::kExportItems]);
  out.closeput();
  p.pg_stream = nullptr;

  bfilio in;
  ASSERT_TRUE(in.openget(4096, path.c_str()));
  skip_to_group_grid(in);
  EXPECT_EQ(in.getshort(), p.grid);
  // The group holds two items, the summaries.
  EXPECT_EQ(in.getshort(), 2);
  EXPECT_EQ(in.getshort(), 0);
  // A summary without a title of its own is stored under the name of its kind; the second carries
  // the string from the script.
  const char* titles[] = {"SUMMARY", "two"};
  for (int k = 1; k <= 2; ++k) {
    const plotrec& r = *p.plots[p.plot_lists[pderec::kPlotItems][k]];
    // Items are read strictly in the order they were written: stored number, plot index, a zero,
    // the output count, the title, another zero, then three drawing lists. A field skipped or read
    // with another width would shift everything after it.
    EXPECT_EQ(in.getshort(), k);
    EXPECT_EQ(in.getshort(), r.index);
    EXPECT_EQ(in.getshort(), 0);
    EXPECT_EQ(in.getshort(), 1);
    bstring title;
    in.getstring(title);
    EXPECT_STREQ(title.c_str(), titles[k - 1]);
    EXPECT_EQ(in.getshort(), 0);
    for (int list = 0; list < 3; ++list) {
      drawlist back;
      drawlist::read(&back, in, 4 * k + list);
      // The list read back is compared with the one on the plot's page by its number of decoded
      // commands, not by their contents.
      EXPECT_EQ(decode_words(chain_words(back.lhead)).size(),
                decode_display(*r.draw.page->list(list)).size())
          << "list " << list;
    }
  }
  // A zero stands where the next item's stored number would be and ends the group.
  EXPECT_EQ(in.getshort(), 0);
  in.closeget();
  // Only the graphic items advanced and counted their outputs; the export ran twice.
  EXPECT_EQ(p.plots[p.plot_lists[pderec::kExportItems][1]]->frame, 1);
}

TEST_F(ProductionTest, MonitorsEnterThePlotFileOnlyUnderHardMonitor) {
  for (int hard : {0, 1}) {
    SCOPED_TRACE(hard ? "HARDMONITOR" : "monitors only shown");
    std::string script = plate_script("  CONTOUR(u)\n  SURFACE(u)\n");
    // The monitor section goes in just before the plots; the 6 characters replaced are the section
    // word and its newline, which the new text puts back at its end.
    script.replace(script.find("PLOTS\n"), 6, "MONITORS\n  CONTOUR(u)\nPLOTS\n");
    pderec& p = solve("plate", script);
    // The flag is set on the solved record, so it governs only the explicit show_monitors call
    // below.
    p.HARDMONITOR = static_cast<uint8_t>(hard);
    const nvector& monitors = p.plot_lists[pderec::kMonitorItems];
    ASSERT_EQ(monitors.length(), 1);
    plotrec& r = *p.plots[monitors[1]];
    // An arbitrary number, chosen to differ from the item count so that finding it in the file
    // proves it came from this plot.
    r.stored = 3;
    // The solve may already have shown the monitor, so the checks compare against this count
    // instead of assuming it starts at zero.
    const int frame = r.frame;
    const std::string path = folder.file("plate.pg6");
    bfilio out;
    ASSERT_TRUE(out.openput(4096, path.c_str()));
    p.pg_stream = &out;
    doplot::show_monitors(&p, monitors, 0);
    out.closeput();
    p.pg_stream = nullptr;
    EXPECT_FALSE(decode_display(*r.draw.page->list(1)).empty());  // shown either way
    if (!hard) {
      // The file is empty to the last byte: without the flag not even a group header is written,
      // and the plot's output count stays as it was.
      EXPECT_EQ(std::filesystem::file_size(path), 0u);
      EXPECT_EQ(r.frame, frame);
      continue;
    }
    EXPECT_EQ(r.frame, frame + 1);
    bfilio in;
    ASSERT_TRUE(in.openget(4096, path.c_str()));
    skip_to_group_grid(in);
    EXPECT_EQ(in.getshort(), p.grid);
    EXPECT_EQ(in.getshort(), 1);
    EXPECT_EQ(in.getshort(), 0);
    EXPECT_EQ(in.getshort(), 3);
    EXPECT_EQ(in.getshort(), r.index);
    EXPECT_EQ(in.getshort(), 0);
    EXPECT_EQ(in.getshort(), frame + 1);
    in.closeget();
  }
}

TEST_F(ProductionTest, EqualRangeBoundsAreAnErrorAtTheMaximum) {
  pderec& p = solve("plate", plate_script("  SUMMARY RANGE = (1, 1)\n    REPORT 'one'\n"));
  // The solve accepts the script with its range of (1, 1); the error is raised only when the plot
  // is made.
  const rt_exception e = raised([&] { doplot::do_plot(*p.plots[1], false, false); });
  EXPECT_NE(e.kind, 0);
  EXPECT_STREQ(e.text(), "Zero Range Specified!");
}

class RecordingProgress : public Progress {
 public:
  // The caption is copied into a string, so the caller's text need not outlive the call.
  void start(const char* caption, int, int) override { captions.push_back(caption); }
  std::vector<std::string> captions;
};

TEST_F(ProductionTest, ALockHeldElsewhereMakesProductionWait) {
  pderec& p = solve("plate", plate_script("  SUMMARY\n    REPORT 'one'\n"));
  RecordingProgress progress;
  p.progress = &progress;
  // The two flags order the threads: held tells the test that the lock is really taken before
  // production starts, and release tells the holder to let go. They are atomic because different
  // threads write and poll them.
  std::atomic<bool> held{false}, release{false};
  std::thread gui([&] {
    p.plot_lock.lock("rotation");
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p.plot_lock.unlock();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The test thread is about to block inside show_plots, so another thread has to trigger the
  // release. The 50 ms delay gives production time to reach the lock and find it taken.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  doplot::show_plots(&p, p.plot_lists[pderec::kPlotItems]);
  gui.join();
  releaser.join();
  p.progress = nullptr;
  // The wait is announced first and the plots only after it, which shows that production held back
  // until the lock was free.
  EXPECT_EQ(progress.captions, (std::vector<std::string>{"Wait for Plot Action", "Plots"}));
}

TEST_F(ProductionTest, PausePlotsAsksOnceTheGroupIsStored) {
  pderec& p = solve("plate", plate_script("  SUMMARY\n    REPORT 'one'\n"));
  // Switched on after the solve, so only the call below can ask. The front end has recorded since
  // the fixture was built, so a count of one also means the solve itself posted no message.
  p.PAUSEPLOTS = 1;
  doplot::show_plots(&p, p.plot_lists[pderec::kPlotItems]);
  const auto messages = front.messages_copy();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Pause");
}

}  // namespace
