// The corner printout of the floating rectangles and boxes.
#include "baselib/containers/rect_model.h"

#include <utility>

#include "baselib/runtime/bstring.h"

namespace {

// Joins the numbers with commas: sep is empty before the first value only, so three values get two
// commas.
void put_corner(FILE* file, std::initializer_list<double> corner, bstring& text) {
  const char* sep = "";
  for (double v : corner) std::fprintf(file, "%s%s", std::exchange(sep, ","), text.from_double(v).c_str());
}

}  // namespace

// A null label counts as empty, so the line then starts with a space.
void print_corners(FILE* file, const char* label, std::initializer_list<double> lo, std::initializer_list<double> hi) {
  bstring text;
  std::fprintf(file, "%s (", label ? label : "");
  put_corner(file, lo, text);
  std::fputs(") (", file);
  put_corner(file, hi, text);
  std::fputs(")\n", file);
}
