// Console messages and questions on standard output and input, and the Terminate
// question of the key poll.
#include <memory>
#include <string>

#include "baselib/runtime/program.h"
#include "baselib/runtime/thrower.h"
#include "engine/record/pderec.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "tests/console/console_io.h"

namespace {

class ConsoleDialogs : public ::testing::Test {
 protected:
  ConsoleDialogs() {
    option_silent = false;
    // Every poll looks for a key, so that each case's keys are read at once.
    console.key_interval_ms = 0;
  }
  ~ConsoleDialogs() override { option_silent = false; }
  CaptureLog log;
  InstalledConsole console;
};

}  // namespace

TEST_F(ConsoleDialogs, QuestionsAreAnsweredByTheFirstLetterOfAWord) {
  struct row {
    const char* input;
    bool default_yes;
    bool answer;
  };
  const row rows[] = {
      {"yes\n", false, true}, {"Yes\n", false, true}, {"  y\n", false, true}, {"no\n", true, false},
      {"x\n", true, false},   {"nyes\n", true, false},
      // Nobody left to answer: the default.
      {"", true, true},       {"   \n", false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.input);
    FedInput in(r.input);
    CapturedOutput out;
    EXPECT_EQ(console.questionmsg("Interrupt", "Go on?", r.default_yes), r.answer);
    EXPECT_EQ(out.text(), "Interrupt: Go on?: ");
  }
}

TEST_F(ConsoleDialogs, SilentQuestionsPromptAndTakeTheDefaultWithoutReading) {
  option_silent = true;
  FedInput in("no\n");
  CapturedOutput out;
  EXPECT_TRUE(console.questionmsg("Interrupt", "Go on?", true));
  EXPECT_FALSE(console.questionmsg("Interrupt", "Go on?", false));
  EXPECT_EQ(out.text(), "Interrupt: Go on?: Interrupt: Go on?: ");
  EXPECT_EQ(FedInput::rest(), "no\n");
}

TEST_F(ConsoleDialogs, ALongAnswerIsReadWholeAndCut) {
  FedInput in("y" + std::string(5000, 'x') + " no\n");
  CapturedOutput out;
  EXPECT_TRUE(console.questionmsg("Q", "first?", false));
  EXPECT_FALSE(console.questionmsg("Q", "second?", true));
  EXPECT_EQ(FedInput::rest(), "\n");
}

TEST_F(ConsoleDialogs, MessagesGoToStandardOutputAndTheErrorStream) {
  FedInput in("ok rest");
  CapturedOutput out;
  console.errormsg("Error", "File '' Does not exist!");
  console.warningmsg("Interrupt", "Program Stopped by User!");
  console.infomsg("Halt", "Halt on User Condition");
  // The information form waits for one word; at the end of input it returns.
  console.infomsg(nullptr, "Illegal Task");
  console.infomsg(nullptr, "Illegal Task");
  EXPECT_EQ(out.text(),
            "Error: File '' Does not exist!\nInterrupt: Program Stopped by User!\nHalt: Halt on User Condition: "
            ": Illegal Task: : Illegal Task: ");
  EXPECT_EQ(log.text(),
            "Error: File '' Does not exist!\nInterrupt: Program Stopped by User!\nHalt: Halt on User Condition\n"
            ": Illegal Task\n: Illegal Task\n");
}

TEST_F(ConsoleDialogs, PausesGoOnAtYesAndEndTheRunOtherwise) {
  FedInput in("yes no");
  CapturedOutput out;
  EXPECT_EQ(console.pausemsg("Morvane", "Domain Boundaries"), 1);
  rt_exception e = raised([&] { console.pausemsg("Morvane", "Final Mesh"); });
  EXPECT_EQ(e.kind, 1);
  // The run ends on the pause's own message, which the console and the log then show.
  ASSERT_NE(e.text(), nullptr);
  EXPECT_STREQ(e.text(), "Final Mesh");
}

