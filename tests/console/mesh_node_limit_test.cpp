// A first mesh that needs more nodes than NODELIMIT allows: whichever mesher comes to
// the limit (the boundary layout, the plane, surface or volume front, the midside
// nodes), the run ends at once with the error that names the limit, never as done.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

const char* const kCoarser = "ask for a coarser mesh (NGRID, MESH_SPACING, MESH_DENSITY)";

std::string rod(const std::string& select) {
  return "TITLE 'rod'\nCOORDINATES\n  cartesian1\nSELECT\n  " + select +
         "\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + 2 = 0\nBOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n"
         "    LINE TO (2) POINT VALUE(u) = 0\nEND\n";
}

std::string square(const std::string& select) {
  return "TITLE 'square'\nSELECT\n  " + select +
         "\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
         "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
}

std::string cube(const std::string& select) {
  return "TITLE 'cube'\nSELECT\n  " + select +
         "\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nEXTRUSION\n  z = 0, 1\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
         "END\n";
}

}  // namespace

// Mended fault: the meshers grew their nodes past any limit, for minutes, before a
// run past the memory could even tell. A count past the limit even with every cell at
// the largest size is the NGRID's, and is said at its line (the NGRID's of the rows).
TEST(MeshNodeLimit, AFirstMeshPastNodelimitEndsTheRunWithTheLimitNamed) {
  struct row {
    const char* where;
    std::string script;
    int limit;
    int ngrid_line;  // 0: the mesh came to the limit with cells smaller than the largest
  };
  const row rows[] = {
      {"line", rod("ngrid = 10000 nodelimit = 500"), 500, 5},
      {"boundary", square("ngrid = 20000 nodelimit = 5000"), 5000, 3},
      {"plane front", square("ngrid = 200 nodelimit = 5000"), 5000, 0},
      {"surface front", cube("ngrid = 40 nodelimit = 1000"), 1000, 0},
      {"volume front", cube("ngrid = 12 nodelimit = 1000"), 1000, 0},
      {"midside nodes", cube("ngrid = 12 nodelimit = 5000"), 5000, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.where);
    TempFolder home, work;
    work.write("f.pde", c.script);
    program_run r = run_program(MORVANE6C, {"-S", "f"}, home.path(), work.path());
    const std::string place = c.ngrid_line ? "Line " + std::to_string(c.ngrid_line) + " Col 8: " : "";
    const std::string said = "***** " + place + "The mesh needs more than NODELIMIT = " + std::to_string(c.limit) +
                             " nodes: raise NODELIMIT or " + kCoarser + "\n";
    EXPECT_EQ(r.output, said) << r.errors;
    const std::string log = work.read("f.log");
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.errors;
  }
}

// Mended fault: a grid count past an int's range is held at the largest int, and the
// boundary of such cells grew for minutes and gigabytes. Its count is refused before a
// node is laid, under the largest NODELIMIT or the memory, whichever is less; a count
// whose boundary fits, before the front grows inside it.
TEST(MeshNodeLimit, AGridCountNoMeshCanHoldIsRefusedAtOnce) {
  // At 65536 the boundary fits but the cells inside do not: the front grew for hours.
  // Each is the NGRID's, said at its line.
  const std::pair<std::string, int> rows[] = {{rod("ngrid = 1e200"), 5},   {square("ngrid = 1e200"), 3},
                                              {square("ngrid = 2e7"), 3},   {square("ngrid = 65536"), 3},
                                              {cube("ngrid = 1e200"), 3},   {cube("ngrid = 65536"), 3}};
  for (const auto& [script, line] : rows) {
    SCOPED_TRACE(script);
    TempFolder home, work;
    work.write("f.pde", script);
    program_run r = run_program(MORVANE6C, {"-S", "f"}, home.path(), work.path(), {}, false, 20);
    EXPECT_EQ(r.output.rfind("***** Line " + std::to_string(line) + " Col 8: The mesh needs more than ", 0), 0u)
        << r.output;
    EXPECT_NE(r.output.find(std::string(kCoarser) + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(work.read("f.log").find("--DONE--"), std::string::npos);
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.errors;
  }
}
