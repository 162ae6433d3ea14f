// The 3-D front on shapes grown from their bounding faces: closed, positive,
// conforming tetrahedra with the faces' ids, and the front's own record operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pdeowner.h"
#include "engine/record/program_switches.h"
#include "tests/support/capture_log.h"
#include "tests/support/front3_shapes.h"
#include "tests/support/problem_stand_ins.h"
#include "tests/support/raised.h"
#include "tests/support/recording_frontend.h"

namespace {

// Tetrahedra made, their volume, and the faces without a partner with their ids.
void expect_closed_mesh(front3::shape& s, double volume) {
  front3::quiet_mesh& t = *s.target;
  t.resolve_nabors3(0);
  t.check_mesh(tet4, check_shared_sides | check_areas | check_sides);
  EXPECT_TRUE(t.pauses.empty()) << t.pauses[0];
  double sum = 0;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    const double v = t.cell_volume(c);
    EXPECT_GT(v, 0) << "cell " << c;
    sum += v;
  }
  EXPECT_NEAR(sum, volume, 1e-12 * volume);
  // Every bounding triangle is the face of exactly one tetrahedron, with its face's id.
  std::map<std::array<int, 3>, int> bounding;
  for (size_t k = 0; k < s.faces.size(); ++k) {
    front3::quiet_mesh& m = *s.faces[k];
    for (int c = 1; c <= m.NCELLS; ++c) {
      std::array<int, 3> key;
      for (int j = 0; j < 3; ++j) key[j] = s.target_at(m.POS[m.NODIX(c, j + 1)]);
      std::sort(key.begin(), key.end());
      bounding[key] = static_cast<int>(k) + 1;
    }
  }
  int open_faces = 0;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    for (int f = 1; f <= 4; ++f) {
      const uint8_t* fn = tet_face_nodes[1][f];
      std::array<int, 3> key = {t.NODIX(c, fn[1]), t.NODIX(c, fn[2]), t.NODIX(c, fn[3])};
      std::sort(key.begin(), key.end());
      auto it = bounding.find(key);
      if (t.NABOR(c, f) == 0) {
        ++open_faces;
        ASSERT_NE(it, bounding.end()) << "cell " << c << " face " << f << " is open inside";
        EXPECT_EQ(t.BDID(c, f), it->second) << "cell " << c << " face " << f;
      } else {
        EXPECT_EQ(it, bounding.end()) << "cell " << c << " face " << f << " lies on a bounding face twice";
      }
    }
  }
  EXPECT_EQ(open_faces, static_cast<int>(bounding.size()));
}

// The front of a shape with its sizes, boxes and face data, ready for single steps.
nodefront3& ready_front(front3::shape& s) {
  s.activate();
  nodefront3& f = *s.front;
  f.build_scales();
  f.build_boxes();
  f.node_resize();
  f.cell_resize();
  for (int c = 1; c <= f.front_mesh->NCELLS; ++c) f.face_data(c);
  return f;
}

// The sharpest fold of a front with its vertex data and tacos rebuilt: triangle c and its
// side k across to triangle d, the fold's nodes u, v, w on c and z on d, and its angle.
struct fold_nodes {
  int c = 1, k = 0, u = 0, v = 0, w = 0, d = 0, z = 0;
  double angle = 0;
};
fold_nodes sharpest_fold(nodefront3& f) {
  compmesh& F = *f.front_mesh;
  for (int n = 1; n <= F.NODES; ++n) f.rebuild_vertex(n);
  f.build_tacos();
  fold_nodes t;
  t.angle = f.sharpest_taco(t.c, t.k);
  if (t.c <= 0) return t;
  t.u = F.NODIX(t.c, t.k);
  t.v = F.NODIX(t.c, tri_rotation[t.k][2]);
  t.w = F.NODIX(t.c, tri_rotation[t.k][3]);
  t.d = F.NABOR(t.c, t.k);
  t.z = F.NODIX(t.d, F.nabor_index(t.d, t.c));
  return t;
}

// The front of region 1 of a shape with its sizes and boxes, ready for a pass.
nodefront3& region_front(front3::shape& s) {
  s.activate();
  nodefront3& f = *s.front;
  f.region = 1;
  f.build_scales();
  f.build_boxes();
  return f;
}

}  // namespace

