// Where the 3-D front meets itself: prisms whose sides carry one diagonal or none, the
// pinch-out of a taco whose new edge is already in the front, and sheets of the
// region's two surfaces lying on each other, vaporized or split per fan.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/support/capture_log.h"
#include "tests/support/front3_shapes.h"
#include "tests/support/recording_frontend.h"

namespace {

// Sizes, boxes, patches, rings and angles of an activated front, as its passes need them.
nodefront3& prepared(front3::shape& s) {
  nodefront3& f = *s.front;
  f.region = 1;
  f.clearance = 0.7;
  f.build_scales();
  f.build_boxes();
  f.node_resize();
  f.cell_resize();
  for (int c = 1; c <= f.front_mesh->NCELLS; ++c) f.face_data(c);
  for (int n = 1; n <= f.front_mesh->NODES; ++n) f.rebuild_vertex(n);
  f.build_tacos();
  return f;
}

// Every node a joint: faces that meet share their nodes by place.
int joint(const dpoint3&, dpoint3&, dpoint3&) { return joint_node; }

// The target nodes of every live tetrahedron, sorted.
std::set<std::array<int, 4>> tetrahedra(const coremesh& t) {
  std::set<std::array<int, 4>> all;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    std::array<int, 4> n = {t.NODIX(c, 1), t.NODIX(c, 2), t.NODIX(c, 3), t.NODIX(c, 4)};
    std::sort(n.begin(), n.end());
    all.insert(n);
  }
  return all;
}

}  // namespace

// A prism between the top (f, g, h) and the bottom (i, l, m) whose side quadrilaterals
// Q1 = (g, h, m, l), Q2 = (h, f, i, m), Q3 = (f, g, l, i) carry their first diagonal
// or, for digit 0, four triangles around a centre node. Pattern 010 is turned once and
// cut as 100; 000 is left whole without a word.
TEST(Front3Sheets, APrismIsCutByTheDiagonalItsSidesCarry) {
  struct row {
    int pattern;
    bool cut;
  };
  for (const row r : {row{0x010, true}, row{0x000, false}}) {
    SCOPED_TRACE(r.pattern);
    RecordingFrontend front_end;
    front3::shape s(1);
    const double t = 0.05;
    const dpoint3 f{0, 0, t}, g{0, 1, t}, h{1, 0, t}, i{0, 0, 0}, l{0, 1, 0}, m{1, 0, 0};
    std::vector<dpoint3> points = {f, g, h, i, l, m};
    enum { F, G, H, I, L, M };
    std::vector<std::array<int, 3>> triangles = {{F, G, H}, {I, L, M}};
    // Each quadrilateral (a, b, c, d) with its first diagonal b-d when its digit is 1.
    const std::array<std::array<int, 4>, 3> quads = {{{G, H, M, L}, {H, F, I, M}, {F, G, L, I}}};
    for (int q = 0; q < 3; ++q) {
      const std::array<int, 4>& Q = quads[q];
      if ((r.pattern >> (8 - 4 * q) & 0xf) == 1) {
        triangles.push_back({Q[0], Q[1], Q[3]});
        triangles.push_back({Q[1], Q[2], Q[3]});
        continue;
      }
      const int c = static_cast<int>(points.size());
      points.push_back(0.25 * (points[Q[0]] + points[Q[1]] + points[Q[2]] + points[Q[3]]));
      for (int k = 0; k < 4; ++k) triangles.push_back({Q[k], Q[(k + 1) % 4], c});
    }
    s.add_mesh(points, triangles, dpoint3{0.3, 0.3, 0.5 * t}, joint);
    s.activate();
    nodefront3& fr = prepared(s);
    compmesh& F3 = *fr.front_mesh;
    const int nf = s.front_node_at(f), ni = s.front_node_at(i);
    const int top = F3.common_cell3(nf, s.front_node_at(g), s.front_node_at(h));
    const int bottom = F3.common_cell3(ni, s.front_node_at(l), s.front_node_at(m));
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom, 0);
    const int made = fr.sheet_link(top, F3.nodix_index(top, nf), bottom, F3.nodix_index(bottom, ni));
    EXPECT_TRUE(front_end.messages_copy().empty());
    EXPECT_TRUE(s.target->pauses.empty());
    const front3::quiet_mesh& T = *s.target;
    EXPECT_EQ(T.NCELLS, made);
    if (!r.cut) {
      EXPECT_EQ(made, 0);
      continue;
    }
    ASSERT_EQ(made, 3);
    double volume = 0;
    for (int c = 1; c <= T.NCELLS; ++c) {
      EXPECT_GT(T.cell_volume(c), 0) << c;
      volume += T.cell_volume(c);
    }
    EXPECT_NEAR(volume, 0.5 * t, 1e-15);
    // Pattern 100 on the prism turned once, (g, h, f) over (l, m, i).
    auto at = [&](const dpoint3& p) { return s.target_at(p); };
    std::set<std::array<int, 4>> expected;
    for (std::array<int, 4> n : {std::array<int, 4>{at(g), at(h), at(f), at(m)},
                                 std::array<int, 4>{at(g), at(m), at(f), at(i)},
                                 std::array<int, 4>{at(g), at(m), at(i), at(l)}}) {
      std::sort(n.begin(), n.end());
      expected.insert(n);
    }
    EXPECT_EQ(tetrahedra(T), expected);
  }
}

