// The grid stage on whole scripts: read, domain built, boundary laid out, every region
// grown by the front, smoothed and raised to the problem's basis. One checker looks at
// every plane mesh: orientation, area, shared sides, region and material, boundary nodes
// on their curves; each script adds what it is about. Meshing a script twice gives the
// same mesh; a front that cannot close its region ends the stage with an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing/boundwindow.h"
#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/domain/domain.h"
#include "engine/domain/edges.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/mesher.h"
#include "engine/plot/transfer_write.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/drawlist_decoder.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A script read into its own record; `mesh` is the record's mesh after the grid stage.
struct staged {
  std::unique_ptr<pderec> rec;
  compmesh* mesh = nullptr;
  rt_exception error;
  int state = 0;
  std::string log;
};

class GridStage : public testing::Test {
 protected:
  // Reads the script and runs the grid stage; `prepare` may change the built domain
  // before the mesh entry point runs.
  staged run(const std::string& text, const std::function<void(pderec&)>& prepare = nullptr) {
    return run_file(folder.write("mesh.pde", text), folder.path() + "/", prepare);
  }
  staged run_file(const std::string& path, const std::string& dir,
                  const std::function<void(pderec&)>& prepare = nullptr) {
    staged s;
    s.rec = std::make_unique<pderec>(nullptr, bstring("mesh"), bstring(dir.c_str()), 1, false);
    pderec& p = *s.rec;
    p.parser = new parse_pde(&p);
    if (before_parse) before_parse(p);
    CaptureLog log;
    s.error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      if (!prepare) {
        s.state = control::do_gridgen(&p);
        return;
      }
      control::sizes(&p);
      p.domain->phoney_sheets();
      p.domain->build_2d_domain();
      prepare(p);
      s.state = mesher2::grid2d(&p);
    });
    s.mesh = dynamic_cast<compmesh*>(p.mesh);
    s.log = log.text();
    return s;
  }
  static std::string plane(const std::string& boundaries, const std::string& select = "") {
    return "TITLE 'mesh'\n" + select + "VARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n" +
           boundaries + "\nEND\n";
  }

  RecordingFrontend front_end;
  TempFolder folder;
  // Run before the script is read, for the whole grid stage (a 3-D one too).
  std::function<void(pderec&)> before_parse;
};

double signed_area(const compmesh& m, int c) {
  const dpoint3 &a = m.POS[m.NODIX(c, 1)], &b = m.POS[m.NODIX(c, 2)], &d = m.POS[m.NODIX(c, 3)];
  return 0.5 * cross(b - a, d - a).z;
}

// The two vertices of side k of a triangle (the side opposite vertex k).
std::pair<int, int> side(const compmesh& m, int c, int k) {
  return {m.NODIX(c, tri_rotation[k][2]), m.NODIX(c, tri_rotation[k][3])};
}

bool is_vertex(const compmesh& m, int n) {
  for (int i = 1; i <= m.NODECELLS[n].length(); ++i) {
    const int c = m.NODECELLS[n][i];
    for (int k = 1; k <= 3; ++k)
      if (m.NODIX(c, k) == n) return true;
  }
  return false;
}

int vertices_where(const compmesh& m, const std::function<bool(const dpoint3&)>& where) {
  int count = 0;
  for (int n = 1; n <= m.NODES; ++n) count += m.node_in_use(n) && is_vertex(m, n) && where(m.POS[n]);
  return count;
}

// What every plane mesh must be; `area` is the domain's exact area (NaN: not known),
// `chord` how far the straight cells may fall short of it.
void check_plane_mesh(const compmesh& m, double area, double chord) {
  const domain& d = *m.domain;
  double sum = 0;
  std::map<std::pair<int, int>, int> sides;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    const double a = signed_area(m, c);
    EXPECT_GT(a, 0) << "cell " << c << " is not counter-clockwise";
    sum += a;
    EXPECT_GT(m.CELLREG[c], 0) << "cell " << c;
    EXPECT_GT(m.CELLMAT[c], 0) << "cell " << c;
    for (int k = 1; k <= 3; ++k) {
      auto [p, q] = side(m, c, k);
      ++sides[{std::min(p, q), std::max(p, q)}];
      const int e = m.NABOR(c, k);
      if (e > 0) {
        EXPECT_GT(m.nabor_index(e, c), 0) << "cells " << c << " and " << e;
      } else if (e == 0) {
        // A side of one cell lies on the boundary or on an interface that was split.
        EXPECT_GT(m.BDID(c, k), 0) << "side " << p << "-" << q << " of cell " << c << " has one cell only";
      }
    }
  }
  for (const auto& [s, count] : sides) EXPECT_LE(count, 2) << "side " << s.first << "-" << s.second;
  EXPECT_NEAR(sum, m.expected_measure, 1e-9 * std::fabs(m.expected_measure));
  if (!std::isnan(area)) {
    EXPECT_LE(sum, area + 1e-9 * area);
    EXPECT_NEAR(sum, area, chord);
  }
  // Boundary nodes, midside nodes included, lie on their edges' curves.
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || m.NODEKIND[n] != edge_node) continue;
    const edgerec& E = d.edges(m.KINDEX[n]);
    dpoint3 q;
    // A spline's distance comes from a search that stops at 1e-5 of its parameter range.
    const double tolerance = E.type == cubic_curve ? 1e-4 * E.length : 1e-9;
    EXPECT_LT(edges::edge_distance(E, d.joints, m.POS[n], q, d.bounds.fuzz), tolerance) << "node " << n;
  }
}

