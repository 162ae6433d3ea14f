// VTK exports read back by VTK's own reader: points, cell types and connectivity, the
// item arrays, and VTK's integration of the domain and of a linear field, which shows a
// wrong node order of quadratic cells.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/plot/vtk_write.h"
#include "support/linear_field.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// The reference for the integrals. Because the field is linear, its integral over a domain is the
// measure times its value at the centroid, so no quadrature is needed in the tests.
double field(const dpoint3& p) { return linear_field(p); }

// What VTK's reader saw.
struct vtk_view {
  int points = 0;
  int cells = 0;
  std::vector<int> types;
  // One list of point numbers per cell, in file order and counted from 0, so cell c of the mesh is
  // connectivity[c - 1].
  std::vector<std::vector<int>> connectivity;
  std::map<std::string, int> arrays;
  double measure = 0;
  std::map<std::string, double> integrals;
};

class VtkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    meshes::startup_tables();
    int rc = 0;
    // The exit code tells whether Python can import vtk. Skipping in SetUp keeps the test body
    // from running, so a machine without VTK reports skipped tests and not failures.
    run_tool("/usr/bin/python3 -c 'import vtk' 2>/dev/null", &rc);
    if (rc != 0) GTEST_SKIP() << "VTK for /usr/bin/python3 is not installed";
  }

  // Writes two items, the linear field under first_name and the constant 2.5 as "c", and returns
  // the writer's verdict. The material count is the largest CELLMAT, so callers set the cell
  // materials first. The file is closed before returning, so that read() finds all of it.
  bool write(coremesh& mesh, const char* first_name = "u + v") {
    vtk_layout L;
    L.heading.assign("morvane test.pde  today title");
    L.names.append(first_name);
    L.names.append("c");
    for (int c = 1; c <= mesh.NCELLS; ++c) L.materials = std::max(L.materials, static_cast<int>(mesh.CELLMAT[c]));
    FILE* f = std::fopen(folder.file("t.vtk").c_str(), "w");
    linear_field_source source(mesh, 2.5);
    bool ok = vtkfile::write_vtk(f, L, mesh, source);
    std::fclose(f);
    return ok;
  }

  // Runs the Python reader on the file and sorts its lines by their first word. Standard error is
  // joined to the output, so a Python error message arrives as lines with unknown keys and fails
  // the test with its text.
  vtk_view read() {
    std::string text = run_tool("/usr/bin/python3 " + test_source("engine/plot/data/vtk_read.py") + " " +
                                folder.file("t.vtk") + " 2>&1");
    vtk_view v;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "points") words >> v.points;
      else if (key == "cells") words >> v.cells;
      else if (key == "types") for (int t; words >> t;) v.types.push_back(t);
      else if (key == "cell") {
        v.connectivity.emplace_back();
        for (int p; words >> p;) v.connectivity.back().push_back(p);
      } else if (key == "array") {
        std::string name;
        int n;
        // The name is read as a single word, so it must arrive without blanks or the number after
        // it would not parse. The tests accordingly look up "u + v" as "u_+_v".
        words >> name >> n;
        v.arrays[name] = n;
      } else if (key == "measure") words >> v.measure;
      else if (key == "integral") {
        std::string name;
        double x;
        words >> name >> x;
        v.integrals[name] = x;
      } else ADD_FAILURE() << line;
    }
    return v;
  }

  TempFolder folder;
};

// One mesh and what VTK should report for it. The basis is the one the mesh is constructed with;
// build may leave the mesh with a higher one, as the tri6 and tet10 rows do.
struct grid_case {
  const char* name;
  int basis;
  std::function<void(coremesh&)> build;
  int type;
  double measure;    // length, area or volume
  dpoint3 centroid;  // of the domain: the linear field's mean is its value there
};

// A quadratic basis has a cell type of its own, 21 for lin3 against 3 for lin2, so a quadratic
// cell written as its linear relative is caught by the type even where the measure would agree.
const grid_case kGrids[] = {
    {"lin2", lin2, [](coremesh& m) { meshes::line(m, 4, 2, lin2); }, 3, 2, {1, 0, 0}},
    {"lin3", lin2, [](coremesh& m) { meshes::line(m, 3, 2, lin3); }, 21, 2, {1, 0, 0}},
    {"tri3", tri3, [](coremesh& m) { meshes::tri_grid(m, 3, 2, 2, 1); }, 5, 2, {1, 0.5, 0}},
    {"tri6", tri3, [](coremesh& m) { meshes::tri_grid(m, 2, 2, 2, 1), meshes::raise(m, tri6); }, 22, 2, {1, 0.5, 0}},
    {"tet4", tet4, [](coremesh& m) { meshes::tet_grid(m, 1, 1, 2, 1, 1, 2); }, 10, 2, {0.5, 0.5, 1}},
    {"tet10", tet4, [](coremesh& m) { meshes::tet_grid(m, 1, 1, 1, 1, 2, 1), meshes::raise(m, tet10); }, 24, 2,
     {0.5, 1, 0.5}},
};

