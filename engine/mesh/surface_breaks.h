// Creases of a surface mesh's surface: nodes moved onto them and sides split there, so
// that cell sides follow the creases.
#pragma once

class coremesh;
class dvector;
struct surface_set;

namespace surface_breaks {

// Three passes over the cells present at the start; S is the node sizes, kept for the
// nodes moved or made. Returns the nodes moved plus the sides split.
int follow(coremesh& T, dvector& S, const surface_set& surfaces);
// An interior node none of whose cells already has two break nodes.
bool movable(const coremesh& T, int node);

}  // namespace surface_breaks