TEST(Front3, TheUnitCubeIsFilled) {
  for (int n : {4, 10}) {
    SCOPED_TRACE(n);
    front3::shape cube(1.0 / n);
    cube.add_box({0, 0, 0}, {1, 1, 1}, n);
    // The link check: no front node inside a tetrahedron after any step.
    program_switches.LINKCHECK = 1;
    {
      CaptureLog log;
      EXPECT_TRUE(cube.grow());
      program_switches.LINKCHECK = 0;
      EXPECT_EQ(log.text().find("ILLEGAL LINK!"), std::string::npos) << log.text().substr(0, 2000);
    }
    expect_closed_mesh(cube, 1.0);
    front3::quality q = front3::measure(*cube.target);
    std::printf("cube %d: %d tetrahedra, worst dihedral %.2f deg, radius ratio quartiles %.3f %.3f %.3f %.3f %.3f\n", n,
                cube.target->NCELLS, q.worst_dihedral, q.ratio[0], q.ratio[1], q.ratio[2], q.ratio[3], q.ratio[4]);
  }
}

TEST(Front3, ASpacingNodeIsTakenInAtAnyScale) {
  for (double scale : {1.0 / 1024, 1.0, 1024.0}) {
    SCOPED_TRACE(scale);
    front3::shape cube(scale / 4);
    cube.add_box({0, 0, 0}, {scale, scale, scale}, 4);
    const int centre = cube.target->new_node(dpoint3{scale / 2, scale / 2, scale / 2}, 1);
    cube.dom->spacing_nodes.push(centre);
    EXPECT_TRUE(cube.grow());
    expect_closed_mesh(cube, scale * scale * scale);
    const lvector& cells = cube.target->NODECELLS[centre];
    ASSERT_GT(cells.length(), 0);
    for (int i = 1; i <= cells.length(); ++i)
      for (int a = 1; a <= 4; ++a)
        for (int b = a + 1; b <= 4; ++b)
          EXPECT_LT(distance(cube.target->POS[cube.target->NODIX(cells[i], a)],
                             cube.target->POS[cube.target->NODIX(cells[i], b)]),
                    3 * scale / 4);
  }
}

TEST(Front3, FrontStepsOnACube) {
  front3::shape cube(0.25);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
  // One size everywhere: a step is one size long.
  cube.problem->GROW3 = 0;
  nodefront3& f = ready_front(cube);
  struct angle_case {
    const char* name;
    dpoint3 at;
    double open;
  };
  const angle_case cases[] = {{"flat part", {0.5, 0.5, 0}, 0.5}, {"box corner", {0, 0, 0}, 0.125},
                              {"box edge", {0.5, 0, 0}, 0.25}};
  for (const angle_case& ac : cases) {
    const int n = cube.front_node_at(ac.at);
    ASSERT_GT(n, 0) << ac.name;
    f.vertex_data(n, false);
    EXPECT_NEAR(f.solid_angle[n], ac.open, 1e-12) << ac.name;
  }
  // The node of a flat part advances along the face normal by one size.
  const int flat = cube.front_node_at({0.5, 0.5, 0});
  EXPECT_NEAR(f.advance_dir[flat].z, 1, 1e-12);
  EXPECT_NEAR(f.advance_len[flat], 0.25, 0.0125);
  // Sides at the box edges fold at 90 degrees; the flat ones not at all.
  f.build_tacos();
  int c, k;
  EXPECT_NEAR(f.sharpest_taco(c, k), 1.5707963267948966, 1e-12);
  EXPECT_GT(c, 0);
}

TEST(Front3, QueuesPickAsTheScansDo) {
  front3::shape a(0.25), b(0.25);
  a.add_box({0, 0, 0}, {1, 1, 1}, 4);
  b.add_box({0, 0, 0}, {1, 1, 1}, 4);
  EXPECT_TRUE(a.grow(true));
  EXPECT_TRUE(b.grow(false));
  ASSERT_EQ(a.target->NODES, b.target->NODES);
  ASSERT_EQ(a.target->NCELLS, b.target->NCELLS);
  for (int n = 1; n <= a.target->NODES; ++n) EXPECT_EQ(distance(a.target->POS[n], b.target->POS[n]), 0) << n;
  for (int c = 1; c <= a.target->NCELLS; ++c)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(a.target->NODIX(c, k), b.target->NODIX(c, k)) << c;
}

TEST(Front3, ATriangleFacingTwoOthersStopsTheBifurcation) {
  front3::shape sheets(1);
  const dpoint3 X{1, 0, 0}, Y{0, 1, 0};
  sheets.add_face({{0, 0, 0}, X, Y, 1, 1});
  sheets.add_face({{0, 0, 0}, Y, X, 1, 1});
  sheets.add_face({{0, 0, 0}, Y, X, 1, 1});
  EXPECT_THAT(raised_text([&] { sheets.activate(); }),
              testing::HasSubstr("Error Bifurcating Cell 1 Match 4\nand Cell 6 Match 0"));
}

