// Box extension, union and printing.
#include "baselib/numerics/dbox.h"

#include <algorithm>

#include "baselib/runtime/bstring.h"

namespace {

// Writes the boxes' "<number><format>" pieces, numbers as the system prints them.
void put_number(FILE* file, const char* format, double value) {
  bstring t;
  t.from_double(value);
  std::fprintf(file, format, t.c_str());
}

}  // namespace

void dbox::print(FILE* file, const char* label) const {
  std::fprintf(file, "%s (", label ? label : "");
  put_number(file, "%s,", xmin);
  put_number(file, "%s) (", ymin);
  put_number(file, "%s,", xmax);
  put_number(file, "%s)\n", ymax);
}

void dbox3::extend(const dpoint3& p) {
  extend_xy({p.x, p.y});
  zmin = std::min(zmin, p.z);
  zmax = std::max(zmax, p.z);
}

void dbox3::extend_xy(const dpoint& p) {
  xmin = std::min(xmin, p.x);
  xmax = std::max(xmax, p.x);
  ymin = std::min(ymin, p.y);
  ymax = std::max(ymax, p.y);
}

void dbox3::merge(const dbox3& o) {
  xmin = std::min(xmin, o.xmin);
  ymin = std::min(ymin, o.ymin);
  zmin = std::min(zmin, o.zmin);
  xmax = std::max(xmax, o.xmax);
  ymax = std::max(ymax, o.ymax);
  zmax = std::max(zmax, o.zmax);
}

void dbox3::set_xy(const dbox& b) {
  xmin = b.xmin;
  ymin = b.ymin;
  xmax = b.xmax;
  ymax = b.ymax;
}

void dbox3::print(FILE* file, const char* label) const {
  std::fprintf(file, "%s (", label ? label : "");
  put_number(file, "%s,", xmin);
  put_number(file, "%s,", ymin);
  put_number(file, "%s) (", zmin);
  put_number(file, "%s,", xmax);
  put_number(file, "%s,", ymax);
  put_number(file, "%s)\n", zmax);
}
