// The computational mesh's own record on hand-built meshes: relative sizes, node
// compression with images and registered vectors, the duplicate test with images,
// values at new nodes, copies and the node columns of the GRID REPORT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"

namespace {

// Exercises the node bookkeeping of a mesh on grids of a few cells, where node numbers and
// positions are known in advance and results can be compared with values worked out by hand. The
// fixture fills the shared tables before each test and owns the problem record that make() binds
// new meshes to. A test then builds a grid, writes scales, images or vector entries straight into
// the mesh arrays, calls the operation and reads the arrays back. Vectors put on a mesh's list are
// locals of the test, so their slots are nulled before the test ends. Failures are checked by the
// raised text together with the captured log.
class CompMesh : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  std::unique_ptr<compmesh> make(int basis, bool scale = true, bool image = true) {
    return std::make_unique<compmesh>(*rec, basis, scale, image);
  }

  test_owner owner;
  RecordingFrontend frontend;
  // Declared after owner because it takes its address: members are built in order and destroyed in
  // reverse, so the record goes first.
  std::unique_ptr<pderec> rec = std::make_unique<pderec>(&owner, bstring("mesh"), bstring("."), 1, false);
};

TEST_F(CompMesh, RelativeSizeIsTheSizeOverTheIdealCellOfTheMeanScale) {
  struct row {
    int dim;
    double scale, size, expected;
  };
  // The ideal cell is scale^dim times a shape factor: 1 for a line, 0.433 for a triangle, 0.11785
  // for a tetrahedron. In row two, scale 2 gives 0.433 * 4, equal to the size, hence 1.
  const row rows[] = {
      {1, 0.5, 0.25, 0.5},
      {2, 2.0, 0.433 * 4, 1.0},
      {3, 1.0, 0.11785, 1.0},
      {2, 0.0, 3.0, 3.0},  // no target size: unchanged
  };
  for (const row& r : rows) {
    auto m = make(r.dim == 1 ? lin2 : (r.dim == 2 ? tri3 : tet4));
    if (r.dim == 1) meshes::line(*m, 1, 1);
    if (r.dim == 2) meshes::tri_grid(*m, 1, 1);
    if (r.dim == 3) meshes::tet_grid(*m, 1, 1, 1);
    // Equal scales at all nodes make the mean over cell 1 exactly r.scale.
    for (int n = 1; n <= m->NODES; ++n) m->SCALE[n] = r.scale;
    EXPECT_NEAR(m->scaled_size(1, r.size), r.expected, 1e-12) << r.dim;
    m->scale_on = 0;
    EXPECT_EQ(m->scaled_size(1, r.size), r.size);
  }
}

TEST_F(CompMesh, CompressionRenumbersScalesImagesJointNodesAndListedVectors) {
  auto m = make(tri3);
  meshes::tri_grid(*m, 2, 1);  // nodes 1..6
  const int extra = m->new_node(5.0, 5.0, 0);
  // Dropping only marks the node: NODES stays 7 until compression. The survivors 1, 3, 4, 5, 6, 7
  // then become 1 to 6, so old node 3 is read at index 2 and the extra node at 6.
  m->drop_node(2);
  for (int n = 1; n <= m->NODES; ++n) m->SCALE[n] = 10 * n;
  m->IMAGE[3] = 6;
  m->IMAGE[6] = 3;
  m->jnodes.resize(2);
  m->jnodes[1] = 4;
  // Zero means no node and has to come through the renumbering as zero.
  m->jnodes[2] = 0;
  dvector u;
  u.resize(m->NODES);
  for (int n = 1; n <= m->NODES; ++n) u[n] = n;
  // Node 2 is in no cell once its cells go.
  for (int c = 1; c <= m->NCELLS; ++c)
    if (m->nodix_index(c, 2)) m->replace_node(c, 2, extra);
  dvectorv list;
  list.push(&u);
  m->node_compress(list);
  list[1] = nullptr;
  ASSERT_EQ(m->NODES, 6);
  EXPECT_EQ(m->SCALE[2], 30);
  EXPECT_EQ(m->IMAGE[2], 5);
  EXPECT_EQ(m->IMAGE[5], 2);
  EXPECT_EQ(m->jnodes[1], 3);
  EXPECT_EQ(m->jnodes[2], 0);
  EXPECT_EQ(u.length(), 6);
  EXPECT_EQ(u[6], 7);
  EXPECT_EQ(m->SCALE[6], 70);
}

