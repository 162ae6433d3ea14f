// The 3-D grid stage on extrusion scripts: the layered domain built and every layer
// filled with tetrahedra. One checker looks at every solid mesh: positive tetrahedra
// whose volume is what the boundary encloses, boundary sides on the faces their ids
// name, boundary nodes on their surfaces; each script adds what it is about.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/mesher.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/expr/bcvector.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"
#include "support/tet_quality.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct staged {
  std::unique_ptr<pderec> rec;
  compmesh* mesh = nullptr;
  rt_exception error;
  std::string log;
};

// A front end that raises the stop level when a pause names the bounding shell, and
// answers Edit to a pause that names `edit_on`.
class StoppingFrontend : public RecordingFrontend {
 public:
  int pausemsg(const char* title, const char* message) override {
    const int answer = RecordingFrontend::pausemsg(title, message);
    const std::string text = message ? message : "";
    if (problem && text.find("Bounding Shell") != std::string::npos) problem->stoplevel.store(103);
    return !edit_on.empty() && text.find(edit_on) != std::string::npos ? 0 : answer;
  }
  pderec* problem = nullptr;
  std::string edit_on;
};

class Grid3 : public testing::Test {
 protected:
  // The basis tables the program builds at its start.
  Grid3() { meshes::startup_tables(); }
  staged run(const std::string& text, bool review = false) {
    staged s;
    const std::string path = folder.write("solid.pde", text);
    s.rec = std::make_unique<pderec>(nullptr, bstring("solid"), bstring((folder.path() + "/").c_str()), 1, false);
    pderec& p = *s.rec;
    p.parser = new parse_pde(&p);
    front_end.problem = &p;
    CaptureLog log;
    s.error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      if (review) p.domain_only = 1;
      p.progress = progress;
      p.sidepanel = panel;
      // A later stage regrids under the status column the first one built.
      if (panel && status_column) pdedat::ss_status(&p);
      control::do_gridgen(&p);
    });
    s.mesh = dynamic_cast<compmesh*>(p.mesh);
    s.log = log.text();
    return s;
  }
  static std::string script(const std::string& extrusion, const std::string& boundaries,
                            const std::string& extra = "") {
    return "TITLE 'solid'\nSELECT\n  ngrid = 4\n" + extra + "COORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  "
           "div(grad(u)) = 0\nEXTRUSION\n  " + extrusion + "\nBOUNDARIES\n" + boundaries + "\nEND\n";
  }
  std::vector<std::string> pauses() const {
    std::vector<std::string> out;
    for (const auto& m : front_end.messages)
      if (m.kind == "pause") out.push_back(m.text);
    return out;
  }

  StoppingFrontend front_end;
  TempFolder folder;
  // The run page's progress box, when a case watches it.
  Progress* progress = nullptr;
  // Its side panel, with the status column built before the grid or not.
  recording_panel* panel = nullptr;
  bool status_column = false;
};

// A progress box that keeps what it was told.
class counting_progress : public Progress {
 public:
  void start(const char* caption, int total, int percent) override {
    starts.push_back(std::string(caption) + " " + std::to_string(total) + (percent ? " %" : ""));
    last = 0;
  }
  void update(int count) override { last = count; }
  std::vector<std::string> starts;
  int last = 0;
};

// A node that is a corner of one of its cells (not a midside node).
bool is_vertex(const compmesh& m, int n) {
  for (int i = 1; i <= m.NODECELLS[n].length(); ++i)
    for (int k = 1; k <= 4; ++k)
      if (m.NODIX(m.NODECELLS[n][i], k) == n) return true;
  return false;
}

double tet_volume4(const compmesh& m, int c) {
  const dpoint3 &a = m.POS[m.NODIX(c, 1)], &b = m.POS[m.NODIX(c, 2)], &d = m.POS[m.NODIX(c, 3)],
                &e = m.POS[m.NODIX(c, 4)];
  return dot(b - a, cross(d - a, e - a)) / 6;
}

// |F| / |grad F| of a face's surface at a point: its distance from the surface, nearly.
double off_face(pderec& p, const facerec& F, const dpoint3& at) {
  evaluator& ev = *p.evals[0];
  const double f = ev.value_at3(F.surface, at);
  dpoint3 g{0, 0, 0};
  ev.vector_value_at(g, F.gradient, at);
  const double n = g.magnitude();
  return n > 0 ? std::fabs(f) / n : std::fabs(f);
}

// Volumes of the tetrahedra per layer; the checks every solid mesh passes.
std::map<int, double> check_solid_mesh(pderec& p, const compmesh& m) {
  const domain& d = *m.domain;
  std::map<int, double> by_layer;
  double sum = 0, enclosed = 0;
  const double size = d.domain_size > 0 ? d.domain_size : 1;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    const double v = tet_volume4(m, c);
    EXPECT_GT(v, 0) << "tetrahedron " << c;
    sum += v;
    by_layer[d.regions(m.CELLREG[c]).layer] += v;
    for (int k = 1; k <= 4; ++k) {
      const uint8_t* f = tet_face_nodes[1][k];
      const dpoint3 &a = m.POS[m.NODIX(c, f[1])], &b = m.POS[m.NODIX(c, f[2])], &q = m.POS[m.NODIX(c, f[3])];
      const int id = m.BDID(c, k);
      // A periodic link (negative) is a boundary side too.
      if (m.NABOR(c, k) <= 0) {
        EXPECT_GT(id, 0) << "open side " << k << " of tetrahedron " << c;
        // Oriented out of the cell: the side's part of the enclosed volume.
        const dpoint3& inside = m.POS[m.NODIX(c, k)];
        double part = dot(a, cross(b, q)) / 6;
        if (dot(cross(b - a, q - a), inside - a) > 0) part = -part;
        enclosed += part;
      }
      if (id <= 0 || id > d.faces.used) continue;
      for (const dpoint3* x : {&a, &b, &q}) {
        EXPECT_LT(off_face(p, d.faces(id), *x), 1e-6 * size)
            << "side " << k << " of tetrahedron " << c << " is not on face " << id;
      }
    }
  }
  EXPECT_NEAR(sum, enclosed, 1e-9 * std::max(1.0, std::fabs(sum)));
  // Joint, edge and face nodes, midside nodes included, on their surfaces.
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n)) continue;
    const int k = m.KINDEX[n];
    const lvector* faces = nullptr;
    lvector one;
    switch (m.NODEKIND[n]) {
      case face_node:
        one.push(k);
        faces = &one;
        break;
      case edge_node:
        faces = &d.edges(k).faces;
        break;
      case joint_node:
        faces = &d.joints(k).faces;
        break;
      default:
        break;
    }
    if (!faces) continue;
    for (int i = 1; i <= faces->length(); ++i) {
      const int f = std::abs((*faces)[i]);
      if (f < 1 || f > d.faces.used || !d.faces(f).live) continue;
      EXPECT_LT(off_face(p, d.faces(f), m.POS[n]), 1e-6 * size)
          << "node " << n << " of kind " << int(m.NODEKIND[n]) << " index " << k << " at " << m.POS[n].x << ","
          << m.POS[n].y << "," << m.POS[n].z << " is off face " << f;
    }
  }
  return by_layer;
}

