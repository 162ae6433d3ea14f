// The unknowns and the structure of small systems: variables of one region, node blocks,
// row patterns against a count over the cells, scalar rows, renumbering, periodic rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

// Builds small meshes through the grid fixture, has loading::map_matrix lay out the unknowns and
// the sparse rows, and compares the result with counts taken straight from the mesh. The tests
// share one sequence: a grid is made, eq_vars is filled by all_active, variable flags or switches
// are changed, and map_matrix runs last. The helpers read rowmap and system_matrix back as sets,
// so that storage order and duplicates do not matter. Rows, nodes and variables count from 1, and
// a rowmap entry that is not positive means the variable has no unknown there.
class Structure : public GridTest {
 protected:
  // The (variable, node) of every system row.
  std::map<int, std::pair<int, int>> row_owners() {
    std::map<int, std::pair<int, int>> out;
    // For a scalar variable rowmap has a single entry, so its owner comes out as {v, 1} and the 1
    // is not a node number.
    for (int v = 1; v <= rec->n_vars; ++v)
      for (int k = 1; k <= rec->rowmap[v].length(); ++k)
        if (rec->rowmap[v][k] > 0) out[rec->rowmap[v][k]] = {v, k};
    return out;
  }
  // Columns a nodal row must hold: every unknown of every node sharing a cell with its node.
  std::set<int> expected_columns(int node) {
    // Neighbouring cells share nodes, so the same column turns up several times and the set keeps
    // one of each.
    std::set<int> cols;
    const lvector& cells = mesh->NODECELLS[node];
    for (int c = 1; c <= cells.length(); ++c)
      for (int j = 1; j <= mesh->nodes_per_cell; ++j) {
        const int q = mesh->NODIX(cells[c], j);
        // Scalar variables are left out here, which makes this the whole expected row only in
        // problems where all variables are nodal.
        for (int v = 1; v <= rec->n_vars; ++v)
          if (operate::nodal_variable(rec.get(), v) && rec->rowmap[v][q] > 0) cols.insert(rec->rowmap[v][q]);
      }
    return cols;
  }
  std::set<int> columns(int r) {
    std::set<int> out;
    const ldvector& row = rec->system_matrix.row[r];
    for (int k = 1; k <= row.len; ++k) out.insert(row.keys[k]);
    return out;
  }
  void all_active() {
    // Equation v is paired with variable v. The tests set this by hand before map_matrix.
    rec->eq_vars.resize(rec->n_vars);
    for (int v = 1; v <= rec->n_vars; ++v) rec->eq_vars[v] = static_cast<uint16_t>(v);
  }
  int bandwidth() {
    // The largest distance of a stored column from the diagonal: row 3 with columns 1, 3 and 7
    // gives 4, and a purely diagonal matrix gives 0.
    int w = 0;
    for (int i = 1; i <= rec->system_matrix.nrows; ++i)
      for (int k = 1; k <= rec->system_matrix.row[i].len; ++k) w = std::max(w, std::abs(rec->system_matrix.row[i].keys[k] - i));
    return w;
  }
};

// The squares meet along x = 1 from (1,0) to (1,1), so the nodes on that side have cells of both
// regions.
constexpr const char* kTwoSquares =
    "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
    "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE";

TEST_F(Structure, AVariableOfOneRegionHasUnknownsOnlyAtNodesTouchingIt) {
  ASSERT_EQ(grid2("VARIABLES u v\nBOUNDARIES\n" + std::string(kTwoSquares) + "\nEND\n", 3, tri6).kind, 0);
  all_active();
  rec->var_flags[2][2] = 0;  // v is not defined in region 2
  loading::map_matrix(rec.get(), 0);
  compmesh& m = *mesh;
  int nodal = 0;
  for (int k = 1; k <= m.NODES; ++k) {
    bool in_first = false;
    // One cell of region 1 is enough, so nodes on the shared side count as inside and carry both u
    // and v, while nodes touching region 2 alone carry u.
    for (int c = 1; c <= m.NODECELLS[k].length(); ++c) in_first = in_first || m.CELLREG[m.NODECELLS[k][c]] == 1;
    EXPECT_EQ(rec->node_blocks[k], in_first ? 2 : 1) << k;
    EXPECT_EQ(rec->rowmap[2][k] > 0, in_first);
    // A node's unknowns form one block of consecutive rows.
    if (in_first) {
      EXPECT_EQ(rec->rowmap[2][k], rec->rowmap[1][k] + 1);
    }
    nodal += rec->node_blocks[k];
  }
  EXPECT_EQ(rec->nodal_unknowns, nodal);
  // With no scalar variable the node blocks account for the whole system.
  EXPECT_EQ(rec->system_size, nodal);
  for (const auto& [r, owner] : row_owners()) EXPECT_EQ(columns(r), expected_columns(owner.second)) << r;
}

