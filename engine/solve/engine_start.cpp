// The seams installed as a program starts, for the problem records and evaluators made
// without a run driver (the engine's own stage tests, the guide's generator). Nothing
// names this file: the engine's link target names the symbol below, so that every
// program linking the engine holds it.
#include "engine/solve/engine_seams.h"

extern "C" const bool engine_start_seams = (install_start_seams(), true);