double total(const std::map<int, double>& by_layer) {
  double s = 0;
  for (const auto& [layer, v] : by_layer) s += v;
  return s;
}

constexpr const char* kSquare = "START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE";

TEST_F(Grid3, TwoLayersOfABoxShareTheirMiddleSurface) {
  staged s = run(script("z = 0, 1, 2", std::string("  REGION 1\n    START(0,0) LAYER 2 VALUE(u) = 1\n") +
                                           "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
  const domain& d = *s.rec->domain;
  EXPECT_EQ(d.dimension, 3);
  EXPECT_EQ(d.joints.used, 12);
  EXPECT_EQ(d.edges.used, 20);
  EXPECT_EQ(d.faces.used, 11);
  EXPECT_EQ(d.regions.used, 2);
  const compmesh& m = *s.mesh;
  EXPECT_EQ(m.basis, tet10);
  std::map<int, double> v = check_solid_mesh(*s.rec, m);
  EXPECT_NEAR(v[1], 1, 1e-9);
  EXPECT_NEAR(v[2], 1, 1e-9);

  // Each triangle of the middle surface is a side of one tetrahedron of each layer.
  std::map<std::array<int, 3>, std::array<int, 2>> middle;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int k = 1; k <= 4; ++k) {
      const uint8_t* f = tet_face_nodes[1][k];
      std::array<int, 3> key = {m.NODIX(c, f[1]), m.NODIX(c, f[2]), m.NODIX(c, f[3])};
      bool on_middle = true;
      for (int n : key) on_middle = on_middle && std::fabs(m.POS[n].z - 1) < 1e-12;
      if (!on_middle) continue;
      std::sort(key.begin(), key.end());
      ++middle[key][d.regions(m.CELLREG[c]).layer - 1];
    }
  }
  ASSERT_FALSE(middle.empty());
  for (const auto& [key, count] : middle) {
    EXPECT_EQ(count[0], 1) << key[0] << " " << key[1] << " " << key[2];
    EXPECT_EQ(count[1], 1) << key[0] << " " << key[1] << " " << key[2];
  }

  // The condition holds on the side walls of layer 2 only.
  const bcvector& table = s.rec->formulas->bc_table;
  for (int f = 1; f <= d.faces.used; ++f) {
    const facerec& F = d.faces(f);
    const int index = F.BCTAG > 0 && table.tags[F.BCTAG].length() >= 1 ? table.tags[F.BCTAG][1] : 0;
    const int kind = index > 0 ? table.items[index]->kind : nobc;
    const int expected = F.kind == sidewall_face && F.level == 2 ? valuebc : nobc;
    EXPECT_EQ(kind, expected) << "face " << f;
  }
  EXPECT_THAT(s.log, testing::HasSubstr("3D MESH GENERATION TIME"));
}

TEST_F(Grid3, ACylinderKeepsItsWallNodesOnTheCircle) {
  staged s = run("TITLE 'cylinder'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
                 "EXTRUSION\n  z = 0, 2\nBOUNDARIES\n  REGION 1\n    START(1,0) ARC(CENTER=0,0) ANGLE=360\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
  const compmesh& m = *s.mesh;
  std::map<int, double> v = check_solid_mesh(*s.rec, m);
  EXPECT_NEAR(total(v), 2 * kPi, 0.02 * 2 * kPi);
  const domain& d = *m.domain;
  int walls = 0;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || m.NODEKIND[n] == interior_node) continue;
    const bool wall = m.NODEKIND[n] != face_node || d.faces(m.KINDEX[n]).kind == sidewall_face;
    if (m.NODEKIND[n] == face_node && !wall) continue;
    if (m.NODEKIND[n] == edge_node && d.edges(m.KINDEX[n]).type == vline_curve) {
      ++walls;
    }
    if (m.NODEKIND[n] == face_node || m.NODEKIND[n] == edge_node || m.NODEKIND[n] == joint_node) {
      const double r = std::hypot(m.POS[n].x, m.POS[n].y);
      if (m.NODEKIND[n] != face_node || wall) {
        EXPECT_NEAR(r, 1, 1e-6) << "node " << n;
      }
    }
  }
  EXPECT_GT(walls, 0);
}

// The cylinder of radius 1 and height 2 in every tetrahedral basis: each cell positive
// and their measures adding to 2 pi, the inscribed solid's for straight tet4 cells and
// the curved cylinder's once the cells with an edge on the wall are bent.
TEST_F(Grid3, CylinderMeasuresAddToItsVolumeInEveryTetrahedralBasis) {
  struct row {
    int order, basis;
    double limit;
  };
  for (const row r : {row{1, tet4, 0.02}, row{2, tet10, 1e-4}, row{3, tet20, 1e-4}}) {
    SCOPED_TRACE(r.basis);
    staged s = run("TITLE 'cylinder'\nSELECT\n  order = " + std::to_string(r.order) +
                   "\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
                   "EXTRUSION\n  z = 0, 2\nBOUNDARIES\n  REGION 1\n    START(1,0) ARC(CENTER=0,0) ANGLE=360\nEND\n");
    ASSERT_EQ(s.error.kind, 0) << s.error.text();
    compmesh& m = *s.mesh;
    EXPECT_EQ(m.basis, r.basis);
    double sum = 0;
    int curved = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      const double v = m.cell_size(c);
      EXPECT_GT(v, 0) << "tetrahedron " << c;
      sum += v;
      curved += m.XBASIS[c] != tet4 ? 1 : 0;
    }
    EXPECT_NEAR(sum / (2 * kPi), 1, r.limit);
    EXPECT_EQ(curved > 0, r.basis != tet4);
    // Every node of the wall, edge thirds and face centres too, lies on the circle.
    const domain& d = *m.domain;
    auto on_wall = [&](int f) { return d.faces(std::abs(f)).kind == sidewall_face; };
    for (int n = 1; n <= m.NODES; ++n) {
      if (!m.node_in_use(n) || m.NODEKIND[n] == interior_node) continue;
      bool wall = m.NODEKIND[n] == joint_node || (m.NODEKIND[n] == face_node && on_wall(m.KINDEX[n]));
      if (m.NODEKIND[n] == edge_node) {
        const lvector& faces = d.edges(m.KINDEX[n]).faces;
        for (int i = 1; i <= faces.length(); ++i) wall = wall || on_wall(faces[i]);
      }
      if (wall) {
        EXPECT_NEAR(std::hypot(m.POS[n].x, m.POS[n].y), 1, 1e-6) << "node " << n;
      }
    }
  }
}

