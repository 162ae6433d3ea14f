// Values of plot expressions at single points of the computational mesh, on the
// plot evaluation context of the solver thread.
#pragma once
#include "baselib/numerics/dpoint.h"

class evaluator;
class element;
class locator;
class meshview;
class pderec;
class plotrec;
class treevector;

class point_probe {
 public:
  // Binds the plot context to the problem's solution and current time.
  explicit point_probe(pderec* p);

  // Places the point in the mesh: the cell that holds it, a negative cell it lies
  // just outside of, or 0 when no cell is near.
  int place(const dpoint3& p, double tolerance);
  // Where the plot's AT point k is: a named point tied to a mesh node where the node
  // is, any other point where its coordinates (n of them) say.
  void at_point(dpoint3& out, const plotrec& r, int k, int n);
  // The expression of the region of the cell last placed in (one tree per region).
  double value(const treevector& region_trees);
  // The vector expression of that region; (0, 0, 0) where it has none.
  void vector_value(dpoint3& out, const treevector& region_trees);

  pderec* problem;
  evaluator& ev;
  element& elem;
  locator& loc;
  meshview* mesh;

 private:
  // On a moving mesh: the point located in the cell by the map of all its nodes.
  void follow_nodes(int cell, const dpoint3& p);
};
