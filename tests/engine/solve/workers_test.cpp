// The assembly does not depend on the worker count: matrix, source and operator of a
// nonlinear problem agree on 1, 2 and 8 workers with the caller's own pass.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "assembly_fixture.h"
#include "pool_owner.h"

namespace {

struct assembled {
  std::map<std::pair<int, int>, double> matrix;
  std::vector<double> source, op;
};

class Workers : public AssemblyTest {
 protected:
  assembled assemble() {
    assembled out;
    coupling::build_matrix(rec.get(), rec->solution, 0, false);
    const cmatrix& A = rec->system_matrix;
    for (int i = 1; i <= A.nrows; ++i)
      for (int k = 1; k <= A.row[i].len; ++k) out.matrix[{i, A.row[i].keys[k]}] = A.row[i].values[k];
    operate::build_source(rec.get(), 0);
    operate::operate(rec.get(), 0, 0);
    out.source.assign(rec->source.buf + 1, rec->source.buf + 1 + rec->source.length());
    out.op.assign(rec->operator_vec.buf + 1, rec->operator_vec.buf + 1 + rec->operator_vec.length());
    return out;
  }

  // Random values; the caller's own pass against pools of 1, 2 and 8 workers.
  void expect_any_workers() {
    random_values(5, 0.1, 0.9);
    const assembled alone = assemble();
    for (int count : {1, 2, 8}) {
      SCOPED_TRACE(count);
      pool_owner owner(count);
      rec->owner = &owner;
      const assembled shared = assemble();
      rec->owner = nullptr;
      ASSERT_EQ(shared.matrix.size(), alone.matrix.size());
      for (const auto& [at, v] : alone.matrix)
        EXPECT_NEAR(shared.matrix.at(at), v, 1e-12 * (1 + std::fabs(v))) << at.first << "," << at.second;
      for (size_t i = 0; i < alone.op.size(); ++i) {
        EXPECT_NEAR(shared.op[i], alone.op[i], 1e-12 * (1 + std::fabs(alone.op[i]))) << i;
        EXPECT_NEAR(shared.source[i], alone.source[i], 1e-12 * (1 + std::fabs(alone.source[i]))) << i;
      }
      for (int v = 1; v <= rec->n_vars; ++v) EXPECT_NE(rec->var_scales[v], 0) << v;
    }
  }
};

TEST_F(Workers, AssemblyIsTheSameOnAnyNumberOfWorkers) {
  prepare(
      "VARIABLES u g\nGLOBAL VARIABLES s\nEQUATIONS\n  u: div((1 + u^2)*grad(u)) + exp(u) + s = 0\n  g: div(grad(g)) + "
      "u*g = 0\n  s: s - 2 = 0\nBOUNDARIES\n  REGION 1 START(0,0) VALUE(u)=0 VALUE(g)=1 LINE TO (1,0) NATURAL(u)=u^2 "
      "NATURAL(g)=0 LINE TO (1,1) TO (0,1) TO CLOSE\nEND\n",
      4, tri6);
  if (HasFatalFailure()) return;
  expect_any_workers();
}

// The interface terms run on the pool too: a flux that reads both sides of a contact.
TEST_F(Workers, AContactInterfaceIsTheSameOnAnyNumberOfWorkers) {
  prepare(
      "VARIABLES u\nEQUATIONS\n  u: div((1 + u^2)*grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1 START(0,0) VALUE(u)=0 LINE TO "
      "(1,0) CONTACT(u)=-(2 + u)*JUMP(u) LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n  REGION 2 START(1,0) "
      "NATURAL(u)=0 LINE TO (2,0) VALUE(u)=1 LINE TO (2,1) NATURAL(u)=0 LINE TO (1,1) TO CLOSE\nEND\n",
      4, tri6);
  if (HasFatalFailure()) return;
  ASSERT_GT(rec->jump_cells.length(), 2);
  expect_any_workers();
}

}  // namespace