// The quality passes on a mesh of the 3-D front (smoothing off, target sizes cut so the
// long-edge scan finds work): every tetrahedron stays positive, the volume and the area
// of each wall stay as they were, and no edge the pass removed is an edge again.
TEST_F(Grid3, QualityPassesOnAFrontMeshKeepItsVolumeAndWalls) {
  staged s = run("TITLE 'cylinder'\nSELECT\n  order = 1\n  relax = off\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
                 "EQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, 2\nBOUNDARIES\n  REGION 1\n"
                 "    START(1,0) ARC(CENTER=0,0) ANGLE=360\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  compmesh& m = *s.mesh;
  ASSERT_EQ(m.basis, tet4);
  auto measures = [&](std::map<int, double>& walls) {
    double volume = 0;
    walls.clear();
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      const double v = tet_volume4(m, c);
      EXPECT_GT(v, 0) << "tetrahedron " << c;
      volume += v;
      for (int k = 1; k <= 4; ++k) {
        if (m.BDID(c, k) <= 0) continue;
        const uint8_t* f = tet_face_nodes[1][k];
        const dpoint3 &a = m.POS[m.NODIX(c, f[1])], &b = m.POS[m.NODIX(c, f[2])], &q = m.POS[m.NODIX(c, f[3])];
        walls[m.BDID(c, k)] += 0.5 * cross(b - a, q - a).magnitude();
      }
    }
    return volume;
  };
  std::map<int, double> before, after;
  const double v0 = measures(before);
  for (int n = 1; n <= m.NODES; ++n) m.SCALE[n] *= 0.6;
  m.removed_from.resize(0);
  m.removed_to.resize(0);
  const int changed = compmesh3::scan_flat_cells(m, 0.1, 0) + compmesh3::scan_legs3(m, 1.4, 0);
  EXPECT_GT(changed, 0);
  EXPECT_NEAR(measures(after), v0, 1e-12 * v0);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [id, area] : before) EXPECT_NEAR(after[id], area, 1e-12 * area) << "wall " << id;
  lvector shared;
  for (int i = 1; i <= m.removed_from.length(); ++i)
    EXPECT_EQ(m.common_cells(shared, m.removed_from[i], m.removed_to[i]), 0) << "removed edge " << i;
  m.check_mesh(tet4, check_shared_sides | check_areas);
}

// Two unit squares sharing a CONTACT side, extruded: every node of the shared wall, its
// edges and corners too, has one copy; each keeps the other as IMAGE and both carry the
// jump flag; one region's cells use only the copies; sides across link negatively.
TEST_F(Grid3, AnExtrudedContactWallDoublesEachOfItsNodesOnce) {
  staged s = run(script("z = 0, 1",
                        "  REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) "
                        "TO CLOSE\n  REGION 2 START(1,0) VALUE(u)=1 LINE TO (2,0) NATURAL(u)=0 LINE TO (2,1) TO (1,1) "
                        "CONTACT(u)=0 LINE TO CLOSE"));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  compmesh& m = *s.mesh;
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, m)), 2, 1e-9);
  ASSERT_TRUE(m.image_on);
  int originals = 0, on_wall = 0, flagged = 0;
  std::set<int> copy_regions;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n)) continue;
    flagged += m.NODEFLAGS[n] & kJumpNode ? 1 : 0;
    const dpoint3& p = m.POS[n];
    if (std::fabs(p.x - 1) > 1e-12) continue;
    ++on_wall;
    ASSERT_TRUE(m.NODEFLAGS[n] & kJumpNode) << n;
    const int i = m.IMAGE[n];
    ASSERT_GT(i, 0) << n;
    EXPECT_EQ(m.IMAGE[i], n);
    EXPECT_TRUE(m.NODEFLAGS[i] & kJumpNode);
    EXPECT_EQ(m.POS[i].distance(p), 0);
    std::set<int> regions;
    for (int k = 1; k <= m.NODECELLS[n].length(); ++k) regions.insert(m.CELLREG[m.NODECELLS[n][k]]);
    EXPECT_EQ(regions.size(), 1u) << "node " << n;
    if (n > i && !regions.empty()) copy_regions.insert(*regions.begin());
    if (n < i) ++originals;
  }
  EXPECT_GE(originals, 4);
  EXPECT_EQ(on_wall, 2 * originals);
  EXPECT_EQ(flagged, on_wall);
  EXPECT_EQ(copy_regions.size(), 1u);
  int across = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int k = 1; k <= 4; ++k) {
      const int b = m.NABOR(c, k);
      if (b > 0) {
        EXPECT_EQ(m.CELLREG[b], m.CELLREG[c]);
      } else if (b < 0) {
        EXPECT_NE(m.CELLREG[-b], m.CELLREG[c]);
        EXPECT_GT(m.nabor_index(-b, -c), 0);
        ++across;
      }
    }
  }
  EXPECT_GT(across, 0);
}

