// The mesh code's program-wide debug switches.
#include "engine/mesh/meshdebug.h"

uint8_t DEBUG_GRID = 0;
