// Stand-ins for the refinement of the computational mesh, weak so that the engine's
// own take their place once linked: nothing ever needs splitting.
#include "engine/fem/compmesh.h"

namespace comprefine {

__attribute__((weak)) int refine(compmesh&, double, double, int, bool) { return 0; }
__attribute__((weak)) int count_splits(const compmesh&, double, double) { return 0; }

}  // namespace comprefine
