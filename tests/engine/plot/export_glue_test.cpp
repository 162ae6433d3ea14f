// Export items of a solved problem through plot production: TRANSFER files and the
// restart dump read back by the TRANSFER reader, VTK files read by a small parser here,
// and a file that cannot be opened.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/textfile.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/mesh/xfer.h"
#include "engine/reader/ftoken.h"
#include "engine/reader/transfer_read.h"
#include "production_fixture.h"
#include "support/mesh_builders.h"
#include "support/ncdump_values.h"
#include "support/recording_mesh.h"
#include "support/run_tool.h"
#include "support/table_text.h"

namespace {

// The source term is chosen so that u = x*(1-x)*y*(1-y) solves the problem: its Laplacian is
// -2*(x*(1-x) + y*(1-y)) and it vanishes on all four sides. Tests that compare u with this product
// depend on it. Both arguments are pasted in as whole script lines, so each must end with a
// newline; select continues the SELECT section and may be empty.
std::string plate_script(const std::string& select, const std::string& plots) {
  return "TITLE 'plate'\nSELECT\n  errlim = 1e-3\n" + select +
         "VARIABLES\n  u\nDEFINITIONS\n  c = 2.5\nEQUATIONS\n"
         "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 'plate'\n    START(0, 0)\n"
         "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n" +
         plots + "END\n";
}

// The heat plate integrated a few steps.
const char* const kHeat =
    "TITLE 'heat'\nSELECT\n  errlim = 1e-3\n  smoothinit = off\nVARIABLES\n  u\nINITIAL VALUES\n"
    "  u = sin(pi*x)*sin(pi*y)\nEQUATIONS\n  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
    "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 0.01\nEND\n";

// Installed by load() as the reader's mesh maker. It ignores its argument and returns a new
// recording mesh, so a file can be read without a real problem behind the xfer.
coremesh* stand_in(pderec*) { return new recording_mesh(0); }

// Solves scripts through the production fixture, then reads the written files back. load() leaves
// what it read in x and m, and the tests compare those with the solved problem, going from file
// rows to mesh nodes through m->nodeids.
class ExportGlue : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    meshes::startup_tables();
  }
  // Reads a TRANSFER file as a script's TRANSFERMESHTIME does.
  bool load(const std::string& path, std::string& error) {
    // The mesh maker is shared state outside this object, so the previous one is kept and put back
    // at the end of load().
    const xfer::mesh_maker before = xfer::set_mesh_maker(stand_in);
    x.reset(new xfer(nullptr));
    m.reset(new mesh_transfer_rec());
    x->meshwanted = true;
    // With both flags set the reader takes the mesh and also the time and step, which the restart
    // test compares.
    x->timewanted = true;
    x->filename.assign(path.c_str());
    textfile file;
    file.load_text(folder.read(path).c_str());
    ttoken tokens;
    tokens.file = &file;
    x->tokenizer = &tokens;
    // Stays false unless load_transfer returns normally. A raised rt_exception is caught, so the
    // cleanup below runs for a refused file as well.
    bool ok = false;
    try {
      transfer::load_transfer(*x, textlocator{nullptr, 1, 1}, *m);
      ok = true;
    } catch (const rt_exception& e) {
      // The text may be null, and a std::string cannot be assigned from null, so an empty message
      // stands in for it. On success error is left untouched.
      error = e.text() ? e.text() : "";
    }
    // tokens and file are locals of this call while x lives on in the fixture, so the pointer is
    // cleared before they go out of scope.
    x->tokenizer = nullptr;
    xfer::set_mesh_maker(before);
    return ok;
  }
  // Both stay alive after load() for the test to inspect, and the next load() replaces them.
  std::unique_ptr<xfer> x;
  std::unique_ptr<mesh_transfer_rec> m;
};

