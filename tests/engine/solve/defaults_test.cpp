// SELECT defaults before each parse, and the defaults resolved once the problem's
// dimension and kind are known.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "baselib/runtime/config.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_settings.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "engine/solve/square_script.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/temp_folder.h"

namespace {

// Lends the record a run_settings that the test holds itself, so the worker count a parse sets can
// be read back through owner.run.
class owner_with_settings : public test_owner {
 public:
  run_settings* settings() override { return &run; }
  run_settings run;
};

const char* const kSquare = kSquareBody;

class DefaultsTest : public ::testing::Test {
 protected:
  // The body runs once the members below exist, so the folder's path and the owner's address are
  // ready for the record. Script names join straight onto the path, hence the added slash.
  DefaultsTest() {
    rec = std::make_unique<pderec>(&owner, bstring("case"), bstring((dir.path() + "/").c_str()), 1, false);
  }
  // Hands back what the parse raised; kind 0 means it raised nothing. Each call writes case.pde
  // anew.
  rt_exception parse(const std::string& text) {
    std::string path = dir.write("case.pde", text);
    return raised([&] { control::parse_file(rec.get(), path.c_str()); });
  }

  TempFolder dir;
  CaptureLog log;
  owner_with_settings owner;
  // Declared last so that it is destroyed first: the record was given the address of owner, which
  // must outlive it.
  std::unique_ptr<pderec> rec;
};

}  // namespace

TEST_F(DefaultsTest, WhatAStagesScriptChangedIsBackAtTheNextParse) {
  // A count other than the script's 7, so that finding 2 after the second parse shows it came from
  // here.
  program_settings.threads = 2;
  ASSERT_EQ(parse(std::string("SELECT\n  ngrid = 30 stages = 3 autostage = off stagegrid errlim = 1e-3 threads = 7\n"
                              "  changelim = 0.2 overshoot = 1e-3 contours = 40 modes = 4 dontcompress excluderange = 2\n") +
                  kSquare)
                .kind,
            0);
  // These show that the first script took effect; without them the checks after the second parse
  // could pass on values that never changed.
  EXPECT_EQ(rec->NGRID, 30);
  EXPECT_EQ(owner.run.workers, 7);
  EXPECT_EQ(program_switches.DONTCOMPRESS, 1);

  // The next stage's parse, on the record made for it.
  rec = std::make_unique<pderec>(&owner, bstring("case"), bstring((dir.path() + "/").c_str()), 2, false);
  ASSERT_EQ(parse(kSquare).kind, 0);
  // The 0 here and the -1 of CHANGELIM and OVERSHOOT stand for values still open; control::sizes
  // fills them in once the dimension and kind are known.
  EXPECT_EQ(rec->NGRID, 0);
  EXPECT_EQ(rec->STAGES, 0);
  EXPECT_EQ(rec->AUTOSTAGE, 1);
  EXPECT_EQ(rec->STAGEGRID, 0);
  EXPECT_EQ(rec->time_params[0], 0.002);
  EXPECT_EQ(rec->time_params[1], -1);
  EXPECT_EQ(rec->CHANGELIM, -1);
  EXPECT_EQ(rec->OVERSHOOT, -1);
  EXPECT_EQ(rec->CONTOURS, 15);
  EXPECT_EQ(rec->MODES, 0);
  EXPECT_EQ(rec->eigen, 0);
  // What lives beyond one record: the thread's worker count and the program-wide switches.
  EXPECT_EQ(owner.run.workers, 2);
  EXPECT_EQ(program_switches.DONTCOMPRESS, 0);
  EXPECT_EQ(program_switches.EXCLUDERANGE, 0.5);
  program_settings.threads = 1;
}

