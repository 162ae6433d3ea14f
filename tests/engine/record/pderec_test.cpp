// The problem record: construction and destruction, the preset of the SELECT and
// DEBUG controls, the controls that set more than their own member, and its small operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"

namespace {

// Builds the record most tests need: no owner, stage 1, not a batch run. An owner passed in must
// outlive the result, which keeps only its address.
std::unique_ptr<pderec> make_record(pdeowner* owner = nullptr, int stage = 1, bool batch = false) {
  return std::make_unique<pderec>(owner, bstring("heat"), bstring("/tmp/work"), stage, batch);
}

}  // namespace

TEST(ProblemRecord, AFreshRecordHasItsConstructionValuesAndTheThreadsEngineRecordBound) {
  test_owner owner;
  auto rec = make_record(&owner, 2, true);
  EXPECT_EQ(rec->PENWIDTH, 1);
  EXPECT_EQ(rec->stoplevel.load(), 0);
  for (int n : {rec->eq_count, rec->n_params, rec->n_fieldvars, rec->n_globalvars, rec->n_constraints, rec->n_vars,
                rec->n_all, rec->n_regions, rec->layer_count, rec->cycle, rec->grid})
    EXPECT_EQ(n, 0);
  EXPECT_EQ(rec->stage, 2);
  EXPECT_EQ(rec->batch, 1);
  EXPECT_STREQ(rec->pdename.c_str(), "heat");
  EXPECT_STREQ(rec->folder.c_str(), "/tmp/work");
  EXPECT_STREQ(rec->marker1.c_str(), "--------XB1");
  EXPECT_STREQ(rec->marker7.c_str(), "--------XB7");
  EXPECT_STREQ(rec->marker12.c_str(), "--------XB12");
  // The parts point back to the record that holds them, so a record must stay at its address for
  // as long as it lives. That is why make_record hands out a pointer and not a value.
  EXPECT_EQ(rec->metric.problem, rec.get());
  EXPECT_EQ(rec->owner, &owner);
  ASSERT_NE(rec->formulas, nullptr);
  EXPECT_EQ(rec->formulas->problem, rec.get());
  ASSERT_NE(rec->formulas->tree_modifier, nullptr);
  EXPECT_EQ(rec->formulas->tree_modifier->params, &rec->formulas->param_table);

  // The engine record belongs to the thread, not to the problem, and the constructor binds it to
  // the new problem. The check therefore has to run on the thread that built the record.
  mrvnTLS* engine = thread_record()->engine;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->problem, rec.get());
  EXPECT_EQ(engine->owner, &owner);
  EXPECT_EQ(engine->coord_names, &rec->coord_names);
  // The wiring goes both ways for each of the four slots: the record points into the engine's
  // arrays, and evaluator k points to element k and locator k of the same engine. All four read
  // the one solution of this record.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(rec->evals[k], &engine->evaluators[k]);
    EXPECT_EQ(rec->elements[k], &engine->elements[k]);
    EXPECT_EQ(rec->locators[k], &engine->locators[k]);
    EXPECT_EQ(engine->evaluators[k].problem, rec.get());
    EXPECT_EQ(engine->evaluators[k].cur_elem, &engine->elements[k]);
    EXPECT_EQ(engine->evaluators[k].cur_loc, &engine->locators[k]);
    EXPECT_EQ(engine->evaluators[k].values, &rec->solution);
  }
  // Frames 3, 5, 3, 3, 5, 5 and text sizes 35 and 42 from construction.
  const int frames[6] = {3, 5, 3, 3, 5, 5};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rec->plotattr[i].frames, frames[i]);
    EXPECT_EQ(rec->plotattr[i].textsize1, 35);
    EXPECT_EQ(rec->plotattr[i].textsize2, 42);
  }
}

