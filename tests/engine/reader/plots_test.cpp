// MONITORS, PLOTS and HISTORIES: statement forms and their records, shared
// geometries, eigenvalue copies, modifiers, placement, histories, exports and times.
#include <cmath>
#include <string>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/tables.h"
#include "engine/record/plotrec.h"
#include "engine/record/table.h"
#include "section_fixture.h"
#include "support/recording_frontend.h"

namespace {

// Two unit squares side by side, 'left' and 'right', with the outer path named
// 'outer' and a feature path 'cut' across the left one.
const char* const kLayout =
    "BOUNDARIES\n"
    "  REGION 'left' START 'outer' (0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
    "  REGION 'right' START(1,0) LINE TO (3,0) TO (3,1) TO (1,1)\n"
    "  FEATURE START 'cut' (0.5,0) LINE TO (0.5,1)\n";

// Reads whole scripts with MONITORS, PLOTS and HISTORIES and inspects the records they leave. A
// script is assembled around kLayout by steady or timed, then load reads it into a new record, or
// msg returns the error text it stops with. Each statement becomes a numbered plotrec, whose base
// is the number of a plotbase that holds the geometry. The helpers turn the record's lists, which
// count from 1, into standard vectors for comparison.
class PlotsTest : public SectionTest {
 protected:
  // A steady 2-D problem of u and v on the layout, with the given sections.
  static std::string steady(const std::string& sections, const std::string& select = "") {
    // select goes in front of VARIABLES because it holds a SELECT section. The plot sections
    // follow the layout, so the regions and paths they name have already been read.
    return select + "VARIABLES u v\n" + kLayout + sections + "\nEND";
  }
  // The same, time dependent.
  static std::string timed(const std::string& sections) {
    // The dt terms make the problem time dependent, and then plots and monitors need a FOR clause
    // to give their times.
    return "VARIABLES u v\nEQUATIONS\n  u: dt(u) = div(grad(u))\n  v: dt(v) = div(grad(v))\n" + std::string(kLayout) +
           sections + "\nEND";
  }
  // Each script is read into a record of its own, as each run makes one.
  void load(const std::string& script) {
    make_record(1);
    read(script);
  }
  std::string msg(const std::string& script) {
    // A new record for each script keeps plots, names and errors of one table row from reaching
    // the next.
    make_record(1);
    return message_of(script);
  }
  plotrec& plot(int i) { return *rec->plots[i]; }
  // Plots that share a geometry hold the same base number, so sharing can be tested by comparing
  // numbers.
  plotbase& base_of(int i) { return *rec->plotbases[plot(i).base]; }
  std::vector<std::string> strings(const bstringvector& v) {
    std::vector<std::string> out;
    for (int i = 1; i <= v.length(); ++i) out.push_back(v[i].c_str());
    return out;
  }
  std::vector<int> list(int role) {
    std::vector<int> out;
    const nvector& l = rec->plot_lists[role];
    for (int i = 1; i <= l.length(); ++i) out.push_back(l[i]);
    return out;
  }
  std::vector<double> times(int record) {
    // Element 1 of a dvector stands at buf + 1, hence the shifted range.
    const dvector& t = rec->timerecs[record].times;
    return std::vector<double>(t.buf + 1, t.buf + 1 + t.length());
  }
};

TEST_F(PlotsTest, RecordsEnterTheirSectionLists) {
  // Monitors take numbers 1 and 2, and PLOTS goes on with CONTOUR 3, TABLE 4 and HISTORY 5. The
  // REPORTs belong to plot 3 and get no number. STAGES = 2 is there because a steady problem
  // without stages refuses HISTORY.
  load(steady("MONITORS\n  CONTOUR(u)  TABLE(u)\nPLOTS\n  CONTOUR(u) REPORT(u+v) REPORT 'note'\n  TABLE(u, v) FILE 't.txt'\n"
              "  HISTORY(u) AT (0.5, 0.5)",
              "SELECT STAGES = 2\n"));
  // A TABLE under MONITORS stays with the monitors. Only the one under PLOTS goes to the export
  // list.
  EXPECT_EQ(list(pderec::kMonitorItems), (std::vector<int>{1, 2}));
  EXPECT_EQ(list(pderec::kPlotItems), (std::vector<int>{3, 5}));
  EXPECT_EQ(list(pderec::kExportItems), (std::vector<int>{4}));
  // A history in PLOTS is filed twice, once as a plot and once as a history.
  EXPECT_EQ(list(pderec::kHistoryItems), (std::vector<int>{5}));
  EXPECT_EQ(plot(1).monitor, 1);
  EXPECT_EQ(plot(2).section_pos, 2);
  // Positions count within a list: this TABLE comes after a CONTOUR but is the first export.
  EXPECT_EQ(plot(4).section_pos, 1);
  EXPECT_EQ(plot(2).kind, tblexport);
  EXPECT_EQ(strings(plot(3).reportlabels), (std::vector<std::string>{"u+v", "note"}));
  // Labels and trees run in parallel. REPORT 'note' has only a label, so its tree slot is null and
  // keeps the numbering in step.
  EXPECT_NE(plot(3).reports[1], nullptr);
  EXPECT_EQ(plot(3).reports[2], nullptr);
  EXPECT_EQ(strings(plot(4).argnames), (std::vector<std::string>{"u", "v"}));
  EXPECT_STREQ(plot(4).filename.c_str(), "t.txt");
}

TEST_F(PlotsTest, EqualGeometriesAreShared) {
  load(steady("PLOTS\n  CONTOUR(u)  CONTOUR(v)  CONTOUR(u) POINTS = 40  SURFACE(u)  CONTOUR(u) ON REGION 2\n"
              "  CONTOUR(v) ON REGION 2"));
  // The plotted function is not part of the geometry, so contours of u and v share a base. A
  // different point count or region needs another.
  EXPECT_EQ(plot(1).base, plot(2).base);
  EXPECT_NE(plot(3).base, plot(1).base);
  EXPECT_EQ(base_of(3).npointx, 40);
  EXPECT_NE(plot(5).base, plot(1).base);
  EXPECT_EQ(plot(5).base, plot(6).base);
}

TEST_F(PlotsTest, EigenvalueProblemsCopyEachStatementPerMode) {
  load(steady("PLOTS\n  CONTOUR(u)  SUMMARY  MODE_SUMMARY('modes')", "SELECT MODES = 4\n"));
  // CONTOUR and MODE_SUMMARY give four records each, 4 + 4 = 8. The plain SUMMARY takes none of
  // these numbers and is kept in rec->summary.
  ASSERT_EQ(rec->plots.used, 8);
  for (int m = 1; m <= 4; ++m) {
    EXPECT_EQ(plot(m).kind, contourplot);
    EXPECT_EQ(plot(m).mode, m);
    // The copies for modes 2 to 4 point back to the first one, which has no parent.
    EXPECT_EQ(plot(m).parent, m == 1 ? nullptr : &plot(1));
    EXPECT_EQ(plot(m).base, plot(1).base);
    EXPECT_EQ(plot(4 + m).kind, modesummaryplot);
  }
  ASSERT_NE(rec->summary, nullptr);
  EXPECT_EQ(rec->summary->index, 999);
  EXPECT_EQ(strings(rec->summary->captions), (std::vector<std::string>{"EIGENVALUES:"}));
  EXPECT_EQ(strings(plot(5).captions), (std::vector<std::string>{"modes"}));
  EXPECT_EQ(list(pderec::kPlotItems).size(), 8u);
}

TEST_F(PlotsTest, StatementFormsSplitTheirArguments) {
  // u and a are plain and array variables, while c and w are made of the parts cr, ci and wx, wy.
  // Each statement shows how such a value is split up or joined.
  load("VARIABLES u c = COMPLEX(cr, ci) w = VECTOR(wx, wy) a = ARRAY[3]\n" + std::string(kLayout) +
       "PLOTS\n  CONTOUR(c)  ELEVATION(c, w) FROM (0,0) TO (1,1)  ELEVATION(a) ON 'outer'  VECTOR(u, cr)\n"
       "  GRID(x + u, y)  GRID(u)  CONTOUR(u, cr)  SUMMARY\nEND");
  // CONTOUR of a complex value: both parts, one label.
  EXPECT_EQ(plot(1).args.length(), 2);
  EXPECT_EQ(node_text(plot(1).args[1]), "realpart(complexval(varble:CR, varble:CI))");
  EXPECT_EQ(strings(plot(1).argnames), (std::vector<std::string>{"c"}));
  // Two arguments become four curves: the real and imaginary parts of c, then the two components
  // of w.
  EXPECT_EQ(strings(plot(2).argnames), (std::vector<std::string>{"Re(c)", "Im(c)", "X(w)", "Y(w)"}));
  EXPECT_EQ(strings(plot(2).captions), (std::vector<std::string>{"c", "FROM (0,0)", "TO (1,1)"}));
  EXPECT_EQ(strings(plot(3).argnames), (std::vector<std::string>{"1(a)", "2(a)", "3(a)"}));
  // An array argument is replaced by its elements, and the second is the variable A_2.
  EXPECT_EQ(node_text(plot(3).args[2]), "varble:A_2");
  // 'outer' is the path of the first region, so it has number 1.
  EXPECT_EQ(base_of(3).onloop, 1);
  EXPECT_EQ(plot(4).args.length(), 1);
  // Two scalar arguments are joined into one vector whose third component is 0.
  EXPECT_EQ(node_text(plot(4).args[1]), "vector(varble:U, varble:CR, 0)");
  EXPECT_EQ(base_of(4).vectors, 1);
  EXPECT_EQ(plot(5).kind, gridplot);
  EXPECT_EQ(strings(plot(5).captions), (std::vector<std::string>{"x + u, y"}));
  // GRID with a single argument is a kind of its own: it plots mesh nodes and uses the argument's
  // text as the axis label.
  EXPECT_EQ(plot(6).kind, gridplot1);
  EXPECT_EQ(strings(plot(6).captions), (std::vector<std::string>{"Mesh Nodes"}));
  EXPECT_EQ(base_of(6).axistag, 9);
  EXPECT_STREQ(base_of(6).axlabel.c_str(), "u");
  EXPECT_EQ(plot(7).args.length(), 2);
  // Without MODES a SUMMARY is an ordinary numbered plot, unlike in an eigenvalue problem.
  EXPECT_EQ(strings(plot(8).captions), (std::vector<std::string>{"SUMMARY"}));
}

TEST_F(PlotsTest, StatementsNeedAPlaceToStand) {
  struct row {
    const char* script;
    const char* text;
  };
  // A path name serves ELEVATION but is unknown to CONTOUR. FROM ... TO with REGION 'left' is
  // refused, while the same line with REGION 1 is accepted further down. The two VS messages
  // differ only in their capitals, so the exact text tells which check stopped the script: three
  // VS clauses meet one, two meet the other.
  const row rows[] = {
      {"PLOTS ELEVATION(u)", "ELEVATION has no path specification\nGive FROM ... TO, ON a boundary or an ARRAY"},
      {"PLOTS ELEVATION(u) ON 'outer' ON 'cut'", "Conflicting Boundary Names"},
      {"PLOTS CONTOUR(u) ON 'outer'", "Unknown Name: outer"},
      {"PLOTS CONTOUR(u) ON REGION 1 FROM (0,0) TO (1,0)", "FROM and ON are mutually exclusive"},
      {"PLOTS ELEVATION(u) FROM (0,0) TO (1,0) ON REGION 'left'", "FROM and ON are mutually exclusive"},
      {"PLOTS CONTOUR(u) ON REGION 4", "Bad REGION number."},
      {"PLOTS CONTOUR(u) ON REGION 'middle'", "Unknown REGION name."},
      {"PLOTS CONTOUR(u) ON LAYER 1", "Illegal PLOT Qualifier"},
      {"PLOTS CONTOUR(u) AT (0,0)", "This construct is not yet implemented."},
      {"PLOTS CONTOUR(u) BLUE", "Illegal Name"},
      {"PLOTS CONTOUR(u) LOG(2, 3)", "Illegal Name"},
      {"PLOTS CONTOUR(u) SHADES = 3", "Illegal Name"},
      {"PLOTS CONTOUR(u) POINTS = u", "A Constant value is required"},
      // Counts the field cannot hold: taken as its largest, a table of 1e200 points a side
      // wrote without end.
      {"PLOTS CONTOUR(u) POINTS = 70000", "POINTS 70000 is out of range: 0 to 32767"},
      {"PLOTS TABLE(u) POINTS = 1e200", "POINTS 1e+200 is out of range: 0 to 32767"},
      {"PLOTS TABLE(u) POINTS = (10, -1)", "POINTS -1 is out of range: 0 to 32767"},
      {"DEFINITIONS m = MATRIX((1,2),(3,4)) PLOTS CONTOUR(m, u)", "Incompatible Plot functions"},
      {"DEFINITIONS m = MATRIX((1,2),(3,4)) PLOTS ELEVATION(u) VS m ON 'outer'", "Unsupported PLOT Form"},
      {"DEFINITIONS a = ARRAY(1,2) PLOTS ELEVATION(a) VS a VS a VS a", "Too many VS clauses"},
      {"DEFINITIONS a = ARRAY(1,2) PLOTS ELEVATION(a) VS a VS a", "Too Many VS Clauses"},
  };
  for (const row& r : rows) EXPECT_EQ(msg(steady(r.script)), r.text) << r.script;
  // The two lines that explain a missing path.
  EXPECT_NE(log.text().find("plot=lineout export=0 dim=2 onloop=0 fromto=0 arraygrid=0"), std::string::npos);
  // Accepted: a path by name, a line, an array abscissa; a scalar VS changes nothing.
  load(steady("DEFINITIONS a = ARRAY(1,2)\nPLOTS\n  ELEVATION(u) ON 'cut'  ELEVATION(u) FROM (0,0) TO (1,0) ON REGION 1\n"
              "  ELEVATION(a) VS a  CONTOUR(u) VS 3  CONTOUR(u) PAINTREGIONS"));
  EXPECT_EQ(base_of(1).onloop, 3);  // the cut is the third path
  // The array abscissa takes the place of a path, which is why this ELEVATION needs neither ON nor
  // FROM.
  EXPECT_EQ(base_of(3).arraygrid, 1);
  EXPECT_EQ(plot(3).arrayplot, 1);
  EXPECT_NE(base_of(3).xtree, nullptr);
  EXPECT_STREQ(base_of(3).axlabel.c_str(), "a");
  // VS with a scalar is read and dropped, so no abscissa tree is stored.
  EXPECT_EQ(base_of(4).xtree, nullptr);
  EXPECT_EQ(plot(5).byregion, 0);
  // One dimension needs no path.
  load("COORDINATES cartesian1\nVARIABLES u\nBOUNDARIES\n  REGION 1 START(0) LINE TO (1)\nPLOTS ELEVATION(u)\nEND");
  EXPECT_EQ(rec->plots.used, 1);
}

TEST_F(PlotsTest, RegionsAndTheirCaptions) {
  // The forms differ in what they leave behind: a region number also sets the window, a region
  // name sets only the region list, and ZOOM sets a window of its own.
  load(steady("PLOTS\n  CONTOUR(u) ON REGION 2  CONTOUR(u) ON REGION 1, 2  CONTOUR(u) ON REGION 'left', 'right'\n"
              "  CONTOUR(u) ON 'right'  CONTOUR(u) ZOOM(0, 0, 1, 0.5) FRAME(0, 0, 2, 1)  CONTOUR(u) ON GRID(x, y*2)"));
  const plotbase& r2 = base_of(1);
  EXPECT_EQ(r2.OnRegion.length(), 1);
  EXPECT_EQ(r2.OnRegion[1], 2);
  // The window is the region's box (widened by a thousandth of its extent).
  EXPECT_NEAR(r2.zoombox.xmin, 1, 0.01);
  // Region 2 runs from x = 1 to x = 3, so the widening is about 0.002, well inside the tolerance.
  EXPECT_NEAR(r2.zoombox.xmax, 3, 0.01);
  EXPECT_EQ(strings(plot(2).captions), (std::vector<std::string>{"u", "ON REGION 1, 2"}));
  // Region names are joined without a separator, while numbers keep the text as it was written.
  EXPECT_EQ(strings(plot(3).captions), (std::vector<std::string>{"u", "ON REGION leftright"}));
  EXPECT_EQ(base_of(3).OnRegion.length(), 2);
  // A box whose minimum exceeds its maximum stands for no window.
  EXPECT_GT(base_of(3).zoombox.xmin, base_of(3).zoombox.xmax);  // a name leaves the window alone
  EXPECT_EQ(strings(plot(4).captions), (std::vector<std::string>{"u", "ON right"}));
  const plotbase& z = base_of(5);
  EXPECT_EQ(z.zoomed, 1);
  EXPECT_EQ(z.fullgrid, 0);
  // The zoom values are kept as trees, not numbers. The fourth argument, 0.5, is the extent in y.
  EXPECT_EQ(node_text(z.zdytree), "0.5");
  // ZOOM adds a caption line, but FRAME does not.
  EXPECT_EQ(strings(plot(5).captions), (std::vector<std::string>{"u", "ZOOM(0, 0, 1, 0.5)"}));
  EXPECT_EQ(z.framed, 1);
  EXPECT_EQ(z.framebox.xmax, 2);
  EXPECT_EQ(z.framebox.ymax, 1);
  // A frame of four values says nothing about z, which keeps its huge bound.
  EXPECT_EQ(z.framebox.zmax, 1e300);
  EXPECT_EQ(strings(plot(6).captions), (std::vector<std::string>{"u", "ON GRID(x, y*2)"}));
  EXPECT_NE(base_of(6).gonytree, nullptr);
}

TEST_F(PlotsTest, ThreeDimensionsNeedASurfaceOrACut) {
  // Three layers lie between four surfaces, so LAYER 4 and SURFACE 5 in the rows are the first
  // numbers out of range.
  const std::string head =
      "COORDINATES cartesian3\nVARIABLES u\nEXTRUSION SURFACE 'bottom' z = 0 LAYER 'l1' SURFACE 's2' z = 1 LAYER 'l2'"
      " SURFACE 's3' z = 2 LAYER 'l3' SURFACE 'top' z = 3\n"
      "BOUNDARIES REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nPLOTS\n";
  struct row {
    const char* statement;
    const char* text;
  };
  // A contour needs a two-dimensional place to stand, so in three dimensions the bare statement is
  // refused. z = x*x is refused as well, because a cut must be a plane.
  const row rows[] = {
      {"CONTOUR(u)", "2D Localization Required"},
      {"CONTOUR(u) ON LAYER 4", "Bad LAYER number."},
      {"CONTOUR(u) ON SURFACE 5", "Bad SURFACE number."},
      {"CONTOUR(u) ON SURFACE 'middle'", "Unknown SURFACE name."},
      {"CONTOUR(u) ON LAYER 'l9'", "Unknown LAYER name."},
      {"CONTOUR(u) ON z = x*x", "Planar Surface Required"},
  };
  for (const row& r : rows) EXPECT_EQ(msg(head + r.statement + "\nEND"), r.text) << r.statement;
  load(head +
       "  CONTOUR(u) ON LAYER 3 ON SURFACE 4  CONTOUR(u) ON SURFACE 'top'  CONTOUR(u) ON z = 0.5\n"
       "  GRID(x, y, z)  ELEVATION(u) FROM (0,0,0) TO (1,1,1)  CONTOUR(u) ON 'l2' ON SURFACE 2\nEND");
  // Layer and surface are stored independently, so one statement can give both.
  EXPECT_EQ(base_of(1).OnLayer[1], 3);
  EXPECT_EQ(base_of(1).onsurface, 4);
  EXPECT_EQ(base_of(1).pcoef[3], 0);  // a surface by number sets no flat frame
  EXPECT_EQ(base_of(2).onsurface, 4);
  // Here the same surface 4 is given by name, and this form does set the flat frame.
  EXPECT_EQ(base_of(2).pcoef[3], 1);
  EXPECT_EQ(base_of(2).pmatrix[1], 1);
  EXPECT_EQ(base_of(2).pmatrix[5], 1);
  EXPECT_EQ(base_of(3).oncutplane, 1);
  // The cut z = 0.5 is turned into a plane whose normal has 1 as its z component.
  EXPECT_EQ(node_text(base_of(3).cutplanenormal[3]), "1");
  // A bare ON 'l2' is resolved as a layer name without the word LAYER.
  EXPECT_EQ(base_of(6).OnLayer[1], 2);
}

TEST_F(PlotsTest, ModifiersSetTheirFields) {
  load(steady("PLOTS\n  ELEVATION(u) ON 'cut' log  CONTOUR(u) LOG(3)  CONTOUR(u) LOGLOG  CONTOUR(u) LogLogLin\n"
              "  CONTOUR(u) LEVELS = 5 CONTOURS = 5 PENWIDTH = 3 MONO NOTIPS PAINT INTEGRATE NOMINMAX\n"
              "  SURFACE(u) VIEWANGLE(30, 60)  SURFACE(u) VIEWANGLE(5, 30, 1 RADIANS) VIEWPOINT(0, 0, 45)\n"
              "  CONTOUR(u) RANGE(0, 1) AS 'Title'  CONTOUR(u) FIXED RANGE = (0, 2) MERGE NOMERGE BLACK VOL_INTEGRATE",
              "SELECT VIEWANGLE(10, 20)\n"));
  // The bits are 1 for x, 2 for y and 4 for z. A plain log falls on the axis that shows the value:
  // y for an elevation (2), z for a contour (4). LOGLOG on a contour sets all three, 1 + 2 + 4 =
  // 7, and LogLogLin leaves z linear, 1 + 2 = 3.
  EXPECT_EQ(plot(1).logbits, 2);
  EXPECT_EQ(plot(2).logbits, 4);
  EXPECT_EQ(plot(2).loglimit, 3);
  EXPECT_EQ(plot(3).logbits, 7);
  EXPECT_EQ(plot(4).logbits, 3);
  const plotrec& c = plot(5);
  // LEVELS lists the values to draw, so LEVELS = 5 is one level at 5. CONTOURS = 5 sets a separate
  // number.
  ASSERT_EQ(c.levels.length(), 1);
  EXPECT_EQ(c.levels[1], 5);
  EXPECT_EQ(c.contours, 5);
  EXPECT_EQ(c.penwidth, 3);
  EXPECT_EQ(c.color_mode, 1);
  EXPECT_EQ(c.notips, 1);
  EXPECT_EQ(c.painted, 1);
  EXPECT_EQ(c.integrate, 1);
  EXPECT_EQ(c.minmax, 0);
  EXPECT_EQ(plot(6).view.kind, 1);
  EXPECT_EQ(plot(6).view.distance, 3);
  // With two arguments VIEWANGLE takes the polar angle and then the azimuth, in degrees, and the
  // distance keeps its default of 3. So 60 is stored as about 1.047 radians.
  EXPECT_NEAR(plot(6).view.azimuth, 60 * M_PI / 180, 1e-12);
  EXPECT_EQ(plot(7).view.kind, 3);  // the VIEWPOINT came last
  // With three arguments the distance comes first, and RADIANS stores the 1 unconverted. The later
  // VIEWPOINT changes the kind but leaves these two values standing.
  EXPECT_NEAR(plot(7).view.azimuth, 1, 1e-12);
  EXPECT_EQ(plot(7).view.distance, 5);
  // AS replaces the caption made from the argument, so "u" is gone.
  EXPECT_EQ(strings(plot(8).captions), (std::vector<std::string>{"Title"}));
  EXPECT_EQ(node_text(plot(8).range_high), "1");
  EXPECT_EQ(plot(8).fixed_range, 0);
  // Only the word FIXED sets this flag. A plain RANGE, as in plot 8, stores its limits and leaves
  // it 0.
  EXPECT_EQ(plot(9).fixed_range, 1);
  // Of two opposite modifiers the later one holds, here NOMERGE after MERGE.
  EXPECT_EQ(plot(9).merge, 0);
  EXPECT_EQ(plot(9).color_mode, 2);
  EXPECT_EQ(plot(9).integrate_kind, 1);
  // The SELECT view is the problem's; plots do not take it.
  EXPECT_NEAR(rec->views[0].polar, 10 * M_PI / 180, 1e-12);
  EXPECT_EQ(plot(5).view.distance, 3);
}

TEST_F(PlotsTest, HistoriesSizeTheirStores) {
  load(timed("HISTORIES\n  HISTORY(u) AT (0.5,0.5) (1.5,0.5) WINDOW = 5\n  HISTORY(u, v) WINDOW (2, 4) VS u\n"
             "PLOTS FOR T = 1 HISTORY(u)"));
  const plotrec& h = plot(1);
  EXPECT_EQ(h.kind, historyplot);
  // There is one series for each function and, inside it, one entry for each AT point: 1 by 2
  // here. The second history has two functions and no AT, which gives 2 by 1.
  EXPECT_EQ(h.series.length(), 1);
  EXPECT_EQ(h.series[1].length(), 2);
  EXPECT_EQ(h.values[1].length(), 2);
  EXPECT_EQ(h.window, 5);
  EXPECT_EQ(plot(2).series.length(), 2);
  EXPECT_EQ(plot(2).series[1].length(), 1);
  // WINDOW with a pair in parentheses is stored apart from the single width that WINDOW = 5 sets.
  EXPECT_EQ(plot(2).window_pair[0], 2);
  EXPECT_EQ(plot(2).window_pair[1], 4);
  EXPECT_EQ(plot(2).vsflag, 1);
  EXPECT_STREQ(plot(2).vstext.c_str(), "u");
  // HISTORIES as the first timed section holds the end time.
  EXPECT_EQ(rec->timerecs[1].times.length(), 1);
  // The third history stands under PLOTS and belongs to that section's own time, so only two are
  // counted here.
  EXPECT_EQ(rec->timerecs[1].plots.length(), 2);
  EXPECT_EQ(list(pderec::kHistoryItems), (std::vector<int>{1, 2, 3}));

  // A WINDOW pair sets only the pair: the width keeps SELECT HISTORY_WINDOW.
  load("SELECT HISTORY_WINDOW = 0.5\n" +
       timed("HISTORIES\n  HISTORY(u) WINDOW (2, 4)\n  HISTORY(u)\n  HISTORY(u) WINDOW (2, 4) WINDOW = 3\n"));
  EXPECT_EQ(plot(1).window, 0.5);
  EXPECT_EQ(plot(1).window_pair[1], 4);
  EXPECT_EQ(plot(2).window, 0.5);
  // The third history gives both forms, and its WINDOW = 3 overrides the selected 0.5.
  EXPECT_EQ(plot(3).window, 3);

  EXPECT_EQ(msg(steady("HISTORIES HISTORY(u)")), "Problem is neither time dependent nor staged.");
  // Stages give a history something to run along, so the statement refused just above is accepted.
  load(steady("HISTORIES HISTORY(u)", "SELECT STAGES = 3\n"));
  EXPECT_EQ(rec->plots.used, 1);
  // Eigenvalue problems: modes stand for the functions, or for the points.
  EXPECT_EQ(msg(steady("HISTORIES HISTORY(u, v) AT (0.5,0.5)", "SELECT MODES = 3 STAGES = 2\n")),
            "Plot is too complex.\nEither Modes, Functions and ATs must have one or zero selections.");
  load(steady("HISTORIES HISTORY(u) AT (0.5,0.5) (1.5,0.5)  HISTORY(u)", "SELECT MODES = 3 STAGES = 2\n"));
  // Two AT points are given, so the three modes take the place of the functions: three series of
  // two points.
  EXPECT_EQ(plot(1).layout, 1);
  EXPECT_EQ(plot(1).series.length(), 3);
  EXPECT_EQ(plot(1).series[1].length(), 2);
  // Without AT points the modes fill the place of the points instead: one series with three
  // entries.
  EXPECT_EQ(plot(2).layout, 2);
  EXPECT_EQ(plot(2).series[1].length(), 3);
}

TEST_F(PlotsTest, ExportsAndPrintedOutput) {
  // CDF is plot 1, the three PNG contours are 2 to 4, TRANSFER is 5, ACUMESH 6, PRINT 7, TABLE 8
  // and VTK 9.
  load(steady("MONITORS\n  CDF(u)\nPLOTS\n  CONTOUR(u) PNG  CONTOUR(u) PNG(800) FILE 'a.png'  CONTOUR(u) PNG(800, 3) EPS\n"
              "  TRANSFER()  ACUMESH(u)  CONTOUR(u) PRINT(20) FORMAT '#5'  TABLE(u) FILE 'b'  VTK(u) PRINTONLY"));
  EXPECT_EQ(list(pderec::kMonitorItems), (std::vector<int>{1}));
  // A bare PNG takes the default width 1024 and the value 0. PNG(800) sets the width and the value
  // becomes 1, while PNG(800, 3) sets both.
  EXPECT_EQ(plot(2).picture_width[plotrec::kPNG], 1024);
  EXPECT_EQ(plot(2).picture_value[plotrec::kPNG], 0);
  EXPECT_EQ(plot(3).picture_width[plotrec::kPNG], 800);
  EXPECT_EQ(plot(3).picture_value[plotrec::kPNG], 1);
  EXPECT_EQ(plot(3).file_given, 1);
  EXPECT_EQ(plot(4).picture_value[plotrec::kPNG], 3);
  // Each picture format has its own slot, so the 800 given to PNG does not reach EPS.
  EXPECT_EQ(plot(4).picture_width[plotrec::kEPS], 1024);
  EXPECT_EQ(plot(5).kind, xferexport);
  EXPECT_EQ(plot(5).args.length(), 0);
  // ACUMESH shares its kind with another export. The flavour tells them apart, and merging is
  // switched on.
  EXPECT_EQ(plot(6).kind, tecpexport);
  EXPECT_EQ(plot(6).flavour, 1);
  EXPECT_EQ(plot(6).merge, 1);
  // One count serves both directions, and the third stays 0.
  EXPECT_EQ(plot(7).printcounts[0], 20);
  EXPECT_EQ(plot(7).printcounts[1], 20);
  EXPECT_EQ(plot(7).printcounts[2], 0);
  EXPECT_STREQ(plot(7).format.c_str(), "#5");
  EXPECT_EQ(plot(9).printonly, 1);
  // Contours with PNG, EPS or PRINT remain plots. Only statements that are exports themselves are
  // listed.
  EXPECT_EQ(list(pderec::kExportItems), (std::vector<int>{5, 6, 8, 9}));

  struct row {
    const char* statement;
    const char* text;
  };
  // FILE needs something that writes a file, and PRINT does not count as that.
  const row rows[] = {
      {"CONTOUR(u) FILE 'a'", "No EXPORT has been specified"},
      {"CONTOUR(u) FILE 'a' PRINT", "No EXPORT has been specified"},
      {"CDF()", "Unrecognized plot control"},
      {"CONTOUR(u) PRINT *", "* option no longer supported.\nUse PRINT or TRANSFER"},
  };
  for (const row& r : rows) EXPECT_EQ(msg(steady(std::string("PLOTS ") + r.statement)), r.text) << r.statement;
}

TEST_F(PlotsTest, CubicExportsPauseAndStopABatchRun) {
  RecordingFrontend front;
  // An answer of 1 lets the run go on after the message, so the plot is still recorded below.
  front.pause_answer = 1;
  load(steady("PLOTS TECPLOT(u)", "SELECT CUBIC\n"));
  ASSERT_EQ(front.messages.size(), 1u);
  EXPECT_EQ(front.messages[0].text, "Can't Generate TECPLOT Output from CUBIC basis");
  EXPECT_EQ(rec->plots.used, 1);
  // A batch run cannot ask: it stops.
  rec = std::make_unique<pderec>(nullptr, bstring("test"), bstring((dir.path() + "/").c_str()), 1, true);
  // This record is made by hand to set the batch argument, so its parse object must be attached
  // here before parse is called.
  rec->parser = new parse_pde(rec.get());
  EXPECT_NE(parse(steady("PLOTS VTK(u)", "SELECT CUBIC\n")).kind, 0);
  // The count is still the one message from the first run: the batch run stops with an error and
  // shows none.
  EXPECT_EQ(front.messages.size(), 1u);
  EXPECT_EQ(rec->plots.used, 0);
}

TEST_F(PlotsTest, PlotTimes) {
  load(timed("PLOTS\n  FOR T = 0 BY 0.25 TO 1  CONTOUR(u)  TABLE(u)\n  FOR T = 0, 1 2 BY 2 TO 6  CONTOUR(v)\n"
             "  FOR CYCLE = 5  CONTOUR(u)\n  FOR TIME = 3 BY 1 TO 2  CONTOUR(u)\nMONITORS\n  FOR T = 7 CONTOUR(u)"));
  // Four FOR clauses under PLOTS and one under MONITORS give five time records.
  ASSERT_EQ(rec->timerecs.count, 5);
  EXPECT_EQ(times(1), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  // One FOR clause governs all statements up to the next, and plots and exports are listed apart.
  EXPECT_EQ(rec->timerecs[1].plots.length(), 1);
  EXPECT_EQ(rec->timerecs[1].exports.length(), 1);
  // The comma between times is optional, and BY starts from the last time listed: 2, then 4 and 6.
  EXPECT_EQ(times(2), (std::vector<double>{0, 1, 2, 4, 6}));
  EXPECT_EQ(rec->timerecs[3].cycle, 5);
  EXPECT_EQ(times(4), (std::vector<double>{3, 2}));
  EXPECT_EQ(rec->timerecs[5].monitor, 1);
  // The latest time is taken over plots and monitors together, here from the monitor's T = 7.
  EXPECT_EQ(rec->plot_tmax, 7);
  load(timed("PLOTS FOR T = 1, 5, 3 CONTOUR(u)"));
  // This is the largest time, not the last one written.
  EXPECT_EQ(rec->plot_tmax, 5);

  struct row {
    const char* sections;
    const char* text;
  };
  // A step is also zero when adding it changes nothing: 1e20 + 1 is still 1e20 in a double. The
  // last row asks for 1 / 1e-12 = 1e12 times, which is far over the limit, and the count is worked
  // out before the list grows.
  const row rows[] = {
      {"PLOTS CONTOUR(u)", "No Plot Time Specified"},
      {"PLOTS FOR T = 1 CONTOUR(u) MONITORS CONTOUR(u)", "No Plot Time Specified"},
      {"PLOTS FOR CYCLE = 5 1 CONTOUR(u)", "Mixed Plot Time Forms"},
      {"PLOTS FOR CYCLE = 5 BY 1 TO 2 CONTOUR(u)", "Mixed Plot Time Forms"},
      {"PLOTS FOR STEP = 2 CONTOUR(u)", "Illegal name"},
      {"PLOTS FOR T = 0 BY 0 TO 1 CONTOUR(u)", "ZERO time interval"},
      {"PLOTS FOR T = 0 BY -1 TO 3 CONTOUR(u)", "NEGATIVE time interval"},
      {"PLOTS FOR T = 1e20 BY 1 TO 2e20 CONTOUR(u)", "ZERO time interval"},
      {"MONITORS FOR CYCLE = -3 CONTOUR(u)", "NEGATIVE time interval"},
      // More times than a list holds: refused at the step before any is listed.
      {"PLOTS FOR T = 0 BY 1e-12 TO 1 CONTOUR(u)",
       "Too many plot times (1e+12 in this BY ... TO run): at most 134217726"},
  };
  for (const row& r : rows) EXPECT_EQ(msg(timed(r.sections)), r.text) << r.sections;
  // A run whose end lies below the last time appends only the end, whatever its step.
  load(timed("PLOTS FOR T = 5 BY -1 TO 3 CONTOUR(u)  FOR T = 5 BY 1 TO 3 CONTOUR(u)"));
  // The end is compared with the last time before the step is looked at. That is why BY -1 passes
  // here, although 0 BY -1 TO 3 is refused above.
  EXPECT_EQ(times(1), (std::vector<double>{5, 3}));
  EXPECT_EQ(times(2), (std::vector<double>{5, 3}));
}

// The plot index and the table index are 16 bits: the next one is refused, not wrapped.
TEST_F(PlotsTest, TheListsAreFull) {
  make_record(1);
  // Fills the list to its limit, so the CONTOUR that follows is the first plot too many.
  // message_of is used because msg would start again with an empty record.
  for (int i = 1; i <= plotrecvector::kMaxPlots; ++i) rec->plots.push();
  EXPECT_EQ(message_of(steady("PLOTS CONTOUR(u)")), "Too Many Plots");
  Tablevec& list = rec->formulas->param_table.tables;
  // 65535 is the largest 16-bit index, and one more would wrap to 0.
  tables::resize(list, 65535, 65535);
  rt_exception e = raised([&] { tables::new_table(reader(), bstring("k.tbl"), textlocator{}); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "Too Many Tables");
}

}  // namespace
