// The drawers on solved problems, through a recording of their display lists: value
// scales, surface captions, contour prints over a disc, meshes drawn side by side,
// 3-D face lists, and the plot-file group of two drawn plots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "drawing/drawlist.h"
#include "drawing/surfplot.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/doplot3.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/plotrec.h"
#include "production_fixture.h"
#include "support/drawlist_decoder.h"

namespace {

// The source term is chosen so that u = x(1-x)y(1-y) solves the equation exactly, with a peak of
// 1/16 at the centre. The plots text is pasted directly before END, so it must finish with a
// newline.
std::string plate_script(const std::string& plots) {
  return "TITLE 'plate'\nSELECT\n  errlim = 1e-3\nVARIABLES\n  u\nEQUATIONS\n"
         "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 'plate'\n    START(0, 0)\n"
         "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n" +
         plots + "END\n";
}

// The texts of a list as shown (after the swap).
std::vector<std::string> texts(const drawlist& list) {
  std::vector<std::string> out;
  for (const dlcommand& c : decode_display(list))
    if (c.op == DLprint) out.push_back(c.text());
  return out;
}

// The numbers of a print file outside its brace comments, and its DATA blocks.
std::vector<double> data_values(const std::string& text) {
  // Brace depth is counted rather than toggled, so a comment nested in another is dropped whole
  // and text counts again when depth is back to 0.
  std::string plain;
  int depth = 0;
  for (char c : text) {
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    else if (depth == 0) plain += c;
  }
  // Values are taken from just after the first DATA up to the first token that does not parse as a
  // number. Without any DATA the stream is empty, so the result is an empty vector and the
  // callers' size assertions fail instead of an index running out of bounds.
  const size_t at = plain.find("DATA");
  std::istringstream in(at == std::string::npos ? "" : plain.substr(at + 4));
  std::vector<double> out;
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

TEST(DrawerScales, TinyRangesAndTheirLevelCounts) {
  struct row {
    const char* what;
    double lo, hi;
    int count;
    int levels;
    double new_lo, new_hi;
  };
  // The largest magnitude in the tiny range. The expected range keeps the centre 3.00015 and
  // reaches 0.00005 * M = 0.00015001 to either side, that is 2.99999999 to 3.00030001, while the
  // level count drops from 20 to 8.
  const double M = 3.0002;
  const row rows[] = {
      {"tiny range widened", 3.0001, 3.0002, 20, 8, 3.00015 - 0.00005 * M, 3.00015 + 0.00005 * M},
      {"wide range kept", 0, 1, 20, 20, 0, 1},
      {"constant zero kept", 0, 0, 10, 10, 0, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    plotrec r;
    r.kind = contourplot;
    rangeinfo range;
    // The x bounds start inverted, as an empty range, and the row's values go into the y bounds.
    // The results are read from the x bounds, so a call that failed to fill them would leave 1e300
    // and be noticed.
    range.xmin = 1e300;
    range.xmax = -1e300;
    range.ymin = c.lo;
    range.ymax = c.hi;
    EXPECT_EQ(plot::adjust_range(r, range, c.count), c.levels);
    EXPECT_NEAR(range.xmin, c.new_lo, 1e-12);
    EXPECT_NEAR(range.xmax, c.new_hi, 1e-12);
  }
  // A fixed range is left as it is.
  plotrec r;
  // The same narrow range that was widened and cut to 8 levels above must now keep both its bounds
  // and its 20 levels.
  r.fixed_range = 1;
  rangeinfo range;
  range.xmin = range.ymin = 3.0001;
  range.xmax = range.ymax = 3.0002;
  EXPECT_EQ(plot::adjust_range(r, range, 20), 20);
  EXPECT_EQ(range.xmin, 3.0001);
}

TEST_F(ProductionTest, LogAxesOverValuesNotPositiveTurnLinear) {
  pderec& p = read("plate", plate_script("  CONTOUR(u)\n"));
  plotrec& r = *p.plots[1];
  struct row {
    const char* what;
    bool batch;
    double x, y, z;
    int axes;
    // Bit 1 stands for x, 2 for y and 4 for z. From 7, a negative x leaves 6 and a zero y leaves
    // 5; a zero z changes nothing while axes is 2.
    int bits_after;
    const char* warning;  // null: none
  };
  const row rows[] = {
      {"x at -1 warns once", false, -1, 1, 1, 3, 6, "Negative X reverts to Linear scale"},
      {"z counts only with three axes", false, 1, 1, 0, 2, 7, nullptr},
      {"a batch run stays quiet", true, 1, 0, 1, 3, 5, nullptr},
      {"NaN counts as positive", false, NAN, 2, 3, 3, 7, nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    front.messages.clear();
    p.batch = c.batch;
    // The check clears bits in the record itself, so all three are set again for each row;
    // otherwise a row would inherit the axes already turned linear before it.
    r.logbits = 7;
    CaptureLog log;
    plot::check_logs(r, c.x, c.y, c.z, c.axes);
    EXPECT_EQ(r.logbits, c.bits_after);
    if (c.warning) {
      ASSERT_EQ(front.messages.size(), 1u);
      EXPECT_EQ(front.messages[0].text, c.warning);
      // The log line carries the offending value, here -1, while the message sent to the front end
      // has the axis name alone.
      EXPECT_NE(log.text().find("Negative X (-1) reverts to Linear scale\n"), std::string::npos) << log.text();
    } else {
      EXPECT_TRUE(front.messages.empty());
    }
  }
}

TEST_F(ProductionTest, EveryDrawnKindFillsItsPlotAndLabelLists) {
  struct row {
    const char* what;
    const char* item;
  };
  const row rows[] = {
      {"contour lines", "  CONTOUR(u)\n"},
      {"two contours in one frame", "  CONTOUR(u, x*y/4)\n"},
      {"painted bands with extremes", "  CONTOUR(u) PAINTED\n"},
      {"surface", "  SURFACE(u)\n"},
      {"surface mesh", "  SURFACE(u) MESH\n"},
      {"vectors", "  VECTOR(-dx(u), -dy(u))\n"},
      {"grid", "  GRID(x + u, y)\n"},
      {"elevation", "  ELEVATION(u, x) FROM (0, 0.5) TO (1, 0.5)\n"},
      {"zoomed contour", "  CONTOUR(u) ZOOM(0.25, 0.25, 0.5, 0.5)\n"},
      {"array over its base", "  ELEVATION(samples*samples) VS samples\n"},
      {"array over its index", "  ELEVATION(samples)\n"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    std::string script = plate_script(c.item);
    // The definitions have to precede the equations, so the section is slipped in before the first
    // EQUATIONS, a word of 9 letters, which is written back at the end. The array holds the five
    // values 0, 0.25, 0.5, 0.75 and 1.
    script.replace(script.find("EQUATIONS"), 9, "DEFINITIONS\n  samples = ARRAY (0 BY 0.25 TO 1)\nEQUATIONS");
    pderec& p = solve("plate", script);
    ASSERT_GE(p.plots.used, 1);
    plotrec& r = *p.plots[1];
    // An error is caught and handed back as a value, with kind 0 when nothing was thrown, so one
    // failing kind is reported under its own row name.
    const rt_exception error = raised([&] { doplot::do_plot(r, false, true); });
    ASSERT_EQ(error.kind, 0) << error.what();
    EXPECT_FALSE(decode_display(*r.draw.page->list(1)).empty());
    EXPECT_FALSE(decode_display(*r.draw.page->list(2)).empty());
    // The caption block of list 0 starts with the title.
    const std::vector<std::string> t = texts(*r.draw.page->list(0));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], "plate");
  }
}

TEST_F(ProductionTest, AnArrayPrintHoldsItsBaseValuesAndIntegral) {
  // x^2 over 0, 0.25 .. 1: the series integral is exact on quadratics, 1/3.
  std::string script = plate_script("  ELEVATION(samples*samples) VS samples PRINT\n");
  script.replace(script.find("EQUATIONS"), 9, "DEFINITIONS\n  samples = ARRAY (0 BY 0.25 TO 1)\nEQUATIONS");
  solve("plate", script);
  EXPECT_EQ(control::do_finalplots(rec.get()), control::state_next_stage);
  const std::string text = folder.read("plate.p01");
  EXPECT_NE(text.find("\n samples  5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("{ Integral=3.3333333333e-01 }\n"), std::string::npos) << text;
  const std::vector<double> v = data_values(text);
  ASSERT_EQ(v.size(), 5u) << text;
  // Sample i is 0.25 * i, so its square is 0.0625 * i * i: 0, 0.0625, 0.25, 0.5625 and 1. These
  // are exact in binary, which allows the strict comparison.
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(v[static_cast<size_t>(i)], 0.0625 * i * i);
}

TEST_F(ProductionTest, APrintFileThatCannotBeOpenedLeavesThePlotDrawn) {
  struct row {
    const char* what;
    const char* item;
  };
  const row rows[] = {
      {"summary", "  SUMMARY PRINT FILE 'no/such/folder/s.txt'\n    REPORT 'one'\n"},
      {"array", "  ELEVATION(samples*samples) VS samples PRINT FILE 'no/such/folder/a.txt'\n"},
      {"history", "  HISTORY(u) AT (0.5, 0.5) PRINT FILE 'no/such/folder/h.txt'\n"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    std::string script = plate_script(c.item);
    // A steady history needs stages.
    script.replace(script.find("EQUATIONS"), 9,
                   "DEFINITIONS\n  samples = ARRAY (0 BY 0.25 TO 1)\n  k = STAGED(1, 2)\nEQUATIONS");
    pderec& p = solve("plate", script);
    ASSERT_GE(p.plots.used, 1);
    // Two stages' points, as the stage ends leave them.
    for (int stage : {1, 2}) doplot::history_point(&p, p.solution, stage);
    p.batch = 0;  // the failure is told
    // Cleared after the solve and just before drawing, so that the single message counted below
    // can come from the drawing alone.
    front.messages.clear();
    plotrec& r = *p.plots[1];
    const rt_exception error = raised([&] { doplot::do_plot(r, false, true); });
    // An export file that cannot be opened must not surface as an exception: the drawing goes on,
    // and the plot list checked next still has its commands.
    ASSERT_EQ(error.kind, 0) << error.what();
    EXPECT_FALSE(decode_display(*r.draw.page->list(1)).empty());
    const auto said = front.messages_copy();
    ASSERT_EQ(said.size(), 1u);
    // rfind with position 0 matches at the start of the text only, so this is a prefix test; what
    // follows the prefix is left open.
    EXPECT_EQ(said[0].text.rfind("Can't open Export FILE ", 0), 0u) << said[0].text;
  }
}

TEST_F(ProductionTest, AThreeDimensionalGridOfNoZoneShowsAnEmptyDomain) {
  // Region 2 is void in layer 1: no cell there, so no face to show; the message stays
  // shown after the labels are swapped in.
  pderec& p = solve("box",
                    "TITLE 'box'\nCOORDINATES cartesian3\nSELECT ngrid=2\nVARIABLES\n  u\nEQUATIONS\n"
                    "  u: div(grad(u)) = 0\nEXTRUSION z = 0, 0.5, 1\nBOUNDARIES\n  REGION 1\n"
                    "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                    "  REGION 2 LAYER 1 VOID\n"
                    "    START(0.25, 0.25) LINE TO (0.75, 0.25) TO (0.75, 0.75) TO (0.25, 0.75) TO CLOSE\n"
                    "PLOTS\n  GRID(x, y, z) ON REGION 2 ON LAYER 1\n  GRID(x, y, z) ON REGION 2 ON LAYER 2\nEND\n");
  ASSERT_EQ(p.plots.used, 2);
  // The expectation per plot, in script order. Region 2 is void in layer 1 but filled in layer 2,
  // so the second plot guards against the message appearing for a region that does have cells.
  const bool empty[2] = {true, false};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k + 1);
    plotrec& r = *p.plots[k + 1];
    const rt_exception error = raised([&] { doplot::do_plot(r, false, true); });
    ASSERT_EQ(error.kind, 0) << error.what();
    const std::vector<std::string> t = texts(*r.draw.page->list(1));
    EXPECT_EQ(std::find(t.begin(), t.end(), "EMPTY PLOT DOMAIN") != t.end(), empty[k]);
  }
}

TEST_F(ProductionTest, AZoomBeyondTheDomainFailsInTwoDimensionsOnly) {
  struct row {
    const char* what;
    const char* script;
    const char* error;  // empty: none
  };
  // Both rows zoom to a unit box at (5, 5), which lies wholly outside a domain spanning 0 to 1 in
  // x and y. The plane problem must raise an error for it, while the cut through the solid must
  // finish without one.
  const row rows[] = {
      {"2-D", "TITLE 'sq'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
              "    START(0, 0) VALUE(u) = x LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
              "  CONTOUR(u) ZOOM(5, 5, 1, 1)\nEND\n",
       "Empty ZOOM Box(X)"},
      {"3-D", "TITLE 'box'\nCOORDINATES cartesian3\nSELECT ngrid=2\nVARIABLES\n  u\nEQUATIONS\n"
              "  u: div(grad(u)) = 0\nEXTRUSION z = 0, 1\nBOUNDARIES\n  REGION 1\n"
              "    START(0, 0) VALUE(u) = z LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
              "  CONTOUR(u) ON z = 0.5 ZOOM(5, 5, 1, 1)\nEND\n",
       ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    pderec& p = solve("zoom", c.script);
    const rt_exception error = raised([&] { doplot::do_plot(*p.plots[1], false, true); });
    EXPECT_STREQ(error.kind ? error.what() : "", c.error);
  }
}

TEST_F(ProductionTest, AThreeDimensionalGridShowsItsFacesAtTheGridPositions) {
  pderec& p = solve("box",
                    "TITLE 'box'\nCOORDINATES cartesian3\nSELECT ngrid=2\nVARIABLES\n  u\nEQUATIONS\n"
                    "  u: div(grad(u)) = 0\nEXTRUSION z = 0, 1\nBOUNDARIES\n  REGION 1\n"
                    "    START(0, 0) VALUE(u) = z LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
                    "  GRID(x, y, 2*z)\nEND\n");
  plotrec& r = *p.plots[1];
  ASSERT_EQ(r.kind, gridplot3);
  // Counted before drawing, because drawing must not leave extra caption lines in the record; they
  // would pile up each time the plot is drawn again.
  const int lines = r.captions.length();
  doplot::do_plot(r, false, true);
  ASSERT_NE(r.surface, nullptr);
  EXPECT_GT(r.surface->faces.len, 0);
  // The box is stretched twofold in z by the GRID expressions.
  EXPECT_NEAR(r.surface->bounds.BOX.zmax, 2, 1e-9);
  EXPECT_EQ(r.captions.length(), lines);
  EXPECT_FALSE(decode_display(*r.draw.page->list(1)).empty());
}

TEST_F(ProductionTest, SurfaceCaptionsShowTheViewpointOnce) {
  pderec& p = solve("plate", plate_script("  SURFACE(u)\n"));
  plotrec& r = *p.plots[1];
  // From above: polar angle 0 is an elevation of 90 degrees.
  r.view.set_angles(5, 0, 30);
  const int lines = r.captions.length();
  // The plot is drawn twice on purpose: a viewpoint line kept in the captions after the first pass
  // would show up as a longer caption list or as a second viewpoint text in the final count.
  for (int k = 0; k < 2; ++k) {
    doplot::do_plot(r, false, false);
    EXPECT_EQ(r.captions.length(), lines);
  }
  const std::vector<std::string> t = texts(*r.draw.page->list(2));
  int found = 0;
  for (const std::string& s : t)
    if (s.rfind("viewpoint(", 0) == 0) {
      ++found;
      // The last four characters hold the final number of the viewpoint text, so the polar angle 0
      // has to arrive there as 90.
      EXPECT_EQ(s.substr(s.size() - 4), ",90)") << s;
    }
  EXPECT_EQ(found, 1);
}

TEST_F(ProductionTest, AContourPrintOverADiscKeepsItsGrid) {
  // temp = 1 - r^2 on the unit disc; the corners of the print grid lie outside it.
  solve("disc",
        "TITLE 'disc'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
        "    START(1, 0)\n    VALUE(u) = 0\n    ARC(CENTER = 0, 0) ANGLE = 360\nPLOTS\n"
        "  CONTOUR(u) PRINT POINTS = 5\nEND\n");
  EXPECT_EQ(control::do_finalplots(rec.get()), control::state_next_stage);
  const std::vector<double> v = data_values(folder.read("disc.p01"));
  // POINTS = 5 gives a 5 by 5 grid over the disc's bounding square, and the points outside the
  // disc are printed too. Dropping them would shift the values behind them and break the indexing
  // below.
  ASSERT_EQ(v.size(), 25u);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const double x = -1 + 0.5 * i, y = -1 + 0.5 * j, r2 = x * x + y * y;
      // Points outside the disc are expected as 0: the corner (-1, -1) has r2 = 2. Inside, (-0.5,
      // 0.5) has r2 = 0.5 and so the value 0.5.
      const double expected = r2 > 1 ? 0 : 1 - r2;
      // x runs fastest in the print, hence 5 * j + i. The tolerance leaves room for the error of
      // the numerical solution.
      EXPECT_NEAR(v[static_cast<size_t>(5 * j + i)], expected, 0.01) << x << "," << y;
    }
}

TEST_F(ProductionTest, AMeshDrawsEachSideOnceThroughItsMidNode) {
  pderec& p = solve("plate", plate_script("  CONTOUR(u)\n"));
  const compmesh& m = *dynamic_cast<compmesh*>(p.mesh);
  ASSERT_EQ(m.basis, tri6);
  int cells = 0, boundary = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    ++cells;
    // A neighbour number of 0 or less means that no cell lies across side k, so the side is on the
    // boundary.
    for (int k = 1; k <= 3; ++k) boundary += m.NABOR(c, k) <= 0;
  }
  fdrawing d;
  d.setattr(&p.plotattr[doplot::kGridAttr]);
  d.uselist(1);
  dbox window;
  window.xmin = window.ymin = 0;
  window.xmax = window.ymax = 1;
  // One colour entry per cell number, unused cells included, since the vector is indexed by cell.
  lvector colours;
  colours.resize(m.NCELLS);
  colours.fill(1);
  plot::draw_mesh(m, d, m.POS, 5, colours, 0, false, 1);
  // Nothing has swapped this list for display, so the commands are still in its load chain and are
  // decoded from there, unlike in the tests that go through do_plot.
  const std::vector<dlcommand> cmds = decode_load(*d.list());
  const long moves = std::count_if(cmds.begin(), cmds.end(), [](const dlcommand& c) { return c.op == DLmove; });
  const long draws = std::count_if(cmds.begin(), cmds.end(), [](const dlcommand& c) { return c.op == DLdraw; });
  // An inner side belongs to two cells and a boundary side to one, so 3 * cells + boundary counts
  // each side twice. Two triangles forming a square give (6 + 4) / 2 = 5 sides. Each side is one
  // move, then two draws: to the mid node and on to the far corner.
  EXPECT_EQ(moves, (3 * cells + boundary) / 2);
  EXPECT_EQ(draws, 2 * moves);
  // Filled and limited to a region that does not exist, nothing is drawn.
  d.list()->erase_load();
  plot::draw_mesh(m, d, m.POS, 5, colours, 2, true, 1);
  EXPECT_TRUE(decode_load(*d.list()).empty());
}

TEST_F(ProductionTest, CurvedTetrahedralFacesShowOnlyTheirOutline) {
  pderec& p = solve("box",
                    "TITLE 'box'\nCOORDINATES cartesian3\nSELECT ngrid=2 order=2\nVARIABLES\n  u\nEQUATIONS\n"
                    "  u: div(grad(u)) = 0\nEXTRUSION z = 0, 0.5, 1\nBOUNDARIES\n  REGION 1\n"
                    "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  const compmesh& m = *dynamic_cast<compmesh*>(p.mesh);
  ASSERT_EQ(m.basis, tet10);
  int outer = 0;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c))
      for (int f = 1; f <= 4; ++f) outer += m.NABOR(c, f) <= 0;
  fdrawing d;
  surfplot s;
  // Stays empty and is passed for both list arguments. An empty list sets no limit, as the full
  // count of outer faces below confirms.
  lvector none;
  doplot3::surface_list(m, d, s, false, false, 0, 1, none, none);
  // A face of a ten-node tetrahedron has six nodes and is split into four flat triangles: three at
  // the corners and one between the mid nodes.
  ASSERT_EQ(s.faces.len, 4 * outer);
  for (int f = 1; f <= s.faces.len; f += 4) {
    // The edge flags are bits, one for each triangle edge to be drawn. A corner triangle has two
    // of its edges on the outline of the face, hence 3, and the middle triangle has none, hence 0.
    // Drawing the inner edges would show a subdivision that is not in the mesh.
    EXPECT_EQ(s.edges[f], 3);
    EXPECT_EQ(s.edges[f + 1], 3);
    EXPECT_EQ(s.edges[f + 2], 3);
    EXPECT_EQ(s.edges[f + 3], 0);
  }
  // Layer 2 alone shows as a closed body: its outer faces and those toward layer 1.
  lvector layer;
  layer.push(2);
  surfplot upper;
  doplot3::surface_list(m, d, upper, false, false, 0, 1, none, layer);
  EXPECT_GT(upper.faces.len, 0);
  // The upper layer gains the faces toward layer 1 but loses that layer's bottom and sides, so it
  // must come out smaller than the whole box.
  EXPECT_LT(upper.faces.len, s.faces.len);
  // A layer that no zone has draws nothing.
  layer[1] = 7;
  surfplot nothing;
  doplot3::surface_list(m, d, nothing, false, false, 0, 1, none, layer);
  EXPECT_EQ(nothing.faces.len, 0);
}

TEST_F(ProductionTest, DrawnPlotsAreStoredWithTheirListsInOneGroup) {
  pderec& p = solve("plate", plate_script("  CONTOUR(u) PAINTED\n  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5)\n"));
  const std::string path = folder.file("plate.pg6");
  bfilio out;
  ASSERT_TRUE(out.openput(4096, path.c_str()));
  p.pg_stream = &out;
  // The stored number identifies a plot within the file. It is set by hand here and must be in
  // place before show_plots, since it is read back below as the entry number and as part of the
  // list ids.
  for (int k = 1; k <= p.plots.used; ++k) p.plots[k]->stored = static_cast<int16_t>(k);
  doplot::show_plots(&p, p.plot_lists[pderec::kPlotItems]);
  out.closeput();
  // The record outlives the local stream, so the pointer is reset before that stream goes out of
  // scope.
  p.pg_stream = nullptr;

  bfilio in;
  ASSERT_TRUE(in.openget(4096, path.c_str()));
  // Leaves the stream at the grid number. From here the reads must follow the order of writing
  // exactly, as each one moves the stream on: grid number, plot count, a zero, then the entries.
  skip_to_group_grid(in);
  EXPECT_EQ(in.getshort(), p.grid);
  EXPECT_EQ(in.getshort(), 2);
  EXPECT_EQ(in.getshort(), 0);
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const plotrec& r = *p.plots[p.plot_lists[pderec::kPlotItems][k]];
    // An entry opens with its stored number, plot index, mode and frame; the mode is 0 because
    // this is not an eigenvalue run. The title and another zero come before the three lists.
    EXPECT_EQ(in.getshort(), k);
    EXPECT_EQ(in.getshort(), r.index);
    EXPECT_EQ(in.getshort(), 0);
    EXPECT_EQ(in.getshort(), 1);
    bstring title;
    in.getstring(title);
    EXPECT_STREQ(title.c_str(), "u");
    EXPECT_EQ(in.getshort(), 0);
    for (int list = 0; list < 3; ++list) {
      drawlist back;
      // Four ids are set aside per plot, of which three are used: list 1 of plot 2 has id 4 * 2 +
      // 1 = 9.
      drawlist::read(&back, in, 4 * k + list);
      const std::vector<uint32_t> stored = chain_words(back.lhead);
      // Reading fills the load chain of the new list, while the drawn page has already been
      // swapped to its display chain. The two are therefore compared across chains, word for word.
      EXPECT_EQ(stored, chain_words(r.draw.page->list(list)->dhead)) << "list " << list;
      EXPECT_FALSE(stored.empty()) << "list " << list;
    }
  }
  // A zero where the next entry number would stand closes the group.
  EXPECT_EQ(in.getshort(), 0);
  in.closeget();
}

}  // namespace