struct plane_case {
  const char* name;
  const char* boundaries;
  const char* select;
  double area;
  double chord;
  std::function<void(const compmesh&)> extra;
};

const plane_case kPlaneCases[] = {
    {"square_ngrid10", "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", "SELECT\n  ngrid = 10\n", 1,
     1e-12,
     [](const compmesh& m) {
       // Ten segments a side.
       EXPECT_EQ(vertices_where(m, [](const dpoint3& p) { return std::fabs(p.y) < 1e-12; }), 11);
       EXPECT_EQ(vertices_where(m, [](const dpoint3& p) { return std::fabs(p.x - 1) < 1e-12; }), 11);
     }},
    {"disk", "REGION 1 START(1,0) ARC(CENTER=0,0) ANGLE=360", "", kPi, 0.05,
     [](const compmesh& m) {
       for (int n = 1; n <= m.NODES; ++n)
         if (m.node_in_use(n) && m.NODEKIND[n] != interior_node) {
           EXPECT_NEAR(std::hypot(m.POS[n].x, m.POS[n].y), 1, 1e-12) << "node " << n;
         }
       // About 15 cells across the diameter: some tens of boundary segments, not thousands.
       const int rim = vertices_where(m, [](const dpoint3& p) { return std::hypot(p.x, p.y) > 1 - 1e-9; });
       EXPECT_GT(rim, 20);
       EXPECT_LT(rim, 200);
     }},
    {"l_shape", "REGION 1 START(0,0) LINE TO (2,0) TO (2,1) TO (1,1) TO (1,2) TO (0,2) TO CLOSE", "", 3, 1e-12,
     nullptr},
    {"square_with_hole",
     "REGION 1 START(0,0) LINE TO (3,0) TO (3,3) TO (0,3) TO CLOSE\n"
     "EXCLUDE START(1,1) LINE TO (2,1) TO (2,2) TO (1,2) TO CLOSE",
     "", 8, 1e-12,
     [](const compmesh& m) {
       for (int c = 1; c <= m.NCELLS; ++c) {
         if (!m.cell_in_use(c)) continue;
         dpoint3 g = (m.POS[m.NODIX(c, 1)] + m.POS[m.NODIX(c, 2)] + m.POS[m.NODIX(c, 3)]) / 3.0;
         EXPECT_FALSE(g.x > 1 && g.x < 2 && g.y > 1 && g.y < 2) << "cell " << c << " in the hole";
       }
     }},
    {"two_materials",
     "REGION 1 START(0,0) LINE TO (2,0) TO (2,1) TO (0,1) TO CLOSE\n"
     "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE",
     "", 2, 1e-12, nullptr},
    {"contact_between_materials",
     "REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n"
     "REGION 2 START(1,0) VALUE(u)=1 LINE TO (2,0) NATURAL(u)=0 LINE TO (2,1) TO (1,1) CONTACT(u)=0 LINE TO CLOSE",
     "", 2, 1e-12,
     [](const compmesh& m) {
       // Every node inside the contact line is doubled, one copy per side.
       std::map<long, int> at;
       for (int n = 1; n <= m.NODES; ++n)
         if (m.node_in_use(n) && std::fabs(m.POS[n].x - 1) < 1e-12 && m.POS[n].y > 1e-9 && m.POS[n].y < 1 - 1e-9)
           ++at[std::lround(m.POS[n].y * 1e9)];
       ASSERT_FALSE(at.empty());
       for (const auto& [y, count] : at) EXPECT_EQ(count, 2) << "y = " << y * 1e-9;
     }},
    {"half_disk_arc", "REGION 1 START(-1,0) LINE TO (1,0) ARC(CENTER=0,0) ANGLE=180", "", kPi / 2, 0.03, nullptr},
    {"spline_top", "REGION 1 START(0,0) LINE TO (2,0) TO (2,1) SPLINE TO (1,1.3) TO (0,1) LINE TO CLOSE", "",
     std::nan(""), 0, nullptr},
    {"feature_and_point",
     "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
     "FEATURE START(0.2,0.3) LINE TO (0.8,0.3)\nNODE POINT (0.5,0.7)",
     "", 1, 1e-12,
     [](const compmesh& m) {
       EXPECT_EQ(vertices_where(m, [](const dpoint3& p) { return distance(p, dpoint3{0.5, 0.7, 0}) < 1e-12; }), 1);
       // The feature line is made of cell sides.
       double covered = 0;
       for (int c = 1; c <= m.NCELLS; ++c)
         for (int k = 1; m.cell_in_use(c) && k <= 3; ++k) {
           auto [p, q] = side(m, c, k);
           const dpoint3 &a = m.POS[p], &b = m.POS[q];
           if (std::fabs(a.y - 0.3) < 1e-12 && std::fabs(b.y - 0.3) < 1e-12 && a.x > 0.2 - 1e-12 &&
               b.x > 0.2 - 1e-12 && a.x < 0.8 + 1e-12 && b.x < 0.8 + 1e-12)
             covered += std::fabs(b.x - a.x);
         }
       EXPECT_NEAR(covered, 2 * 0.6, 1e-9) << "each side of the line counted from both cells";
     }},
    {"periodic_strip", "REGION 1 START(0,0) LINE TO (10,0) PERIODIC(x-10) LINE TO (10,1) LINE TO (0,1) TO CLOSE", "",
     10, 1e-12,
     [](const compmesh& m) {
       int imaged = 0;
       for (int n = 1; n <= m.NODES; ++n) {
         if (!m.node_in_use(n) || m.IMAGE[n] <= 0) continue;
         ++imaged;
         const int i = m.IMAGE[n];
         EXPECT_EQ(m.IMAGE[i], n);
         EXPECT_NEAR(std::fabs(m.POS[n].x - m.POS[i].x), 10, m.domain->bounds.fuzz);
         EXPECT_NEAR(m.POS[n].y, m.POS[i].y, m.domain->bounds.fuzz);
       }
       EXPECT_GT(imaged, 0);
       // The sides on the two mapped edges are linked to each other, negatively.
       for (int c = 1; c <= m.NCELLS; ++c)
         for (int k = 1; m.cell_in_use(c) && k <= 3; ++k) {
           auto [p, q] = side(m, c, k);
           const bool end = (std::fabs(m.POS[p].x) < 1e-12 && std::fabs(m.POS[q].x) < 1e-12) ||
                            (std::fabs(m.POS[p].x - 10) < 1e-12 && std::fabs(m.POS[q].x - 10) < 1e-12);
           if (end) {
             EXPECT_LT(m.NABOR(c, k), 0) << "cell " << c;
           }
         }
     }},
    {"filleted_corner", "REGION 1 START(0,0) LINE TO (10,0) TO (10,10) FILLET(1) TO (0,10) TO CLOSE", "",
     100 - (1 - kPi / 4), 0.05, nullptr},
    {"spacing_controlled", "REGION 1 MESH_SPACING = 0.1\nSTART(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", "", 1,
     1e-12,
     [](const compmesh& m) {
       // After the hooks no cell side is above twice its ends' mean size, and the size
       // keeps to the region's spacing.
       for (int n = 1; n <= m.NODES; ++n)
         if (m.node_in_use(n) && is_vertex(m, n)) {
           EXPECT_LE(m.SCALE[n], 0.1 * (1 + 1e-9)) << "node " << n;
         }
       for (int c = 1; c <= m.NCELLS; ++c)
         for (int k = 1; m.cell_in_use(c) && k <= 3; ++k) {
           auto [p, q] = side(m, c, k);
           EXPECT_LE(distance(m.POS[p], m.POS[q]), m.SCALE[p] + m.SCALE[q]) << "cell " << c;
         }
     }},
};

