// TRANSFER records: the problem's list numbers them, makes their mesh through the
// installed maker and releases everything with the problem.
#include <gtest/gtest.h>

#include "engine/mesh/coremesh.h"
#include "engine/mesh/xfer.h"
#include "engine/record/pderec.h"
#include "support/recording_mesh.h"

namespace {

coremesh* make_stand_in(pderec*) { return new recording_mesh(0); }

TEST(TransferRecords, TheListNumbersRecordsAndEachOwnsItsMesh) {
  const xfer::mesh_maker before = xfer::set_mesh_maker(make_stand_in);
  {
    pderec p(nullptr, bstring("t"), bstring("/tmp/"), 1, false);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(xfer::push(p.transfers, &p), k);  // past one growth step
    EXPECT_EQ(p.transfers.length(), 9);
    for (int k = 1; k <= 9; ++k) {
      const xfer& x = p.transfers(k);
      EXPECT_EQ(x.xfernum, k);
      EXPECT_NE(x.xmesh, nullptr);
      EXPECT_NE(x.element, nullptr);
      EXPECT_NE(x.locator, nullptr);
      EXPECT_EQ(x.variables(), 0);
      EXPECT_EQ(x.version, 0);
    }
    EXPECT_NE(p.transfers(1).xmesh, p.transfers(2).xmesh);
  }
  xfer::set_mesh_maker(before);
}

TEST(TransferRecords, EachParseMayDeclareOneMeshTransfer) {
  pderec p(nullptr, bstring("t"), bstring("/tmp/"), 1, false);
  xfer::push(p.transfers, &p);
  p.mesh_xfer = &p.transfers(1);
  p.preset();
  EXPECT_EQ(p.mesh_xfer, nullptr);
  EXPECT_EQ(p.transfers.length(), 1);  // the records live until the problem goes
}

}  // namespace
