// Coordinates that cannot stand in a domain or a mesh, refused in the same words everywhere.
#include "engine/reader/coordinate_fault.h"

#include <cmath>

#include "baselib/runtime/exception.h"

std::string coordinate_fault(double c) {
  if (!std::isfinite(c)) return format_text("Coordinate is not a finite number (%g)", c);
  if (std::fabs(c) > kLargestCoordinate)
    return format_text("Coordinate %g is out of range: at most %g in size", c, kLargestCoordinate);
  return {};
}