TEST_F(Grid3, ALayerThatPinchesOutMeshesNoVolumeThere) {
  // Aligned surfaces too: their edges keep the edges below that they repeat.
  for (const char* select : {"", "  align_mesh\n"}) {
  SCOPED_TRACE(select);
  front_end.messages.clear();
  staged s = run("TITLE 'pinch'\nSELECT\n  ngrid = 4\n" + std::string(select) +
                 "COORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n  zm = 0\n"
                 "EQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, zm, 1\nBOUNDARIES\n"
                 "  REGION 1 START(0,0) LINE TO (0.5,0) TO (0.5,1) TO (0,1) TO CLOSE\n"
                 "  REGION 2 zm = x - 0.5 START(0.5,0) LINE TO (1,0) TO (1,1) TO (0.5,1) TO CLOSE\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
  domainspec& spec = *s.rec->domainspec;
  const domain& layer1 = *spec.layer_domains[1];
  int pinched = 0;
  for (int r = 1; r <= layer1.regions.used; ++r)
    if (layer1.regions(r).base == 1) pinched += layer1.regions(r).kind == pinchedreg;
  EXPECT_EQ(pinched, 1);
  // The layer edge at x = 0.5 has no height in layer 1: no side wall there.
  const domain& d = *s.rec->domain;
  for (int f = 1; f <= d.faces.used; ++f) {
    const facerec& F = d.faces(f);
    if (F.kind != sidewall_face || F.level != 1) continue;
    dbox3 box;
    for (int l = 1; l <= F.loops.length(); ++l) {
      const lvector& path = d.loops(F.loops[l]).loop_edges;
      bool all_middle = true;
      for (int k = 1; k <= path.length(); ++k) {
        const edgerec& E = d.edges(std::abs(path[k]));
        all_middle = all_middle && std::fabs(d.joints(E.from_joint).position.x - 0.5) < 1e-12 &&
                     std::fabs(d.joints(E.to_joint).position.x - 0.5) < 1e-12;
      }
      EXPECT_FALSE(all_middle) << "face " << f;
    }
  }
  std::map<int, double> v = check_solid_mesh(*s.rec, *s.mesh);
  EXPECT_NEAR(v[1], 0.125, 1e-9);
  EXPECT_NEAR(total(v), 1, 1e-9);
  }
}

TEST_F(Grid3, FormulaAndTableSurfacesGiveTheirVolumes) {
  staged s = run(script("z = 0, 1 + 0.1*sin(pi*x)*sin(pi*y)", std::string("  REGION 1 ") + kSquare));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, *s.mesh)), 1 + 0.4 / (kPi * kPi), 0.005 * (1 + 0.4 / (kPi * kPi)));

  front_end.messages.clear();
  folder.write("top.tbl", "{ z = 1 + 0.5 x }\nx 2\n  0 1\nDATA\n  1 1.5\n");
  s = run("TITLE 'tabled'\nSELECT\n  ngrid = 4\n  regular_mesh\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
          "DEFINITIONS\n  top = TABLE('top.tbl')\nEQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, top\n"
          "BOUNDARIES\n  REGION 1 " + std::string(kSquare) + "\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, *s.mesh)), 1.25, 1e-9);
  // The side walls are laid out in vertical strips: every wall node stands above a
  // node of the bottom edge.
  const compmesh& m = *s.mesh;
  const domain& d = *m.domain;
  std::vector<double> columns;
  for (int n = 1; n <= m.NODES; ++n)
    if (m.node_in_use(n) && m.NODEKIND[n] != interior_node && std::fabs(m.POS[n].y) < 1e-12 &&
        std::fabs(m.POS[n].z) < 1e-12)
      columns.push_back(m.POS[n].x);
  int wall_nodes = 0;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || m.NODEKIND[n] != face_node) continue;
    const facerec& F = d.faces(m.KINDEX[n]);
    if (F.kind != sidewall_face || std::fabs(m.POS[n].y) > 1e-12) continue;
    if (m.basis != tet4 && !std::any_of(columns.begin(), columns.end(), [&](double x) {
          return std::fabs(x - m.POS[n].x) < 1e-9;
        }))
      continue;  // a midside node between two columns
    ++wall_nodes;
  }
  EXPECT_GT(wall_nodes, 0);
}

TEST_F(Grid3, AlignedSurfacesShareOneLayoutAndCloseSurfacesRefineEachOther) {
  staged s = run(script("z = 0, 1, 2", std::string("  REGION 1 ") + kSquare, "  align_mesh\n"));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
  const compmesh& m = *s.mesh;
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, m)), 2, 1e-9);
  // Every surface has the same nodes in x and y.
  std::map<int, std::vector<std::pair<double, double>>> at;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || !is_vertex(m, n)) continue;
    const double z = m.POS[n].z;
    if (std::fabs(z - std::round(z)) < 1e-12) at[static_cast<int>(std::round(z))].push_back({m.POS[n].x, m.POS[n].y});
  }
  ASSERT_EQ(at.size(), 3u);
  for (auto& [z, points] : at) std::sort(points.begin(), points.end());
  EXPECT_EQ(at[0], at[1]);
  EXPECT_EQ(at[1], at[2]);

  front_end.messages.clear();
  s = run(script("z = 0, 0.05 + 0.1*x", std::string("  REGION 1 ") + kSquare, "  proximity\n"));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, *s.mesh)), 0.1, 1e-9);
}

TEST_F(Grid3, ARegularMeshResamplesEverySurfaceOnOneGrid) {
  // No surface reads a table: between the ends, floor(6 / 1.2) = 5 lines at equal steps.
  staged s = run("TITLE 'grid'\nSELECT\n  ngrid = 6\n  regular_mesh\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
                 "EQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1 + 0.5*x\nBOUNDARIES\n  REGION 1 " +
                 std::string(kSquare) + "\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  const domainspec& spec = *s.rec->domainspec;
  for (int k = 1; k <= 2; ++k) {
    const dlintab& T = spec.surface_domains[k]->sheet_table;
    ASSERT_EQ(T.X.length(), 7);
    for (int i = 1; i <= 7; ++i) EXPECT_NEAR(T.X[i], (i - 1) / 6.0, 1e-12);
    EXPECT_NEAR(T.F2[3][4], k == 1 ? 0 : 1.25, 1e-12);
    EXPECT_STREQ(spec.surface_domains[k]->surface_table->name.c_str(), k == 1 ? "solid_sheet1.tbl" : "solid_sheet2.tbl");
  }
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, *s.mesh)), 1.25, 1e-9);
}

// Mended: the columns of a regular side wall took as many cells as fit whole in the
// layer (a span of 2.1 sizes made 3); the graded placement takes the nearest count (2).
TEST_F(Grid3, ARegularSideWallColumnTakesTheNearestCountOfCells) {
  const double thick = 0.51;
  staged s = run("TITLE 'grid'\nSELECT\n  ngrid = 6\n  regular_mesh\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\n"
                 "EQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, 0.51\nBOUNDARIES\n  REGION 1 " +
                 std::string(kSquare) + "\nEND\n");
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  const compmesh& m = *s.mesh;
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, m)), thick, 1e-9);
  // Along the wall y = 0: above each bottom node inside the edge, the vertices of its column.
  int columns = 0, rounded_down = 0;
  for (int b = 1; b <= m.NODES; ++b) {
    const dpoint3& B = m.POS[b];
    if (!m.node_in_use(b) || !is_vertex(m, b) || m.NODEKIND[b] != edge_node || std::fabs(B.y) > 1e-12 || std::fabs(B.z) > 1e-12 ||
        B.x < 1e-9 || B.x > 1 - 1e-9)
      continue;
    int inner = 0;
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3& P = m.POS[n];
      if (m.node_in_use(n) && is_vertex(m, n) && std::fabs(P.x - B.x) < 1e-9 && std::fabs(P.y) < 1e-12 &&
          P.z > 1e-9 && P.z < thick - 1e-9)
        ++inner;
    }
    const double cells = thick / m.SCALE[b];
    const int nearest = std::max(1, static_cast<int>(std::trunc(cells + 0.5)));
    EXPECT_EQ(inner, nearest - 1) << "column at x = " << B.x << ", " << cells << " sizes high";
    if (nearest < std::ceil(cells)) ++rounded_down;
    ++columns;
  }
  EXPECT_GT(columns, 2);
  EXPECT_GT(rounded_down, 0);
}