TEST_F(CompMesh, RemovingANodeThatIsStillAnImageIsACorruptMapUnderReport) {
  for (bool report : {true, false}) {
    auto m = make(tri3);
    meshes::tri_grid(*m, 1, 1);
    const int lone = m->new_node(3.0, 3.0, 0);
    // The pair is left in place on purpose, so node 1 still points at the node about to vanish.
    m->IMAGE[1] = lone;
    m->IMAGE[lone] = 1;
    m->drop_node(lone);
    lvector map;
    CaptureLog log;
    std::string text = raised_text([&] { m->node_compress(map, report); });
    if (report) {
      EXPECT_THAT(text, testing::HasSubstr("Corrupt Periodic Image  Map"));
      EXPECT_NE(log.text().find("COMPRESSED NODE 1 IMAGE WAS 5 IS 0"), std::string::npos);
    } else {
      EXPECT_EQ(text, "<none>");
      // Without the report the broken link is quietly cleared to 0.
      EXPECT_EQ(m->IMAGE[1], 0);
    }
  }
}

TEST_F(CompMesh, TwoNodesAtOnePlaceAreDuplicatesUnlessTheyAreMutualImages) {
  for (bool paired : {true, false}) {
    auto m = make(tri3);
    meshes::tri_grid(*m, 1, 1);
    m->find_bounds();
    const int twin = m->new_node(1.0, 0.0, 0);
    if (paired) {
      m->IMAGE[2] = twin;
      m->IMAGE[twin] = 2;
    }
    CaptureLog log;
    m->check_mesh(tri3, check_duplicates);
    // The log must hold the line exactly when the nodes are not paired.
    EXPECT_EQ(log.text().find("Node 2 Duplicates Node 5!") != std::string::npos, !paired) << paired;
    EXPECT_EQ(frontend.messages.size(), paired ? 0u : 1u);
    // The frontend outlives the loop pass, so its messages would otherwise be counted in the next
    // one.
    frontend.messages.clear();
  }
}

TEST_F(CompMesh, ValuesAtANewNodeInterpolateEveryListedVector) {
  struct row {
    int basis;
    double (*f)(const dpoint3&);
  };
  // Each function lies in the span of its basis, linear for tri3 and quadratic for tri6, so
  // interpolation has no error of its own.
  const row rows[] = {
      {tri3, [](const dpoint3& p) { return 1 + 2 * p.x - 3 * p.y; }},
      {tri6, [](const dpoint3& p) { return p.x * p.x - 2 * p.x * p.y + 0.5 * p.y * p.y + p.x; }},
  };
  for (const row& r : rows) {
    auto m = make(tri3);
    meshes::tri_grid(*m, 2, 2);
    if (r.basis == tri6) meshes::raise(*m, tri6);
    dvector u;
    u.resize(m->NODES, m->node_capacity);
    m->ULIST.push(&u);
    for (int n = 1; n <= m->NODES; ++n) u[n] = r.f(m->POS[n]);
    const int cell = 3;
    // Corner weights 0.3, 0.5 and 0.2 are positive and add to 1, which puts the point inside the
    // cell.
    const dpoint3 at{0.3 * m->POS[m->NODIX(cell, 1)].x + 0.5 * m->POS[m->NODIX(cell, 2)].x +
                         0.2 * m->POS[m->NODIX(cell, 3)].x,
                     0.3 * m->POS[m->NODIX(cell, 1)].y + 0.5 * m->POS[m->NODIX(cell, 2)].y +
                         0.2 * m->POS[m->NODIX(cell, 3)].y,
                     0};
    const int node = m->new_node(at, 1);
    // The locator is built from the work element, so the element must be loaded with the
    // containing cell first.
    m->cell_element(m->work_element, cell);
    locator loc(m->work_element);
    m->new_node_values(node, loc);
    // The locator keeps local coordinates to single precision.
    EXPECT_NEAR(u[node], r.f(at), 1e-6) << r.basis;
    // u is destroyed before m, so the mesh would be left holding a dangling pointer.
    m->ULIST[1] = nullptr;
  }
}

