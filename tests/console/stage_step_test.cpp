// The console's end of a stage: a dot per further stage, and the end of the run.
#include <regex>
#include <string>

#include "baselib/runtime/program.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "tests/console/console_io.h"

namespace {

// Each test calls control::do_nextstage on the record directly, as if a stage had just ended, then
// checks the returned state, the stage number and the captured text.
class ConsoleStageStep : public ::testing::Test {
 protected:
  ConsoleStageStep() : rec(&owner, bstring("staged"), bstring("/tmp/"), 1, false) {
    // The option outlives the fixture, so the destructor sets it to false for the tests that
    // follow.
    option_exit_when_done = true;
    rec.AUTOSTAGE = 1;
  }
  ~ConsoleStageStep() override { option_exit_when_done = false; }

  CaptureLog log;
  InstalledConsole console;
  FedInput no_keys{""};
  test_owner owner;
  // Declared after owner, whose address it takes: members are destroyed in reverse order, so owner
  // outlives rec.
  pderec rec;
};

const std::regex kDone(R"(--DONE-- \d\d:\d\d:\d\d \d+/\d+/\d\d\n)");

}  // namespace

TEST_F(ConsoleStageStep, StagesPrintADotEachAndEndWithDoneOnANewLine) {
  rec.STAGES = 3;
  CapturedOutput out;
  // Three stages take two moves, 1 to 2 and 2 to 3, hence two dots; the third call ends the run
  // and leaves the stage at 3.
  EXPECT_EQ(control::do_nextstage(&rec), control::state_analyze);
  EXPECT_EQ(control::do_nextstage(&rec), control::state_analyze);
  EXPECT_EQ(control::do_nextstage(&rec), control::state_stopped);
  std::string printed = out.text();
  ASSERT_EQ(printed.substr(0, 3), "..\n") << printed;
  EXPECT_TRUE(std::regex_match(printed.substr(3), kDone)) << printed;
  EXPECT_EQ(rec.stage, 3);
  for (int s = 1; s <= 3; ++s)
    EXPECT_NE(owner.log.find("| END STAGE " + std::to_string(s) + "\n"), std::string::npos) << owner.log;
  size_t done = owner.log.find("--DONE-- ");
  EXPECT_GT(done, owner.log.find("END STAGE 3"));
  EXPECT_TRUE(std::regex_search(owner.log.substr(done), kDone));
}

TEST_F(ConsoleStageStep, AStagedGridParsesAgain) {
  rec.STAGES = 2;
  // With this set, the next stage goes back to parsing instead of straight to analysis.
  rec.STAGEGRID = 1;
  CapturedOutput out;
  EXPECT_EQ(control::do_nextstage(&rec), control::state_parse);
  EXPECT_EQ(rec.stage, 2);
  EXPECT_EQ(out.text(), ".");
}

// The run stopped short of its last stage: it ends, and is not done.
TEST_F(ConsoleStageStep, AStopLevelAboveFinishStageEndsAfterTheCurrentStage) {
  rec.STAGES = 3;
  // Set before the first call, so the run ends with stage still 1 although STAGES is 3.
  rec.stoplevel.store(102);
  CapturedOutput out;
  EXPECT_EQ(control::do_nextstage(&rec), control::state_stopped);
  EXPECT_EQ(rec.stage, 1);
  EXPECT_EQ(out.text().find("--DONE--"), std::string::npos) << out.text();
}

TEST_F(ConsoleStageStep, TheFiftiethDotIsFollowedByItsCount) {
  // More than the 100 calls below, so each has a further stage to start: the last moves from 100
  // to 101.
  rec.STAGES = 120;
  CapturedOutput out;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(control::do_nextstage(&rec), control::state_analyze);
  // The count stands on a new line, and the next dots follow its bracket on that same line.
  EXPECT_EQ(out.text(), std::string(50, '.') + "\n(50)" + std::string(50, '.') + "\n(100)");
}

TEST_F(ConsoleStageStep, WithoutAutostageTheConsoleStartsTheNextStage) {
  rec.STAGES = 2;
  // Undoes the fixture's setting; the result is the same single dot and analysis state.
  rec.AUTOSTAGE = 0;
  CapturedOutput out;
  EXPECT_EQ(control::do_nextstage(&rec), control::state_analyze);
  EXPECT_EQ(out.text(), ".");
}
