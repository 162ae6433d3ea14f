// Start-up state of the runtime: the GUI thread's record exists before main.
#include <gtest/gtest.h>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

TEST(RuntimeStartup, GuiRecordInSlotZero) {
  threadrec* r = thread_record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->slot, 0);
  EXPECT_NE(r->trace, nullptr);
  EXPECT_GE(thread_count(), 1);
}