TEST(Front3, APieceOfFourTrianglesIsClosedAroundItsCentre) {
  front3::shape cavity(1);
  const dpoint3 A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0}, D{0, 0, 1};
  // Normals into the tetrahedron A, B, C, D.
  cavity.add_triangle(A, B, C);
  cavity.add_triangle(A, D, B);
  cavity.add_triangle(A, C, D);
  cavity.add_triangle(B, D, C);
  nodefront3& f = region_front(cavity);
  f.close_pieces();
  EXPECT_EQ(cavity.target->NCELLS, 4);
  for (int n = 1; n <= f.front_mesh->NODES; ++n) EXPECT_FALSE(f.front_mesh->node_in_use(n)) << n;
  expect_closed_mesh(cavity, 1.0 / 6);
}

// A pyramid with a dent from below (the base A, B, C lifted to Q under the apex P): the
// centre of its nodes lies in the dent, outside the piece, where a star would turn cells
// over. The apex sees every other triangle from inside and closes it with three cells.
TEST(Front3, APieceItsCentreDoesNotSeeIsClosedFromOneOfItsNodes) {
  front3::shape dent(1);
  const dpoint3 A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0}, P{0.25, 0.25, 1}, Q{0.25, 0.25, 0.9};
  // Normals into the piece: down on the apex's sides, up on the dent's.
  dent.add_triangle(A, P, B);
  dent.add_triangle(B, P, C);
  dent.add_triangle(C, P, A);
  dent.add_triangle(A, B, Q);
  dent.add_triangle(B, C, Q);
  dent.add_triangle(C, A, Q);
  nodefront3& f = region_front(dent);
  f.close_pieces();
  EXPECT_EQ(dent.target->NCELLS, 3);
  for (int n = 1; n <= f.front_mesh->NODES; ++n) EXPECT_FALSE(f.front_mesh->node_in_use(n)) << n;
  expect_closed_mesh(dent, 0.1 * 0.5 / 3);
}

