// The console's task loop: codes it does not serve, and tasks that fail.
#include <string>
#include <thread>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_log.h"
#include "tests/console/console_io.h"

namespace {

// A console whose plot-file task fails with a long message.
class FailingConsole : public InstalledConsole {
 public:
  bool run_task(taskrec& t) override {
    if (t.code == 24) throw rt_exception(std::string(3000, 'm').c_str(), std::string(2000, 't').c_str(), 1);
    return InstalledConsole::run_task(t);
  }
};

}  // namespace

TEST(ConsoleTaskLoop, AnUnservedCodeIsAnIllegalTaskThatWaitsForAWord) {
  CaptureLog log;
  InstalledConsole console;
  FedInput in("ok next");
  CapturedOutput out;
  task_list().push(12);
  task_list().task_loop();
  EXPECT_EQ(out.text(), ": Illegal Task: ");
  EXPECT_EQ(FedInput::rest(), " next");
}

TEST(ConsoleTaskLoop, AFailingTaskIsReportedCutToTheMessageBufferAndItsPusherReleased) {
  CaptureLog log;
  FailingConsole console;
  CapturedOutput out;
  std::thread pusher([] { TaskList::sync_call(24); });
  // The pusher waits on its semaphore until the main thread has run the task.
  while (task_list().count() == 0) std::this_thread::yield();
  task_list().task_loop();
  pusher.join();
  std::string printed = out.text();
  const std::string head = "Error: TaskList Catches rt_exception (1,";
  ASSERT_EQ(printed.substr(0, head.size()), head) << printed.substr(0, 200);
  ASSERT_EQ(printed.back(), '\n');
  // "Error: ", the report, a line feed: the report fills the buffer but for its end mark.
  EXPECT_EQ(printed.size(), std::string("Error: ").size() + threadrec::kMessageSize - 1 + 1);
  EXPECT_NE(printed.find("errmsg: mmm"), std::string::npos);
}
