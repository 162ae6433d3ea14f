// Boundary tables of a square with VALUE and NATURAL sides, and the solver method and
// preconditioner chosen from the SELECT switches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/expr/formulas.h"
#include "engine/fem/operate.h"
#include "support/problem_stand_ins.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

// Checks two separate parts of operate. The first test grids a square, runs tabulate_bcs and works
// out from the geometry which nodes and cells its tables should hold. The second fills bare
// problem records with switches, runs set_method and reads back the method and preconditioner
// numbers, with no mesh involved.
class Tables : public GridTest {};

TEST_F(Tables, ValueSidesListTheirNodesAndNaturalSidesFlagTheirCells) {
  ASSERT_EQ(grid2(with_u("REGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) NATURAL(u)=0 LINE TO (1,1) VALUE(u)=1 LINE "
                         "TO (0,1) NATURAL(u)=0 LINE TO CLOSE"),
                  4, tri6)
                .kind,
            0);
  rec->eq_vars.resize(1);
  rec->eq_vars[1] = 1;
  operate::tabulate_bcs(rec.get());
  compmesh& m = *mesh;
  const formulas& f = *rec->formulas;
  const lvector& values = rec->value_nodes[1];
  for (int n = 1; n <= m.NODES; ++n) {
    if (m.NODEKIND[n] == interior_node) {
      EXPECT_EQ(values.find(n), 0);
      continue;
    }
    const dpoint3& p = m.POS[n];
    // The sides y = 0 and y = 1 carry VALUE conditions, and the two vertical sides carry NATURAL
    // ones.
    bool value_side = std::fabs(p.y) < 1e-12 || std::fabs(p.y - 1) < 1e-12;
    if (m.NODEKIND[n] == joint_node) {
      // A corner takes its joint's own condition.
      const int bc = d().joint_bcindex(m.KINDEX[n], 1, f);
      // A corner belongs to a VALUE side and a NATURAL side at once, so position cannot decide it.
      // The index is tested first because zero means no condition and has no table entry.
      value_side = bc > 0 && f.bc_table.items[bc]->kind == valuebc;
    }
    EXPECT_EQ(values.find(n) > 0, value_side) << n;
  }
  // The conditions are stored in parallel with the nodes, one for each listed node.
  EXPECT_EQ(rec->value_bcs[1].length(), values.length());
  for (int c = 1; c <= m.NCELLS; ++c) {
    bool natural = false;
    for (int s = 1; s <= 3; ++s) {
      const int id = m.BDID(c, s);
      // A side without a positive boundary id does not lie on a boundary edge.
      if (id <= 0) continue;
      const edgerec& e = d().edges(id);
      const dpoint3 &a = d().joints(e.from_joint).position, &b = d().joints(e.to_joint).position;
      // An edge whose two joints share the same x is vertical, hence NATURAL. One such side marks
      // the cell, even a corner cell that also has a VALUE side.
      natural = natural || std::fabs(a.x - b.x) < 1e-12;
    }
    EXPECT_EQ((m.CELLFLAGS[c] & operate::natural_cell) != 0, natural) << c;
    EXPECT_EQ(rec->natural_cells.find(c) > 0, natural);
  }
}

TEST(SetMethod, SwitchesChooseTheMethodAndPreconditioner) {
  struct row {
    const char* name;
    uint8_t pderec::*choice;
    int nodal_vars;
    bool timedep;
    int method, precon;
  };
  // A null member pointer stands for a row that turns no switch on and so shows the defaults.
  uint8_t pderec::*none = nullptr;
  // The defaults depend on the variable count and on time: one steady variable gives
  // preconditioner 4, one in time gives 1, two in time give 3. ICCG in time gives 4 where the
  // default would be 1.
  const row rows[] = {
      {"default steady", none, 1, false, 0, 4},
      {"default time, one var", none, 1, true, 0, 1},
      {"default time, two vars", none, 2, true, 0, 3},
      {"BICGSTAB", &pderec::BICGSTAB, 2, false, 1, 0},
      {"VANDENBERG one var", &pderec::VANDENBERG, 1, false, 3, 2},
      {"LANCZOS two vars", &pderec::LANCZOS, 2, false, 2, 3},
      {"PCG", &pderec::PCG, 1, false, 4, 4},
      {"LSQR", &pderec::LSQR, 1, true, 5, 2},
      {"DIPRECON", &pderec::DIPRECON, 2, false, 0, 1},
      {"ATAPRECON", &pderec::ATAPRECON, 2, false, 0, 2},
      {"ICCG", &pderec::ICCG, 1, true, 0, 4},
  };
  test_owner owner;
  for (const row& r : rows) {
    pderec p(&owner, bstring("m"), bstring("."), 1, false);
    for (int v = 1; v <= r.nodal_vars; ++v) p.variables.new_variable(nullptr, textlocator{}, 0);
    p.n_vars = r.nodal_vars;
    p.timedep = r.timedep;
    if (r.choice) p.*r.choice = pderec::choice_on;
    operate::set_method(&p);
    EXPECT_EQ(p.method, r.method) << r.name;
    EXPECT_EQ(p.precon, r.precon) << r.name;
    EXPECT_EQ(p.solver.method, r.method) << r.name;
  }
  pderec p(&owner, bstring("m"), bstring("."), 1, false);
  // Switching preconditioning off gives 0 even with LANCZOS on, which otherwise brings its own
  // choice, such as 3 in the table above.
  p.PRECONDITION = pderec::choice_off;
  p.LANCZOS = pderec::choice_on;
  operate::set_method(&p);
  EXPECT_EQ(p.precon, 0);
  p.PRECONDITION = 0;
  p.BANDLU = pderec::choice_on;
  p.n_constraints = 1;
  EXPECT_THAT(raised_text([&] { operate::set_method(&p); }), testing::HasSubstr("BANDLU Cannot Support Constraints"));
}

}  // namespace
