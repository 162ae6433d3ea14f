// Box extension, union, printing and Cohen-Sutherland clipping of a segment to a 2-D box.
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

// -1 below the limits, +1 above, 0 between.
int code(double v, double lo, double hi) { return v < lo ? -1 : (v > hi ? 1 : 0); }

}  // namespace

void dbox::extend(const dpoint& p) {
  xmin = std::min(xmin, p.x);
  xmax = std::max(xmax, p.x);
  ymin = std::min(ymin, p.y);
  ymax = std::max(ymax, p.y);
}

void dbox::merge(const dbox& o) {
  xmin = std::min(xmin, o.xmin);
  ymin = std::min(ymin, o.ymin);
  xmax = std::max(xmax, o.xmax);
  ymax = std::max(ymax, o.ymax);
}

int dbox::clip_segment(const dpoint& p, const dpoint& q, dpoint& pc, dpoint& qc) const {
  pc = p;
  qc = q;
  int cxp = code(pc.x, xmin, xmax), cxq = code(qc.x, xmin, xmax);
  int cyp = code(pc.y, ymin, ymax), cyq = code(qc.y, ymin, ymax);
  if (cxp * cxq == 1 || cyp * cyq == 1) return 4;  // both beyond the same side
  int result = 0;
  if (cxp != 0) {
    double X = cxp < 0 ? xmin : xmax;
    pc.y += (qc.y - pc.y) * (X - pc.x) / (qc.x - pc.x);
    pc.x = X;
    result = 1;
    cyp = code(pc.y, ymin, ymax);
  }
  if (cxq != 0) {
    double X = cxq < 0 ? xmin : xmax;
    qc.y = pc.y + (qc.y - pc.y) * (X - pc.x) / (qc.x - pc.x);
    qc.x = X;
    result |= 2;
    cyq = code(qc.y, ymin, ymax);
  }
  if (cyp * cyq == 1) return 4;
  if (cyp != 0) {
    double Y = cyp < 0 ? ymin : ymax;
    pc.x += (qc.x - pc.x) * (Y - pc.y) / (qc.y - pc.y);
    pc.y = Y;
    result |= 1;
  }
  if (cyq != 0) {
    double Y = cyq < 0 ? ymin : ymax;
    qc.x = pc.x + (qc.x - pc.x) * (Y - pc.y) / (qc.y - pc.y);
    qc.y = Y;
    result |= 2;
  }
  return result;
}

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
