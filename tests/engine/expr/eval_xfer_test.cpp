// Values of TRANSFER variables at evaluation points: interpolated in the file's mesh,
// a constant without a lookup, and the error for a point outside the mesh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "baselib/runtime/trace.h"
#include "engine/expr/eval_xfer.h"
#include "engine/mesh/xfer.h"
#include "engine/plot/transfer_write.h"
#include "engine/reader/transfer_read.h"
#include "eval_fixture.h"
#include "support/linear_field.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/recording_mesh.h"
#include "support/temp_folder.h"

namespace {

double field(const dpoint3& p) { return linear_field(p); }

coremesh* stand_in(pderec*) { return new recording_mesh(0); }

class XferEval : public EvalFixture {
 protected:
  void SetUp() override {
    meshes::startup_tables();
    before = xfer::set_mesh_maker(stand_in);
    // A curved-free tri6 mesh of [0,2] x [0,1] written and read back as record 1.
    recording_mesh out(tri3);
    meshes::tri_grid(out, 4, 2, 2, 1);
    meshes::raise(out, tri6);
    transfer_layout L;
    L.coordnames.append("x");
    L.coordnames.append("y");
    L.names.append("u");
    L.names.append("c");
    L.constant.push2(0, 1);
    L.constvalue.push2(0, 2.5);
    L.materials = 1;
    std::string path = folder.file("u.xfr");
    FILE* f = std::fopen(path.c_str(), "w");
    linear_field_source source(out);
    transfer::write_transfer(f, L, out, source);
    std::fclose(f);
    int n = xfer::push(rec->transfers, rec.get());
    mesh_transfer_rec m;
    ASSERT_TRUE(transfer::read_file(rec->transfers(n), path.c_str(), textlocator{}, m));
  }
  void TearDown() override { xfer::set_mesh_maker(before); }
  xfer::mesh_maker before = nullptr;

  tree* item(int j) {
    tree* t = new tree(xferval, 1);
    t->ivalue = 1;
    t->child1_word = j;
    return t;
  }

  TempFolder folder;
};

TEST_F(XferEval, AFieldTheBasisHoldsComesBackAtAnyPoint) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> ux(0, 2), uy(0, 1);
  tree* u = item(1);
  for (int k = 0; k < 200; ++k) {
    double x = ux(random), y = uy(random);
    free_point(x, y);
    EXPECT_NEAR(treeval::eval_xfer(*ev, u), field({x, y, 0}), 1e-10 * 6) << x << "," << y;
  }
  tree* c = item(2);
  EXPECT_EQ(treeval::eval_xfer(*ev, c), 2.5);
  delete u;
  delete c;
}

TEST_F(XferEval, APointOutsideTheMeshIsAnError) {
  RecordingFrontend shown;
  shown.pause_answer = 0;  // Edit
  tree* u = item(1);
  free_point(2.5, 0.5);
  EXPECT_THAT(raised_text([&] { treeval::eval_xfer(*ev, u); }),
              testing::HasSubstr("Evaluation Point (2.5, 0.5, 0)\n is Outside TRANSFER Mesh"));
  // The miss is shown first, and the error that follows leaves nothing pending.
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0].kind, "pause");
  EXPECT_EQ(shown.messages[0].text, "No FIND_CELL");
  EXPECT_EQ(thread_trace()->pending(), 0);
  EXPECT_EQ(rec->transfers(1).lock.owner(), -1);  // the lock is given back on the error path
  free_point(2.5, 0.5);
  tree* c = item(2);
  EXPECT_EQ(treeval::eval_xfer(*ev, c), 2.5);  // a constant needs no point in the mesh
  delete u;
  delete c;
}

}  // namespace