TEST(Front3, AStopDuringGrowthIsAStopRequestAndLeavesNothingAllocated) {
  // A first growth makes what the program keeps from run to run.
  {
    front3::shape warm(0.25);
    warm.add_box({0, 0, 0}, {1, 1, 1}, 4);
    warm.grow();
  }
  test_owner owner;
  const int64_t before = thread_record()->allocated_bytes;
  {
    front3::shape cube(0.25);
    cube.problem->owner = &owner;
    cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
    owner.word.store(run_stop);
    EXPECT_EQ(raised([&] { cube.grow(); }).kind, 107);
    EXPECT_EQ(owner.word.load(), 0);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

// A flat node under a parallel sheet `gap` above: the hit's ratio to the advance length
// shortens the step to half the gap (between the hit factor 1 and the limit 2), leaves
// it whole (beyond the limit) or refuses it (below the hit factor).
TEST(Front3, AHitAheadShortensOrRefusesTheStep) {
  struct row {
    double gap;
    bool advanced;
  };
  for (const row r : {row{1.5, true}, row{2.5, true}, row{0.8, false}}) {
    SCOPED_TRACE(r.gap);
    front3::shape slab(1);
    slab.problem->GROW3 = 0;
    const dpoint3 X{4, 0, 0}, Y{0, 4, 0};
    slab.add_face({{0, 0, 0}, X, Y, 4, 4});
    slab.add_face({{0, 0, r.gap}, Y, X, 4, 4});
    nodefront3& f = ready_front(slab);
    f.region = 1;
    f.hit_factor = 1;
    f.clearance = 0.7;
    const int n = slab.front_node_at({2, 2, 0});
    ASSERT_GT(n, 0);
    f.vertex_data(n, false);
    const double a = f.advance_len[n];
    ASSERT_NEAR(a, 1, 0.05);
    const double ratio = r.gap / a;
    EXPECT_EQ(f.advance(n), r.advanced);
    if (!r.advanced) continue;
    const double step = ratio < 2 ? 0.5 * ratio * a : a;
    EXPECT_NEAR(f.front_mesh->POS[n].z, step, 1e-9);
    EXPECT_EQ(slab.target->NCELLS, f.front_mesh->NODECELLS[n].length());
  }
}

// A spacing node near the step becomes its apex when its distances to the node and to the
// ideal point add up to less than 1.4 advance lengths. Counted in model units instead, a
// small model would take a node three sizes aside (the sum is 0.06 units there) and a
// large one would never take the node ahead of it (126 units).
TEST(Front3, ASpacingNodeIsSnappedWithinOneAndAHalfStepsAtAnyScale) {
  struct row {
    const char* name;
    double scale;
    dpoint3 offset;  // from the node, in advance lengths
    bool snaps;
  };
  const row rows[] = {
      {"small model, just ahead", 0.01, {0.3, 0, 0.9}, true},
      {"small model, three sizes aside", 0.01, {3, 0, 1}, false},
      {"large model, just ahead", 100, {0.3, 0, 0.9}, true},
      {"large model, beside the ideal point", 100, {1.2, 0, 1}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const double h = r.scale;
    front3::shape slab(h);
    slab.problem->GROW3 = 0;
    const dpoint3 X{8 * h, 0, 0}, Y{0, 8 * h, 0};
    slab.add_face({{0, 0, 0}, X, Y, 8, 8});
    slab.add_face({{0, 0, 8 * h}, Y, X, 8, 8});
    nodefront3& f = ready_front(slab);
    f.region = 1;
    f.hit_factor = 1;
    f.clearance = 0.7;
    const int n = slab.front_node_at({4 * h, 4 * h, 0});
    ASSERT_GT(n, 0);
    f.vertex_data(n, false);
    const double a = f.advance_len[n];
    ASSERT_NEAR(a, h, 0.05 * h);
    const dpoint3 P = f.front_mesh->POS[n];
    const dpoint3 at = P + a * r.offset;
    const int s = slab.target->new_node(at, 1);
    slab.dom->spacing_nodes.push(s);
    ASSERT_TRUE(f.advance(n));
    if (r.snaps) {
      EXPECT_EQ(distance(f.front_mesh->POS[n], at), 0);
      EXPECT_EQ(f.mesh_node[n], s);
      EXPECT_EQ(slab.dom->spacing_nodes.length(), 0);
    } else {
      EXPECT_NEAR(distance(f.front_mesh->POS[n], P + dpoint3{0, 0, a}), 0, 1e-9 * h);
      EXPECT_NE(f.mesh_node[n], s);
      EXPECT_EQ(slab.dom->spacing_nodes.length(), 1);
    }
  }
}

// A fold at a box edge closed by a taco: when the new edge between the two far corners is
// longer than 1.8 sizes it is cut at its midpoint in the front and in the mesh alike.
TEST(Front3, ALongTacoEdgeIsCutInBothMeshes) {
  struct row {
    double size;
    bool cut;  // the new edge is 0.25 sqrt 2 long
  };
  for (const row r : {row{0.1, true}, row{0.25, false}}) {
    SCOPED_TRACE(r.size);
    front3::shape cube(r.size);
    cube.problem->GROW3 = 0;
    cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
    nodefront3& f = ready_front(cube);
    f.region = 1;
    f.clearance = 0.7;
    compmesh& F = *f.front_mesh;
    const fold_nodes fold = sharpest_fold(f);
    ASSERT_NEAR(fold.angle, 1.5707963267948966, 1e-12);
    const int c = fold.c, u = fold.u, v = fold.v, w = fold.w, d = fold.d, z = fold.z;
    const dpoint3 mid = 0.5 * (F.POS[u] + F.POS[z]);
    const int front_nodes = F.NODES, mesh_nodes = cube.target->NODES;
    ASSERT_EQ(f.link_taco(u, v, w, z, c, d, true), 1);
    front3::quiet_mesh& t = *cube.target;
    EXPECT_EQ(t.NCELLS, r.cut ? 2 : 1);
    for (int i = 1; i <= t.NCELLS; ++i) EXPECT_GT(t.cell_volume(i), 0);
    EXPECT_NEAR(t.cell_volume(1) + (r.cut ? t.cell_volume(2) : 0), 0.25 * 0.25 * 0.25 / 6, 1e-15);
    ASSERT_EQ(F.NODES, front_nodes + (r.cut ? 1 : 0));
    ASSERT_EQ(t.NODES, mesh_nodes + (r.cut ? 1 : 0));
    if (!r.cut) continue;
    EXPECT_LT(distance(F.POS[F.NODES], mid), 1e-12);
    EXPECT_LT(distance(t.POS[t.NODES], mid), 1e-12);
  }
}

// Where the front has folded back onto cells already made, a new face of a fold can be
// one that two tetrahedra already hold: a third on it overlaps them, and the mesh was
// refused at the end of the growth. Such a fold is not closed; with only one tetrahedron
// on that face it is.
TEST(Front3, AFoldIsNotClosedOnAFaceTwoCellsAlreadyHold) {
  for (const int held : {1, 2}) {
    SCOPED_TRACE(held);
    front3::shape cube(0.25);
    cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
    nodefront3& f = ready_front(cube);
    f.region = 1;
    f.clearance = 0.7;
    compmesh& F = *f.front_mesh;
    const fold_nodes fold = sharpest_fold(f);
    ASSERT_GT(fold.c, 0);
    const int c = fold.c, u = fold.u, v = fold.v, w = fold.w, d = fold.d, z = fold.z;
    // Cells on the fold's new face (u, w, z), apexes away from the fold.
    front3::quiet_mesh& t = *cube.target;
    const dpoint3 far = F.POS[u] + F.POS[z] - F.POS[v];
    for (int i = 0; i < held; ++i) {
      const int apex = t.new_node(far + dpoint3{0, 0, 0.01 * i}, 1);
      t.new_tet(f.mesh_node[u], f.mesh_node[w], f.mesh_node[z], apex, 1);
    }
    const int tets = t.NCELLS;
    EXPECT_EQ(f.link_taco(u, v, w, z, c, d, false), held == 2 ? 0 : 1);
    EXPECT_EQ(t.NCELLS, tets + (held == 2 ? 0 : 1));
  }
}

// Where two sheets touch, a front side can have four triangles. Closing the fold of two
// of them must leave the other two linked to each other, not to the triangles that moved
// away: a stale link made the next fold read a triangle without that side and broke the
// front's node-triangle lists.
TEST(Front3, ClosingAFoldOnASharedSideLeavesNoStaleLink) {
  front3::shape cube(0.25);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
  nodefront3& f = ready_front(cube);
  f.region = 1;
  compmesh& F = *f.front_mesh;
  const fold_nodes fold = sharpest_fold(f);
  ASSERT_GT(fold.c, 0);
  const int c = fold.c, u = fold.u, v = fold.v, w = fold.w, d = fold.d, z = fold.z;
  // A two-sided fin on the side v-w, each of its triangles linked across it to one of
  // the fold's.
  const dpoint3 P = 0.5 * (F.POS[v] + F.POS[w]) + 0.25 * (0.5 * (F.POS[u] + F.POS[z]) - 0.5 * (F.POS[v] + F.POS[w]));
  const int p = F.new_node(P, 1);
  f.node_resize();
  f.mesh_node[p] = cube.target->new_node(P, 1);
  F.SCALE[p] = 0.25;
  const int x = F.new_tri(v, w, p, 1), y = F.new_tri(w, v, p, 1);
  f.cell_resize();
  for (int g : {x, y}) f.face_data(g);
  F.naborize2(p);
  F.NABOR(x, F.side_of_pair(x, v, w)) = d;
  F.NABOR(y, F.side_of_pair(y, w, v)) = c;
  for (int n : {u, v, w, z, p}) f.rebuild_vertex(n);
  ASSERT_EQ(f.simple_taco(u, v, w, z), 1);
  for (int g = 1; g <= F.NCELLS; ++g) {
    if (!F.cell_in_use(g)) continue;
    for (int j = 1; j <= 3; ++j) {
      const int h = F.NABOR(g, j);
      if (h == 0) continue;
      const int a = F.NODIX(g, tri_rotation[j][2]), b = F.NODIX(g, tri_rotation[j][3]);
      EXPECT_TRUE(F.cell_in_use(h) && F.side_of_pair(h, b, a) > 0) << "triangle " << g << " side " << j;
    }
  }
  EXPECT_EQ(F.NABOR(x, F.side_of_pair(x, v, w)), y);
}

// A fold whose far triangle changed shape after its angle was taken (a node moved, a
// side relinked) is measured again before it is picked: closed by its old angle, a fold
// that now opens outward made an inverted tetrahedron, and thin shells failed their mesh.
TEST(Front3, AFoldIsPickedByItsAngleAsItNowStands) {
  front3::shape cube(0.25);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
  nodefront3& f = ready_front(cube);
  compmesh& F = *f.front_mesh;
  for (int n = 1; n <= F.NODES; ++n) f.rebuild_vertex(n);
  f.build_tacos();
  int c, k;
  ASSERT_NEAR(f.sharpest_taco(c, k), 1.5707963267948966, 1e-12);
  // The far corner of the fold's other triangle goes out through the first one's plane:
  // the fold turns past a straight angle.
  const int d = f.across(c, k);
  const int z = F.NODIX(d, F.nabor_index(d, c));
  F.POS[z] = F.POS[z] - 0.5 * f.patches[c].N;
  f.nodal_face_data(z);
  // Every fold picked below the threshold closes a positive tetrahedron.
  int picked = 0;
  for (double angle = f.sharpest_taco(c, k); c > 0 && angle < 1.7453292519943295; angle = f.sharpest_taco(c, k)) {
    const int e = f.across(c, k);
    ASSERT_GT(e, 0);
    const int u = F.NODIX(c, k), v = F.NODIX(c, tri_rotation[k][2]), w = F.NODIX(c, tri_rotation[k][3]);
    const int y = F.NODIX(e, F.nabor_index(e, c));
    EXPECT_GT(tet_volume(F.POS[u], F.POS[v], F.POS[w], F.POS[y]), 0) << "fold of triangle " << c << " side " << k;
    f.taco_flag(c, k) = 0;
    ++picked;
  }
  EXPECT_GT(picked, 0);
}

// After the cycles: a piece of four triangles is closed around its centre, one of nine
// is left, and that hole is told, stops the run and fails the growth.
TEST(Front3, APieceTooLargeToCloseStopsTheRun) {
  RecordingFrontend front_end;
  front3::shape left(0.5);
  // Nine triangles, one piece through their shared corners.
  left.add_face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2});
  left.add_triangle({0, 0, 0}, {1, 0, 0}, {0.5, 0, 1});
  // A closed cavity of four well apart from it.
  const dpoint3 A{5, 0, 0}, B{6, 0, 0}, C{5, 1, 0}, D{5, 0, 1};
  left.add_triangle(A, B, C);
  left.add_triangle(A, D, B);
  left.add_triangle(A, C, D);
  left.add_triangle(B, D, C);
  nodefront3& f = region_front(left);
  f.active_nodes = 1;
  const rt_exception e = raised([&] { f.end_growth(3, 2); });
  EXPECT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
  // A batch run has nobody to answer the pause: it ends at its next traced call.
  EXPECT_EQ(thread_trace()->pending(), 1);
  thread_trace()->set_pending(0);
  EXPECT_EQ(left.target->NCELLS, 4);
  EXPECT_GT(f.active_nodes, 0);
  EXPECT_GE(left.problem->stoplevel.load(), 103);
  // Nor is anybody asked: the failure goes to the log.
  EXPECT_TRUE(front_end.messages_copy().empty());
  // Growth of any region now reports the failure.
  front3::shape cube(0.5);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 2);
  cube.problem->stoplevel = 103;
  const rt_exception e2 = raised([&] { EXPECT_FALSE(cube.grow()); });
  EXPECT_EQ(e2.kind, 0) << (e2.text() ? e2.text() : "");
}

