// The 2-D front's smoothing hooks and surface passes bound to its target mesh: the
// smoothing type, the fresh sizes, the scans only with a domain, and the sheet passes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"
#include "engine/record/treevector.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"

namespace {

class FrontHooks : public testing::Test {
 protected:
  FrontHooks()
      : rec(std::make_unique<pderec>(&owner, bstring("hooks"), bstring("."), 1, false)),
        target(std::make_unique<compmesh>(*rec, tri3, true, true)),
        front(std::make_unique<nodefront2>(rec.get(), target.get(), nullptr, 1.0, 4.0)) {
    meshes::startup_tables();
    // A 4 x 4 grid of the unit square, its outer nodes on the boundary, one node astray.
    meshes::tri_grid(*target, 4, 4);
    for (int n = 1; n <= target->NODES; ++n) {
      const dpoint3& p = target->POS[n];
      if (p.x == 0 || p.y == 0 || p.x == 1 || p.y == 1) target->NODEKIND[n] = edge_node;
      target->SCALE[n] = 0.25;
    }
    stray = 13;
    target->POS[stray] = dpoint3{0.45, 0.55, 0};
  }
  test_owner owner;
  std::unique_ptr<pderec> rec;
  std::unique_ptr<compmesh> target;
  std::unique_ptr<nodefront2> front;
  treevector none;
  int stray = 0;
};

TEST_F(FrontHooks, TypeChoosesTheSmoothingPassAndSizesAreRenewed) {
  struct Case {
    int type;
    bool moves;
  };
  for (const Case& c : {Case{0, false}, Case{4, false}, Case{1, true}, Case{2, true}, Case{3, true}}) {
    target->POS[stray] = dpoint3{0.45, 0.55, 0};
    EXPECT_EQ(front->relax_hooks(c.type, none, none, rec->evals[0]), 0) << c.type;
    EXPECT_EQ(distance(target->POS[stray], dpoint3{0.45, 0.55, 0}) > 0.01, c.moves) << c.type;
    EXPECT_EQ(target->SCALE[stray], front->bspace_feature(target->POS[stray])) << c.type;
    EXPECT_EQ(target->generating, 0);
  }
}

}  // namespace