// A round trip: the text written for u, c and u/2 is parsed again and each value compared with the
// solution it came from. The variables keep their order, so they are numbers 1, 2 and 3 in the
// reader.
TEST_F(ExportGlue, ATransferExportComesBackThroughTheReader) {
  pderec& p = solve("plate", plate_script("", "  TRANSFER(u, c, u/2)\n"));
  // The steady tests call the export step themselves; the timed scripts further down have their
  // files written while solve() runs.
  doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
  const std::string text = folder.read("plate_01.dat");
  ASSERT_FALSE(text.empty());
  // A name that is no identifier is quoted; the constant is written once.
  EXPECT_NE(text.find("\n 3 VARIABLES\nu\nc = 2.5 \n\"u/2\"\n"), std::string::npos) << text.substr(0, 400);
  std::string error;
  ASSERT_TRUE(load("plate_01.dat", error)) << error;
  const compmesh& mesh = problem_mesh(&p);
  ASSERT_GE(x->varvalues.length(), 3);
  // A zero here marks c as a variable without nodal values, so its single value sits in slot 1 and
  // must not be indexed by node.
  EXPECT_EQ(x->varnodal[2], 0);
  EXPECT_EQ(x->varvalues[2][1], 2.5);
  // Row n of the file belongs to mesh node nodeids[n], which need not equal n. Both lists count
  // from 1, and the id is checked against the mesh before it is used as an index into the
  // solution.
  for (int n = 1; n <= m->nodeids.length(); ++n) {
    const int id = m->nodeids[n];
    ASSERT_GE(id, 1);
    ASSERT_LE(id, mesh.NODES);
    const double u = p.solution[1][id];
    // The tolerance is relative for large values and absolute below 1. Here u is at most about
    // 1/16, so 1e-11 itself applies.
    EXPECT_NEAR(x->varvalues[1][n], u, 1e-11 * std::max(1.0, std::fabs(u))) << id;
    EXPECT_NEAR(x->varvalues[3][n], u / 2, 1e-11 * std::max(1.0, std::fabs(u))) << id;
  }
}

// The dump must carry enough to resume from: nodal values, the time reached and the step. The
// script has no plots, so the file comes from the explicit restart_dump call.
TEST_F(ExportGlue, TheRestartDumpKeepsValuesTimeAndStep) {
  pderec& p = solve("heat", kHeat);
  control::restart_dump(&p);
  ASSERT_TRUE(std::filesystem::exists(folder.file("heat.rst")));
  std::string error;
  ASSERT_TRUE(load("heat.rst", error)) << error;
  // Time and step are compared relative to their own size, because a step can be far smaller than
  // 1 and an absolute bound could then accept a wrong one.
  EXPECT_NEAR(x->time, p.time, 1e-11 * std::fabs(p.time));
  EXPECT_NEAR(x->deltat, p.dt, 1e-11 * std::fabs(p.dt));
  const compmesh& mesh = problem_mesh(&p);
  int checked = 0;
  for (int n = 1; n <= m->nodeids.length(); ++n) {
    const int id = m->nodeids[n];
    ASSERT_GE(id, 1);
    ASSERT_LE(id, mesh.NODES);
    EXPECT_NEAR(x->varvalues[1][n], p.solution[1][id], 1e-11) << id;
    ++checked;
  }
  // Without this count an empty or shortened node list would pass the loop above unnoticed. It
  // counts rows, not distinct nodes, hence the lower bound.
  EXPECT_GE(checked, mesh.NODES);
  EXPECT_NEAR(p.time, 0.01, 1e-12);
}

// A VTK legacy file as an outside program reads it: points, cells and point arrays.
struct vtk_file {
  // Three numbers a point, also for plane and 1-D meshes, so point i starts at xyz[3 * i].
  std::vector<double> xyz;
  std::vector<int> types;
  // One value a point under each exported name, in the order of the points.
  std::map<std::string, std::vector<double>> arrays;
};