TEST_F(Grid3, PeriodicSideWallsAreMeshedAlikeAndPairedNodeForNode) {
  staged s = run(script("z = 0, 1", "  REGION 1 START(0,0) LINE TO (1,0) PERIODIC(x-1, y) LINE TO (1,1) LINE TO (0,1) "
                                    "TO CLOSE"));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
  const compmesh& m = *s.mesh;
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, m)), 1, 1e-9);
  // The walls at x = 0 and x = 1 carry the same nodes in y and z.
  std::vector<std::pair<double, double>> left, right;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || !is_vertex(m, n)) continue;
    const dpoint3& P = m.POS[n];
    if (std::fabs(P.x) < 1e-12) left.push_back({std::round(P.y * 1e9), std::round(P.z * 1e9)});
    if (std::fabs(P.x - 1) < 1e-12) right.push_back({std::round(P.y * 1e9), std::round(P.z * 1e9)});
  }
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  EXPECT_EQ(left, right);
  // Every node of the declared wall, midside ones too, has its image at (x - 1, y, z),
  // which images it back; every wall side is linked both ways to the side of its images.
  ASSERT_TRUE(m.image_on);
  int paired = 0;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || std::fabs(m.POS[n].x - 1) > 1e-12) continue;
    const int i = m.IMAGE[n];
    ASSERT_GT(i, 0) << "node " << n;
    EXPECT_EQ(m.IMAGE[i], n);
    EXPECT_LT(m.POS[i].distance(dpoint3{m.POS[n].x - 1, m.POS[n].y, m.POS[n].z}), 1e-9) << "node " << n;
    ++paired;
  }
  EXPECT_GT(paired, 8);
  int linked = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int k = 1; k <= 4; ++k) {
      const uint8_t* f = tet_face_nodes[1][k];
      bool on_right = true;
      for (int v = 1; v <= 3; ++v) on_right = on_right && std::fabs(m.POS[m.NODIX(c, f[v])].x - 1) < 1e-12;
      if (!on_right) continue;
      const int e = -m.NABOR(c, k);
      ASSERT_GT(e, 0) << "side " << k << " of tetrahedron " << c;
      EXPECT_GT(m.nabor_index(e, -c), 0);
      for (int v = 1; v <= 3; ++v) {
        const int image = m.IMAGE[m.NODIX(c, f[v])];
        bool in_e = false;
        for (int j = 1; j <= 4; ++j) in_e = in_e || m.NODIX(e, j) == image;
        EXPECT_TRUE(in_e) << "side " << k << " of tetrahedron " << c;
      }
      ++linked;
    }
  }
  EXPECT_GT(linked, 1);
  CaptureLog quiet;
  EXPECT_EQ(raised([&] { s.mesh->check_periodics(); }).kind, 0);
  EXPECT_EQ(quiet.text(), "");
}

// Mended: the top of a periodic extrusion named the bottom as its image face alone, so
// no joint or edge node of the top had an image to spread the pairing from and every
// such script stopped with "Unmatched Periodic Face Node". The top's faces, edges and
// joints now name the bottom's; the top mesh is the bottom one laid on the top surface,
// also where the two would be meshed apart (a sheared top, a finer upper layer).
TEST_F(Grid3, APeriodicExtrusionPairsEveryTopNodeWithTheNodeBelowIt) {
  struct row {
    const char* what;
    std::string surfaces;
    std::string region;
    double rise_slope, rise;
  };
  const row rows[] = {
      {"flat", "z = 0, 1", "", 0, 1},
      {"wavy", "z = 0.1*sin(pi*x), 1 + 0.1*sin(pi*x)", "", 0, 1},
      {"sheared", "z = 0, 1 + 0.3*x", "", 0.3, 1},
      {"finer upper layer", "z = 0, 0.5, 1", "LAYER 2 MESH_SPACING = 0.08 ", 0, 1},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    std::string text =
        script(w.surfaces, "  REGION 1 " + w.region + "START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE");
    text.replace(text.find("EXTRUSION"), 0, "PERIODIC ");
    staged s = run(text);
    ASSERT_EQ(s.error.kind, 0) << s.error.text();
    EXPECT_THAT(pauses(), testing::IsEmpty());
    domainspec& spec = *s.rec->domainspec;
    const domain& d3 = *spec.domain3d;
    const int nS = spec.surface_domains.count;
    const int bottom = spec.face_map[1][1], top = spec.face_map[nS][1];
    ASSERT_GT(d3.faces(top).periodic, 0);
    EXPECT_EQ(d3.faces(top).pimage, bottom);
    EXPECT_EQ(d3.faces(bottom).rimage, top);
    const compmesh& m = *s.mesh;
    EXPECT_NEAR(total(check_solid_mesh(*s.rec, m)), 1 + w.rise_slope / 2, 1e-6);
    // Every node of the top, midside ones too, images the node straight below it.
    int paired = 0;
    for (int n = 1; n <= m.NODES; ++n) {
      if (!m.node_in_use(n)) continue;
      const dpoint3& P = m.POS[n];
      const double below = w.surfaces.find("sin") != std::string::npos ? 0.1 * std::sin(kPi * P.x) : 0;
      if (std::fabs(P.z - below - w.rise - w.rise_slope * P.x) > 1e-9) continue;
      const int i = m.IMAGE[n];
      ASSERT_GT(i, 0) << "node " << n;
      EXPECT_EQ(m.IMAGE[i], n);
      EXPECT_LT(m.POS[i].distance(dpoint3{P.x, P.y, below}), 1e-9) << "node " << n;
      ++paired;
    }
    EXPECT_GT(paired, 20);
    // Every side on the top is linked to the side below it.
    int linked = 0;
    for (int c = 1; c <= m.NCELLS; ++c)
      for (int k = 1; k <= 4 && m.cell_in_use(c); ++k)
        if (m.BDID(c, k) == top) {
          EXPECT_LT(m.NABOR(c, k), 0) << "side " << k << " of tetrahedron " << c;
          ++linked;
        }
    EXPECT_GT(linked, 4);
    CaptureLog quiet;
    EXPECT_EQ(raised([&] { s.mesh->check_periodics(); }).kind, 0);
    EXPECT_EQ(quiet.text(), "");
  }
}

