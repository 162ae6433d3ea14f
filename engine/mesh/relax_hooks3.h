// The smoothing hooks after the 3-D front: relaxation cycles with the tetrahedral
// quality passes on one region of a layer.
#pragma once

class nodefront3;

namespace mesh3 {

// Relaxes the region's nodes, then at most ten cycles of fresh target sizes, the sliver
// scan and the long-edge scan, relaxing again after each scan that changed the mesh.
// Returns the scans' total; 0 after a stop request (nothing compressed then).
int relax_hooks3(nodefront3& front, int region);

}  // namespace mesh3
