// Printing of the float points: the double points' printout of the same coordinates.
#include "baselib/containers/spoint.h"

#include "baselib/numerics/dpoint.h"

void spoint::print(FILE* file, const char* label, const char* suffix, int digits) const {
  dpoint{x, y}.print(file, label, suffix, digits);
}

void spoint3::print(FILE* file, const char* label, const char* suffix, int digits) const {
  dpoint3{x, y, z}.print(file, label, suffix, digits);
}