// A top that does not repeat the bottom's layout is named, region or edge, before the
// pairing gives up.
TEST_F(Grid3, APeriodicTopThatIsNotTheBottomsLayoutIsNamedInTheLog) {
  std::string text = script("z = 0, 1", std::string("  REGION 1 ") + kSquare);
  text.replace(text.find("EXTRUSION"), 0, "PERIODIC ");
  staged s = run(text);
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  domainspec& spec = *s.rec->domainspec;
  domain& d3 = *spec.domain3d;
  facerec& top = d3.faces(spec.face_map[2][1]);
  const int edge = std::abs(d3.loops(top.loops[1]).loop_edges[1]);
  const int bottom_edge = d3.edges(edge).pimage;
  ASSERT_GT(bottom_edge, 0);
  struct row {
    const char* name;
    std::function<void()> change;
    std::string line;
  };
  const row rows[] = {
      {"region", [&] { top.source_item = 7; },
       "Periodic top and bottom surfaces don't match!\nBottom region 1 derives from base region 1\nTop "
       "region 1 derives from base region 7\n"},
      {"edge", [&] { top.source_item = 1, d3.edges(edge).base[1] = 9; },
       "Periodic top and bottom surfaces don't match!\nBottom edge " + std::to_string(bottom_edge) +
           " derives from base edge 1\nTop edge " + std::to_string(edge) +
           " derives from base edge 9"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.change();
    CaptureLog log;
    rt_exception e = raised([&] { spec.pair_extrusion_faces(); });
    EXPECT_THAT(e.text(), testing::HasSubstr("Periodic top and bottom surfaces don't match!"));
    EXPECT_THAT(log.text(), testing::HasSubstr(r.line));
  }
}

// Mended: the volume fronts told the progress box the share of the volume they had
// filled, but nothing had started its count, so the box kept the caption and total of
// whatever ran before.
TEST_F(Grid3, TheProgressBoxCountsTheVolumeMeshInPercent) {
  counting_progress box;
  progress = &box;
  staged s = run(script("z = 0, 1, 2", std::string("  REGION 1 ") + kSquare));
  progress = nullptr;
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  ASSERT_FALSE(box.starts.empty());
  EXPECT_EQ(box.starts.back(), "Volume Mesh 100 %");
  // Each surface of the extrusion is counted under its own caption before.
  EXPECT_NE(std::find(box.starts.begin(), box.starts.end(), "Surface 1 Mesh 100 %"), box.starts.end());
  EXPECT_NE(std::find(box.starts.begin(), box.starts.end(), "Surface 3 Mesh 100 %"), box.starts.end());
  EXPECT_GT(box.last, 90);
  EXPECT_LE(box.last, 101);
}

// Mended gap: the volume fronts told the progress box how far they were but left the
// page's node history and its node and cell lines as they stood before the volume mesh
// began. Each progress step adds the target mesh's node and cell counts to the history
// (trimmed to its window) and, where the run has a status column, to its lines.
TEST_F(Grid3, TheNodeHistoryAndTheStatusLinesFollowTheVolumeMesh) {
  for (const bool column : {false, true}) {
    SCOPED_TRACE(column ? "under a status column" : "first grid");
    recording_panel page;
    panel = &page;
    status_column = column;
    staged s = run(script("z = 0, 1, 2", std::string("  REGION 1 ") + kSquare));
    panel = nullptr;
    ASSERT_EQ(s.error.kind, 0) << s.error.text();
    const recording_plot& history = page.status[SidePanel::nodes_plot];
    std::vector<recording_plot::point> nodes, cells;
    for (const auto& q : history.points) (q.trace == 0 ? nodes : cells).push_back(q);
    // A point a trace at every progress step of the two layers.
    ASSERT_GE(nodes.size(), 3u);
    ASSERT_EQ(cells.size(), nodes.size());
    EXPECT_GE(history.syncs, static_cast<int>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(cells[i].x, nodes[i].x);
      if (i > 0) {
        EXPECT_GT(nodes[i].x, nodes[i - 1].x);
      }
      EXPECT_LE(cells[i].y, 1.1 * s.mesh->NCELLS);
    }
    EXPECT_GT(cells.back().y, 0.5 * s.mesh->NCELLS);
    if (column) {
      // The lines show the growing counts, the last one near the finished mesh's.
      const int shown = std::stoi(page.text_of("Cells"));
      EXPECT_GT(shown, 0.5 * s.mesh->NCELLS);
      EXPECT_LE(shown, 1.1 * s.mesh->NCELLS);
    }
  }
}

TEST_F(Grid3, ThePeriodicTopSurfaceIsLaidOverTheBottomOneNodeByNode) {
  staged s = run(script("z = 0, 1", std::string("  REGION 1 ") + kSquare));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  domainspec& spec = *s.rec->domainspec;
  domain& d3 = *spec.domain3d;
  const int bottom = spec.face_map[1][1], top = spec.face_map[2][1];
  spec.surface_meshes = new compmesh*[3]{nullptr, spec_mesh::new_face_mesh(spec), spec_mesh::new_face_mesh(spec)};
  compmesh& S1 = *spec.surface_meshes[1];
  compmesh& S2 = *spec.surface_meshes[2];
  const int a = S1.new_node(dpoint3{0.2, 0.3, 0}, 1), b = S2.new_node(dpoint3{0.25, 0.35, 0.9}, 1);
  S1.NODEKIND[a] = S2.NODEKIND[b] = interior_node;
  struct row {
    const char* name;
    std::function<void()> change;
    const char* error;
  };
  const row rows[] = {
      {"unlinked faces", [] {}, "Jumbled periodic links"},
      {"linked", [&] { d3.faces(top).pimage = bottom; }, nullptr},
      {"other kinds", [&] { S2.NODEKIND[b] = edge_node; }, "Jumbled periodic links"},
      {"other counts", [&] { S2.new_node(dpoint3{0.5, 0.5, 1}, 1); }, "Periodic top and bottom surfaces don't match!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.change();
    rt_exception e = raised([&] { spec_mesh::zperiodic(spec, *s.mesh); });
    if (r.error) {
      EXPECT_THAT(e.text(), testing::HasSubstr(r.error));
      continue;
    }
    EXPECT_EQ(e.kind, 0) << e.text();
    EXPECT_EQ(S2.POS[b].x, 0.2);
    EXPECT_EQ(S2.POS[b].y, 0.3);
    EXPECT_NEAR(S2.POS[b].z, 1, 1e-12);
  }
  for (int k = 1; k <= 2; ++k) {
    delete spec.surface_meshes[k];
    account_bytes(-static_cast<int64_t>(sizeof(compmesh)));
  }
  delete[] spec.surface_meshes;
  spec.surface_meshes = nullptr;
}

struct error_case {
  const char* name;
  std::string text;
  const char* message;
  bool paused;
};

// The pause of a case is answered Edit, which ends the run; other pauses go on.
bool has_pause(const std::vector<std::string>& pauses, const char* message) {
  return std::any_of(pauses.begin(), pauses.end(), [&](const std::string& p) { return p.find(message) != std::string::npos; });
}

TEST_F(Grid3, BadExtrusionsAreReportedInTheirOwnWords) {
  const error_case cases[] = {
      {"layered surface",
       "TITLE 'bad'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n  h = 1\nEQUATIONS\n  div(grad(u)) = 0\n"
       "EXTRUSION\n  z = 0, h\nBOUNDARIES\n  REGION 1 LAYER 1 h = 2 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n",
       "Layer-dependent surface definition is illegal", false},
      {"crossed", script("z = 0, 1 - 2*x", std::string("  REGION 1 ") + kSquare), "Surfaces 1 and 2 are crossed at",
       true},
      {"discontinuous",
       "TITLE 'bad'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n  top = 1\nEQUATIONS\n  div(grad(u)) = 0\n"
       "EXTRUSION\n  z = 0, top\nBOUNDARIES\n  REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
       "  REGION 2 top = 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE\nEND\n",
       "Surface 2 is discontinuous at (", true},
      {"unaligned",
       script("z = 0, 1, 2",
              std::string("  REGION 1 ") + kSquare +
                  "\n  LIMITED REGION 2 LAYER 2 START(0.25,0.25) LINE TO (0.75,0.25) TO (0.75,0.75) TO (0.25,0.75) TO "
                  "CLOSE",
              "  align_mesh\n"),
       "Can't Align Edge", true},
      // A control that vanishes inside the layer would put nodes without end on its
      // vertical edges.
      {"vanishing control", script("z = 0, 1", "  REGION 1 MESH_SPACING = 0.1*(z - 0.5)^2 " + std::string(kSquare)),
       "Mesh Control Size is too small!", false},
  };
  for (const error_case& k : cases) {
    SCOPED_TRACE(k.name);
    front_end.messages.clear();
    front_end.pause_answer = 1;
    front_end.edit_on = k.message;
    staged s = run(k.text);
    if (k.paused) {
      EXPECT_TRUE(has_pause(pauses(), k.message)) << testing::PrintToString(pauses());
      EXPECT_NE(s.error.kind, 0);
    } else {
      EXPECT_THAT(s.error.text(), testing::HasSubstr(k.message));
    }
  }
}

// Mended gap: a region meshed as a copy of the surface below was never checked between
// its nodes, so an upper surface dipping below the lower one there ended the run with
// "Mesh Construction Has Failed" and no word of where. The copied cells are tested at
// their sides' middles and centres: the surface z = 0.2 - 0.4 exp(-r^2/0.0025) about
// (0.5, 0.5) is below z = 0 for r < 0.05 sqrt(ln 2) = 0.0416, and the report says so there.
TEST_F(Grid3, AnAlignedRegionReportsWhereTheSurfacesCrossBetweenItsNodes) {
  front_end.pause_answer = 1;
  front_end.edit_on = "are crossed";
  staged s = run(script("z = 0, 0.2 - 0.4*exp(-((x-0.5)^2 + (y-0.5)^2)/0.0025)", std::string("  REGION 1 ") + kSquare,
                        "  align_mesh\n"));
  EXPECT_NE(s.error.kind, 0);
  const std::vector<std::string> seen = pauses();
  ASSERT_FALSE(seen.empty());
  double x = 0, y = 0;
  // The pause names the upper surface's item first: the script has it on line 12.
  EXPECT_EQ(seen.front().rfind("Line 12 Col ", 0), 0u) << seen.front();
  const std::string said = seen.front().substr(seen.front().find(": ") + 2);
  ASSERT_EQ(std::sscanf(said.c_str(), "Surfaces 1 and 2 are crossed at (%lf,%lf)", &x, &y), 2) << seen.front();
  EXPECT_LT(std::hypot(x - 0.5, y - 0.5), 0.0416);
  // Surfaces that only meet are not crossed: the layer merged over the second region,
  // whose copied cells lie on both surfaces.
  front_end.messages.clear();
  staged merged = run(script("z = 0.1*x*y, 0.1*x*y + 1 - x",
                             std::string("  REGION 1 ") + kSquare +
                                 "\n  REGION 2 LAYER 1 MERGE START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE",
                             "  align_mesh\n"));
  EXPECT_EQ(merged.error.kind, 0) << merged.error.text();
  EXPECT_THAT(pauses(), testing::IsEmpty());
}

// A region's MESH_SPACING sizes the tetrahedra inside it, not only on its faces: the
// column meshes as finely as with the same size set by NGRID (before, the inside grew
// from the faces at the coarser size of the domain and had a fifth fewer cells).
TEST_F(Grid3, ARegionsSpacingSizesTheCellsInsideIt) {
  auto cells = [&](const std::string& text) {
    staged s = run(text);
    EXPECT_EQ(s.error.kind, 0) << s.error.text();
    int count = 0;
    for (int c = 1; s.mesh && c <= s.mesh->NCELLS; ++c) count += s.mesh->cell_in_use(c) ? 1 : 0;
    return count;
  };
  const int by_spacing = cells(script("z = 0, 3", std::string("  REGION 1 MESH_SPACING = 0.2 ") + kSquare));
  const int by_ngrid = cells(script("z = 0, 3", std::string("  REGION 1 ") + kSquare, "  ngrid = 15\n"));
  ASSERT_GT(by_ngrid, 1000);
  EXPECT_NEAR(by_spacing, by_ngrid, 0.02 * by_ngrid);
}

TEST_F(Grid3, AStopAtTheFirstBoundingShellFillsNoBrickAndFailsTheMesh) {
  front_end.pause_answer = 1;
  staged s = run(script("z = 0, 1, 2", std::string("  REGION 1 ") + kSquare), true);
  EXPECT_STREQ(s.error.text(), "Mesh Generation Failed");
  int shells = 0;
  for (const std::string& text : pauses()) shells += text.find("Bounding Shell") != std::string::npos;
  EXPECT_EQ(shells, 1);
  // Nothing was grown in the second layer's brick.
  const domain& d = *s.rec->domain;
  for (int c = 1; c <= s.mesh->NCELLS; ++c) {
    if (!s.mesh->cell_in_use(c)) continue;
    EXPECT_NE(d.regions(s.mesh->CELLREG[c]).layer, 2) << c;
  }
}

TEST_F(Grid3, APointGivenWithItsHeightIsANodeOfItsBrick) {
  // The centre of the second box lies on a face of the tetrahedra grown around it.
  for (dpoint3 point : {dpoint3{1.37, 0.41, 0.53}, dpoint3{1.5, 0.5, 0.5}}) {
  SCOPED_TRACE(point.x);
  char node_point[80];
  std::snprintf(node_point, sizeof node_point, "  NODE POINT (%g, %g, %g)", point.x, point.y, point.z);
  staged s = run(script("z = 0, 1", std::string("  REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                                                "  REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE\n") +
                                        node_point));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  const compmesh& m = *s.mesh;
  int found = 0;
  for (int n = 1; n <= m.NODES; ++n)
    if (m.node_in_use(n) && distance(m.POS[n], point) < 1e-12) {
      ++found;
      EXPECT_GT(m.NODECELLS[n].length(), 0);
    }
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, m)), 2, 1e-9);
  }
}

}  // namespace

