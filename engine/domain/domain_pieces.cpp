// Boundary pieces too short for the domain's point tolerance: their ends are one point
// to the rest of the build, so they are refused where the script made them.
#include <cmath>
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"

namespace {

// x to two significant digits, rounded up or down, so that the size shown is enough.
double two_digits(double x, bool up) {
  if (!(x > 0) || !std::isfinite(x)) return x;
  const double unit = std::pow(10.0, std::floor(std::log10(x)) - 1);
  return (up ? std::ceil(x / unit) : std::floor(x / unit)) * unit;
}

}  // namespace

void domain::refuse_short_piece(const textlocator& at, const char* what, double length, double needed) const {
  const double tolerance = bounds.fuzz;
  // FUZZDIST takes the tolerance down to a ten-millionth of the domain's extent.
  const double least = 1e-7 * bounds.gridrange;
  char change[200];
  if (needed > 0) std::snprintf(change, sizeof change, "Make it at least %.2g", two_digits(needed, true));
  else std::snprintf(change, sizeof change, "Make it at least %.2g long", two_digits(tolerance, true));
  char hint[120] = "";
  if (length > least) std::snprintf(hint, sizeof hint, ", or set FUZZDIST below %.2g", two_digits(length, false));
  char text[600];
  if (what)
    std::snprintf(text, sizeof text,
                  "%s ends %.3g from where it starts, closer than the point tolerance %.2g of this domain: the "
                  "mesh takes its ends as one point\n%s%s, or leave it out",
                  what, length, tolerance, change, hint);
  else
    std::snprintf(text, sizeof text,
                  "This boundary piece is %.3g long, shorter than the point tolerance %.2g of this domain: the "
                  "mesh takes its ends as one point\n%s%s, or leave it out",
                  length, tolerance, change, hint);
  Thrower::parse_error(at, text);
}

void domain::check_piece_lengths() const {
  TRACE("domain::check_piece_lengths");
  for (int i = 1; i <= edges.used; ++i) {
    const edgerec& E = edges(i);
    // A side edge of an extrusion is as long as its layer is thick.
    if (E.type == vline_curve || E.type == eqn_curve) continue;
    if (E.length < kShortestPiece * bounds.fuzz) refuse_short_piece(E.source, nullptr, E.length, 0);
  }
}