TEST_F(ProductionTest, AHistoryMapsItsPointsOnTheMeshOutline) {
  // The label list holds the outline of the square (its four sides at least) and the
  // letters of the two measuring points on it.
  const std::string script =
      "TITLE 'cooling'\nVARIABLES\n  u\nINITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\nEQUATIONS\n"
      "  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 0.01\nHISTORIES\n"
      "  HISTORY(u) AT (0.5, 0.5) (0.3, 0.7)\nEND\n";
  pderec& p = solve("cooling", script);
  ASSERT_GE(p.plots.used, 1);
  plotrec& r = *p.plots[1];
  ASSERT_EQ(r.kind, historyplot);
  const rt_exception error = raised([&] { doplot::do_plot(r, false, true); });
  ASSERT_EQ(error.kind, 0) << error.what();
  const std::vector<dlcommand> labels = decode_display(*r.draw.page->list(2));
  // All four line commands count, so the test does not depend on which of them the outline is
  // drawn with.
  const auto lines = std::count_if(labels.begin(), labels.end(), [](const dlcommand& c) {
    return c.op == DLdraw || c.op == DLdrawp || c.op == DLline || c.op == DLlinep;
  });
  EXPECT_GE(lines, 4);
  const std::vector<std::string> t = texts(*r.draw.page->list(2));
  // The search compares whole texts, so a legend line that merely begins with the letter does not
  // satisfy it; the letter must stand alone as a mark.
  EXPECT_NE(std::find(t.begin(), t.end(), "a"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "b"), t.end());
}

