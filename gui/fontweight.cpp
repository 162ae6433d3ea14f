// Font weights on the old 0-99 scale, converted piecewise linearly through the pairs
// of named weights that both scales share.
#include "gui/fontweight.h"

namespace {
const int kLegacy[] = {0, 12, 25, 50, 57, 63, 75, 81, 87, 99};
const int kWeight[] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
constexpr int kPairs = 10;

int convert(int value, const int* from, const int* to) {
  if (value <= from[0]) return to[0];
  for (int i = 1; i < kPairs; ++i)
    if (value <= from[i]) return to[i - 1] + (value - from[i - 1]) * (to[i] - to[i - 1]) / (from[i] - from[i - 1]);
  return to[kPairs - 1];
}
}  // namespace

QFont::Weight weight_from_legacy(int legacy) { return static_cast<QFont::Weight>(convert(legacy, kLegacy, kWeight)); }

int weight_to_legacy(int weight) { return convert(weight, kWeight, kLegacy); }

void set_legacy_weight(QFont& font, int legacy) { font.setWeight(weight_from_legacy(legacy)); }