// The taco (N0, N1, N2, N3) of a cavity made of three tetrahedra: the middle one between
// the taco's triangles, one beyond each of its other faces, the outer two touching
// along N0-N3 only. Closing the middle one pinches the front there: one tetrahedron,
// and the two outer cavities part, each with its own front nodes at N0 and N3.
TEST(Front3Sheets, ATacoOnAnEdgeOfTheFrontPinchesItOut) {
  RecordingFrontend front_end;
  front3::shape s(1);
  const dpoint3 N0{0, 0, 0}, N3{0, 0, 1}, N1{1, 0, 0.5}, N2{0, 1, 0.5}, P{-1, 0.5, 0.5}, Q{0.5, -1, 0.5};
  auto face = [&](const dpoint3& a, const dpoint3& b, const dpoint3& c, const dpoint3& opposite) {
    if (dot(cross(b - a, c - a), opposite - a) > 0) s.add_triangle(a, b, c);
    else s.add_triangle(a, c, b);
  };
  face(N0, N1, N2, N3);
  face(N1, N3, N2, N0);
  face(N0, N3, P, N2);
  face(N0, N2, P, N3);
  face(N3, N2, P, N0);
  face(N0, N3, Q, N1);
  face(N0, N1, Q, N3);
  face(N3, N1, Q, N0);
  s.activate();
  nodefront3& f = prepared(s);
  compmesh& F = *f.front_mesh;
  const int n0 = s.front_node_at(N0), n1 = s.front_node_at(N1), n2 = s.front_node_at(N2), n3 = s.front_node_at(N3);
  const int m0 = f.mesh_node[n0], m3 = f.mesh_node[n3];
  const int nodes = F.NODES;
  ASSERT_EQ(f.link_taco(n0, n1, n2, n3, 0, 0, false), 1);
  // One tetrahedron, the middle one.
  const front3::quiet_mesh& T = *s.target;
  ASSERT_EQ(T.NCELLS, 1);
  EXPECT_NEAR(T.cell_volume(1), 1.0 / 6, 1e-15);
  // Two new front nodes, at N3 and N0, on the old mesh nodes.
  ASSERT_EQ(F.NODES, nodes + 2);
  EXPECT_EQ(distance(F.POS[nodes + 1], N3), 0);
  EXPECT_EQ(distance(F.POS[nodes + 2], N0), 0);
  EXPECT_EQ(f.mesh_node[nodes + 1], m3);
  EXPECT_EQ(f.mesh_node[nodes + 2], m0);
  // The front is two closed pieces of four triangles, one around P, one around Q,
  // sharing no node.
  lvector2 chains, cells;
  f.build_chains(chains, cells);
  ASSERT_EQ(chains.length(), 2);
  std::set<int> seen;
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(cells[k].length(), 4) << k;
    EXPECT_EQ(chains[k].length(), 4) << k;
    for (int j = 1; j <= chains[k].length(); ++j) EXPECT_TRUE(seen.insert(chains[k][j]).second) << chains[k][j];
    for (int j = 1; j <= cells[k].length(); ++j) {
      const int c = cells[k][j];
      // Every side has its neighbour within the piece.
      for (int side = 1; side <= 3; ++side) EXPECT_GT(cells[k].find(F.NABOR(c, side)), 0) << c;
    }
  }
  EXPECT_TRUE(front_end.messages_copy().empty());
}

