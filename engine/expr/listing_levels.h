// Process-wide listing levels of the analysis, set by the script's DEBUG statement.
#pragma once
#include <atomic>
#include <cstdint>

namespace listing {

// DEBUG(FORMULAS): 1 lists the trees as they are built, 2 also the raw and marked ones.
inline std::atomic<uint8_t> formulas_level{0};
// DEBUG(FITTING): the listing of the fit trees.
inline std::atomic<uint8_t> fitting_level{0};

}  // namespace listing
