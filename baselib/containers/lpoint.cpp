// Printing of the integer points and rectangles.
#include "baselib/containers/lpoint.h"

namespace {

// "%s(" the coordinates ")": the printout of a single point.
template <class P>
void print_point(const P& p, FILE* file, const char* label, int width) {
  // A null label prints as nothing, since passing null to %s is undefined.
  std::fprintf(file, "%s(", label ? label : "");
  // The point type writes its own coordinates, so one template serves both two and three of them.
  p.put_coords(file, width);
  std::fputc(')', file);
}

}  // namespace

// The width is a minimum: at 4, the point (5, -12) gives "   5, -12", while longer numbers print
// in full.
void lpoint::put_coords(FILE* file, int width) const { std::fprintf(file, "%*d,%*d", width, x, width, y); }
void lpoint::print(FILE* file, const char* label, int width) const { print_point(*this, file, label, width); }

void lpoint3::put_coords(FILE* file, int width) const {
  std::fprintf(file, "%*d,%*d,%*d", width, x, width, y, width, z);
}
void lpoint3::print(FILE* file, const char* label, int width) const { print_point(*this, file, label, width); }

void npoint::put_coords(FILE* file, int width) const {
  // Widened to int to match %d, so 65535 stays positive.
  std::fprintf(file, "%*d,%*d", width, int{x}, width, int{y});
}
void npoint::print(FILE* file, const char* label, int width) const { print_point(*this, file, label, width); }

void lrect::print(FILE* file, const char* label) const {
  // Unlike the points, a rectangle ends its own line.
  std::fprintf(file, "%s (%d,%d)(%d,%d)\n", label ? label : "", xmin, ymin, xmax, ymax);
}

void nrect::print(FILE* file, const char* label) const {
  std::fprintf(file, "%s (%d,%d)(%d,%d)\n", label ? label : "", int{xmin}, int{ymin}, int{xmax}, int{ymax});
}