TEST_F(CompMesh, AListedVectorTooShortForTheNodesIsAShortUlist) {
  auto m = make(tri3);
  meshes::tri_grid(*m, 1, 1);
  const int node = m->new_node(0.2, 0.1, 1);
  // Listed after the nodes were made: no resize hook has reached it.
  dvector u;
  // Room for 2 values against 5 nodes, the grid's four and the new one.
  u.resize(2, 2);
  m->ULIST.push(&u);
  m->cell_element(m->work_element, 1);
  locator loc(m->work_element);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { m->new_node_values(node, loc); }), testing::HasSubstr("Short Ulist"));
  EXPECT_NE(log.text().find("NODES = 5  ULIST[1} LIMIT = 2"), std::string::npos);
  m->ULIST[1] = nullptr;
}

TEST_F(CompMesh, ACopyTakesTheMeshButKeepsItsOwnImageSwitchAndVectorList) {
  auto a = make(tri3);
  meshes::tri_grid(*a, 2, 1);
  a->IMAGE[1] = 3;
  a->CURVEALL = 1;
  auto b = make(tri3, true, false);
  dvector u;
  b->ULIST.push(&u);
  b->copy_mesh(*a, 0);
  EXPECT_EQ(b->NODES, a->NODES);
  EXPECT_EQ(b->NCELLS, a->NCELLS);
  // The image entries are copied even though b has its image switch off.
  EXPECT_EQ(b->IMAGE[1], 3);
  EXPECT_EQ(b->CURVEALL, 1);
  EXPECT_EQ(b->image_on, 0);
  EXPECT_EQ(b->ULIST.length(), 1);
  b->ULIST[1] = nullptr;
}

TEST_F(CompMesh, NodeColumnsShowScaleAndImageAndAreTwentyOneWide) {
  auto m = make(tri3);
  meshes::tri_grid(*m, 1, 1);
  m->SCALE[1] = 0.25;
  m->IMAGE[1] = 4;
  CaptureFile file;
  EXPECT_EQ(m->print_node_extra(file.get(), 1), 21);
  // Node 3 now lies beyond the end of IMAGE, and its column must show 0 at the same width.
  m->IMAGE.resize(2);
  EXPECT_EQ(m->print_node_extra(file.get(), 3), 21);
  std::string text = file.text();
  EXPECT_NE(text.find("|     4 "), std::string::npos);
  EXPECT_NE(text.find("|     0 "), std::string::npos);
}

TEST_F(CompMesh, UniqueNodeInTheXyPlaneFindsANodeStrictlyInsideTheTolerance) {
  auto m = make(tri3);
  meshes::tri_grid(*m, 1, 1);
  // Node 2 at (1,0) is 0.125 away in the plane; the height of 7 plays no part in the match.
  EXPECT_EQ(m->unique_node2(dpoint3{1.125, 0, 7}, 0.25, 0), 2);
  // The distance is exactly 0.25, with no rounding in binary, so it is not inside the tolerance
  // and a node is made, keeping its z.
  const int made = m->unique_node2(dpoint3{1.25, 0, 7}, 0.25, 0);
  EXPECT_EQ(made, 5);
  EXPECT_EQ(m->POS[made].z, 7);
  // Among the first n only: node 4 at (1,1) is not searched.
  EXPECT_EQ(m->unique_node2(dpoint3{1, 1, 0}, 0.25, 2), 6);
}

}  // namespace
