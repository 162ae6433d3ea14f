// The progress box: counts from engine threads shown at the next redisplay, percentages,
// the busy indicator and a count beyond its total.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "gui/progress.h"
#include "tests/gui/gui_fixture.h"

namespace {

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() : made((gui_app(), std::make_unique<ProgressBox>(nullptr))), box(*made) { box.resize(190, 46); }
  std::unique_ptr<ProgressBox> made;
  ProgressBox& box;
};

TEST_F(ProgressTest, CountsShowAsFractionAndNumberOrPercentage) {
  struct Case {
    int total, percent, step, update;
    int value;
    const char* text;
  } cases[] = {{200, 0, 50, -1, 25, "50"}, {100, 1, 0, 37, 37, "37%"}, {10, 0, 25, -1, 100, "25"}};
  for (const Case& c : cases) {
    std::thread engine([&] {
      box.start("Build Matrix", c.total, c.percent);
      if (c.step > 0) box.increment(c.step);
      if (c.update >= 0) box.update(c.update);
    });
    engine.join();
    EXPECT_TRUE(box.changed);
    box.redisplay();
    EXPECT_FALSE(box.changed);
    EXPECT_EQ(box.title(), "Build Matrix");
    EXPECT_EQ(box.bar->value(), c.value) << c.text;
    EXPECT_EQ(box.bar->text(), c.text);
  }
  screenshot(&box, "progress_box");
}

TEST_F(ProgressTest, NothingCountsWithoutATotalOrWithoutAStep) {
  box.update(5);
  box.increment(5);
  EXPECT_FALSE(box.changed);
  box.start("Refine Mesh", 100, 0);
  box.redisplay();
  box.increment(0);
  box.increment(-3);
  box.update(0);
  EXPECT_FALSE(box.changed);
  EXPECT_EQ(box.count, 0);
}

TEST_F(ProgressTest, BusyShowsTheIndicatorWithItsCaption) {
  box.start("Plots", 10, 0);
  box.redisplay();
  box.busy("Reading");
  box.redisplay();
  EXPECT_EQ(box.title(), "Reading");
  EXPECT_EQ(box.bar->maximum(), 0);
  box.start("Plots", 10, 0);
  box.redisplay();
  EXPECT_EQ(box.bar->maximum(), 100);
}

// The caption is the box's own copy: the caller's buffer may change before the repaint.
TEST_F(ProgressTest, CaptionOutlivesTheCallersBuffer) {
  {
    std::string caption = "Initial Values";
    box.start(caption.c_str(), 10, 0);
    caption.assign("XXXXXXXXXXXXXXXXXXXXXXXXXXXX");
  }
  box.redisplay();
  EXPECT_EQ(box.title(), "Initial Values");
}

// A run may start a count of no steps while the GUI redisplays the one before: the
// redisplay must not divide by the total it checked before it took the lock.
TEST_F(ProgressTest, ACountOfNoStepsStartedDuringARedisplayIsNotDividedBy) {
  std::atomic<bool> done{false};
  std::thread engine([&] {
    for (int i = 0; i < 200000; ++i) {
      box.start("Mesh", 10, 0);
      box.start("Mesh", 0, 0);
    }
    done = true;
  });
  while (!done) box.redisplay();
  engine.join();
  box.redisplay();
  EXPECT_EQ(box.total, 0);
}

TEST_F(ProgressTest, IdleMarksTheBoxInactive) {
  box.idle();
  EXPECT_EQ(box.active, 0);
  EXPECT_TRUE(box.changed);
}
}  // namespace
