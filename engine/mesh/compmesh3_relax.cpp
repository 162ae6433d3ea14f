// The 3-D smoothing pass of the computational mesh, chosen by its type.
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/mesh/relaxer.h"

namespace compmesh3 {

void do_relax3(compmesh& mesh, double tolerance, int type, int region, relax_stars* kept) {
  TRACE("compmesh3::do_relax3");
  // Type 3 is the only 3-D pass; any other type leaves the nodes where they are.
  if (type == 3) relaxer::relax3(&mesh, tolerance, region, kept);
}

}  // namespace compmesh3