TEST_F(Structure, AScalarVariableFillsTheLastRowAndColumn) {
  ASSERT_EQ(grid2("VARIABLES u g\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n", 3,
                  tri3)
                .kind,
            0);
  // Kind 1 turns g into a scalar, and it must be set before map_matrix, which then gives g one row
  // instead of one per node.
  rec->variables.items[2]->kind = 1;
  all_active();
  loading::map_matrix(rec.get(), 0);
  const int n = rec->system_size;
  ASSERT_EQ(n, mesh->NODES + 1);
  EXPECT_EQ(rec->rowmap[2].length(), 1);
  EXPECT_EQ(rec->rowmap[2][1], n);
  // The scalar couples with all unknowns: its row is full, and the loop below finds its column in
  // each row, its own included. find gives a position from 1, or 0 when the key is absent.
  EXPECT_EQ(rec->system_matrix.row[n].len, n);
  for (int i = 1; i <= n; ++i) EXPECT_GE(rec->system_matrix.row[i].find(n), 1) << i;
}

// A grid whose nodes are numbered in a random order.
void shuffled_grid(compmesh& m, int nx, int ny) {
  std::vector<int> order((nx + 1) * (ny + 1));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<int> number(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    // Splits a lattice index into column and row. With nx = ny = 8, index 20 gives i = 2 and j =
    // 2, a node at (0.25, 0.25). number then leads from the lattice place to the node number,
    // which depends on the shuffle.
    const int i = order[k] % (nx + 1), j = order[k] / (nx + 1);
    number[static_cast<size_t>(order[k])] = m.new_node(double(i) / nx, double(j) / ny, 1);
  }
  auto at = [&](int i, int j) { return number[static_cast<size_t>(j * (nx + 1) + i)]; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Each square is cut along the diagonal from (i, j) to (i+1, j+1), and both triangles list
      // their corners counterclockwise.
      meshes::ccw_tri(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), 1);
      meshes::ccw_tri(m, at(i, j), at(i + 1, j + 1), at(i, j + 1), 1);
    }
  m.resolve_nabors2();
}

TEST_F(Structure, ReorderRenumbersSteadySymmetricProblemsForASmallerBandwidth) {
  struct row {
    bool reorder, bandmin, timedep, renumbered;
  };
  // The first row must stay first, since it records the couplings and width that the others are
  // compared with. REORDER has no effect in a time-dependent problem, while BANDMIN renumbers even
  // there.
  const row rows[] = {
      {false, false, false, false}, {true, false, false, true}, {true, false, true, false}, {false, true, true, true}};
  std::set<std::pair<int, int>> natural_couplings;
  int natural_width = 0;
  for (const row& r : rows) {
    fresh();
    ASSERT_EQ(build(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE")).kind, 0);
    new_mesh();
    shuffled_grid(*mesh, 8, 8);
    all_active();
    rec->REORDER = r.reorder;
    rec->BANDMIN = r.bandmin;
    rec->timedep = r.timedep;
    rec->SYMMETRIC = 1;
    loading::map_matrix(rec.get(), 0);
    ASSERT_EQ(rec->node_perm.length() > 0, r.renumbered);
    // Couplings are kept as pairs of mesh nodes rather than rows, so they must come out the same
    // however the rows are numbered.
    std::set<std::pair<int, int>> couplings;
    auto owners = row_owners();
    for (int i = 1; i <= rec->system_size; ++i)
      for (int k = 1; k <= rec->system_matrix.row[i].len; ++k)
        couplings.insert({owners[i].second, owners[rec->system_matrix.row[i].keys[k]].second});
    if (!r.reorder && !r.bandmin) {
      natural_couplings = couplings;
      natural_width = bandwidth();
      continue;
    }
    EXPECT_EQ(couplings, natural_couplings);
    if (!r.renumbered) continue;
    const int n = mesh->NODES;
    // Slot 0 is unused. If all n slots from 1 are hit, node_perm is a true permutation, and the
    // check in the loop shows that node_order is its inverse.
    std::vector<bool> seen(static_cast<size_t>(n + 1), false);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(rec->node_order[rec->node_perm[i]], i);
      seen[static_cast<size_t>(rec->node_perm[i])] = true;
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), n);
    EXPECT_LT(bandwidth(), natural_width);
  }
}