// Scans word by word and acts on three keywords. Everything else, the cells' node lists included,
// passes by as unknown words. POINTS has to come before SCALARS, because the length of an array is
// taken from the points already read.
vtk_file read_vtk(const std::string& text) {
  vtk_file v;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    int n = 0;
    if (word == "POINTS") {
      std::string kind;
      in >> n >> kind;
      v.xyz.resize(size_t(3 * n));
      for (double& d : v.xyz) in >> d;
    } else if (word == "CELL_TYPES") {
      in >> n;
      v.types.resize(size_t(n));
      for (int& t : v.types) in >> t;
    } else if (word == "SCALARS") {
      // Four words stand between the keyword and the numbers: the name, the kind, then the lookup
      // table's keyword and its name. Reading one too few would make the first number fail and
      // leave the array without its values.
      std::string name, kind, lookup, table;
      in >> name >> kind >> lookup >> table;
      // An array of another kind is not stored; its numbers are then skipped as unknown words by
      // the outer loop.
      if (kind != "FLOAT") continue;
      std::vector<double>& a = v.arrays[name];
      a.resize(v.xyz.size() / 3);
      for (double& d : a) in >> d;
    }
  }
  return v;
}

// The two items test different things: u carries the solver's error and gets 1e-3, while x+2*y is
// evaluated directly at each point and must agree to about 1e-5.
TEST_F(ExportGlue, AVtkExportHoldsTheSolutionAtItsPoints) {
  pderec& p = solve("plate", plate_script("", "  VTK(u, x+2*y)\n"));
  doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
  const vtk_file v = read_vtk(folder.read("plate_01.vtk"));
  const size_t points = v.xyz.size() / 3;
  ASSERT_GT(points, 3u);
  ASSERT_EQ(v.arrays.count("u"), 1u);
  // The blank-free name keeps its characters.
  ASSERT_EQ(v.arrays.count("x+2*y"), 1u);
  for (int t : v.types) EXPECT_EQ(t, 22);  // quadratic triangles
  for (size_t i = 0; i < points; ++i) {
    // These are point coordinates; the local x hides the fixture's x, which holds the transfer
    // reader.
    const double x = v.xyz[3 * i], y = v.xyz[3 * i + 1];
    EXPECT_NEAR(v.arrays.at("u")[i], x * (1 - x) * y * (1 - y), 1e-3) << x << " " << y;
    EXPECT_NEAR(v.arrays.at("x+2*y")[i], x + 2 * y, 1e-5 * (1 + std::fabs(x + 2 * y))) << x << " " << y;
  }
}

// Each row names a file in a folder that does not exist. The export has to return normally after
// one message and must leave nothing at that path.
TEST_F(ExportGlue, AFileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  struct row {
    const char* select;
    const char* plots;
    const char* message;
    // The same path as in the script, looked up inside the test's folder.
    const char* absent;
  };
  const row rows[] = {
      {"", "  TRANSFER(u) FILE 'no/such/folder/res.dat'\n", "Can't Open TRANSFER Output File", "no/such/folder/res.dat"},
      {"", "  VTK(u) FILE 'no/such/folder/res.vtk'\n", "Can't Open VTK Output File", "no/such/folder/res.vtk"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.plots);
    pderec& p = solve("plate", plate_script(w.select, w.plots));
    // Someone is there to answer: the report is a Continue/Edit box.
    p.batch = 0;
    // Solving may have shown messages of its own, so only the growth during the export is judged:
    // exactly one more.
    const size_t before = front.messages_copy().size();
    doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
    const auto messages = front.messages_copy();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().text, w.message);
    EXPECT_FALSE(std::filesystem::exists(folder.file(w.absent)));
  }
}

}  // namespace

