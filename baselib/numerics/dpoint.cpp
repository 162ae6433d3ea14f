// Distances, norms and printing of the 2-D and 3-D points.
#include "baselib/numerics/dpoint.h"

#include <cmath>

#include "baselib/runtime/bstring.h"

// Norms, planar distances and the text form of the points. The print methods write a label, the
// coordinates and a trailer, sending each coordinate through put_coordinate, where bstring makes
// the digits and the format adds the punctuation. That format must hold exactly one %s, since the
// value arrives as text.
void put_coordinate(FILE* file, const char* format, double value, int digits) {
  bstring t;
  t.from_real(value, digits, false, false);
  std::fprintf(file, format, t.c_str());
}

double dpoint::distance2(const dpoint& o) const {
  double dx = x - o.x, dy = y - o.y;
  return dx * dx + dy * dy;
}

double dpoint::distance(const dpoint& o) const { return std::sqrt(distance2(o)); }

double distance(const dpoint& a, const dpoint& b) { return a.distance(b); }

double dpoint::magnitude() const { return std::sqrt(x * x + y * y); }

double dpoint::normalize() {
  double r = magnitude();
  if (r != 0) {  // a NaN length divides too
    x /= r;
    y /= r;
  }
  return r;
}

double dpoint::normalize(const dpoint& v) {
  double r = v.magnitude();
  // Both quotients are formed before the assignment, so v may be this point itself.
  if (r != 0) *this = {v.x / r, v.y / r};
  return r;
}

void dpoint::print(FILE* file, const char* label, const char* trailer, int digits) const {
  std::fprintf(file, "%s(", label ? label : "");
  put_coordinate(file, "%s,", x, digits);
  put_coordinate(file, "%s) ", y, digits);
  std::fputs(trailer ? trailer : "", file);
}

double dpoint3::distance(const dpoint& o) const {
  double dx = x - o.x, dy = y - o.y;
  return std::sqrt(dx * dx + dy * dy);
}

// (0, 3, 4) returns 5 and becomes (0, 0.6, 0.8).
double dpoint3::normalize() {
  double r = magnitude();
  if (r != 0) {
    x /= r;
    y /= r;
    z /= r;
  }
  return r;
}

double dpoint3::normalize(const dpoint3& v) {
  double r = v.magnitude();
  if (r != 0) *this = {v.x / r, v.y / r, v.z / r};
  return r;
}

void dpoint3::print(FILE* file, const char* label, const char* trailer, int digits) const {
  std::fprintf(file, "%s(", label ? label : "");
  put_coordinate(file, "%s,", x, digits);
  put_coordinate(file, "%s,", y, digits);
  put_coordinate(file, "%s) ", z, digits);
  std::fputs(trailer ? trailer : "", file);
}

// The weight is not divided out: (2, 4, 6, 2) prints as 2, 4, 6.
void dpoint4::print(FILE* file, const char* label, const char* trailer, int digits) const {
  dpoint3{x, y, z}.print(file, label, trailer, digits);
}
