// Printing of the integer points and rectangles.
#include "baselib/containers/lpoint.h"

void lpoint::print(FILE* file, const char* label, int width) const {
  std::fprintf(file, "%s(%*d,%*d)", label ? label : "", width, x, width, y);
}

void lpoint3::print(FILE* file, const char* label, int width) const {
  std::fprintf(file, "%s(%*d,%*d,%*d)", label ? label : "", width, x, width, y, width, z);
}

void npoint::print(FILE* file, const char* label, int width) const {
  std::fprintf(file, "%s(%*d,%*d)", label ? label : "", width, int{x}, width, int{y});
}

void lrect::print(FILE* file, const char* label) const {
  std::fprintf(file, "%s (%d,%d)(%d,%d)\n", label ? label : "", xmin, ymin, xmax, ymax);
}

void nrect::print(FILE* file, const char* label) const {
  std::fprintf(file, "%s (%d,%d)(%d,%d)\n", label ? label : "", int{xmin}, int{ymin}, int{xmax}, int{ymax});
}
