// Test helper: the print of a plot along a path that starts at 0, checked against its
// closed form.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/table_text.h"

// The print holds one axis from 0 to `end` of at least `least` points, and at each point
// the closed form `form` within `tolerance`.
template <class Form>
void expect_path_print(const std::string& text, size_t least, double end, Form form, double tolerance) {
  const table_file t = read_table(text);
  ASSERT_EQ(t.axes.size(), 1u);
  ASSERT_EQ(t.data.size(), 1u);
  const std::vector<double>& x = t.axes[0];
  ASSERT_GE(x.size(), least);
  EXPECT_NEAR(x.front(), 0, 1e-9);
  EXPECT_NEAR(x.back(), end, 1e-6);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(t.data[0][i], form(x[i]), tolerance) << "at " << x[i];
}