namespace {

// A layer over [0, 2] x [0, 1] whose top surface (face 2) falls from z = 1 at x = 0 to
// the bottom surface (face 1) at x = 1 and lies on it beyond: a wedge and a sheet of no
// thickness. Walls at x = 0 (face 3), y = 0 and y = 1 (faces 4, 5). Nodes of the sheet
// and of every face's rim are joints, so the surfaces share them; the others are face
// nodes.
void wedge_and_sheet(front3::shape& s) {
  const double step = 0.25;
  auto surface = [&](bool top) {
    std::vector<dpoint3> points;
    std::vector<std::array<int, 3>> triangles;
    const int nx = 8, ny = 4;
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        const double x = i * step, y = j * step;
        points.push_back(dpoint3{x, y, top ? std::max(0.0, 1 - x) : 0});
      }
    auto node = [&](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        triangles.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
        triangles.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
      }
    s.add_mesh(points, triangles, dpoint3{1, 0.5, top ? -10.0 : 10.0}, [](const dpoint3& p, dpoint3&, dpoint3&) {
      const bool in = p.x > 1e-9 && p.x < 1 - 1e-9 && p.y > 1e-9 && p.y < 1 - 1e-9;
      return in ? face_node : joint_node;
    });
  };
  surface(false);
  surface(true);
  // The wall x = 0.
  {
    std::vector<dpoint3> points;
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) points.push_back(dpoint3{0, i * step, j * step});
    auto node = [&](int i, int j) { return j * 5 + i; };
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        triangles.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
        triangles.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
      }
    s.add_mesh(points, triangles, dpoint3{0.5, 0.5, 0.3}, [](const dpoint3& p, dpoint3&, dpoint3&) {
      const bool in = p.y > 1e-9 && p.y < 1 - 1e-9 && p.z > 1e-9 && p.z < 1 - 1e-9;
      return in ? face_node : joint_node;
    });
  }
  // The two end walls: the triangle x + z <= 1 at y = 0 and y = 1.
  for (double y : {0.0, 1.0}) {
    std::vector<dpoint3> points;
    std::vector<std::array<int, 3>> triangles;
    std::vector<std::vector<int>> id(5, std::vector<int>(5, -1));
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; i + j <= 4; ++j) {
        id[i][j] = static_cast<int>(points.size());
        points.push_back(dpoint3{i * step, y, j * step});
      }
    for (int i = 0; i < 4; ++i)
      for (int j = 0; i + j < 4; ++j) {
        triangles.push_back({id[i][j], id[i + 1][j], id[i][j + 1]});
        if (i + j < 3) triangles.push_back({id[i + 1][j], id[i + 1][j + 1], id[i][j + 1]});
      }
    s.add_mesh(points, triangles, dpoint3{0.3, 0.5, 0.3}, [](const dpoint3& p, dpoint3&, dpoint3&) {
      const bool in = p.x > 1e-9 && p.z > 1e-9 && p.x + p.z < 1 - 1e-9;
      return in ? face_node : joint_node;
    });
  }
}

std::vector<front3::shape::entered> all_faces() { return {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}}; }

}  // namespace

