// TecPlot exports read by a small parser of the format: title, variables, one zone per
// material with its node and element counts, indices within the zone and the values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/plot/tecplot_write.h"
#include "support/linear_field.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"
#include "support/temp_folder.h"

namespace {

// Gives the expected value at a point. The source handed to the writer is a linear_field_source,
// so values read back from the file can be compared with this function at the coordinates printed
// beside them.
double field(const dpoint3& p) { return linear_field(p); }

// One ZONE block as parsed. Each row holds a node's coordinates followed by its item values, and
// each element holds node numbers that count from 1 within this zone. The vectors grow from the
// lines actually read, while nodes and cells are what the zone's heading promises.
struct zone {
  int nodes = 0, cells = 0;
  std::string type, title, time_line;
  std::vector<std::vector<double>> rows;
  std::vector<std::vector<int>> elements;
};

struct tecplot_file {
  std::string title, variables;
  std::vector<zone> zones;
};

// Reads the file as an outside program would, checking its counts as it goes.
tecplot_file parse(const std::string& text, int dim, int items) {
  tecplot_file t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TITLE=", 0) == 0) {
      t.title = line.substr(6);
    } else if (line.rfind("VARIABLES=", 0) == 0) {
      t.variables = line.substr(10);
    } else if (line.rfind("ZONE ", 0) == 0) {
      zone z;
      char type[32] = {};
      // The width 31 leaves room for the terminating zero in the 32 characters of type. Three
      // conversions must succeed: the two counts and the element type.
      EXPECT_EQ(std::sscanf(line.c_str(), "ZONE N=%d E=%d ET=%31s", &z.nodes, &z.cells, type), 3) << line;
      z.type = type;
      size_t q = line.find("F=FEPOINT T=\"");
      EXPECT_NE(q, std::string::npos) << line;
      // The searched text is 13 characters long, so the title starts at q + 13, and 14 also takes
      // off the closing quote. For the title left, 18 characters remain from q, and 18 - 14 = 4
      // are kept.
      z.title = line.substr(q + 13, line.size() - q - 14);
      EXPECT_EQ(line.back(), '"');
      // The time line is optional, so the next character is looked at without being consumed. Node
      // rows are numbers and can't begin with S; without a time line the first node row stays in
      // the stream for the loop below.
      if (in.peek() == 'S') std::getline(in, z.time_line);
      // The count is tested before getline, so the loop never swallows the first element line. The
      // same order in the element loop leaves the next ZONE line to the outer loop.
      for (int i = 0; i < z.nodes && std::getline(in, line); ++i) {
        std::istringstream words(line);
        z.rows.emplace_back();
        for (double v; words >> v;) z.rows.back().push_back(v);
        EXPECT_EQ(static_cast<int>(z.rows.back().size()), dim + items) << line;
      }
      for (int i = 0; i < z.cells && std::getline(in, line); ++i) {
        std::istringstream words(line);
        z.elements.emplace_back();
        for (int v; words >> v;) {
          // Indices must stay within the zone's own nodes. With zones of 9 nodes, a number counted
          // over the whole file, such as 10, fails here.
          EXPECT_GE(v, 1);
          EXPECT_LE(v, z.nodes);
          z.elements.back().push_back(v);
        }
        // A simplex has one corner more than its dimension, so dim 2 gives 3 indices for a
        // triangle.
        EXPECT_EQ(static_cast<int>(z.elements.back().size()), dim + 1) << line;
      }
      t.zones.push_back(z);
    } else {
      // Surplus rows end up here too: a heading that promises too few elements leaves lines that
      // match none of the known beginnings.
      ADD_FAILURE() << "unexpected line: " << line;
    }
  }
  return t;
}

class TecplotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    meshes::startup_tables();
    meshes::tri_grid(mesh, 4, 2, 2, 1);
    for (int c = 1; c <= mesh.NCELLS; ++c) {
      // The centroid decides the side, because nodes on x = 1 belong to cells of both. Columns are
      // 0.5 wide, so the nearest centroid left of the interface is at (0.5 + 1 + 1) / 3 = 0.83,
      // and none falls on x = 1 itself.
      dpoint3 g = (mesh.POS[mesh.NODIX(c, 1)] + mesh.POS[mesh.NODIX(c, 2)] + mesh.POS[mesh.NODIX(c, 3)]) / 3;
      mesh.CELLMAT[c] = mesh.CELLREG[c] = g.x < 1 ? 1 : 2;
    }
    L.title.assign("Plates - first caption");
    L.coordnames.append("x");
    L.coordnames.append("y");
    L.names.append("u+1");
    L.materials = 2;
    L.region_names.append("left");
    L.region_names.append("");
  }
  // Mode "w" starts the file anew and "a" adds to what an earlier call left. Closing the file
  // before reading it flushes the buffered text, and the result is the whole file, not just the
  // last export.
  std::string write(const char* mode) {
    FILE* f = std::fopen(folder.file("t.dat").c_str(), mode);
    linear_field_source source(mesh);
    tecplot::write_tecplot(f, L, mesh, source);
    std::fclose(f);
    return folder.read("t.dat");
  }

  recording_mesh mesh{tri3};
  tecplot_layout L;
  TempFolder folder;
};

TEST_F(TecplotFiles, OneZonePerMaterialWithItsOwnNodes) {
  tecplot_file t = parse(write("w"), 2, 1);
  EXPECT_EQ(t.title, "\"Plates - first caption\"");
  EXPECT_EQ(t.variables, "\"x\",\"y\",\"u+1\"");
  ASSERT_EQ(t.zones.size(), 2u);
  EXPECT_EQ(t.zones[0].title, "left");
  EXPECT_EQ(t.zones[1].title, "MATERIAL 2");  // a region without a name
  for (const zone& z : t.zones) {
    EXPECT_EQ(z.type, "TRIANGLE");
    EXPECT_EQ(z.nodes, 9);  // 3 x 3 nodes each side, the interface in both
    EXPECT_EQ(z.cells, 8);
    EXPECT_EQ(z.time_line, "");
    // r[2] is the item after the two coordinates. Evaluating the field at the printed position
    // ties each value to its own node, and the tolerance allows for the digits lost in text.
    for (const auto& r : z.rows) EXPECT_NEAR(r[2], field({r[0], r[1], 0}), 1e-5);
  }
}

TEST_F(TecplotFiles, AMergedTimeDependentExportAppendsZonesWithTimeAndStrand) {
  L.timed = 1;
  L.time = 0.25;
  write("w");
  L.header = 0;
  L.time = 0.5;
  tecplot_file t = parse(write("a"), 2, 1);
  // Two zones come from the first write and two from the appended one, so zones[0] is the first
  // material at 0.25 and zones[3] the second material at 0.5.
  ASSERT_EQ(t.zones.size(), 4u);
  EXPECT_EQ(t.zones[0].title, "left TIME=0.25");
  EXPECT_EQ(t.zones[0].time_line, "SOLUTIONTIME=0.25 STRANDID=1");
  EXPECT_EQ(t.zones[3].time_line, "SOLUTIONTIME=0.5 STRANDID=2");
  EXPECT_EQ(t.zones[3].title, "MATERIAL 2 TIME=0.5");
}

}  // namespace