// The quality floors of the 3-D mesh on plain solids at about 10^4 tetrahedra (the
// bench holds them at 10^5): 1% of the tetrahedra at most have a smallest dihedral
// angle below 30 degrees, and none below 5.
TEST_F(Grid3, PlainSolidsKeepTheirDihedralFloors) {
  struct solid_case {
    const char* name;
    int ngrid;
    const char* extrusion;
    std::string boundaries;
  };
  const solid_case cases[] = {
      {"unit cube", 13, "z = 0, 1", std::string("  REGION 1\n    ") + kSquare},
      {"cylinder", 14, "z = 0, 1", "  REGION 1\n    START(0.5, 0) ARC(CENTER = 0, 0) ANGLE = 360"},
      {"two-layer box", 20, "z = 0, 1, 2", std::string("  REGION 1\n    ") + kSquare},
  };
  for (const solid_case& c : cases) {
    SCOPED_TRACE(c.name);
    staged s = run(script(c.extrusion, c.boundaries, "  ngrid = " + std::to_string(c.ngrid) + "\n  order = 1\n"));
    ASSERT_EQ(s.error.kind, 0) << s.error.text();
    ASSERT_NE(s.mesh, nullptr);
    check_solid_mesh(*s.rec, *s.mesh);
    const tetq::dihedral_figures q = tetq::dihedral_summary(*s.mesh);
    EXPECT_GT(q.cells, 5000);
    EXPECT_GE(q.quantile_1, 30) << q.cells << " tetrahedra";
    EXPECT_EQ(q.below_5, 0) << "worst " << q.worst;
  }
}