TEST_F(ConsoleDialogs, QAtTheKeyPollAsksWhetherToTerminate) {
  struct row {
    const char* keys;
    int kind;  // of the exception raised, 0 none
    const char* output;
  };
  const char* const prompt = "\nTerminate case (Y/N)?";
  const std::string twice = std::string(prompt) + prompt;
  const row rows[] = {
      {"", 0, ""},
      {"a", 0, ""},
      {"qn", 0, prompt},
      {"Qy", 107, prompt},
      {"qY", 107, prompt},
      // Line ends are skipped without a new prompt; other keys ask again.
      {"q\r\n\ny", 107, prompt},
      {"qxn", 0, twice.c_str()},
      // At the end of input nobody can answer: the run goes on.
      {"q", 0, prompt},
      {"q\n", 0, prompt},
  };
  test_owner owner;
  pderec rec(&owner, bstring("case"), bstring("/tmp/"), 1, false);
  for (const row& r : rows) {
    SCOPED_TRACE(r.keys);
    FedInput in(r.keys);
    CapturedOutput out;
    EXPECT_EQ(raised([&] { pdedat::test_interrupt(&rec); }).kind, r.kind);
    EXPECT_EQ(out.text(), r.output);
  }
}

TEST_F(ConsoleDialogs, KeysAreLookedForAtMostOnceAnInterval) {
  console.key_interval_ms = 600000;  // far longer than the test
  test_owner owner;
  pderec rec(&owner, bstring("case"), bstring("/tmp/"), 1, false);
  {
    FedInput in("a");
    EXPECT_EQ(raised([&] { pdedat::test_interrupt(&rec); }).kind, 0);
    EXPECT_EQ(FedInput::rest(), "");
  }
  {
    // Within the interval nothing is read: the keys wait for a later look.
    FedInput in("qy");
    CapturedOutput out;
    EXPECT_EQ(raised([&] { pdedat::test_interrupt(&rec); }).kind, 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(FedInput::rest(), "qy");
  }
  {
    console.key_interval_ms = 0;
    FedInput in("qy");
    CapturedOutput out;
    EXPECT_EQ(raised([&] { pdedat::test_interrupt(&rec); }).kind, 107);
  }
}

// The message follows the position on the same line, as it is written: one that ends
// in a line feed leaves an empty line after it.
TEST_F(ConsoleDialogs, ScriptErrorsFollowTheirPositionAsWritten) {
  struct row {
    const char* message;
    const char* shown;
  };
  const row rows[] = {
      // The texts that complete a message follow it on the line, in order.
      {"Unexpected 'END'", "***** Line 12 Col 5: Unexpected 'END'Allowable symbols include:\nx\n"},
      {"Undefined Name: ZZ\n", "***** Line 12 Col 5: Undefined Name: ZZ\nAllowable symbols include:\nx\n"},
  };
  textlocator at;
  at.line = 12;
  at.column = 5;
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    CaptureLog logged;
    CapturedOutput out;
    rt_exception e = raised([&] { Thrower::parse_error(at, r.message, "Allowable symbols include:\n", "x"); });
    EXPECT_EQ(out.text(), r.shown);
    EXPECT_EQ(e.kind, 100);
    EXPECT_EQ(std::string(e.text()), r.shown);
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, 12);
    // The thread's logs get the line too (here one stream, written once).
    EXPECT_EQ(logged.text(), r.shown);
  }
}

// An error of no script item was shown at "Line 0 Col 0", a line that does not exist.
TEST_F(ConsoleDialogs, AnErrorWithoutAPlaceNamesNoLine) {
  CaptureLog logged;
  CapturedOutput out;
  rt_exception e = raised([] { Thrower::error("Mesh Generation Failed"); });
  EXPECT_EQ(out.text(), "***** Mesh Generation Failed\n");
  EXPECT_EQ(e.kind, 100);
}
