// Sign transfer: the magnitude of one number with the sign of the test on another.
#pragma once
#include <cmath>

// |a|, negated exactly when b < 0; b = -0.0 or a NaN b gives +|a|.
inline double asignb(double a, double b) { return b < 0 ? -std::fabs(a) : std::fabs(a); }
