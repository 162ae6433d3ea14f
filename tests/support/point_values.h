// Test helper: a 3-D point compared coordinate by coordinate within a tolerance.
#pragma once
#include <gtest/gtest.h>

#include "baselib/numerics/dpoint.h"

inline void expect_point(const dpoint3& p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}