namespace {

// A TecPlot point file as an outside program reads it: its title, variables and zones
// with their node values and element rows.
struct tec_zone {
  // The ZONE line; for a zone with a time the line after it is joined on with a newline, so a test
  // can match both as one string.
  std::string line;
  // The counts the header declares. The rows actually read may be fewer, so compare them with the
  // sizes of nodes and cells.
  int n = 0, e = 0;
  std::vector<std::vector<double>> nodes;
  std::vector<std::vector<int>> cells;
};
struct tec_file {
  std::string title, variables;
  std::vector<tec_zone> zones;
};

// columns is the number of values in a node row, coordinates included, and corners the number of
// node numbers in an element row. An export of u and x+2*y on a plane mesh has 2 + 2 = 4 columns,
// and its triangles have 3 corners.
tec_file read_tecplot(const std::string& text, int columns, int corners) {
  tec_file t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 can only match at the start of the line, so it serves as a prefix
    // test. The offsets 6 and 10 are the lengths of the two keywords.
    if (line.rfind("TITLE=", 0) == 0) t.title = line.substr(6);
    else if (line.rfind("VARIABLES=", 0) == 0) t.variables = line.substr(10);
    else if (line.rfind("ZONE ", 0) == 0) {
      tec_zone z;
      z.line = line;
      // If the line does not have this form the counts stay 0 and no rows are taken for the zone.
      std::sscanf(line.c_str(), "ZONE N=%d E=%d", &z.n, &z.e);
      // The second header line must be consumed here, or it would be read as the first node row
      // and shift all rows after it.
      if (line.find("TIME=") != std::string::npos) std::getline(in, line), z.line += "\n" + line;
      // The count is tested before getline, so the loop stops without swallowing the first element
      // row. At the end of the text it stops early with fewer rows than declared.
      for (int i = 0; i < z.n && std::getline(in, line); ++i) {
        std::istringstream row(line);
        // The row starts as zeros, so values missing from a short line read as 0.
        z.nodes.emplace_back(size_t(columns));
        for (double& v : z.nodes.back()) row >> v;
      }
      for (int i = 0; i < z.e && std::getline(in, line); ++i) {
        std::istringstream row(line);
        z.cells.emplace_back(size_t(corners));
        for (int& v : z.cells.back()) row >> v;
      }
      t.zones.push_back(z);
    }
  }
  return t;
}

// Both formats take only straight cells, so each quadratic triangle is split at its side middles
// into four. Two export items in one script also show the numbering: the file number is the item's
// place in the list, 01 for TECPLOT and 02 for VTKLIN.
TEST_F(ExportGlue, TecPlotAndLinearVtkWriteStraightCells) {
  pderec& p = solve("plate", plate_script("", "  TECPLOT(u, x+2*y)\n  VTKLIN(u)\n"));
  doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
  const compmesh& mesh = problem_mesh(&p);
  int cells = 0;
  // Cell numbers up to NCELLS can include cells no longer in use; these are not exported and must
  // not enter the expected count.
  for (int c = 1; c <= mesh.NCELLS; ++c) cells += mesh.cell_in_use(c) ? 1 : 0;
  const tec_file t = read_tecplot(folder.read("plate_01.dat"), 4, 3);
  EXPECT_EQ(t.title, "\"plate - u\"");
  EXPECT_EQ(t.variables, "\"X\",\"Y\",\"u\",\"x+2*y\"");
  ASSERT_EQ(t.zones.size(), 1u);
  const tec_zone& z = t.zones[0];
  // The region's name titles the zone; each quadratic cell is four triangles.
  EXPECT_EQ(z.line, "ZONE N=" + std::to_string(z.n) + " E=" + std::to_string(4 * cells) +
                        " ET=TRIANGLE F=FEPOINT T=\"plate\"");
  // Declared and read counts must agree, which catches a file with too few rows.
  ASSERT_EQ(z.nodes.size(), size_t(z.n));
  ASSERT_EQ(z.cells.size(), size_t(z.e));
  for (const auto& row : z.cells)
    for (int k : row) {
      // Element rows name nodes by their place in the zone, counted from 1.
      EXPECT_GE(k, 1);
      EXPECT_LE(k, z.n);
    }
  for (const auto& v : z.nodes) {
    EXPECT_NEAR(v[2], v[0] * (1 - v[0]) * v[1] * (1 - v[1]), 1e-3);
    EXPECT_NEAR(v[3], v[0] + 2 * v[1], 1e-5 * (1 + std::fabs(v[3])));
  }
  const vtk_file v = read_vtk(folder.read("plate_02.vtk"));
  // 5 is VTK's linear triangle, where the plain VTK export above has the quadratic type 22.
  EXPECT_EQ(v.types, std::vector<int>(size_t(4 * cells), 5));
}

