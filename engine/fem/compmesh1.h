// Boundary nodes of a computational mesh before any cell exists (joint nodes, edge
// layouts, periodic copies) and the line cells of a one-dimensional mesh.
#pragma once

class compmesh;

namespace compmesh1 {

// A node at every joint in use; periodic joints are paired with their image joint's node.
void joint_nodes(compmesh& mesh);
// The node row of every domain edge; `surface` is 0 for 1-D and 2-D problems.
void grid_edges(compmesh& mesh, int surface);
// The row of one edge spaced evenly in the measure ds / (f h) of its size features.
void edge_layout(compmesh& mesh, int edge);
// The rows of the mapped edges of every periodic map, copied from their source edges.
void copy_periodics(compmesh& mesh);
// The line cells of a 1-D mesh from the edge rows, then the jump points doubled.
void oned_cells(compmesh& mesh);

}  // namespace compmesh1
