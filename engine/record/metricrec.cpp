// Coordinate metric record: its trees are freed with it.
#include "engine/record/metricrec.h"

#include <initializer_list>

#include "engine/record/tree.h"

// Frees the metric's expression trees through one shared routine, both when the record is
// destroyed and when reset prepares it for another parse.
metricrec::~metricrec() { release_trees(); }

void metricrec::reset() {
  release_trees();
  built = time_entered = 0;
  dimension = axis = 0;
  geomkind = nogeom;
  kind = nometric;
  for (uint8_t& f : F) f = 0;
}

void metricrec::release_trees() {
  for (tree** t : {&h1, &h2, &h3, &m1, &m2, &m3, &jacobian, &vfactor}) trees::destruct(*t);
  // Row and column 0 are visited too, although only 1 to 3 are used.
  for (auto& row : E)
    for (tree*& t : row) trees::destruct(t);
  for (tree*& t : div) trees::destruct(t);
}
