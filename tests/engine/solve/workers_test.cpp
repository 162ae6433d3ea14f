// The assembly does not depend on the worker count: matrix, source and operator of a
// nonlinear problem agree on 1, 2 and 8 workers with the caller's own pass, and every
// bit of them, of the time matrix and of the variables' scales is the caller's own on
// any pool, pass after pass.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <memory>
#include <utility>
#include <vector>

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
      rec->pool_least_cells = 0;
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

// Every bit an assembly leaves: both matrices (entry by entry, with their places), the
// variables' scales, the source, the operator and the time operator.
std::vector<uint64_t> assembly_bits(pderec& p) {
  std::vector<uint64_t> out;
  auto put = [&](double v) { out.push_back(std::bit_cast<uint64_t>(v)); };
  coupling::build_matrix(&p, p.solution, p.time, false);
  for (const cmatrix* A : {&p.system_matrix, &p.time_matrix})
    for (int i = 1; i <= A->nrows; ++i)
      for (int k = 1; k <= A->row[i].len; ++k) {
        out.push_back(static_cast<uint64_t>(i) << 32 | static_cast<uint32_t>(A->row[i].keys[k]));
        put(A->row[i].values[k]);
      }
  for (const dvector* v : {&p.var_scales, &p.time_scales, &p.row_scale}) {
    for (int i = 1; i <= v->length(); ++i) put((*v)[i]);
  }
  operate::build_source(&p, p.time);
  operate::operate(&p, p.time, 0);
  for (const dvector* v : {&p.source, &p.operator_vec, &p.time_operator})
    for (int i = 1; i <= v->length(); ++i) put((*v)[i]);
  return out;
}

struct bits_case {
  const char* name;
  const char* script;
  int ngrid;
  bool step;  // assembled as a time step (time matrix and time operator)
};

void PrintTo(const bits_case& c, std::ostream* out) { *out << c.name; }

class WorkerBits : public Workers, public testing::WithParamInterface<bits_case> {};

// Pools of 2, 3, 4 and 8 workers on a small mesh, where most rows are reached by the
// cells of several workers, three passes each.
TEST_P(WorkerBits, EveryBitIsTheCallersOwnOnAnyPool) {
  const bits_case& c = GetParam();
  prepare(c.script, c.ngrid, tri6);
  if (HasFatalFailure()) return;
  random_values(7, 0.1, 0.9);
  if (c.step) begin_step(0.01, 0.05);
  const std::vector<uint64_t> alone = assembly_bits(*rec);
  ASSERT_GT(alone.size(), 100u);
  for (int count : {1, 2, 3, 4, 8}) {
    pool_owner owner(count);
    rec->owner = &owner;
    rec->pool_least_cells = 0;
    for (int pass = 1; pass <= 3; ++pass) {
      const std::vector<uint64_t> shared = assembly_bits(*rec);
      ASSERT_EQ(shared.size(), alone.size()) << count << " workers, pass " << pass;
      size_t at = 0;
      while (at < alone.size() && shared[at] == alone[at]) ++at;
      EXPECT_EQ(at, alone.size()) << count << " workers, pass " << pass << ": first difference at word " << at;
    }
    rec->owner = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerBits,
    testing::Values(
        bits_case{"GlobalVariableAndNaturalFlux",
                  "VARIABLES u g\nGLOBAL VARIABLES s\nEQUATIONS\n  u: div((1 + u^2)*grad(u)) + exp(u) + s = 0\n  "
                  "g: div(grad(g)) + u*g = 0\n  s: s - integral(u) = 0\nBOUNDARIES\n  REGION 1 START(0,0) VALUE(u)=0 "
                  "VALUE(g)=1 LINE TO (1,0) NATURAL(u)=u^2 NATURAL(g)=s*g LINE TO (1,1) TO (0,1) TO CLOSE\nEND\n",
                  5, false},
        bits_case{"Constraint", "VARIABLES u\nEQUATIONS\n  u: div((1 + u^2)*grad(u)) + cos(x) = 0\nCONSTRAINTS\n  "
                                "INTEGRAL(u) = 0\nBOUNDARIES\n  REGION 1 START(0,0) NATURAL(u)=0 LINE TO (1,0) TO (1,1) "
                                "TO (0,1) TO CLOSE\nEND\n",
                  5, false},
        bits_case{"ContactInterface",
                  "VARIABLES u\nEQUATIONS\n  u: div((1 + u^2)*grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1 START(0,0) "
                  "VALUE(u)=0 LINE TO (1,0) CONTACT(u)=-(2 + u)*JUMP(u) LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO "
                  "CLOSE\n  REGION 2 START(1,0) NATURAL(u)=0 LINE TO (2,0) VALUE(u)=1 LINE TO (2,1) NATURAL(u)=0 LINE "
                  "TO (1,1) TO CLOSE\nEND\n",
                  4, false},
        bits_case{"TimeStep",
                  "VARIABLES u(threshold=0.1) v(threshold=0.1)\nEQUATIONS\n  u: dt(u*(1 + v^2)) = div((1 + u^2)*grad(u)) "
                  "+ v\n  v: dt(v) = div(grad(v)) - u*v\nBOUNDARIES\n  REGION 1 START(0,0) VALUE(u)=0 NATURAL(v)=u "
                  "LINE TO (1,0) TO (1,1) NATURAL(u)=v LINE TO (0,1) TO CLOSE\nTIME 0 TO 1\nEND\n",
                  5, true}),
    [](const testing::TestParamInfo<bits_case>& info) { return std::string(info.param.name); });

}  // namespace