// Two AT points give two curves in two colours: each has its legend line, with its
// letter and point, in the colour of its curve.
TEST_F(ProductionTest, EachHistoryCurveHasItsLegendLineInItsColour) {
  const std::string script =
      "TITLE 'cooling'\nVARIABLES\n  u\nINITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\nEQUATIONS\n"
      "  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 0.01\nHISTORIES\n"
      "  HISTORY(u) AT (0.5, 0.5) (0.3, 0.5)\nEND\n";
  pderec& p = solve("cooling", script);
  plotrec& r = *p.plots[1];
  const rt_exception error = raised([&] { doplot::do_plot(r, false, true); });
  ASSERT_EQ(error.kind, 0) << error.what();
  // A plot's own attributes take precedence over the problem's defaults for histories, and the
  // expected colours must come from whichever set the drawing used.
  const plotattr& attr = r.draw.attr ? *r.draw.attr : p.plotattr[doplot::kHistoryAttr];
  // The colour of each legend line and of each curve, in drawing order.
  std::map<std::string, int> legend;
  // Text takes the colour last set before it, so the list is replayed in order with the current
  // colour carried along. The value -1 marks text printed before any colour was set and cannot
  // equal a masked colour of 0 to 255.
  int colour = -1;
  for (const dlcommand& c : decode_display(*r.draw.page->list(2))) {
    if (c.op == DLtxcolor) colour = static_cast<int>(c.words.at(0) & 255);
    if (c.op == DLprint) legend[c.text()] = colour;
  }
  std::vector<int> curves;
  for (const dlcommand& c : decode_display(*r.draw.page->list(1)))
    if (c.op == DLcolorop) curves.push_back(static_cast<int>(c.words.at(0) & 255));
  // These must stop the test on failure: the later lookups by operator[] would insert a missing
  // legend line with colour 0 and report a misleading mismatch.
  ASSERT_TRUE(legend.count("a: u (0.5,0.5)")) << ::testing::PrintToString(legend);
  ASSERT_TRUE(legend.count("b: u (0.3,0.5)")) << ::testing::PrintToString(legend);
  EXPECT_FALSE(legend.count("u"));
  const int first = attr.levelcolor(1, 2), second = attr.levelcolor(2, 2);
  // If both curves had the same colour, the comparisons below could not detect legend lines with
  // their colours exchanged.
  EXPECT_NE(first, second);
  EXPECT_EQ(legend["a: u (0.5,0.5)"], first);
  EXPECT_EQ(legend["b: u (0.3,0.5)"], second);
  EXPECT_NE(std::find(curves.begin(), curves.end(), first), curves.end());
  EXPECT_NE(std::find(curves.begin(), curves.end(), second), curves.end());
}

