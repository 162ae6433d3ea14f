// 3-D segments and parametric lines: a line through two points or two planes, and its segment crossings.
#pragma once
#include "baselib/numerics/dpoint.h"

struct dplane;

struct line3_seg {
  dpoint3 p0, p1;
};

void seg3_init(line3_seg& seg, const dpoint3& p0, const dpoint3& p1);

// The point at parameter s is origin + s * direction; direction has unit length.
struct parline3 {
  double length = 0;
  dpoint3 origin;
  dpoint3 direction;

  void set(const dpoint3& p, const dpoint3& q);
  // The line in which two planes meet; 0 (line unchanged) when the normals are parallel.
  int plane_intersection(const dplane& a, const dplane& b);
};

// A line with the results of its segment crossings: the last crossing point
// and the lowest, highest and last line parameters met. The caller sets lowest
// and highest before a series of tests.
struct parline3x : parline3 {
  dpoint3 hit;
  double lowest = 0;
  double highest = 0;
  double last = 0;

  // 1 when segment p-q crosses the line within the segment's parameter range
  // widened by the tolerance. The line and the segment are taken as coplanar.
  int segment_nearest(const dpoint3& p, const dpoint3& q, double tolerance);
};