// Linear VTK values every point where it lies, at every order: the cubic triangle's
// split adds a centre point of its own, which is valued inside its parent cell.
TEST_F(ExportGlue, LinearVtkValuesEveryPointOfTheSplitMesh) {
  struct row {
    const char* name;
    int order;
    // Chooses the 1-D bar instead of the plate. Its equation u'' = -2 with u = 0 at both ends has
    // the solution x*(1-x).
    bool line;
  } rows[] = {{"plate 2", 2, false}, {"plate 3", 3, false}, {"bar 3", 3, true}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    const std::string select = "  order = " + std::to_string(w.order) + "\n";
    const std::string script =
        w.line ? "TITLE 'bar'\nCOORDINATES\n  cartesian1\nSELECT\n  errlim = 1e-4\n" + select +
                     "VARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + 2 = 0\nBOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n"
                     "    LINE TO (1) POINT VALUE(u) = 0\nPLOTS\n  VTKLIN(u, x*(1-x))\nEND\n"
               : plate_script(select, "  VTKLIN(u, x*(1-x)*y*(1-y))\n");
    pderec& p = solve("lin", script);
    // The solved mesh's own node count, against which points added by the split show up.
    const int nodes = problem_mesh(&p).NODES;
    doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
    const vtk_file v = read_vtk(folder.read("lin_01.vtk"));
    const size_t points = v.xyz.size() / 3;
    ASSERT_GT(points, 3u);
    // Only the cubic triangles gain points (their centres).
    if (w.order == 3 && !w.line) {
      EXPECT_GT(points, size_t(nodes));
    }
    const std::vector<double>& u = v.arrays.at("u");
    // The closed form is exported as a second item. If a point were valued in the wrong place,
    // this item would miss by more than 1e-5 even where u still looked plausible.
    const std::vector<double>& exact = v.arrays.at(w.line ? "x*(1-x)" : "x*(1-x)*y*(1-y)");
    int wrong = 0;
    for (size_t i = 0; i < points; ++i) {
      const double x = v.xyz[3 * i], y = v.xyz[3 * i + 1];
      const double want = w.line ? x * (1 - x) : x * (1 - x) * y * (1 - y);
      // The whole condition is evaluated before ?:, so a point adds 1 if either value is off.
      // Counting gives one message for each row instead of one for each point.
      wrong += std::fabs(u[i] - want) > 1e-3 || std::fabs(exact[i] - want) > 1e-5 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "of " << points << " points";
    rec.reset();
  }
}

// On the axis of a cylinder a TecPlot node is valued just off the axis: 1/r is finite
// there, and every other node keeps its own value.
TEST_F(ExportGlue, TecPlotValuesOnTheAxisAreTakenJustOffIt) {
  // NATURAL(u) = 0 on both ends and on the axis leaves u dependent on r only. 1/r is the second
  // item because it has no finite value at r = 0.
  pderec& p = solve("disk",
                    "TITLE 'disk'\nCOORDINATES\n  ycylinder('r', 'z')\nSELECT\n  errlim = 1e-3\nVARIABLES\n  u\n"
                    "EQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 'disk'\n    START(0, 0)\n"
                    "    NATURAL(u) = 0\n    LINE TO (1, 0)\n    VALUE(u) = 0\n    LINE TO (1, 1)\n"
                    "    NATURAL(u) = 0\n    LINE TO (0, 1) TO CLOSE\nPLOTS\n  TECPLOT(u, 1/r)\nEND\n");
  doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
  const tec_file t = read_tecplot(folder.read("disk_01.dat"), 4, 3);
  ASSERT_EQ(t.zones.size(), 1u);
  ASSERT_NE(p.domain, nullptr);
  // The distance from the axis at which the values there are expected, so 1/r should come out as
  // 1/tolerance.
  const double tolerance = p.domain->bounds.fuzz;
  ASSERT_GT(tolerance, 0);
  int on_axis = 0;
  for (const auto& v : t.zones[0].nodes) {
    // u = 1 - r^2 solves the cylinder's Laplacian with the source 4.
    EXPECT_NEAR(v[2], 1 - v[0] * v[0], 1e-2);
    ASSERT_TRUE(std::isfinite(v[3])) << v[0] << " " << v[1];
    // The written coordinate is still exactly 0: only the point of evaluation moves off the axis,
    // not the node in the file.
    if (v[0] == 0) {
      ++on_axis;
      // 1/r at the coordinate tolerance, not the evaluator's stand-in for a division by zero.
      EXPECT_NEAR(v[3], 1 / tolerance, 1e-5 / tolerance);
    } else {
      EXPECT_NEAR(v[3], 1 / v[0], 1e-5 / v[0]);
    }
  }
  // Makes sure the axis branch was really exercised.
  EXPECT_GT(on_axis, 0);
}

TEST_F(ExportGlue, AMergedTecPlotExportAppendsZonesWithTheirTimes) {
  std::string script = kHeat;
  // The script's only END line gives way to a plot section that ends with its own END; 4 is the
  // length of "END\n". The FOR clause asks for two outputs, at 0.005 and 0.01.
  script.replace(script.find("END\n"), 4, "PLOTS\n  FOR t = 0.005 BY 0.005 TO 0.01\n    TECPLOT(u)\nEND\n");
  pderec& p = solve("heat", script);
  (void)p;
  const std::string text = folder.read("heat_01.dat");
  // Three columns: X, Y and u.
  const tec_file t = read_tecplot(text, 3, 3);
  EXPECT_EQ(t.title, "\"heat - u\"");
  // One header, then a zone per output.
  EXPECT_EQ(text.find("TITLE="), text.rfind("TITLE="));
  ASSERT_EQ(t.zones.size(), 2u) << text.substr(0, 300);
  const char* times[] = {"0.005", "0.01"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The expected text runs across the newline at which read_tecplot joined the two header lines,
    // so TIME inside the zone's title and SOLUTIONTIME on the next line are checked together.
    EXPECT_NE(t.zones[i].line.find(std::string(" TIME=") + times[i] + "\"\nSOLUTIONTIME=" + times[i] + " STRANDID=1"),
              std::string::npos)
        << t.zones[i].line;
  }
}

}  // namespace

