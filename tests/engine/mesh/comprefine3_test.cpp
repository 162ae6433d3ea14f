// Refinement of generated solids with linked walls: a box periodic in x and two boxes on a
// CONTACT wall, split over several passes beside the wall from either side, in every
// tetrahedron basis, then joined back. The wall must stay paired node for node and face
// for face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/fem/operate.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/comprefine.h"
#include "support/mesh_builders.h"
#include "tests/engine/solve/steady_run.h"

namespace {

const char* const kPeriodicBox =
    "TITLE 'periodic box'\nSELECT\n  ngrid = 3\n  order = %d\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
    "EQUATIONS\n  div(grad(u)) + 1 = 0\nEXTRUSION\n  z = 0, 1\nBOUNDARIES\n  SURFACE 1 VALUE(u) = 0\n"
    "  SURFACE 2 VALUE(u) = 0\n  REGION 'box'\n    START(0, 0)\n    LINE TO (1, 0)\n    PERIODIC(x - 1, y)\n"
    "    LINE TO (1, 1)\n    NATURAL(u) = 0\n    LINE TO (0, 1) TO CLOSE\nEND\n";

const char* const kContactBoxes =
    "TITLE 'boxes in contact'\nSELECT\n  ngrid = 3\n  order = %d\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
    "EQUATIONS\n  div(grad(u)) + 1 = 0\nEXTRUSION\n  z = 0, 1\nBOUNDARIES\n  SURFACE 1 VALUE(u) = 0\n"
    "  REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n"
    "  REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) CONTACT(u)=0 LINE TO CLOSE\nEND\n";

struct linked_solid {
  const char* name;
  const char* script;
  double volume;
  // The wall's side whose nodes are checked, the side of their images, and where those lie.
  std::function<bool(const dpoint3&)> on_wall;
  std::function<bool(const dpoint3&)> on_image_wall;
  std::function<dpoint3(const dpoint3&)> image_of;
  // CONTACT copies carry the double-node flag, periodic images do not.
  bool doubled;
};

class LinkedRefine : public SteadyRun {
 protected:
  // The script read and gridded, not solved.
  std::unique_ptr<pderec> grid(const std::string& text) {
    auto rec = std::make_unique<pderec>(nullptr, bstring("refine3"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("refine3.pde", text);
    CaptureLog log;
    const rt_exception e = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
    });
    EXPECT_EQ(e.kind, 0) << e.what();
    return rec;
  }
};

bool near_x(const compmesh& m, int c, double x) {
  for (int v = 1; v <= 4; ++v)
    if (std::fabs(m.POS[m.NODIX(c, v)].x - x) < 0.2) return true;
  return false;
}

// Every face of a live cell with all three vertices on the wall is linked to a cell whose
// face has the images of those vertices, and links back; returns how many there are.
int linked_wall_faces(const compmesh& m, const std::function<bool(const dpoint3&)>& on_wall) {
  int faces = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int f = 1; f <= 4; ++f) {
      std::set<int> mine;
      for (int j = 1; j <= 3; ++j) mine.insert(m.NODIX(c, tet_face_nodes[1][f][j]));
      bool wall = true;
      for (int n : mine) wall = wall && on_wall(m.POS[n]);
      if (!wall) continue;
      ++faces;
      const int d = -m.NABOR(c, f);
      EXPECT_GT(d, 0) << "cell " << c << " face " << f;
      if (d <= 0) continue;
      const int back = m.nabor_index(d, -c);
      EXPECT_GT(back, 0) << "cell " << c;
      if (back <= 0) continue;
      std::set<int> theirs, images;
      for (int j = 1; j <= 3; ++j) theirs.insert(m.NODIX(d, tet_face_nodes[1][back][j]));
      for (int n : mine) images.insert(m.IMAGE[n]);
      EXPECT_EQ(images, theirs) << "cell " << c;
    }
  }
  return faces;
}

}  // namespace

