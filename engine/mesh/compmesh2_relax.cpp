// The 2-D smoothing hook of the computational mesh: the smoothing pass chosen by its type.
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2_relax.h"
#include "engine/mesh/relaxer.h"

void compmesh2::relax_hook(compmesh& mesh, double tolerance, int type, const dvector& S, const treevector& surfaces,
                           const treevector& slopes, evaluator* ev, const lvector& excluded) {
  TRACE("compmesh2::relax_hook");
  switch (type) {
    case 1:
      mesh.stretch_mesh(tolerance, S, surfaces, slopes, ev, excluded);
      break;
    case 2:
      mesh.relax_mesh(tolerance, S, surfaces, slopes, ev);
      break;
    case 3:
      relaxer::relax2(&mesh, tolerance, 0, S);
      break;
    default:
      break;
  }
}
