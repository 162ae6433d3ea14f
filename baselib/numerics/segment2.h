// 2-D segments and lines: crossings with a margin, line equations, local coordinates, nearest points.
#pragma once
#include "baselib/numerics/dpoint.h"

// 1 when the segments p1-p2 and q1-q2 cross with both parameters strictly in
// (e, 1 - e); the crossing goes to out. Near-parallel pairs never cross.
int segment_intersect(const dpoint& p1, const dpoint& p2, const dpoint& q1, const dpoint& q2, dpoint& out,
                      double e);
// The same test on coordinates, rejecting only an exactly zero denominator.
int segments_cross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   double e);
// (a, b, c) of the line a x + b y + c = 0 through p and q, with (a, b) a unit normal.
void line_equation(dpoint3& out, const dpoint& p, const dpoint& q);
// Parameter of r's projection along p-q (0 at p, 1 at q).
double segment_param(const dpoint& r, const dpoint& p, const dpoint& q);
// Offset of r across p-q, divided by the squared segment length.
double segment_offset(const dpoint& r, const dpoint& p, const dpoint& q);
// (segment_param, segment_offset) in one call.
void segment_coords(dpoint& out, const dpoint& r, const dpoint& p, const dpoint& q);
// Distance from r to segment p-q, nearest point in out; a degenerate segment
// gives |r - p| and leaves out unchanged.
double point_segment_nearest2(dpoint& out, const dpoint& r, const dpoint& p, const dpoint& q);
// Distance from r to segment p-q (|r - p| when p = q).
double point_segment_distance2(const dpoint& r, const dpoint& p, const dpoint& q);
// Distance of r from the line p-q, positive to the left of p -> q; |r - p| when p = q.
double signed_line_distance(const dpoint& r, const dpoint& p, const dpoint& q);
