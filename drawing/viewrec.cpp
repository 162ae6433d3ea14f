// View records: the default view from above and to the side.
#include "drawing/viewrec.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

viewrec::viewrec() : distance(3), polar(kPi / 3), azimuth(1.375 * kPi), eye_radius(std::cos(polar) * distance), kind(1) {}