class PlaneScripts : public GridStage, public testing::WithParamInterface<plane_case> {};

TEST_P(PlaneScripts, MeshCleanlyAndRepeatExactly) {
  const plane_case& k = GetParam();
  staged first = run(plane(k.boundaries, k.select));
  ASSERT_EQ(first.error.kind, 0) << (first.error.text() ? first.error.text() : "");
  EXPECT_EQ(first.state, control::state_analyze);
  ASSERT_NE(first.mesh, nullptr);
  const compmesh& m = *first.mesh;
  EXPECT_EQ(m.basis, first.rec->basis_id);
  check_plane_mesh(m, k.area, k.chord);
  if (k.extra) k.extra(m);
  // The final check of the stage is silent.
  EXPECT_EQ(first.log.find("EEK!"), std::string::npos) << first.log;
  EXPECT_EQ(first.log.find("Inconsistent"), std::string::npos) << first.log;
  EXPECT_TRUE(front_end.messages.empty()) << front_end.messages.front().text;

  staged second = run(plane(k.boundaries, k.select));
  ASSERT_EQ(second.error.kind, 0);
  const compmesh& n = *second.mesh;
  ASSERT_EQ(m.NODES, n.NODES);
  ASSERT_EQ(m.NCELLS, n.NCELLS);
  for (int i = 1; i <= m.NODES; ++i) ASSERT_EQ(distance(m.POS[i], n.POS[i]), 0) << "node " << i;
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int j = 1; j <= m.nodes_per_cell; ++j) ASSERT_EQ(m.NODIX(c, j), n.NODIX(c, j)) << "cell " << c;
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlaneScripts, testing::ValuesIn(kPlaneCases),
                         [](const testing::TestParamInfo<plane_case>& i) { return std::string(i.param.name); });

