// The base mesh record: growth of the node and cell arrays, selection of cells, the
// copy of the core arrays and the memory the mesh counts on its thread.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/runtime/threadrec.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

class Record : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

}  // namespace

TEST_F(Record, AppendingOneRowAtATimeGrowsInStepsThatDoubleAfterThirtyTwo) {
  recording_mesh m(tri3);
  std::vector<int> seen;
  for (int i = 1; i <= 39000; ++i) {
    m.new_node(i, 0.0, 0);
    if (seen.empty() || seen.back() != m.node_capacity) seen.push_back(m.node_capacity);
  }
  std::vector<int> expected;
  for (int k = 1; k <= 32; ++k) expected.push_back(1024 * k);
  expected.insert(expected.end(), {33792, 36864, 38912, 40960});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(m.node_step, 2048);
  EXPECT_EQ(m.POS.length(), 39000);
  EXPECT_GE(m.POS.capacity(), m.node_capacity);
  EXPECT_EQ(m.NODECELLS.length(), 39000);
  // Every new row is a node in use with its own tag, written within the room the resize
  // hook gave (rounding to whole steps gives more than is asked for).
  EXPECT_EQ(m.node_tag[39000], 39000);
  EXPECT_EQ(m.overflows, 0);
  EXPECT_EQ(m.KINDEX[17], 0);
  EXPECT_TRUE(m.node_in_use(39000));
}

TEST_F(Record, OneResizeRoundsUpToWholeStepsAndDoublesTheStepOnce) {
  recording_mesh m(tet4);
  m.cell_resize(33 * 1024 + 1, 0);
  EXPECT_EQ(m.cell_capacity, 34 * 1024);
  EXPECT_EQ(m.cell_step, 2048);
  EXPECT_EQ(m.NCELLS, 33 * 1024 + 1);
  EXPECT_EQ(m.NABOR.cols, 4);
  EXPECT_GE(m.NODIX.allocated_rows(), 34 * 1024);
  EXPECT_EQ(m.cell_tag.length(), 33 * 1024 + 1);
  // A smaller count never shortens the arrays.
  m.node_resize(10, 0);
  m.node_resize(5, 0);
  EXPECT_EQ(m.NODES, 10);
  EXPECT_EQ(m.node_capacity, 1024);
}

TEST_F(Record, AMeshWithoutBasisHasNoColumnsUntilItGetsOne) {
  recording_mesh m(no_basis);
  EXPECT_EQ(m.nodes_per_cell, 0);
  EXPECT_EQ(m.nodecell_limit, 0);
  EXPECT_EQ(m.subsplits, 1);
  // SELECT SUBSPLITS reaches the mesh through the problem record's view of it.
  meshview& view = m;
  view.set_subsplits(false);
  EXPECT_EQ(m.subsplits, 0);
  view.set_subsplits(true);
  EXPECT_EQ(m.subsplits, 1);
  m.set_basis(tri6);
  EXPECT_EQ(m.nodes_per_cell, 6);
  EXPECT_EQ(m.straight_basis, tri3);
  EXPECT_EQ(m.coord_dim, 2);
  int c = m.new_cell(3);
  EXPECT_EQ(m.NODIX.cols, 6);
  EXPECT_EQ(m.XBASIS[c], tri3);
  EXPECT_EQ(m.work_element.nodes, 6);
  // Lower dimensions never lower the coordinates reported.
  m.set_basis(lin2);
  EXPECT_EQ(m.coord_dim, 2);
  recording_mesh t(tet10);
  EXPECT_EQ(t.nodecell_limit, 256);
  EXPECT_EQ(recording_mesh(tri9).nodecell_limit, 81);
  EXPECT_EQ(recording_mesh(lin3).nodecell_limit, 16);
}

TEST_F(Record, CellsAreSelectedByRegionOrMaterialAndNeverWhenDeleted) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 2, 1);
  m.CELLREG[2] = 5;
  m.CELLMAT[3] = 7;
  EXPECT_TRUE(m.cell_select(1, 0));
  EXPECT_TRUE(m.cell_select(2, 5));
  EXPECT_FALSE(m.cell_select(1, 5));
  EXPECT_TRUE(m.cell_select(3, -7));
  EXPECT_FALSE(m.cell_select(3, 7));
  m.delete_cell(2);
  EXPECT_FALSE(m.cell_select(2, 0));
  EXPECT_FALSE(m.cell_select(2, 5));
  EXPECT_FALSE(m.cell_select(2, -m.CELLMAT[2]));
}

TEST_F(Record, BuildingAndReleasingAMeshRestoresTheThreadsByteCount) {
  int64_t before = thread_record()->allocated_bytes;
  {
    recording_mesh m(tri3);
    meshes::tri_grid(m, 20, 20);
    meshes::raise(m, tri6);
    m.check_mesh(tri6, 127);
    EXPECT_TRUE(m.pauses.empty());
    dpoint3 p{0.3, 0.4, 0};
    locator loc(m.work_element2);
    loc.point = p;
    EXPECT_GT(m.find_cell(loc, 1e-6), 0);
    m.linearize();
    EXPECT_GT(thread_record()->allocated_bytes, before);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

TEST_F(Record, CopyingTheCoreTakesTheArraysButNotTheWorkElements) {
  recording_mesh a(tri6), b(tri3);
  meshes::tri_grid(a, 3, 2);
  a.subsplits = 0;
  b.copy_core(a);
  EXPECT_EQ(b.basis, tri6);
  EXPECT_EQ(b.NCELLS, a.NCELLS);
  EXPECT_EQ(b.NODIX(4, 2), a.NODIX(4, 2));
  EXPECT_EQ(b.subsplits, 0);
  EXPECT_EQ(b.straight_basis, tri3);
  EXPECT_EQ(b.work_element.basis, tri3);
  b.set_basis(b.basis);
  EXPECT_EQ(b.work_element.basis, tri6);
  // The copy appends as any mesh does.
  int n = b.new_node(0.5, 0.5, 0);
  EXPECT_EQ(n, a.NODES + 1);
  EXPECT_EQ(b.new_cell(1), a.NCELLS + 1);
}