namespace {

// Without the ncdump tool the files cannot be read back, so the test is skipped rather than
// failed. The first part covers a steady grid, the second a timed one with two records.
TEST_F(ExportGlue, NetCdfExportsHoldTheGridValuesAndARecordPerOutput) {
  if (!ncdump_installed()) GTEST_SKIP() << "ncdump is not installed";
  {
    pderec& p = solve("plate", plate_script("  cdfgrid = 5\n", "  CDF(u)\n"));
    doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
    // The exports are closed before another program reads the file.
    exporter::close_exports(&p);
    // Error output is merged into the text, so a failing ncdump explains itself in the assertion
    // messages.
    const std::string text = run_tool("ncdump " + folder.file("plate_01.cdf") + " 2>&1");
    // A steady export has no record dimension.
    EXPECT_EQ(text.find("UNLIMITED"), std::string::npos) << text;
    const std::vector<double> x = ncdump_values(text, "X"), y = ncdump_values(text, "Y"), u = ncdump_values(text, "u");
    ASSERT_EQ(x.size(), 5u) << text;
    // A count given for x only serves y as well.
    ASSERT_EQ(y.size(), 5u) << text;
    // 5 x 5 grid values with y running fastest: the value at x[i], y[j] is u[5 * i + j], so x[2],
    // y[3] is entry 13.
    ASSERT_EQ(u.size(), 25u) << text;
    for (size_t i = 0; i < 5; ++i)
      for (size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(u[5 * i + j], x[i] * (1 - x[i]) * y[j] * (1 - y[j]), 1e-3) << x[i] << " " << y[j];
  }
  std::string script = kHeat;
  script.replace(script.find("END\n"), 4, "PLOTS\n  FOR t = 0.005 BY 0.005 TO 0.01\n    CDF(u)\nEND\n");
  pderec& p = solve("heat", script);
  exporter::close_exports(&p);
  const std::string text = run_tool("ncdump " + folder.file("heat_01.cdf") + " 2>&1");
  EXPECT_NE(text.find("UNLIMITED ; // (2 currently)"), std::string::npos) << text.substr(0, 400);
  // The record is named after the time coordinate.
  ASSERT_GE(p.coord_names.length(), 4);
  // Time is the fourth coordinate name, counted from 1, which is why at least four names are
  // required first.
  const std::vector<double> t = ncdump_values(text, p.coord_names[4].c_str());
  ASSERT_EQ(t.size(), 2u) << text.substr(0, 400);
  EXPECT_NEAR(t[0], 0.005, 1e-7);
  EXPECT_NEAR(t[1], 0.01, 1e-7);
}

}  // namespace

namespace {

// A moving mesh is sampled where its nodes are now. In 1-D the mover bends the cells'
// inner nodes off their middles: a grid point is found where the movers put it, so x
// and every definition there are those of the printed point.
TEST_F(ExportGlue, GridExportsOfAMovingMeshSampleItWhereItIsNow) {
  if (!ncdump_installed()) GTEST_SKIP() << "ncdump is not installed";
  static constexpr double kPi = 3.14159265358979323846;
  struct row {
    const char* name;
    std::string script;
    int dimension;
    size_t points;
    // The item compared with exact(); the other exported item is x itself in each script.
    const char* item;
    // The first item is a definition of the closed form, exact at every point.
    bool definition;
    // Follows from the mover's equation. In "stretched" a point moves as x0*(1 + t), so the end 1
    // is at 2 when t = 1; in "growing" it moves as x0*exp(t) and reaches e; in "bent" the speed
    // sin(pi*x) is zero at both ends, so the end stays at 1.
    double high;                          // the moved domain's upper end
    // Written in present coordinates, not starting ones. For "stretched", u = x^2 + 2*t satisfies
    // dt(u) = dxx(u), since both sides are 2, and gives x^2 + 2 at t = 1.
    double (*exact)(double x, double y);  // the first item at the export's time
  } rows[] = {
      {"stretched", "TITLE 'bar'\nCOORDINATES\n  cartesian1\nSELECT\n  smoothinit = off\nVARIABLES\n"
                    "  u (threshold = 1e-3)\n  xm = MOVE(x)\nINITIAL VALUES\n  u = x^2\n  xm = x\nEQUATIONS\n"
                    "  u: dt(u) = dxx(u)\n  xm: dt(xm) = x/(1 + t)\nBOUNDARIES\n  REGION 1\n"
                    "    START(0) POINT VALUE(u) = 2*t\n    LINE TO (1) POINT NATURAL(u) = -2*x\nTIME 0 TO 1\n"
                    "PLOTS\n  FOR t = 1\n    CDF(u, x) POINTS = 5\n    TABLE(u, x) POINTS = 5\nEND\n",
       1, 5, "u", false, 2, [](double x, double) { return x * x + 2; }},
      {"bent", "TITLE 'bent'\nCOORDINATES\n  cartesian1\nSELECT\n  smoothinit = off\nVARIABLES\n"
               "  u (threshold = 1e-3)\n  xm = MOVE(x)\nDEFINITIONS\n  uex = exp(-pi^2*t)*sin(pi*x)\n"
               "INITIAL VALUES\n  u = sin(pi*x)\n  xm = x\nEQUATIONS\n  u: dt(u) = dxx(u)\n"
               "  xm: dt(xm) = sin(pi*xm)\nBOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n"
               "    LINE TO (1) POINT VALUE(u) = 0\nTIME 0 TO 0.1\nPLOTS\n  FOR t = 0.1\n"
               "    CDF(uex, x) POINTS = 9\n    TABLE(uex, x) POINTS = 9\nEND\n",
       1, 9, "uex", true, 1, [](double x, double) { return std::exp(-kPi * kPi * 0.1) * std::sin(kPi * x); }},
      {"growing", "TITLE 'grow'\nSELECT\n  ngrid = 4\n  smoothinit = off\nVARIABLES\n  u (threshold = 0.1)\n"
                  "  xm = MOVE(x)\n  ym = MOVE(y)\nINITIAL VALUES\n  u = x*y\n  xm = x\n  ym = y\nEQUATIONS\n"
                  "  u: div(grad(u)) = 0\n  xm: dt(xm) = x\n  ym: dt(ym) = y\nBOUNDARIES\n  REGION 1\n"
                  "    START(0, 0)\n    VALUE(u) = x*y\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                  "TIME 0 TO 1\nPLOTS\n  FOR t = 1\n    CDF(u, x) POINTS = 5\n    TABLE(u, x) POINTS = 5\nEND\n",
       2, 5, "u", false, std::exp(1.0), [](double x, double y) { return x * y; }},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    pderec& p = solve(w.name, w.script);
    exporter::close_exports(&p);
    const compmesh& mesh = problem_mesh(&p);
    // The movers' own time error leaves the end near its closed form.
    EXPECT_NEAR(mesh.bounds_max.x, w.high, 1e-2 * w.high);
    const std::string text = run_tool("ncdump " + folder.file(std::string(w.name) + "_01.cdf") + " 2>&1");
    const std::vector<double> x = ncdump_values(text, "X");
    // A bar gets a single y of 0, so the loops over i and j below serve both dimensions.
    const std::vector<double> y = w.dimension == 2 ? ncdump_values(text, "Y") : std::vector<double>{0};
    ASSERT_EQ(x.size(), w.points) << text;
    // The grid is held to the mesh's own bounds at 1e-6, much tighter than the closed form above:
    // it has to follow the mesh as it actually moved, including the mover's error.
    EXPECT_NEAR(x.front(), mesh.bounds_min.x, 1e-6);
    EXPECT_NEAR(x.back(), mesh.bounds_max.x, 1e-6);
    if (w.dimension == 2) {
      EXPECT_NEAR(y.back(), mesh.bounds_max.y, 1e-6);
    }
    const std::vector<double> u = ncdump_values(text, w.item);
    // Lower-case x is the exported item, evaluated in the mesh; upper-case X is the grid's axis.
    // Their agreement shows that each value was taken at the point printed for it.
    const std::vector<double> cx = ncdump_values(text, "x");
    ASSERT_EQ(u.size(), x.size() * y.size()) << text;
    ASSERT_EQ(cx.size(), u.size()) << text;
    // TABLE is the second item, hence tbl02, and its first output gives the _1.
    const table_file t = read_table(folder.read(std::string(w.name) + "_1.tbl02"));
    ASSERT_EQ(t.axes.size(), size_t(w.dimension));
    ASSERT_EQ(t.data.size(), 2u);
    ASSERT_EQ(t.axes[0].size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
      for (size_t j = 0; j < y.size(); ++j) {
        const size_t k = i * y.size() + j;  // the last coordinate fastest
        EXPECT_NEAR(cx[k], x[i], 1e-6) << x[i];
        EXPECT_NEAR(u[k], w.exact(x[i], y[j]), 1e-3) << x[i] << " " << y[j];
        // The table: the first axis fastest, in full precision.
        const double tx = t.axes[0][i], ty = w.dimension == 2 ? t.axes[1][j] : 0;
        // The table's order is the reverse of the CDF's. On a 5 x 5 grid, i = 2 and j = 3 is entry
        // 13 in the CDF but 3 * 5 + 2 = 17 here.
        const size_t m = j * x.size() + i;
        EXPECT_NEAR(t.data[1][m], tx, 1e-9) << tx;
        // A definition is computed directly from the point and must match to 1e-9; a solved u
        // still carries the solver's error.
        EXPECT_NEAR(t.data[0][m], w.exact(tx, ty), w.definition ? 1e-9 : 1e-3) << tx;
      }
    rec.reset();
  }
}

}  // namespace