// The plane and line scripts of the examples folder, each with the geometry it states.
struct example_case {
  const char* file;
  int dimension;
  double measure;
  std::function<bool(const dpoint3&)> on_boundary;
};

bool at(double v, double w) { return std::fabs(v - w) < 1e-12; }

const example_case kExamples[] = {
    {"heated_plate.pde", 2, 1,
     [](const dpoint3& p) { return at(p.x, 0) || at(p.x, 1) || at(p.y, 0) || at(p.y, 1); }},
    {"composite_wall.pde", 2, 2,
     [](const dpoint3& p) { return at(p.x, 0) || at(p.x, 1) || at(p.x, 2) || at(p.y, 0) || at(p.y, 1); }},
    {"heated_rod.pde", 2, 2, [](const dpoint3& p) { return at(p.x, 0) || at(p.x, 1) || at(p.y, 0) || at(p.y, 2); }},
    {"disk_source.pde", 2, kPi, [](const dpoint3& p) { return at(std::hypot(p.x, p.y), 1); }},
    {"diffusion.pde", 1, 1, nullptr},
    {"tabled_conductivity.pde", 1, 1, nullptr},
};

class ExampleScripts : public GridStage, public testing::WithParamInterface<example_case> {};

TEST_P(ExampleScripts, MeshWithTheirStatedGeometry) {
  const example_case& k = GetParam();
  staged s = run_file(test_source(std::string("../examples/") + k.file), test_source("../examples/"));
  ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
  EXPECT_EQ(s.state, control::state_analyze);
  const compmesh& m = *s.mesh;
  EXPECT_EQ(m.dim, k.dimension);
  EXPECT_EQ(s.log.find("EEK!"), std::string::npos) << s.log;
  EXPECT_TRUE(front_end.messages.empty()) << front_end.messages.front().text;
  if (k.dimension == 1) {
    double length = 0;
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) length += std::fabs(m.POS[m.NODIX(c, 2)].x - m.POS[m.NODIX(c, 1)].x);
    EXPECT_NEAR(length, k.measure, 1e-12);
    EXPECT_GE(m.NCELLS, 50);
    EXPECT_LE(m.NCELLS, 200);
    return;
  }
  check_plane_mesh(m, k.measure, 0.05);
  for (int n = 1; n <= m.NODES; ++n)
    if (m.node_in_use(n) && m.NODEKIND[n] != interior_node) {
      EXPECT_TRUE(k.on_boundary(m.POS[n])) << "node " << n;
    }
  // Some fifteen cells across: hundreds of cells, not a handful or tens of thousands.
  EXPECT_GE(m.NCELLS, 100);
  EXPECT_LE(m.NCELLS, 5000);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleScripts, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<example_case>& i) {
                           std::string name = i.param.file;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(GridStage, ALineWithAContactPointGetsPositiveCellsAndADoubledNode) {
  staged s = run(
      "TITLE 'rod'\nCOORDINATES cartesian1\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + 1 = 0\nBOUNDARIES\n"
      "  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT CONTACT(u) = 0\n"
      "  REGION 2\n    START(1) LINE TO (2) POINT VALUE(u) = 0\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
  EXPECT_EQ(s.state, control::state_analyze);
  const compmesh& m = *s.mesh;
  double length = 0;
  int cells = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    ++cells;
    const double h = m.POS[m.NODIX(c, 2)].x - m.POS[m.NODIX(c, 1)].x;
    EXPECT_GT(std::fabs(h), 0) << "cell " << c;
    length += std::fabs(h);
  }
  EXPECT_NEAR(length, 2, 1e-12);
  // NGRID 100 over the whole line: about a hundred cells.
  EXPECT_GE(cells, 50);
  EXPECT_LE(cells, 200);
  int at_contact = 0;
  for (int n = 1; n <= m.NODES; ++n) at_contact += m.node_in_use(n) && std::fabs(m.POS[n].x - 1) < 1e-12;
  EXPECT_EQ(at_contact, 2);
}

TEST_F(GridStage, AFrontEnteredClockwiseFailsTheStage) {
  // Every edge claims the region on its other side: the loop runs the wrong way round.
  staged s = run(plane("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"), [](pderec& p) {
    domain& d = *p.domain;
    for (int e = 1; e <= d.edges.used; ++e) std::swap(d.edges(e).left_region, d.edges(e).right_region);
  });
  // Refused at the boundary nearest to where the front stopped, with what to change.
  ASSERT_NE(s.error.kind, 0);
  const std::string said = s.error.text();
  EXPECT_EQ(said.rfind("Frontal Mesh not Closed!\nThe mesh of Region 1 could not be closed near (", 0), 0u) << said;
  EXPECT_GE(s.rec->stoplevel.load(), 103);
}

TEST_F(GridStage, APointOutsideTheDomainIsReportedAtItsJoint) {
  staged s = run(plane("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nNODE POINT (3,0.5)"));
  ASSERT_NE(s.error.kind, 0);
  EXPECT_NE(std::string(s.error.text()).find("Outside Domain"), std::string::npos) << s.error.text();
  ASSERT_NE(s.error.location(), nullptr);
  EXPECT_EQ(s.error.location()->line, 8);
}

TEST_F(GridStage, AThreeDimensionalHistoryPointOutsideTheExtrusionStopsTheRun) {
  // The base square holds (0.5, 0.5) at every height; the box only 0 <= z <= 1. The
  // 3-D mesher reads the reference tables the programs fill at start-up.
  basisfun::node_coords();
  auto script = [](const char* point) {
    return std::string("SELECT\n  ngrid = 2\n  stages = 2\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n"
                       "  u: div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1\nBOUNDARIES\n  REGION 1\n"
                       "    START(0, 0) VALUE(u) = z\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                       "HISTORIES\n  HISTORY(u) AT (0.5, 0.5, 0.5) ") +
           point + "\nEND\n";
  };
  // A point inside the box, or on its top, is in the domain.
  for (const char* in : {"(0.25, 0.25, 0.75)", "(0.5, 0.5, 1)"}) {
    const staged s = run(script(in));
    EXPECT_EQ(s.error.kind, 0) << in << ": " << s.error.what();
  }
  const staged s = run(script("(0.5, 0.5, 5)"));
  EXPECT_EQ(s.error.kind, 100);
  EXPECT_EQ(std::string(s.error.text() ? s.error.text() : ""),
            "History point is outside domain.\n(0.5,0.5,5)\nClick 'Domain'");
  ASSERT_NE(s.error.location(), nullptr);
  EXPECT_EQ(s.error.location()->line, 17);
}

TEST_F(GridStage, WithGridPrintingTheFinalReportGoesToTheLog) {
  staged s = run(plane("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", "SELECT\n  PRINT(GRID)\n"));
  ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
  EXPECT_NE(s.log.find("FINAL"), std::string::npos);
}

// Mended: the plane front never started the run page's progress box nor told it how
// much of the area its triangles had covered, so the box kept the caption and count of
// whatever ran before. It now counts "Mesh Generation" in percent up to the whole area.
TEST_F(GridStage, TheProgressBoxCountsThePlaneMeshInPercent) {
  // The last count under each caption, and whether a count ever fell under one.
  struct box_record : public Progress {
    void start(const char* caption, int total, int percent) override {
      current = std::string(caption) + " " + std::to_string(total) + (percent ? " %" : "");
      last[current] = 0;
    }
    void update(int count) override {
      if (count < last[current]) falls = true;
      last[current] = count;
    }
    std::string current;
    std::map<std::string, int> last;
    bool falls = false;
  } box;
  staged s = run(plane("REGION 1 START(0,0) LINE TO (2,0) TO (2,1) TO (0,1) TO CLOSE", "SELECT\n  ngrid = 10\n"),
                 [&](pderec& p) { p.progress = &box; });
  s.rec->progress = nullptr;
  ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
  ASSERT_EQ(box.last.count("Mesh Generation 100 %"), 1u);
  EXPECT_GT(box.last["Mesh Generation 100 %"], 90);
  EXPECT_LE(box.last["Mesh Generation 100 %"], 101);
  EXPECT_FALSE(box.falls);
}

// Mended: under DEBUG(GRID) the plane front drew its boundary and paused, but never drew
// the triangles its steps made, so the picture at the pause showed an empty front. Each
// triangle is now drawn filled in the pen of the rule that made it.
TEST_F(GridStage, UnderGridDebugTheFrontsTrianglesAreDrawnInTheirRulesPens) {
  fdrawing pane;
  // Filled triangles on the pane by pen, counted at the pause that ends the front's growth.
  struct pausing_frontend : RecordingFrontend {
    int pausemsg(const char* title, const char* message) override {
      if (message && !*message && pane->page) {
        fills.clear();
        int pen = -1;
        for (const dlcommand& c : decode_display(*pane->page->list(1))) {
          if (c.op == DLcolorop) pen = static_cast<int>(c.words.at(0) & 0xFFFF);
          if (c.op == DLpolyfill) ++fills[pen];
        }
      }
      return RecordingFrontend::pausemsg(title, message);
    }
    fdrawing* pane = nullptr;
    std::map<int, int> fills;
  } watching;
  watching.pane = &pane;
  staged s = run(plane("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE",
                       "SELECT\n  ngrid = 4\n  DEBUG(GRID)\n"),
                 [&](pderec& p) { p.status_drawing = &pane; });
  s.rec->status_drawing = nullptr;
  ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
  const palette& pens = palette::standard();
  const std::set<int> rules{pens.green, pens.blue, pens.yellow, pens.orange};
  int filled = 0;
  for (const auto& [pen, count] : watching.fills) {
    EXPECT_TRUE(rules.count(pen)) << "pen " << pen;
    filled += count;
  }
  // A square of four cells a side is not closed by one rule alone.
  EXPECT_GE(watching.fills.size(), 2u);
  EXPECT_GE(filled, 8);
}

// Mended: a Domain Review stopped on "Region 1", "Region 2" ... with the picture of the
// domain still up: the region's mesh was never drawn. Each region's mesh is now shown
// as it is made, its caption naming the region as the script does.
TEST_F(GridStage, ADomainReviewStopsOnEachRegionsMeshUnderItsCaption) {
  fdrawing pane;
  struct shown {
    int sides = 0;
    std::vector<std::string> texts;
  };
  // What the pane showed at each pause, by the pause's text.
  struct pausing_frontend : RecordingFrontend {
    int pausemsg(const char* title, const char* message) override {
      shown& at = seen[message ? message : ""];
      if (pane->page)
        for (const dlcommand& c : decode_display(*pane->page->list(1))) {
          if (c.op == DLline || c.op == DLlinep) ++at.sides;
          if (c.op == DLprint) at.texts.push_back(c.text());
        }
      return RecordingFrontend::pausemsg(title, message);
    }
    fdrawing* pane = nullptr;
    std::map<std::string, shown> seen;
  } watching;
  watching.pane = &pane;
  staged s = run(plane("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                       "REGION 'right' START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE",
                       "SELECT\n  ngrid = 4\n"),
                 [&](pderec& p) {
                   p.status_drawing = &pane;
                   p.domain_only = 1;
                 });
  s.rec->status_drawing = nullptr;
  ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
  ASSERT_EQ(watching.seen.count("Region 1"), 1u);
  ASSERT_EQ(watching.seen.count("Region 2\nright"), 1u);
  const shown& first = watching.seen["Region 1"];
  const shown& second = watching.seen["Region 2\nright"];
  // Three sides a triangle, over the frame's own lines.
  EXPECT_GT(first.sides, 3 * 8);
  EXPECT_GT(second.sides, 3 * 8);
  EXPECT_NE(std::find(first.texts.begin(), first.texts.end(), "Region 1"), first.texts.end());
  EXPECT_NE(std::find(second.texts.begin(), second.texts.end(), "Region 2 right"), second.texts.end());
}

// A window for the run's pane that keeps what the pane showed at each redraw (its grid
// list's texts and lines, and all its words) and counts the times the pane was enlarged.
class watching_window : public boundwindow {
 public:
  struct picture {
    std::vector<std::string> texts;
    int lines = 0;
    std::vector<uint32_t> words;
  };
  double aspect(int) override { return 1; }
  void refresh() override {}
  void redraw(PDEPanel*) override {
    if (!page_binding || !*page_binding) return;
    const drawlist& grid = *(*page_binding)->list(1);
    picture p;
    p.words = chain_words(grid.dhead);
    for (const dlcommand& c : decode_display(grid)) {
      if (c.op == DLline || c.op == DLlinep) ++p.lines;
      if (c.op == DLprint) p.texts.push_back(c.text());
    }
    shown.push_back(std::move(p));
  }
  void explode(PDEPanel*) override { ++enlarged; }
  void implode(PDEPanel*) override {}
  void exportplot(const char*, int, int, int) override {}

  std::vector<picture> shown;
  int enlarged = 0;
};

// The drawing layer only hands the panel back to the window.
PDEPanel* const kSomePanel = reinterpret_cast<PDEPanel*>(0x10);

bool shows(const watching_window::picture& p, const std::string& text) {
  return std::find(p.texts.begin(), p.texts.end(), text) != p.texts.end();
}

// Mended: each region's front started on the pane as it was: under DEBUG(GRID) the
// region's outline was never shown before its front, and the pane was not enlarged for
// the region's pictures. The pane is now enlarged for every region, and under the debug
// switch shows the region's outline under "REGION n" first.
TEST_F(GridStage, EachRegionEnlargesThePaneAndUnderGridDebugShowsItsOutlineFirst) {
  const std::string boundaries =
      "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
      "REGION 'right' START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE";
  for (bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "DEBUG(GRID)" : "no debug switch");
    watching_window window;
    fdrawing pane;
    pane.bind(&window, kSomePanel);
    staged s = run(plane(boundaries, debug ? "SELECT\n  ngrid = 4\n  DEBUG(GRID)\n" : "SELECT\n  ngrid = 4\n"),
                   [&](pderec& p) { p.status_drawing = &pane; });
    s.rec->status_drawing = nullptr;
    ASSERT_EQ(s.error.kind, 0) << (s.error.text() ? s.error.text() : "");
    EXPECT_EQ(window.enlarged, 2);
    for (int r : {1, 2}) {
      const std::string label = "REGION " + std::to_string(r);
      const auto outline = std::find_if(window.shown.begin(), window.shown.end(),
                                        [&](const watching_window::picture& p) { return shows(p, label); });
      ASSERT_EQ(outline != window.shown.end(), debug) << label;
      if (!debug) continue;
      // The square's four sides, shown before any triangle of the region.
      EXPECT_GE(outline->lines, 4) << label;
      const std::string caption = r == 1 ? "Region 1" : "Region 2 right";
      const auto mesh = std::find_if(window.shown.begin(), window.shown.end(),
                                     [&](const watching_window::picture& p) { return shows(p, caption); });
      ASSERT_NE(mesh, window.shown.end()) << caption;
      EXPECT_LT(outline, mesh) << label;
    }
  }
}

// Mended: SELECT VIEWANGLE and VIEWPOINT set the problem's view, but the pane drew the
// meshes of a 3-D domain in a view of its own that only a Domain Review set from it: the
// final mesh looked the same whatever the script asked. Each surface and wall now starts
// its pictures in the script's view, so a view turned at a pause on the way (as the
// pane's rotation does) is not kept for the pictures after it.
TEST_F(GridStage, ThreeDimensionalMeshesAreDrawnInTheScriptsView) {
  basisfun::node_coords();
  auto script = [](const std::string& select) {
    return "SELECT\n  ngrid = 2\n" + select +
           "COORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1\n"
           "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = z\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  };
  // The final picture of the run; at the first pause the view is turned when asked.
  struct turning_frontend : RecordingFrontend {
    int pausemsg(const char* title, const char* message) override {
      if (turn && problem && !turned) {
        problem->views[1].set_angles(3, 10, 20);
        turned = true;
      }
      return RecordingFrontend::pausemsg(title, message);
    }
    pderec* problem = nullptr;
    bool turn = false, turned = false;
  };
  auto final_picture = [&](const std::string& select, bool turn) {
    turning_frontend turning;
    turning.turn = turn;
    watching_window window;
    fdrawing pane;
    pane.bind(&window, kSomePanel);
    before_parse = [&](pderec& p) {
      p.status_drawing = &pane;
      turning.problem = &p;
    };
    staged s = run(script(select));
    before_parse = nullptr;
    s.rec->status_drawing = nullptr;
    EXPECT_EQ(s.error.kind, 0) << select << ": " << (s.error.text() ? s.error.text() : "");
    EXPECT_EQ(turning.turned, turn);
    EXPECT_FALSE(window.shown.empty());
    return window.shown.empty() ? std::vector<uint32_t>{} : window.shown.back().words;
  };
  const std::vector<uint32_t> plain = final_picture("", false);
  // The default view asked for in so many words draws what no view at all does.
  EXPECT_EQ(final_picture("  VIEWANGLE(60, 247.5)\n", false), plain);
  const std::vector<uint32_t> asked = final_picture("  VIEWANGLE(30, 100)\n", false);
  EXPECT_NE(asked, plain);
  EXPECT_EQ(final_picture("  VIEWANGLE(30, 100)\n  DEBUG(GRID)\n", true), asked);
}

// The file's one item is x, read back at the nodes.
class x_source : public export_source {
 public:
  explicit x_source(const coremesh& m) : mesh(m) {}
  void node_values(int, int node, double* out) override { out[0] = mesh.POS[node].x; }
  const coremesh& mesh;
};

// A TRANSFER file of a mesh made here, with the domain's rows as a run writes them.
void write_transfer_file(const std::string& path, compmesh& m) {
  const domain& d = *m.domain;
  transfer_layout L;
  L.title.assign("square");
  L.coordnames.append("x");
  L.coordnames.append("y");
  L.names.append("w");
  L.constant.push(0);
  L.constvalue.push(0);
  for (int j = 1; j <= d.joints.used; ++j) {
    lvector& row = L.joints[L.joints.resize(j)];
    const jointrec& J = d.joints(j);
    for (int v : {J.pimage, m.jnodes[j], J.surfaces.length() ? int(J.surfaces[1]) : 0, int(J.live)}) row.push(v);
  }
  for (int e = 1; e <= d.edges.used; ++e) {
    lvector& row = L.edges[L.edges.resize(e)];
    const edgerec& E = d.edges(e);
    for (int v : {e, E.from_joint, E.to_joint, E.pimage, E.sheet, E.layer, E.live() ? 1 : 0, 0, 0}) row.push(v);
    L.edgenames.append("e");
  }
  for (int r = 1; r <= d.regions.used; ++r) {
    lvector& row = L.regions[L.regions.resize(r)];
    const regionrec& R = d.regions(r);
    for (int v : {r, R.base, R.layer, d.region_materials[r], R.kind == includereg && !R.void_flag ? 1 : 0}) row.push(v);
    L.regionnames.append("r");
  }
  for (int c = 1; c <= m.NCELLS; ++c) L.materials = std::max(L.materials, static_cast<int32_t>(m.CELLMAT[c]));
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  x_source source(m);
  transfer::write_transfer(f, L, m, source);
  std::fclose(f);
}

TEST_F(GridStage, ATransferredMeshIsTakenOverCellForCell) {
  const std::string square = "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE";
  staged made = run(plane(square));
  ASSERT_EQ(made.error.kind, 0) << (made.error.text() ? made.error.text() : "");
  write_transfer_file(folder.file("square.xfr"), *made.mesh);

  staged taken = run("TITLE 'taken'\nVARIABLES\n  u\nDEFINITIONS\n  TRANSFERMESH('square.xfr', w)\n"
                     "EQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n" + square + "\nEND\n");
  ASSERT_EQ(taken.error.kind, 0) << (taken.error.text() ? taken.error.text() : "");
  EXPECT_EQ(taken.state, control::state_analyze);
  EXPECT_EQ(taken.rec->INITGRIDLIMIT, 0);
  EXPECT_NE(taken.log.find("IMPORTMESH NDIM=2"), std::string::npos) << taken.log;
  EXPECT_EQ(taken.log.find("EEK!"), std::string::npos) << taken.log;
  const compmesh &a = *made.mesh, &b = *taken.mesh;
  EXPECT_EQ(b.basis, a.basis);
  ASSERT_EQ(b.NODES, a.NODES);
  ASSERT_EQ(b.NCELLS, a.NCELLS);
  for (int n = 1; n <= a.NODES; ++n) {
    EXPECT_LT(distance(a.POS[n], b.POS[n]), 1e-12) << "node " << n;
    EXPECT_EQ(a.NODEKIND[n], b.NODEKIND[n]) << "node " << n;
  }
  for (int c = 1; c <= a.NCELLS; ++c) {
    for (int j = 1; j <= a.nodes_per_cell; ++j) EXPECT_EQ(a.NODIX(c, j), b.NODIX(c, j)) << "cell " << c;
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(a.NABOR(c, k), b.NABOR(c, k)) << "cell " << c;
  }
}

TEST_F(GridStage, ATransferredMeshOfAnotherDomainIsRefusedAtTheStatement) {
  staged made = run(plane("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"));
  ASSERT_EQ(made.error.kind, 0);
  write_transfer_file(folder.file("square.xfr"), *made.mesh);
  staged taken = run(
      "TITLE 'taken'\nVARIABLES\n  u\nDEFINITIONS\n  TRANSFERMESH('square.xfr', w)\n"
      "EQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (2,0) TO (2,1) TO (1,2) TO (0,1) "
      "TO CLOSE\nEND\n");
  ASSERT_NE(taken.error.kind, 0);
  EXPECT_STREQ(taken.error.text(),
               "Different Number of Joints\nTransferred mesh does not match local domain!\n(Boundary descriptions "
               "must match exactly.)");
  ASSERT_NE(taken.error.location(), nullptr);
  EXPECT_EQ(taken.error.location()->line, 5);
}

}  // namespace