TEST_F(DefaultsTest, SizesResolveWhatWaitedForTheProblem) {
  struct row {
    const char* name;
    int dimension;
    bool timedep;
    int modes;
    int ngrid;
    double grofac;
    int subspace;
    double changelim;
    double overshoot;
  };
  // The subspace sizes fit the smaller of twice the modes and the modes plus 8: 5 modes give
  // min(10, 13) = 10, 20 modes give min(40, 28) = 28.
  const row rows[] = {
      {"1-D steady", 1, false, 0, 100, 0.3, 0, 0.5, 0.0005},
      {"2-D steady", 2, false, 0, 15, 0.3, 0, 0.5, 0.0005},
      {"3-D steady", 3, false, 0, 10, 0.25, 0, 0.5, 0.0005},
      {"2-D time", 2, true, 0, 15, 0.3, 0, 0.1, 0.0005},
      {"5 modes", 2, false, 5, 15, 0.3, 10, 0.5, 1e-6},
      {"20 modes", 2, false, 20, 15, 0.3, 28, 0.5, 1e-6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // All rows share one record, and sizes keeps values already set. Without a new preset the 100
    // that the 1-D row puts in NGRID would pass for a given value in the 2-D row.
    control::preset(rec.get());
    rec->dimension = r.dimension;
    rec->timedep = r.timedep ? 1 : 0;
    rec->set_modes(r.modes);
    control::sizes(rec.get());
    EXPECT_EQ(rec->NGRID, r.ngrid);
    EXPECT_DOUBLE_EQ(rec->GROFAC, r.grofac);
    EXPECT_EQ(rec->subspace_size, r.subspace);
    EXPECT_DOUBLE_EQ(rec->CHANGELIM, r.changelim);
    EXPECT_DOUBLE_EQ(rec->OVERSHOOT, r.overshoot);
    // DEGRADECG has no column of its own because it takes the resolved OVERSHOOT.
    EXPECT_DOUBLE_EQ(rec->DEGRADECG, r.overshoot);
    EXPECT_EQ(rec->ASPECT, 2);
    EXPECT_EQ(rec->GRIDARC, 30);
    EXPECT_EQ(rec->CURVATURE, 30);
    EXPECT_EQ(rec->MERGERR, 0.01);
    if (r.modes) {
      // There is room for the whole subspace, not just the modes asked for: 10 values for 5 modes.
      EXPECT_EQ(rec->eigvalues.length(), r.subspace);
    }
  }
}

TEST_F(DefaultsTest, SizesKeepWhatTheScriptGave) {
  control::preset(rec.get());
  rec->dimension = 3;
  // In 3-D this is the input behind GROFAC, which becomes 0.4 in place of the default 0.25.
  rec->GROW3 = 0.4;
  rec->NGRID = 22;
  rec->CHANGELIM = 0.2;
  rec->OVERSHOOT = 1e-3;
  rec->SUBSPACE = 12;
  // Five modes would by default bring a subspace of 10 and an OVERSHOOT of 1e-6; the 12 and 1e-3
  // set above must win over both.
  rec->set_modes(5);
  control::sizes(rec.get());
  EXPECT_EQ(rec->NGRID, 22);
  EXPECT_DOUBLE_EQ(rec->GROFAC, 0.4);
  EXPECT_EQ(rec->subspace_size, 12);
  EXPECT_DOUBLE_EQ(rec->CHANGELIM, 0.2);
  EXPECT_DOUBLE_EQ(rec->OVERSHOOT, 1e-3);
  EXPECT_DOUBLE_EQ(rec->DEGRADECG, 1e-3);
}

// Exact zeros leave the matrices when SQUEEZE asks for it, or when it is not given and
// more than four fields couple.
TEST_F(DefaultsTest, SqueezeIsOnWhenAskedOrForMoreThanFourFields) {
  struct row {
    uint8_t choice;
    int fields;
    int squeeze;
  };
  const row rows[] = {
      {pderec::not_given, 1, 0}, {pderec::not_given, 4, 0}, {pderec::not_given, 5, 1},
      {pderec::choice_on, 1, 1}, {pderec::choice_off, 5, 0}, {pderec::choice_off, 1, 0},
  };
  for (const row& r : rows) {
    // The cast makes the trace show a number, since a uint8_t streams as a character.
    SCOPED_TRACE(testing::Message() << int(r.choice) << " " << r.fields);
    control::preset(rec.get());
    rec->dimension = 2;
    // SQUEEZE holds the three-way choice; sizes leaves it be and puts the resulting 0 or 1 in
    // squeeze.
    rec->SQUEEZE = r.choice;
    rec->n_fieldvars = r.fields;
    control::sizes(rec.get());
    EXPECT_EQ(rec->squeeze, r.squeeze);
  }
}