TEST_F(LinkedRefine, WallsStayPairedNodeForNodeAndFaceForFace) {
  const linked_solid solids[] = {
      {"periodic", kPeriodicBox, 1.0, [](const dpoint3& q) { return std::fabs(q.x - 1) < 1e-9; },
       [](const dpoint3& q) { return std::fabs(q.x) < 1e-9; }, [](const dpoint3& q) { return dpoint3{q.x - 1, q.y, q.z}; }, false},
      {"contact", kContactBoxes, 2.0, [](const dpoint3& q) { return std::fabs(q.x - 1) < 1e-9; },
       [](const dpoint3& q) { return std::fabs(q.x - 1) < 1e-9; }, [](const dpoint3& q) { return q; }, true},
  };
  for (const linked_solid& s : solids) {
    for (int order = 1; order <= 3; ++order) {
      SCOPED_TRACE(std::string(s.name) + " order " + std::to_string(order));
      char text[1024];
      std::snprintf(text, sizeof text, s.script, order);
      auto rec = grid(text);
      compmesh& m = mesh_of(*rec);
      ASSERT_EQ(m.dim, 3);
      ASSERT_EQ(basisinfo.order[m.basis], order);
      const int first_faces = linked_wall_faces(m, s.on_wall);
      ASSERT_GT(first_faces, 0);
      m.split_history = 1;  // as in a time-dependent run, so the cuts can be joined again
      // Beside the wall from one side, then from the other, then both.
      const double sides[3][2] = {{1, 1}, {0, 2}, {0.9, 1.1}};
      for (const auto& side : sides) {
        for (int c = 1; c <= m.NCELLS; ++c) m.MEASURE[c] = near_x(m, c, side[0]) || near_x(m, c, side[1]) ? 3.0 : 0;
        const int cells = m.NCELLS;
        CaptureLog log;
        ASSERT_EQ(raised_text([&] { EXPECT_GT(comprefine::refine(m, 1.0, 0.0, 1000000, false), 0); }), "<none>");
        EXPECT_GT(m.NCELLS, cells);
        // The checks report through the problem's pause, which a batch run turns into a stop.
        EXPECT_EQ(raised_text([&] {
                    m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides | check_duplicates);
                    m.check_periodics();
                  }),
                  "<none>");
        EXPECT_EQ(log.text().find("EEK"), std::string::npos) << log.text();
        EXPECT_NEAR(meshes::total_measure(m), s.volume, 1e-9);
        int wall = 0;
        for (int n = 1; n <= m.NODES; ++n) {
          if (!m.node_in_use(n) || !s.on_wall(m.POS[n])) continue;
          ++wall;
          const int i = m.IMAGE[n];
          ASSERT_GT(i, 0) << "node " << n;
          EXPECT_EQ(m.IMAGE[i], n);
          EXPECT_LT(m.POS[i].distance(s.image_of(m.POS[n])), 1e-9) << "node " << n;
          EXPECT_EQ((m.NODEFLAGS[n] & kJumpNode) != 0, s.doubled) << "node " << n;
        }
        // The wall's faces were split: more of them, each facing its image, as many on
        // the image side, each facing back.
        const int faces = linked_wall_faces(m, s.on_wall);
        EXPECT_GT(faces, first_faces);
        EXPECT_EQ(linked_wall_faces(m, s.on_image_wall), faces);
        EXPECT_GT(wall, 0);
      }
      // Everything far below the limit: cuts away from the wall are joined, and so are the
      // cuts of the wall, on both sides in step, so the wall stays paired.
      const int refined = m.NCELLS;
      const int wall_faces = linked_wall_faces(m, s.on_wall);
      int merged = 0;
      for (int pass = 0; pass < 40; ++pass) {
        for (int c = 1; c <= m.NCELLS; ++c) m.MEASURE[c] = 0;
        int n = 0;
        CaptureLog log;
        ASSERT_EQ(raised_text([&] { n = comprefine::refine(m, 1.0, 0.5, 1000000, true); }), "<none>");
        EXPECT_EQ(raised_text([&] {
                    m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides | check_duplicates);
                    m.check_periodics();
                  }),
                  "<none>");
        EXPECT_NEAR(meshes::total_measure(m), s.volume, 1e-9);
        if (n == 0) break;
        merged += n;
      }
      EXPECT_GT(merged, 0);
      EXPECT_LT(m.NCELLS, refined);
      const int faces = linked_wall_faces(m, s.on_wall);
      EXPECT_LT(faces, wall_faces);
      EXPECT_GE(faces, first_faces);
      EXPECT_EQ(linked_wall_faces(m, s.on_image_wall), faces);
    }
  }
}

namespace {

// A cylinder of radius 1 under a dome z = 1 + (1 - x^2 - y^2) / 4: its wall, its dome and
// the rim where they meet are curved, the floor is flat.
const char* const kDomedCylinder =
    "TITLE 'domed cylinder'\nSELECT\n  ngrid = 3\n  order = %d\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
    "EQUATIONS\n  div(grad(u)) + 1 = 0\nEXTRUSION\n  z = 0, 1 + (1 - x^2 - y^2)/4\nBOUNDARIES\n"
    "  SURFACE 1 VALUE(u) = 0\n  REGION 1\n    START(1, 0) ARC(CENTER = 0, 0) ANGLE = 360\nEND\n";

// How far a node lies from the closed form of a face of the domed cylinder.
double off_domed_face(const facerec& F, const dpoint3& q) {
  if (F.kind == sidewall_face) return std::fabs(std::hypot(q.x, q.y) - 1);
  if (F.level == 1) return std::fabs(q.z);
  return std::fabs(q.z - (1 + (1 - q.x * q.x - q.y * q.y) / 4));
}

// The worst distance of a boundary node from the faces it lies on, and how many there are.
double worst_off_faces(const compmesh& m, int first_node, int& counted) {
  const domain& d = *m.domain;
  double worst = 0;
  counted = 0;
  for (int n = first_node; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || m.NODEKIND[n] == interior_node) continue;
    lvector own;
    own.push(m.KINDEX[n]);
    const lvector& faces = m.NODEKIND[n] == edge_node    ? d.edges(m.KINDEX[n]).faces
                           : m.NODEKIND[n] == joint_node ? d.joints(m.KINDEX[n]).faces
                                                         : own;
    ++counted;
    for (int i = 1; i <= faces.length(); ++i) {
      const int f = std::abs(faces[i]);
      if (f >= 1 && f <= d.faces.used && d.faces(f).live) worst = std::max(worst, off_domed_face(d.faces(f), m.POS[n]));
    }
  }
  return worst;
}