namespace {

// A slab [0, 1] x [0, 1] x [0, h] of n x n squares on its two surfaces (bottom face 1,
// top face 2) and walls one triangle pair high, its front ready for the thin-layer pass.
nodefront3& slab_front(front3::shape& s, int n, double h) {
  const dpoint3 O{0, 0, 0}, X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, h};
  s.add_face({O, X, Y, n, n});
  s.add_face({O + Z, Y, X, n, n});
  s.add_face({O, Z, X, 1, n});
  s.add_face({O + Y, X, Z, n, 1});
  s.add_face({O, Y, Z, n, 1});
  s.add_face({O + X, Z, Y, 1, n});
  s.activate();
  nodefront3& f = *s.front;
  f.region = 1;
  f.surface_face1 = 1;
  f.surface_face2 = 2;
  f.build_scales();
  f.build_boxes();
  return f;
}

}  // namespace

// A slab thinner than a tenth of the size is filled by prisms of three tetrahedra, from
// the walls inward, before any advance; the one prism whose sides turn all one way gets
// a node on a near edge and two tetrahedra, the rest is left to growth. A slab as high
// as a fifth of the size is not touched.
TEST(Front3, AThinSlabIsFilledByPrisms) {
  RecordingFrontend front_end;
  struct row {
    double h;
    int prisms;
  };
  for (const row r : {row{0.05, 32}, row{0.2, 0}}) {
    SCOPED_TRACE(r.h);
    front3::shape s(1);
    nodefront3& f = slab_front(s, 4, r.h);
    int made = 0;
    const rt_exception e = raised([&] { made = f.sheet_links(); });
    ASSERT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
    front3::quiet_mesh& t = *s.target;
    // A front edge split through the slab also halves the tetrahedra already around it.
    EXPECT_GE(t.NCELLS, made);
    double sum = 0;
    for (int c = 1; c <= t.NCELLS; ++c) {
      EXPECT_GT(t.cell_volume(c), 0) << c;
      sum += t.cell_volume(c);
    }
    if (r.prisms == 0) {
      EXPECT_EQ(made, 0);
      continue;
    }
    EXPECT_GE(made, 3 * (r.prisms - 1) + 2);
    EXPECT_LE(sum, r.h * (1 + 1e-12));
    EXPECT_GT(sum, r.h * (1 - 1.0 / r.prisms));
    const rt_exception e2 = raised([&] {
      t.resolve_nabors3(0);
      t.check_mesh(tet4, check_shared_sides | check_areas | check_sides);
    });
    ASSERT_EQ(e2.kind, 0) << (e2.text() ? e2.text() : "");
    for (const std::string& said : t.pauses) EXPECT_THAT(said, testing::Not(testing::HasSubstr("EEK")));
  }
  EXPECT_TRUE(front_end.messages_copy().empty());
}

