// Side walls of an extrusion smoothed under SELECT RELAX, run by the console program: the
// walls' triangles come out rounder than the front left them, their outlines still meet
// the neighbouring walls and surfaces node for node, and the answer keeps its closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// The triangles of the side walls in the first 3-D grid report of a log: the boundary
// sides of the tetrahedra on the faces whose nodes stand between the bottom and the top.
// Quality 4 sqrt(3) area over the sum of the squared sides: 1 for an equilateral triangle.
struct wall_triangles {
  int count = 0;
  double worst = 1, mean = 0;
};

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '|');) out.push_back(f);
  return out;
}

wall_triangles side_walls(const std::string& log, double bottom, double top) {
  wall_triangles w;
  size_t at = log.find("MESHER3  GRID REPORT");
  if (at == std::string::npos) return w;
  std::stringstream in(log.substr(at));
  std::map<int, std::vector<double>> pos;
  std::set<int> walls;
  bool cells = false;
  double sum = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(" cell  |", 0) == 0) cells = true;
    const std::vector<std::string> f = fields(line);
    if (f.size() < 5 || f[0].find_first_not_of(' ') == std::string::npos) continue;
    std::stringstream a(f[0]), b(f[1]), c(f[2]), d(f[3]);
    int number = 0;
    if (!(a >> number)) continue;
    if (!cells) {
      double x, y, z;
      char kind = 0;
      int index = 0;
      if (!(b >> x >> y >> z) || !(c >> kind >> index)) continue;
      pos[number] = {x, y, z};
      if (kind == 'f' && z > bottom + 1e-9 && z < top - 1e-9) walls.insert(index);
      continue;
    }
    std::vector<int> nodes, ids;
    for (int n; b >> n;) nodes.push_back(n);
    for (int n; d >> n;) ids.push_back(n);
    if (nodes.size() < 4 || ids.size() != 4) break;  // past the cell table
    for (int k = 0; k < 4; ++k) {
      if (!walls.count(ids[k])) continue;
      std::vector<const std::vector<double>*> v;
      for (int j = 0; j < 4; ++j)
        if (j != k) v.push_back(&pos[nodes[j]]);
      auto side = [&](int i, int j, int t) { return (*v[j])[t] - (*v[i])[t]; };
      double u[3], e[3], s = 0;
      for (int t = 0; t < 3; ++t) {
        u[t] = side(0, 1, t);
        e[t] = side(0, 2, t);
        s += u[t] * u[t] + e[t] * e[t] + side(1, 2, t) * side(1, 2, t);
      }
      const double cx = u[1] * e[2] - u[2] * e[1], cy = u[2] * e[0] - u[0] * e[2], cz = u[0] * e[1] - u[1] * e[0];
      const double q = 2 * std::sqrt(3.0) * std::sqrt(cx * cx + cy * cy + cz * cz) / s;
      ++w.count;
      w.worst = std::min(w.worst, q);
      sum += q;
    }
  }
  if (w.count > 0) w.mean = sum / w.count;
  return w;
}

class RelaxedWalls : public ::testing::Test {
 protected:
  program_run run(const std::string& name, const std::string& text) {
    work.write(name + ".pde", text);
    return run_program(MORVANE6C, {"-S", name}, home.path(), work.path());
  }
  static double value(const std::string& print, const std::string& label) {
    const size_t at = print.find(" " + label + "=");
    return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
  }
  static std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  TempFolder home;
  TempFolder work;
};

// Mended: SELECT RELAX (on unless a script turns it off) smoothed the surface meshes and
// the volume of an extrusion, but the curved side walls kept the front's triangles, the
// worst of them about half as round as an equilateral one. The walls are now smoothed too, their outlines left as
// they are, so that each wall still meets its neighbours and the 3-D front closes.
TEST_F(RelaxedWalls, ThePipesCurvedWallsAreSmoothedAndItsAnswerHolds) {
  const std::string script = read_test_source("../examples/relaxed_pipe.pde");
  ASSERT_FALSE(script.empty());
  const std::string reported = edited(script, "  relax\n", "  relax\n  print(grid)\n");
  const program_run relaxed = run("relaxed", reported);
  ASSERT_NE(relaxed.output.find("--DONE-- "), std::string::npos) << relaxed.output;
  const std::string log = work.read("relaxed.dbg");
  EXPECT_EQ(log.find("Bounding Mesh"), std::string::npos);
  const std::string print = work.read("relaxed.p01");
  EXPECT_NEAR(value(print, "at r = 1.5"), std::log(1.5) / std::log(2.0), 1e-4) << print;
  EXPECT_NEAR(value(print, "at r = 1.2"), std::log(1.2) / std::log(2.0), 1e-4) << print;
  EXPECT_NEAR(value(print, "volume"), 3 * std::acos(-1.0), 1e-4) << print;

  const program_run plain = run("plain", edited(reported, "  relax\n", "  relax = off\n"));
  ASSERT_NE(plain.output.find("--DONE-- "), std::string::npos) << plain.output;
  const wall_triangles smoothed = side_walls(log, 0, 1), grown = side_walls(work.read("plain.dbg"), 0, 1);
  ASSERT_GT(grown.count, 100);
  ASSERT_GT(smoothed.count, 100);
  EXPECT_GT(smoothed.worst, grown.worst + 0.1) << grown.worst << " " << smoothed.worst;
  EXPECT_GT(smoothed.mean, grown.mean) << grown.mean << " " << smoothed.mean;
}

}  // namespace
