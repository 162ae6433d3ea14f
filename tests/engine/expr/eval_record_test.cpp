// The evaluator record: quadrature rules by dimension and order, parameter values with
// stages, the time-control parameters, and binding of a worker's engine record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/record/idrec.h"
#include "eval_fixture.h"
#include "support/capture_log.h"
#include "support/raised.h"

using namespace tb;

namespace {

// One row pairs a dimension and order with the rule kind and point count expected for the volume
// and for the surface of a cell.
struct rule_case {
  int dim, order;
  int vol_kind, vol_count, surf_kind, surf_count;
};

class EvaluatorRecord : public EvalFixture {};

}  // namespace

TEST_F(EvaluatorRecord, QuadratureRulesFollowDimensionAndOrder) {
  // Order does not matter everywhere: in three dimensions orders 2 and 3 share both rules, while
  // in two the volume count grows 4, 7, 13.
  const rule_case cases[] = {
      {1, 1, 1, 5, 0, 1}, {1, 3, 1, 5, 0, 1},  {2, 1, 2, 4, 1, 3}, {2, 2, 2, 7, 1, 3},
      {2, 3, 2, 13, 1, 5}, {3, 1, 3, 5, 2, 4}, {3, 2, 3, 15, 2, 7}, {3, 3, 3, 15, 2, 7},
  };
  for (const rule_case& c : cases) {
    SCOPED_TRACE(c.dim * 10 + c.order);
    ev->set_quadrature(c.dim, c.order);
    EXPECT_EQ(ev->vol_rule.kind, c.vol_kind);
    EXPECT_EQ(ev->vol_rule.count, c.vol_count);
    EXPECT_EQ(ev->surf_rule.kind, c.surf_kind);
    EXPECT_EQ(ev->surf_rule.count, c.surf_count);
  }
  // Order 0 replaces the rules left by the last row with none usable, so both point routines must
  // raise.
  ev->set_quadrature(2, 0);
  element e;
  straight_cell(e, tri3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { ev->volume_points(e, tri3); }),
              testing::HasSubstr("Quadrature has not been initialized!"));
  EXPECT_THAT(raised_text([&] { ev->surface_points(e); }), testing::HasSubstr("Run Halted."));
}

TEST_F(EvaluatorRecord, StagedParametersAreReadAtTheCurrentStage) {
  idrec staged(bstring("k")), plain(bstring("c"));
  staged.kind = StagedParameter;
  plain.kind = Parameter;
  paramtable& table = rec->formulas->param_table;
  int k = table.new_param(&staged);
  // The three records of the staged name are made in a row and hold 1, 2 and 3; only the first
  // index is kept, and the stage selects among them.
  params::define_param(table, k, 0, 0, num(1));
  for (double v : {2.0, 3.0}) {
    int i = table.new_param(&staged);
    params::define_param(table, i, 0, 0, num(v));
  }
  int c = table.new_param(&plain);
  params::define_param(table, c, 0, 0, num(9));
  rec->stage = 3;
  EXPECT_EQ(ev->param_value(k), 3);
  EXPECT_EQ(ev->param_value(c), 9);
  // Stage 0 reads the first value too, and index 0 gives 0 instead of an error.
  rec->stage = 0;
  EXPECT_EQ(ev->param_value(k), 1);
  EXPECT_EQ(ev->param_value(0), 0);
}

TEST_F(EvaluatorRecord, TimeControlParametersFallBackOnTheFirstValue) {
  free_point(0, 0);
  EXPECT_EQ(rec->time_params[0], 0.002);
  ev->eval_time_params();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rec->time_params[i], 0.002);

  rec->time_exprs[0] = add_param(num(0.5));
  // The results do not follow the order of the expressions: 0.25 from slot 2 comes out as value 2,
  // and value 3 is 0.5, the first value, because -1 is not accepted.
  rec->time_exprs[1] = add_param(num(-1));
  rec->time_exprs[2] = add_param(num(0.25));
  ev->eval_time_params();
  EXPECT_EQ(rec->time_params[1], 0.5);
  EXPECT_EQ(rec->time_params[3], 0.5);
  EXPECT_EQ(rec->time_params[2], 0.25);
}

TEST_F(EvaluatorRecord, BindingCopiesTheProblemTimeAndClearsTheContext) {
  rec->time = 4.5;
  // These start out nonzero, and the locator off entry 0, so that the values checked below can
  // only come from bind.
  ev->depth = 3;
  ev->branch_bits = 7;
  ev->status = 3;
  ev->upwinded = 1;
  ev->set_locator(&engine->locators[1]);
  ev->bind(rec.get());
  EXPECT_EQ(ev->time, 4.5);
  EXPECT_EQ(ev->depth, 0);
  EXPECT_EQ(ev->branch_bits, 0u);
  EXPECT_EQ(ev->status, 0);
  EXPECT_EQ(ev->upwinded, 0);
  // Back on its own locator and element, never on none: a point asked of it after a
  // bind (a wall's new node placed on two threads) found no locator.
  EXPECT_EQ(ev->cur_loc, &engine->locators[0]);
  EXPECT_EQ(ev->cur_elem, &engine->elements[0]);
  EXPECT_EQ(ev->params, &rec->formulas->param_table);
  EXPECT_GE(ev->scratch_vecs.capacity(), 50);
  EXPECT_GE(ev->scratch_mxs.capacity(), 50);
}