// A front node left without triangles has nothing to advance: the advance refuses it
// (no target node is made), and the linkup pass drops it instead of arming it pass
// after pass.
TEST(Front3, ANodeWithoutTrianglesIsNeverAdvanced) {
  front3::shape cube(0.25);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
  nodefront3& f = ready_front(cube);
  f.region = 1;
  f.hit_factor = 1;
  f.clearance = 0.7;
  compmesh& F = *f.front_mesh;
  const dpoint3 away{5, 5, 5};
  const int orphan = F.new_node(away, 1);
  f.node_resize();
  f.mesh_node[orphan] = cube.target->new_node(away, 1);
  F.SCALE[orphan] = 0.25;
  f.advance_dir[orphan] = dpoint3{1, 0, 0};
  f.advance_len[orphan] = 0.25;
  f.ideal_point[orphan] = away + dpoint3{0.25, 0, 0};
  const int target_nodes = cube.target->NODES;
  EXPECT_FALSE(f.advance(orphan));
  EXPECT_EQ(cube.target->NODES, target_nodes);
  f.linkup();
  EXPECT_FALSE(F.node_in_use(orphan));
}

// A taco whose new edge is already in the front but whose fold has lost one of its two
// triangles cannot be pinched: refused, with the front and the mesh as they were.
TEST(Front3, APinchWithoutItsFoldIsRefused) {
  front3::shape cube(0.25);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 4);
  nodefront3& f = ready_front(cube);
  f.region = 1;
  compmesh& F = *f.front_mesh;
  // r3-r4 an edge of the front; r1 and r2 hold no triangle with them.
  const int r3 = cube.front_node_at({0.5, 0.5, 0}), r4 = cube.front_node_at({0.75, 0.5, 0});
  const int r1 = cube.front_node_at({0.5, 0.5, 1}), r2 = cube.front_node_at({0.25, 0.5, 1});
  ASSERT_GT(r1 * r2 * r3 * r4, 0);
  const int nodes = F.NODES, cells = F.NCELLS, tets = cube.target->NCELLS;
  lvector list;
  bool pinched = true;
  const rt_exception e = raised([&] { pinched = f.pinchout(r1, r2, r3, r4, list); });
  EXPECT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
  EXPECT_FALSE(pinched);
  EXPECT_EQ(F.NODES, nodes);
  EXPECT_EQ(F.NCELLS, cells);
  EXPECT_EQ(cube.target->NCELLS, tets);
}

