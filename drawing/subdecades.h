// The multipliers of a decade by tick density (1 to 4), the decade value 1 first.
#pragma once

namespace subdecades {
inline constexpr int kCount[5] = {0, 1, 2, 4, 9};
inline constexpr int kMultiplier[5][9] = {{}, {1}, {1, 2}, {1, 2, 4, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
}  // namespace subdecades
