// A TABLE export over a curved solid, run by the console program: every point of its
// grid inside the solid carries the field's value, every point well outside it none.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// The numbers of a table file's block that starts at `head`, up to the next block.
std::vector<double> block(const std::string& text, const std::string& head) {
  std::vector<double> out;
  const size_t at = text.find(head);
  if (at == std::string::npos) return out;
  std::istringstream in(text.substr(at + head.size()));
  for (double v; in >> v;) out.push_back(v);
  return out;
}

}  // namespace

// Mended: the grid points outside a curved solid (most of a half disk's box) were each
// tried in every cell, so that the table took minutes after a solve of a second. The
// field u = x + y + z is held by the quadratic basis: the table gives it (within the
// solver's tolerance) at every point inside, and nothing where no cell comes near.
TEST(CurvedTable, AHalfDiskUnderASlopedLidTabulatesItsFieldInsideAndNothingFarOutside) {
  TempFolder home, work;
  work.write("half.pde",
             "TITLE 'half disk'\nSELECT\n  ngrid = 3\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n"
             "  div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1 + x/10\nBOUNDARIES\n  SURFACE 1 VALUE(u) = x + y + z\n"
             "  SURFACE 2 VALUE(u) = x + y + z\n  REGION 1\n    START (1, 0)\n    VALUE(u) = x + y + z\n"
             "    ARC(CENTER = 0, 0) ANGLE = 180\n    LINE TO CLOSE\n"
             "PLOTS\n  TABLE(u) POINTS = 21 FILE 'half.tbl'\nEND\n");
  const program_run r = run_program(MORVANE6C, {"-S", "half"}, home.path(), work.path());
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string table = work.read("half.tbl");
  std::istringstream axes(table.substr(table.find(" X ")));
  std::string name;
  std::vector<double> x, y, z;
  for (std::vector<double>* axis : {&x, &y, &z}) {
    int n = 0;
    axes >> name >> n;
    axis->resize(static_cast<size_t>(n));
    for (double& v : *axis) axes >> v;
  }
  const std::vector<double> u = block(table, "DATA { u }");
  ASSERT_EQ(u.size(), x.size() * y.size() * z.size()) << table.substr(0, 400);
  int inside = 0, outside = 0;
  size_t k = 0;
  for (double zk : z)
    for (double yj : y)
      for (double xi : x) {
        const double v = u[k++], r2 = xi * xi + yj * yj, lid = 1 + xi / 10;
        if (r2 < 0.95 * 0.95 && yj > 0.02 && zk > 0.02 && zk < lid - 0.02) {
          EXPECT_NEAR(v, xi + yj + zk, 1e-4) << xi << " " << yj << " " << zk;
          ++inside;
        } else if (r2 > 1.1 * 1.1 || zk > lid + 0.1) {
          EXPECT_EQ(v, 0) << xi << " " << yj << " " << zk;
          ++outside;
        } else {
          // Near the wall: the value there, or nothing.
          EXPECT_TRUE(v == 0 || std::fabs(v - (xi + yj + zk)) < 1e-2) << xi << " " << yj << " " << zk << " " << v;
        }
      }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
}