// A front that closed but left two tetrahedra on one face (it crossed itself) is no
// mesh: the growth's failure is told and the run stopped, as for a hole.
TEST(Front3, TetrahedraOnTopOfEachOtherFailTheGrowth) {
  front3::shape cube(0.5);
  cube.add_box({0, 0, 0}, {1, 1, 1}, 2);
  ASSERT_TRUE(cube.grow());
  front3::quiet_mesh& t = *cube.target;
  ASSERT_EQ(cube.problem->stoplevel.load(), 0);
  nodefront3& f = *cube.front;
  f.build_boxes();
  f.active_nodes = 0;
  {
    // Nothing to say on a sound mesh.
    CaptureLog log;
    f.end_growth(1, 1);
    EXPECT_EQ(cube.problem->stoplevel.load(), 0);
    EXPECT_EQ(thread_trace()->pending(), 0);
  }
  const int copy = t.new_tet(t.NODIX(1, 1), t.NODIX(1, 2), t.NODIX(1, 3), t.NODIX(1, 4), 1);
  ASSERT_GT(t.cell_volume(copy), 0);
  f.end_growth(1, 1);
  EXPECT_GE(cube.problem->stoplevel.load(), 103);
  EXPECT_EQ(thread_trace()->pending(), 1);
  thread_trace()->set_pending(0);
}

