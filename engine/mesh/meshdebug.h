// Program-wide debug switches of the mesh code, set by the SELECT debug names and
// cleared before each parse.
#pragma once
#include <cstdint>

// GRID: the 2-D front's pictures and pauses, GRID REPORT output, the linearisation timing line.
extern uint8_t DEBUG_GRID;