TEST_F(VtkFiles, VtksOwnIntegrationGivesTheDomainAndTheFieldsIntegral) {
  for (const grid_case& g : kGrids) {
    SCOPED_TRACE(g.name);
    recording_mesh mesh(g.basis);
    g.build(mesh);
    // With a single material no node is shared between materials, so the file has exactly as many
    // points as the mesh has nodes.
    for (int c = 1; c <= mesh.NCELLS; ++c) mesh.CELLMAT[c] = 1;
    ASSERT_TRUE(write(mesh));
    vtk_view v = read();
    EXPECT_EQ(v.points, mesh.NODES);
    ASSERT_EQ(v.cells, mesh.NCELLS);
    for (int t : v.types) EXPECT_EQ(t, g.type);
    // Points are the nodes in order here: each cell names its own nodes.
    for (int c = 1; c <= mesh.NCELLS; ++c) {
      std::set<int> want, got;
      // Mesh nodes count from 1 and VTK points from 0. Sets are compared because VTK may order a
      // cell's nodes differently from the mesh; the integrals below are what test the order.
      for (int k = 1; k <= mesh.nodes_per_cell; ++k) want.insert(mesh.NODIX(c, k) - 1);
      for (int p : v.connectivity[c - 1]) got.insert(p);
      EXPECT_EQ(got, want) << "cell " << c;
    }
    EXPECT_EQ(v.arrays["u_+_v"], mesh.NODES);  // the name comes back as it was
    EXPECT_NEAR(v.measure, g.measure, 1e-6);
    // For the tri3 grid this is 2 * field(1, 0.5, 0), the area times the value at the centroid.
    // The constant item gives 2.5 * 2 = 5 in the same way.
    EXPECT_NEAR(v.integrals["u_+_v"], g.measure * field(g.centroid), 1e-4);
    EXPECT_NEAR(v.integrals["c"], 2.5 * g.measure, 1e-5);
  }
}

TEST_F(VtkFiles, AnInterfaceNodeIsWrittenOncePerMaterial) {
  recording_mesh mesh(tri3);
  meshes::tri_grid(mesh, 4, 2, 2, 1);
  for (int c = 1; c <= mesh.NCELLS; ++c) {
    dpoint3 g = (mesh.POS[mesh.NODIX(c, 1)] + mesh.POS[mesh.NODIX(c, 2)] + mesh.POS[mesh.NODIX(c, 3)]) / 3;
    mesh.CELLMAT[c] = g.x < 1 ? 1 : 2;
  }
  ASSERT_TRUE(write(mesh));
  vtk_view v = read();
  // A grid of 4 by 2 squares has 5 * 3 = 15 nodes, and three of them lie on the interface, so 18
  // points are expected.
  EXPECT_EQ(v.points, mesh.NODES + 3);  // the three nodes on x = 1 twice
  std::set<int> first, second;
  for (int c = 1; c <= mesh.NCELLS; ++c)
    for (int p : v.connectivity[c - 1]) (mesh.CELLMAT[c] == 1 ? first : second).insert(p);
  // The two materials may not have a point in common. A shared one would let a reader smooth
  // values across the interface.
  for (int p : first) EXPECT_EQ(second.count(p), 0u) << p;
  // Doubling nodes changes the connectivity but not the shape, so area and integral are those of
  // the undivided plate.
  EXPECT_NEAR(v.measure, 2, 1e-9);
  EXPECT_NEAR(v.integrals["u_+_v"], 2 * field({1, 0.5, 0}), 1e-4);
}

TEST_F(VtkFiles, ABasisWithoutAVtkCellWritesNothingAndASplitOneWritesTriangles) {
  recording_mesh nine(tri3);
  meshes::tri_grid(nine, 1, 1);
  meshes::raise(nine, tri9);
  FILE* f = std::fopen(folder.file("none.vtk").c_str(), "w");
  linear_field_source source(nine, 2.5);
  vtk_layout L;
  L.materials = 1;
  // The refusal has to come before any output: the file was opened for writing, and it must still
  // be empty after closing.
  EXPECT_FALSE(vtkfile::write_vtk(f, L, nine, source));
  std::fclose(f);
  EXPECT_EQ(folder.read("none.vtk"), "");

  recording_mesh six(tri3);
  meshes::tri_grid(six, 2, 1, 2, 1);
  meshes::raise(six, tri6);
  // Taken before linearize(), which changes NCELLS. Each six-node triangle is split into four
  // three-node ones, so the file is checked for 4 * cells.
  const int cells = six.NCELLS;
  six.linearize();
  ASSERT_EQ(six.basis, tri3);
  ASSERT_TRUE(write(six));
  vtk_view v = read();
  EXPECT_EQ(v.cells, 4 * cells);
  for (int t : v.types) EXPECT_EQ(t, 5);
  EXPECT_NEAR(v.measure, 2, 1e-9);
}

// Tests the escaping alone and does not use the fixture, so it runs without VTK installed. An
// escaped character becomes a percent sign and its code in two hexadecimal digits, a tab being
// %09. The percent sign is escaped as well, or "%20" in a name could not be told from a blank.
TEST(VtkNames, BlanksPercentAndControlsAreEscaped) {
  struct { const char* name; const char* written; } cases[] = {
      {"u", "u"}, {"u + v", "u%20+%20v"}, {"50%", "50%25"}, {"a\tb", "a%09b"}, {"dx(u)", "dx(u)"},
  };
  for (const auto& c : cases) {
    bstring out;
    vtkfile::array_name(out, bstring(c.name));
    EXPECT_EQ(std::string(out.c_str()), c.written);
  }
}

}  // namespace
