// The 2-D smoothing hook of the computational mesh: one smoothing pass chosen by type.
#pragma once

class compmesh;
class dvector;
class evaluator;
class lvector;
class treevector;

namespace compmesh2 {

// Type 1 the centroid pull (leaving the excluded regions' cells out), 2 the ideal-apex
// pull, 3 the node relaxer over all regions; any other type does nothing.
void relax_hook(compmesh& mesh, double tolerance, int type, const dvector& S, const treevector& surfaces,
                const treevector& slopes, evaluator* ev, const lvector& excluded);

}  // namespace compmesh2