// The scan for tetrahedra on top of each other answers as asking every face of every
// cell in turn (its first corner's cells that hold the other two, dead ones included)
// would: on a sound mesh, a copied cell, an inverted one, and a dead cell still listed.
TEST(Front3, TheOverlapScanFindsTheFirstCellAFaceByFaceCheckFinds) {
  struct row {
    const char* name;
    void (*spoil)(front3::quiet_mesh& t);
  };
  const row rows[] = {
      {"sound", [](front3::quiet_mesh&) {}},
      {"first copied",
       [](front3::quiet_mesh& t) { t.new_tet(t.NODIX(1, 1), t.NODIX(1, 2), t.NODIX(1, 3), t.NODIX(1, 4), 1); }},
      {"middle copied",
       [](front3::quiet_mesh& t) {
         const int c = t.NCELLS / 2;
         t.new_tet(t.NODIX(c, 1), t.NODIX(c, 2), t.NODIX(c, 3), t.NODIX(c, 4), 1);
       }},
      {"middle inverted", [](front3::quiet_mesh& t) { std::swap(t.NODIX(t.NCELLS / 2, 1), t.NODIX(t.NCELLS / 2, 2)); }},
      {"dead but listed, then copied",
       [](front3::quiet_mesh& t) {
         const int c = t.NCELLS / 3;
         t.CELLFLAGS[c] &= static_cast<uint16_t>(~1u);
         t.new_tet(t.NODIX(c, 1), t.NODIX(c, 2), t.NODIX(c, 3), t.NODIX(c, 4), 1);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    front3::shape cube(0.4);
    cube.add_box({0, 0, 0}, {1, 1, 1}, 2);
    ASSERT_TRUE(cube.grow());
    front3::quiet_mesh& t = *cube.target;
    r.spoil(t);
    int expected = 0;
    lvector holders;
    for (int c = 1; c <= t.NCELLS && expected == 0; ++c) {
      if (!t.cell_in_use(c) || t.CELLREG[c] != cube.front->region) continue;
      if (!(t.cell_volume(c) > 0)) expected = c;
      for (int k = 1; k <= 4 && expected == 0; ++k) {
        const uint8_t* fn = tet_face_nodes[1][k];
        if (t.common_cells3(holders, t.NODIX(c, fn[1]), t.NODIX(c, fn[2]), t.NODIX(c, fn[3])) > 2) expected = c;
      }
    }
    EXPECT_EQ(cube.front->overlapping_cell(), expected);
    if (r.spoil != rows[0].spoil) {
      EXPECT_GT(expected, 0);
    }
  }
}

// The pieces of the front are disjoint; a node or a triangle that two pieces reach is
// logged and paused on, and the pieces are kept as built.
TEST(Front3, PiecesSharingANodeOrATriangleAreTold) {
  struct row {
    const char* name;
    bool triangle;  // corrupt a node-cell list, else a triangle's corner
    const char* line;
    const char* pause;
  };
  const row rows[] = {{"node", false, "NODE 1 IS IN CHAINS 2 AND 1\n", "NODESET OVERLAP!"},
                      {"triangle", true, "CELL 5 IS IN CHAINS 2 AND 1\n", "CELLSET OVERLAP!"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    RecordingFrontend front_end;
    front3::shape two(1);
    const dpoint3 A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0}, D{0, 0, 1}, far{5, 0, 0};
    for (const dpoint3& o : {dpoint3{0, 0, 0}, far}) {
      two.add_triangle(o + A, o + B, o + C);
      two.add_triangle(o + A, o + D, o + B);
      two.add_triangle(o + A, o + C, o + D);
      two.add_triangle(o + B, o + D, o + C);
    }
    two.activate();
    two.problem->batch = 0;
    nodefront3& f = *two.front;
    compmesh& F = *f.front_mesh;
    ASSERT_EQ(F.NCELLS, 8);
    ASSERT_EQ(F.NODIX(1, 1), 1);
    // Triangle 5 belongs to the far cavity.
    if (r.triangle) F.new_nodecell(1, 5);
    else F.NODIX(5, 3) = 1;
    lvector2 nodes, cells;
    CaptureLog log;
    f.build_chains(nodes, cells);
    EXPECT_EQ(nodes.length(), 2);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    const auto messages = front_end.messages_copy();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, r.pause);
  }
}