namespace {

// Mended fault: a MIN_FEATURE near the solid's size lifted only the sizes along its
// edges; the inside kept the finer NGRID size, and the volume front could not close
// ("Mesh Construction Has Failed", "Too Many Neighbors"). No cell is now laid finer
// than the floor, as far as the solid allows: a unit cube under a floor of 0.8 or more
// is its eight corners and a node at its centre.
TEST_F(Grid3, AFloorOnTheCellSizeMeshesTheSolidAtThatSize) {
  struct floor_case {
    const char* name;
    const char* extrusion;
    std::string boundaries;
    double floor, volume, tolerance;
    int most_corners;
  };
  const floor_case cases[] = {
      {"cube, floor 0.8", "z = 0, 1", std::string("  REGION 1\n    ") + kSquare, 0.8, 1, 1e-9, 9},
      {"cube, floor 5", "z = 0, 1", std::string("  REGION 1\n    ") + kSquare, 5, 1, 1e-9, 9},
      {"cube, floor 0.3", "z = 0, 1", std::string("  REGION 1\n    ") + kSquare, 0.3, 1, 1e-9, 200},
      // A thin disk below a thick one: long rim sides over a thin layer.
      {"two disks, floor 0.8", "z = 0, 0.3, 2", "  REGION 1\n    START(1, 0) ARC(CENTER = 0, 0) ANGLE = 360", 0.8,
       2 * kPi, 0.15 * 2 * kPi, 70},
  };
  for (const floor_case& c : cases) {
    SCOPED_TRACE(c.name);
    staged s = run(script(c.extrusion, c.boundaries, "  ngrid = 10\n  min_feature = " + std::to_string(c.floor) + "\n"));
    ASSERT_EQ(s.error.kind, 0) << s.error.text();
    ASSERT_NE(s.mesh, nullptr);
    EXPECT_NEAR(total(check_solid_mesh(*s.rec, *s.mesh)), c.volume, c.tolerance);
    int corners = 0;
    for (int n = 1; n <= s.mesh->NODES; ++n) corners += s.mesh->node_in_use(n) && is_vertex(*s.mesh, n) ? 1 : 0;
    EXPECT_LE(corners, c.most_corners);
  }
}

}  // namespace

namespace {

// Mended fault: the nodes of two surfaces closer than a thousandth of their cells were
// taken as one, while their joints and edges stayed apart down to the merge distance:
// a layer from about 1e-6 to 2e-4 thick ended in "Region 1 Boundary is broken" or
// "Surfaces 1 and 2 are partially merged". Such a layer is meshed; one within the merge
// distance is pinched out whole.
TEST_F(Grid3, AThinLayerIsMeshedOrPinchedOutWhole) {
  for (double thickness : {2e-4, 1e-4, 1e-5, 1e-6, 3e-7}) {
    SCOPED_TRACE(thickness);
    char extrusion[64];
    std::snprintf(extrusion, sizeof extrusion, "z = 0, %g, 1", thickness);
    staged s = run(script(extrusion, std::string("  REGION 1\n    ") + kSquare));
    ASSERT_EQ(s.error.kind, 0) << s.error.text();
    EXPECT_THAT(pauses(), testing::IsEmpty());
    std::map<int, double> v = check_solid_mesh(*s.rec, *s.mesh);
    EXPECT_NEAR(total(v), 1, 1e-9);
    // Within the merge distance (the fuzz of a unit box, 1e-6) the layer has no cells.
    const double merge = s.rec->domainspec->bounds.merge_distance();
    EXPECT_NEAR(v[1], thickness > merge ? thickness : 0, 1e-9);
  }
}

}  // namespace

namespace {

// Mended fault: under layers 1e8 thick the corners of a unit square plan lay within the
// distance at which points are one, and the run ended in the internal error "Failed
// Tracing Boundary of Sidewall" (from 3e6 on in "Region 1 Boundary is broken"). Such
// layers are refused at the surface that reaches farthest, on the line of EXTRUSION's list.
TEST_F(Grid3, LayersTooThickForTheirPlanAreRefusedAtTheirSurface) {
  for (const char* extrusion : {"z = 0, 1e8", "z = -1e8, 0", "z = 0, 1, 3e6"}) {
    SCOPED_TRACE(extrusion);
    staged s = run(script(extrusion, std::string("  REGION 1\n    ") + kSquare));
    EXPECT_EQ(s.error.kind, 100);
    EXPECT_THAT(s.error.text(), testing::HasSubstr("The layers are too thick for their plan"));
    ASSERT_NE(s.error.location(), nullptr);
    EXPECT_EQ(s.error.location()->line, 11);
  }
  // A column a hundred times as tall as it is wide is meshed.
  staged s = run(script("z = 0, 100", std::string("  REGION 1\n    ") + kSquare));
  ASSERT_EQ(s.error.kind, 0) << s.error.text();
  EXPECT_NEAR(total(check_solid_mesh(*s.rec, *s.mesh)), 100, 1e-7);
}

}  // namespace
