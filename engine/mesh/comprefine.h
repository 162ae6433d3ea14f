// Adaptive refinement of the computational mesh by its per-cell error: coarsening of
// cells far below the limit (undoing earlier splits) and splitting of cells above it.
#pragma once

class compmesh;

namespace comprefine {

// What one refinement did: the cells split and the cells merged away.
struct refine_counts {
  int splits = 0, merges = 0;
};

// Splits cells whose MEASURE is above T and, with the merge flag, merges cells below M
// back, until nothing is above T or the nodes in use pass L. Returns splits + merges;
// `counts`, when given, takes the two apart.
int refine(compmesh& mesh, double T, double M, int L, bool merge, refine_counts* counts = nullptr);
// Nodes of the mesh in use (the ones merges left dead not counted).
int nodes_in_use(const compmesh& mesh);
// Whether a refinement with split limit T may split a cell: some cell's MEASURE, in use
// or not, reaches T. Without one the node limit L of `refine` does not matter.
bool may_split(const compmesh& mesh, double T);
// Cells in use above T plus cells in use below M.
int count_splits(const compmesh& mesh, double T, double M);
// Coarsening of one cell in 1, 2 and 3 dimensions; the number of cells merged away.
int merge_cell1(compmesh& mesh, int cell, double M);
int merge_cell2(compmesh& mesh, int cell, double M);
int merge_cell3(compmesh& mesh, int cell, double M);

}  // namespace comprefine

namespace comprefine3 {

// Bisects the tetrahedron's chosen edge together with every cell around that edge, and
// an edge on a periodic wall or CONTACT interface with its image edge. Returns the new
// middle node, 0 when the edge's links do not name one image edge (the cell stays whole).
int subdivide3(compmesh& mesh, int cell);

}  // namespace comprefine3