TEST_F(Structure, PeriodicRowsCoupleTheMasterWithTheSlavesCells) {
  for (const char* kind : {"PERIODIC", "ANTIPERIODIC"}) {
    fresh();
    ASSERT_EQ(grid2(with_u(std::string("REGION 1 START(0,0) LINE TO (10,0) ") + kind +
                           "(x-10) LINE TO (10,1) LINE TO (0,1) TO CLOSE"),
                    4, tri6)
                  .kind,
              0);
    all_active();
    loading::map_matrix(rec.get(), 0);
    compmesh& m = *mesh;
    const lvector& periodic = rec->periodic_nodes;
    std::set<int> listed;
    for (int i = 1; i <= periodic.length(); ++i) {
      // p lies on the declared side x = 10 and q is its image under x-10, on the side x = 0.
      const int p = periodic[i], q = m.IMAGE[p];
      EXPECT_TRUE(listed.insert(p).second) << "listed twice: " << p;
      EXPECT_NEAR(m.POS[p].x, 10, 1e-12);
      // The master's row has to hold the nodes of the slave's cells and also the images of those
      // nodes that have one, because the slave's equation is carried by the master.
      const std::set<int> master = columns(rec->rowmap[1][q]);
      for (int c = 1; c <= m.NODECELLS[p].length(); ++c)
        for (int j = 1; j <= m.nodes_per_cell; ++j) {
          const int f = m.NODIX(m.NODECELLS[p][c], j);
          EXPECT_EQ(master.count(rec->rowmap[1][f]), 1u);
          if (m.IMAGE[f] > 0) {
            EXPECT_EQ(master.count(rec->rowmap[1][m.IMAGE[f]]), 1u);
          }
        }
      EXPECT_EQ(columns(rec->rowmap[1][p]).count(rec->rowmap[1][q]), 1u);
    }
    // The declared side's edge nodes, midside ones too, are all listed.
    int on_side = 0;
    for (int k = 1; k <= m.NODES; ++k)
      if (m.NODEKIND[k] == edge_node && std::fabs(m.POS[k].x - 10) < 1e-12) {
        ++on_side;
        EXPECT_EQ(listed.count(k), 1u) << k;
      }
    EXPECT_GT(on_side, 0);
    // After the values, every pair holds u(p) = f u(q).
    dvector2 values;
    values.resize(1);
    values[1].resize(m.NODES);
    // The values differ from node to node, for example 0.36 at node 1 and 2.7 at node 10, so the
    // pairs do not agree merely because the field is constant.
    for (int k = 1; k <= m.NODES; ++k) values[1][k] = 0.37 * k - 0.01 * k * k;
    operate::set_bvals(rec.get(), values, 0, 0);
    // The factor is 1 or -1, so the product has no rounding and the values can be compared
    // exactly.
    const double f = kind[0] == 'A' ? -1 : 1;
    for (int i = 1; i <= periodic.length(); ++i)
      EXPECT_EQ(values[1][periodic[i]], f * values[1][m.IMAGE[periodic[i]]]);
  }
}

TEST_F(Structure, AnImageThatDoesNotPointBackIsNotReciprocal) {
  ASSERT_EQ(grid2(with_u("REGION 1 START(0,0) LINE TO (10,0) PERIODIC(x-10) LINE TO (10,1) LINE TO (0,1) TO CLOSE"), 20,
                  tri3)
                .kind,
            0);
  all_active();
  compmesh& m = *mesh;
  int broken = 0;
  for (int n = 1; n <= m.NODES && !broken; ++n)
    if (m.NODEKIND[n] == edge_node && m.POS[n].x == 10) {
      // The slave n still points to its master, but the master now points to node 1. One broken
      // pair is enough, and setting broken ends the loop.
      m.IMAGE[m.IMAGE[n]] = 1;
      broken = n;
    }
  ASSERT_GT(broken, 0);
  EXPECT_THAT(raised_text([&] { loading::map_matrix(rec.get(), 0); }), testing::HasSubstr("IMAGE NODES NOT RECIPROCAL"));
}

}  // namespace
