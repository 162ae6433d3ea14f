// Fitting picture texts into their room: kept, set smaller, or cut with dots.
#include <gtest/gtest.h>

#include <string>

#include "drawing/textwidth.h"

TEST(TextWidth, ATextIsKeptSetSmallerOrCut) {
  EXPECT_DOUBLE_EQ(text_ems("0 "), 0.556 + 0.278);
  std::string shown;
  EXPECT_EQ(fit_text("u", 40, 10, shown), 40);
  EXPECT_EQ(shown, "u");
  // Twice as wide as its room: twice the size number, half the height.
  const std::string wide(20, '0');  // 11.12 ems
  EXPECT_EQ(fit_text(wide.c_str(), 40, 5.6, shown), 80);
  EXPECT_EQ(shown, wide);
  // Beyond a third of the height the text is cut to what fits there, and marked.
  const std::string huge(100, '0');  // 55.6 ems, room for 3 x 5.6 ems at a third
  EXPECT_EQ(fit_text(huge.c_str(), 40, 5.6, shown), 120);
  EXPECT_EQ(shown, std::string(28, '0') + "...");
  EXPECT_LE(text_ems(shown.c_str()), 3 * 5.6);
}