TEST(ProblemRecord, DeletingARecordRestoresTheByteCounter) {
  make_record();  // the thread's engine record and its scratch stacks grow once
  // Measured after the first record is gone, so that memory the thread keeps for reuse does not
  // count as a leak below.
  int64_t before = thread_record()->allocated_bytes;
  {
    // Each kind of storage grows once here: the arrays that preset fills, a plain vector, the
    // solution table and a variable record. The destructor has to give all of it back to the
    // counter.
    auto rec = make_record();
    rec->preset();
    rec->eigvalues.resize(40);
    rec->solution.resize_all(3, 100);
    rec->variables.new_variable(nullptr, textlocator{}, 0);
    EXPECT_GT(thread_record()->allocated_bytes, before);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

TEST(ProblemRecord, PresetGivesTheDefaultsOfEveryControlGroup) {
  auto rec = make_record();
  // Values that differ from the defaults go in first. Without them a member that preset skips
  // could not be told from one that it sets.
  rec->DEBUG_MAP = 1;
  rec->DEBUG_SOLVE = 1;
  rec->NGRIDX = 7;
  rec->BICGSTAB = pderec::choice_on;
  rec->preset();
  EXPECT_EQ(rec->STAGES, 0);
  EXPECT_EQ(rec->GRIDLIMIT, 10);
  EXPECT_EQ(rec->NODELIMIT, 40000000);
  EXPECT_EQ(rec->HISTORY_LIMIT, 100000);
  EXPECT_EQ(rec->ORDER, 2);
  // The comparison is exact, so preset must store this very double; a value computed with another
  // rounding would fail.
  EXPECT_EQ(rec->TGROWTH, 1.1220184543019633);
  EXPECT_EQ(rec->CONTROL2, 1.4142135623730951);
  EXPECT_EQ(rec->FEATUREPLOT, 255);
  EXPECT_EQ(rec->STATUS_WINDOW, -1);
  EXPECT_EQ(rec->basis_id, 5);
  EXPECT_EQ(rec->CSE, 1);
  EXPECT_EQ(rec->MINMAX, 1);
  EXPECT_EQ(rec->SYMMETRIC, 1);
  EXPECT_EQ(rec->time_params[0], 0.002);
  EXPECT_EQ(rec->time_params[3], -1);
  EXPECT_EQ(rec->rms_error, 1.0);
  EXPECT_EQ(rec->fit_iterations, 500);
  // The list counts from 1, so movers[3] is its last entry.
  ASSERT_EQ(rec->movers.length(), 3);
  EXPECT_EQ(rec->movers[3], 0);
  // Members without a preset keep their values; DEBUG keeps EIGEN, LAYERS, MAP, MXMODES, SIDEWALLS.
  EXPECT_EQ(rec->NGRIDX, 7);
  EXPECT_EQ(rec->BICGSTAB, pderec::choice_on);
  EXPECT_EQ(rec->DEBUG_MAP, 1);
  EXPECT_EQ(rec->DEBUG_SOLVE, 0);
}

TEST(ProblemRecord, ControlsThatSetMoreThanTheirOwnMember) {
  auto rec = make_record();
  rec->preset();
  // A node limit can be lowered but not raised again: the preset 40000000 gives way to 100, and
  // the later 500 is ignored.
  rec->set_nodelimit(100);
  rec->set_nodelimit(500);
  EXPECT_EQ(rec->NODELIMIT, 100);

  // Switching the band solver off clears DENSE as well, and switching it on sets it again.
  rec->set_bandlu(0);
  EXPECT_EQ(rec->BANDLU, 0);
  EXPECT_EQ(rec->DENSE, 0);
  // The argument 1 means just "on" and leaves the width at 10. A larger argument is taken as the
  // width itself, as the 6 below shows.
  rec->set_bandlu(1);
  EXPECT_EQ(rec->BANDLU, pderec::choice_on);
  EXPECT_EQ(rec->DENSE, 1);
  EXPECT_EQ(rec->BANDLU_width, 10);
  rec->set_bandlu(6);
  EXPECT_EQ(rec->BANDLU_width, 6);

  // The two preferences are opposites that write the same three controls, so the one given last
  // decides all of them.
  rec->prefer_speed();
  EXPECT_EQ(rec->NEWTON, 1);
  EXPECT_EQ(rec->PREFER_SPEED, 1);
  EXPECT_EQ(rec->REMATRIX, 0);
  rec->prefer_stability();
  EXPECT_EQ(rec->NEWTON, 5);
  EXPECT_EQ(rec->PREFER_SPEED, 0);
  EXPECT_EQ(rec->REMATRIX, 1);

  rec->set_modes(4);
  EXPECT_EQ(rec->eigen, 1);
  // The eigenvalue switch follows the number of modes in both directions: zero modes turn it off
  // again.
  rec->set_modes(0);
  EXPECT_EQ(rec->eigen, 0);
  rec->set_scaling(0);
  EXPECT_EQ(rec->SCALING, 0);
  // One number does two jobs: it switches the method on and gives its level.
  rec->set_iccg(2);
  EXPECT_EQ(rec->ICCG, pderec::choice_on);
  EXPECT_EQ(rec->ICCG_level, 2);
  rec->set_fixdt(0.25);
  EXPECT_EQ(rec->FIXDT, 1);
  EXPECT_EQ(rec->DELTAT, 0.25);
  rec->set_smoothinit(0.5);
  EXPECT_EQ(rec->SMOOTHINIT_value, 0.5);

  // Three stages are already defined by staged values. Asking for fewer is accepted, while 4 would
  // need a value that does not exist. The check comes before the store, so STAGES still holds 2
  // after the error.
  rec->staged_count = 3;
  rec->set_stages(2);
  EXPECT_EQ(rec->STAGES, 2);
  EXPECT_EQ(raised_text([&] { rec->set_stages(4); }), "STAGE count conflicts with earlier definition");
  EXPECT_EQ(rec->STAGES, 2);
}

TEST(ProblemRecord, TimeErrorMarkKeepsTheLargestMagnitudeWithItsIntegers) {
  auto rec = make_record();
  // Each call returns the record, which allows the chain. The magnitudes are 2, 5 and 3: the
  // second replaces the first, its sign is dropped and its integers 7 and 8 are taken along; the
  // third is smaller and leaves all three members alone.
  rec->terr_mark(2, 1, 1).terr_mark(-5, 7, 8).terr_mark(3, 2, 2);
  EXPECT_EQ(rec->max_terror, 5);
  EXPECT_EQ(rec->terr_a, 7);
  EXPECT_EQ(rec->terr_b, 8);
}

TEST(ProblemRecord, ParamFlagsAskForNewtonWhenAnyListedVariableIsNonlinear) {
  auto rec = make_record();
  // With no variable listed, only the record's own NONLINEAR control can ask for Newton.
  nvector none;
  EXPECT_FALSE(pdedat::check_param_flags(rec.get(), none));
  rec->NONLINEAR = 1;
  EXPECT_TRUE(pdedat::check_param_flags(rec.get(), none));
  // Cleared again so that from here on the answer can only come from the flags of the listed
  // variables.
  rec->NONLINEAR = 0;
  for (int i = 0; i < 3; ++i) rec->variables.new_variable(nullptr, textlocator{}, 0);
  rec->variables[3]->nonlinear = 1;
  nvector list;
  list.push(1);
  list.push(2);
  // Variable 3 is nonlinear but not in the list yet, so it does not count. The call also leaves
  // the list in eq_vars, which is checked next.
  EXPECT_FALSE(pdedat::check_param_flags(rec.get(), list));
  EXPECT_EQ(rec->eq_vars.length(), 2);
  list.push(3);
  EXPECT_TRUE(pdedat::check_param_flags(rec.get(), list));
}

TEST(ProblemRecord, LogMessagesGoThroughTheOwnerWithTheElapsedTime) {
  test_owner owner;
  owner.now = owner.start + 65;
  auto rec = make_record(&owner);
  pdedat::log_message(rec.get(), "Grid 1 ", "done\n");
  // 65 seconds after the start give the +1:05 prefix, and the two text parts follow each other
  // with nothing added between them.
  EXPECT_EQ(owner.log, " +1:05| Grid 1 done\n");
  auto orphan = make_record();
  // Without an owner there is no log to write to, so the message is dropped. The second text part
  // may be null.
  pdedat::log_message(orphan.get(), "ignored", nullptr);
}