// Mended fault: a cut of a boundary edge or face of a curved tetrahedron placed its new
// nodes by the cell's map, up to 1e-3 inside the wall and the dome of this solid: every
// later grid kept the first grid's boundary. They go onto the wall, the dome or the rim,
// as the first grid's nodes do, in every basis.
TEST_F(LinkedRefine, CutsOfCurvedBoundariesPutTheirNewNodesOnThem) {
  for (int order = 1; order <= 3; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    char text[1024];
    std::snprintf(text, sizeof text, kDomedCylinder, order);
    auto rec = grid(text);
    compmesh& m = mesh_of(*rec);
    ASSERT_EQ(m.dim, 3);
    // The first grid's boundary nodes lie within the projections' tolerance.
    int counted = 0;
    EXPECT_LT(worst_off_faces(m, 1, counted), 1e-7);
    const int first_nodes = m.NODES;
    for (int pass = 0; pass < 2; ++pass) {
      for (int c = 1; c <= m.NCELLS; ++c) m.MEASURE[c] = (m.CELLFLAGS[c] & 2) ? 3.0 : 0;
      CaptureLog log;
      ASSERT_EQ(raised_text([&] { EXPECT_GT(comprefine::refine(m, 1.0, 0.0, 1000000, false), 0); }), "<none>");
    }
    EXPECT_LT(worst_off_faces(m, first_nodes + 1, counted), 1e-7);
    EXPECT_GT(counted, 30);
  }
}

// Mended gap: a cell on a CONTACT interface split the cells of its edge's shell that
// preferred other edges first, as cells away from it do; it cuts its own edge at once:
// one new node, with its copy on the interface's other side when the edge lies on it.
TEST_F(LinkedRefine, ACellOnAContactInterfaceCutsItsOwnEdgeAtOnce) {
  char text[1024];
  std::snprintf(text, sizeof text, kContactBoxes, 1);
  auto rec = grid(text);
  compmesh& m = mesh_of(*rec);
  ASSERT_EQ(m.dim, 3);
  ASSERT_TRUE(m.subsplits);
  operate::tabulate_bcs(rec.get());
  // The ends of each edge by its midside position 5-10.
  static const int ends[11][2] = {{}, {}, {}, {}, {}, {2, 3}, {3, 1}, {1, 2}, {1, 4}, {2, 4}, {3, 4}};
  // A cell on the interface whose edge some cell of its shell would not cut.
  int chosen = 0;
  lvector shell, edges;
  for (int c = 1; c <= m.NCELLS && chosen == 0; ++c) {
    if (!m.cell_in_use(c) || !(m.CELLFLAGS[c] & kJumpSideCell)) continue;
    const int p = m.split_edge3(c, 0, 0);
    const int P = m.NODIX(c, ends[p][0]), Q = m.NODIX(c, ends[p][1]);
    m.edge_shell(P, Q, shell, edges);
    for (int i = 1; i <= shell.length(); ++i)
      if (shell[i] != 0 && m.split_edge3(shell[i], P, Q) != edges[i]) chosen = c;
  }
  ASSERT_GT(chosen, 0);
  const int nodes = m.NODES;
  for (int c = 1; c <= m.NCELLS; ++c) m.MEASURE[c] = c == chosen ? 3.0 : 0;
  CaptureLog log;
  ASSERT_EQ(raised_text([&] { EXPECT_GT(comprefine::refine(m, 1.0, 0.0, 1000000, false), 0); }), "<none>");
  EXPECT_EQ(raised_text([&] {
              m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides | check_duplicates);
              m.check_periodics();
            }),
            "<none>");
  int made = 0, on_wall = 0;
  for (int n = nodes + 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n)) continue;
    ++made;
    on_wall += std::fabs(m.POS[n].x - 1) < 1e-9 ? 1 : 0;
  }
  EXPECT_EQ(made, on_wall > 0 ? 2 : 1);
  EXPECT_EQ(on_wall, made == 2 ? 2 : 0);
  EXPECT_NEAR(meshes::total_measure(m), 2.0, 1e-9);
}

}  // namespace

