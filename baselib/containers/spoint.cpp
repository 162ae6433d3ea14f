// Printing of the float points, rectangle and box, and the float box's own operations.
#include "baselib/containers/spoint.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bstring.h"

namespace {

// "<label> (lo,...) (hi,...)\n": the corners of a rectangle or box, numbers in
// the default number format.
void print_corners(FILE* file, const char* label, std::initializer_list<float> lo, std::initializer_list<float> hi) {
  bstring text;
  std::fprintf(file, "%s (", label ? label : "");
  const char* sep = "";
  for (float v : lo) std::fprintf(file, "%s%s", std::exchange(sep, ","), text.from_double(v).c_str());
  std::fputs(") (", file);
  sep = "";
  for (float v : hi) std::fprintf(file, "%s%s", std::exchange(sep, ","), text.from_double(v).c_str());
  std::fputs(")\n", file);
}

}  // namespace

void spoint::print(FILE* file, const char* label, const char* suffix, int digits) const {
  std::fprintf(file, "%s(", label ? label : "");
  put_coordinate(file, "%s,", x, digits);
  put_coordinate(file, "%s) ", y, digits);
  std::fputs(suffix ? suffix : "", file);
}

void spoint3::print(FILE* file, const char* label, const char* suffix, int digits) const {
  std::fprintf(file, "%s(", label ? label : "");
  put_coordinate(file, "%s,", x, digits);
  put_coordinate(file, "%s,", y, digits);
  put_coordinate(file, "%s) ", z, digits);
  std::fputs(suffix ? suffix : "", file);
}

void srect::print(FILE* file, const char* label) const { print_corners(file, label, {xmin, ymin}, {xmax, ymax}); }

int sbox3::contains(float x, float y, float z) const {
  return xmin <= x && x <= xmax && ymin <= y && y <= ymax && zmin <= z && z <= zmax ? 1 : 0;
}

sbox3& sbox3::merge(const sbox3& other) {
  xmin = std::min(xmin, other.xmin);
  ymin = std::min(ymin, other.ymin);
  zmin = std::min(zmin, other.zmin);
  xmax = std::max(xmax, other.xmax);
  ymax = std::max(ymax, other.ymax);
  zmax = std::max(zmax, other.zmax);
  return *this;
}

sbox3& sbox3::extend(const spoint3& p) {
  extend_xy(spoint{p.x, p.y});
  zmin = std::min(zmin, p.z);
  zmax = std::max(zmax, p.z);
  return *this;
}

sbox3& sbox3::extend_xy(const spoint& p) {
  xmin = std::min(xmin, p.x);
  xmax = std::max(xmax, p.x);
  ymin = std::min(ymin, p.y);
  ymax = std::max(ymax, p.y);
  return *this;
}

void sbox3::print(FILE* file, const char* label) const {
  print_corners(file, label, {xmin, ymin, zmin}, {xmax, ymax, zmax});
}
