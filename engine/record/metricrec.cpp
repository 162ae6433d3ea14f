// Coordinate metric record: its trees are freed with it.
#include "engine/record/metricrec.h"

#include <initializer_list>

#include "engine/expr/tree.h"

metricrec::~metricrec() {
  for (tree** t : {&h1, &h2, &h3, &m1, &m2, &m3, &jacobian, &vfactor}) trees::destruct(*t);
  for (auto& row : E)
    for (tree*& t : row) trees::destruct(t);
  for (tree*& t : div) trees::destruct(t);
}