// Vaporized, the sheet's facing pairs go with the nodes only they held; every front
// node left maps to a live target node and no target node is cleared. The wedge left
// then grows to its volume.
TEST(Front3Sheets, CoincidentSurfacesVaporizeWithTheirLoneNodes) {
  RecordingFrontend front_end;
  front3::shape s(0.25);
  wedge_and_sheet(s);
  CaptureLog log;
  s.activate(all_faces(), true, 1, 2);
  nodefront3& f = *s.front;
  const compmesh& F = *f.front_mesh;
  const front3::quiet_mesh& T = *s.target;
  int live_cells = 0;
  for (int c = 1; c <= F.NCELLS; ++c)
    if (F.cell_in_use(c)) {
      ++live_cells;
      for (int k = 1; k <= 3; ++k) EXPECT_LT(F.POS[F.NODIX(c, k)].x, 1 + 1e-9) << c;
    }
  // The wedge: 32 triangles on each surface part and wall x = 0, 16 on each end wall.
  EXPECT_EQ(live_cells, 32 + 32 + 32 + 16 + 16);
  for (int n = 1; n <= F.NODES; ++n) {
    if (!F.node_in_use(n)) continue;
    EXPECT_LT(F.POS[n].x, 1 + 1e-9) << n;
    ASSERT_GE(f.mesh_node[n], 1);
    ASSERT_LE(f.mesh_node[n], T.NODES);
    EXPECT_TRUE(T.node_in_use(f.mesh_node[n])) << n;
    EXPECT_EQ(distance(T.POS[f.mesh_node[n]], F.POS[n]), 0) << n;
  }
  for (int n = 1; n <= T.NODES; ++n) EXPECT_TRUE(T.node_in_use(n)) << n;
  EXPECT_EQ(log.text().find("Lost Parent"), std::string::npos);
  EXPECT_TRUE(f.growfront3("", 1, 1));
  double volume = 0;
  for (int c = 1; c <= T.NCELLS; ++c) {
    EXPECT_GT(T.cell_volume(c), 0) << c;
    volume += T.cell_volume(c);
  }
  EXPECT_NEAR(volume, 0.5, 1e-12);
}

// A front node left on a target node that is gone is told after the vaporized pairs are
// compressed away, and keeps its target node number.
TEST(Front3Sheets, AFrontNodeOnARemovedTargetNodeIsToldAsALostParent) {
  RecordingFrontend front_end;
  front3::shape s(0.25);
  wedge_and_sheet(s);
  int lost = 0;
  s.before_bifurcate = [&](nodefront3& f) {
    // A corner of the wedge, held by wall triangles that stay.
    const compmesh& F = *f.front_mesh;
    for (int n = 1; n <= F.NODES && lost == 0; ++n)
      if (distance(F.POS[n], dpoint3{0, 0, 0}) < 1e-12) lost = f.mesh_node[n];
    s.target->drop_node(lost);
  };
  CaptureLog log;
  s.activate(all_faces(), true, 1, 2);
  ASSERT_GT(lost, 0);
  nodefront3& f = *s.front;
  const compmesh& F = *f.front_mesh;
  int node = 0;
  for (int n = 1; n <= F.NODES; ++n)
    if (F.node_in_use(n) && f.mesh_node[n] == lost) node = n;
  ASSERT_GT(node, 0);
  EXPECT_NE(log.text().find("Lost Parent " + std::to_string(node) + "(" + std::to_string(lost) + ")"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(f.mesh_node[node], lost);
}

// Not vaporized, the sheet's facing pairs stay, and every node inside the sheet is split
// into one front node per side, both on its one target node.
TEST(Front3Sheets, CoincidentSurfacesKeptAreSplitPerFan) {
  RecordingFrontend front_end;
  front3::shape s(0.25);
  wedge_and_sheet(s);
  s.activate(all_faces(), false, 1, 2);
  const compmesh& F = *s.front->front_mesh;
  for (double x : {1.25, 1.5, 1.75})
    for (double y : {0.25, 0.5, 0.75}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      std::vector<int> at;
      for (int n = 1; n <= F.NODES; ++n)
        if (F.node_in_use(n) && distance(F.POS[n], dpoint3{x, y, 0}) < 1e-12) at.push_back(n);
      ASSERT_EQ(at.size(), 2u);
      EXPECT_EQ(s.front->mesh_node[at[0]], s.front->mesh_node[at[1]]);
      // One node holds the bottom triangles there, the other the top ones.
      for (int n : at) {
        const lvector& cells = F.NODECELLS[n];
        ASSERT_GT(cells.length(), 0);
        for (int k = 2; k <= cells.length(); ++k) EXPECT_EQ(F.CELLREG[cells[k]], F.CELLREG[cells[1]]);
      }
      EXPECT_NE(F.CELLREG[F.NODECELLS[at[0]][1]], F.CELLREG[F.NODECELLS[at[1]][1]]);
    }
}
