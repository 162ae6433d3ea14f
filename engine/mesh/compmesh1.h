// Boundary nodes of a computational mesh before any cell exists (joint nodes, edge
// layouts, periodic copies) and the line cells of a one-dimensional mesh.
#pragma once
#include "baselib/numerics/dpoint.h"

class compmesh;
class dvector;
class edgerec;
class evaluator;
class jointvec;
class pderec;
class tree;

// The search for a break of a surface between two row nodes: bisection on the curve
// toward the half whose end normals differ more, then a check beside both ends.
class breakrec {
 public:
  breakrec(pderec& problem, double threshold);
  // True with the break's curve position s and its point on the surface.
  bool search(const edgerec& edge, const jointvec& joints, const dpoint3& a, const dpoint3& b);
  dpoint3 lift(const dpoint3& at) const;
  dpoint3 normal(const dpoint3& at) const;

  pderec* problem;
  double threshold;
  evaluator* ev = nullptr;
  // The surface function (zero on the surface) and its gradient.
  tree* F = nullptr;
  tree* G = nullptr;
  double s = 0;
  dpoint3 point;
};

namespace compmesh1 {

// A node at every joint in use; periodic joints are paired with their image joint's node.
void joint_nodes(compmesh& mesh);
// The node row of every domain edge; `surface` is 0 for 1-D and 2-D problems.
void grid_edges(compmesh& mesh, int surface);
// The row of one edge spaced evenly in the measure ds / (f h) of its size features.
void edge_layout(compmesh& mesh, int edge);
// The row of an edge of a table domain: a node where the edge crosses a table line (one
// at a table corner it passes through), the table's height at each.
void edge_table(compmesh& mesh, int edge);
// The table spacing at the i-th value of an axis: the mean of the intervals beside it.
double table_interval(const dvector& axis, int i);
// The rows of the mapped edges of every periodic map, copied from their source edges.
void copy_periodics(compmesh& mesh);
// Moves row nodes of an extrusion surface's edge onto the surface's breaks, or adds one.
void find_breaks(compmesh& mesh, int edge);
// The line cells of a 1-D mesh from the edge rows, then the jump points doubled.
void oned_cells(compmesh& mesh);

}  // namespace compmesh1