TEST_F(ProductionTest, ASecondContourTakesRoundLevelsUnlessItsRangeIsFixed) {
  // The second function runs from 0.013 to 1.013 over the plate: its levels are round
  // steps inside that range, not lines on the data's own extremes; a FIXED RANGE
  // pins them to its ends.
  struct row {
    const char* what;
    const char* item;
    bool pinned;
  };
  const row rows[] = {
      {"free range", "  CONTOUR(u, x + 0.013) CONTOURS = 5\n", false},
      {"fixed range", "  CONTOUR(u, x + 0.013) CONTOURS = 5 FIXED RANGE(0.013, 1.013)\n", true},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    pderec& p = solve("plate", plate_script(c.item));
    plotrec& r = *p.plots[1];
    const rt_exception error = raised([&] { doplot::do_plot(r, false, true); });
    ASSERT_EQ(error.kind, 0) << error.what();
    const dvector& v = r.levelvalues;
    ASSERT_GE(v.length(), 3);
    // The vector is indexed from 1, and the step is taken between its second and third levels,
    // which is why at least three are required above.
    const double step = v[3] - v[2];
    if (c.pinned) {
      EXPECT_NEAR(v[1], 0.013, 1e-12);
      EXPECT_NEAR(v[v.length()], 1.013, 1e-12);
      continue;
    }
    for (int i = 1; i <= v.length(); ++i) {
      // Round levels are whole multiples of their step. With a step of 0.2, a level of 0.4 gives
      // 2, whereas a level placed on the data's minimum 0.013 gives 0.065 and fails.
      EXPECT_NEAR(v[i] / step, std::round(v[i] / step), 1e-6) << "level " << i << " = " << v[i];
      EXPECT_GE(v[i], 0.013 - 1e-12);
      EXPECT_LE(v[i], 1.013 + 1e-12);
    }
  }
}
