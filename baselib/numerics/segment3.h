// Nearest points and distances between 3-D points and segments.
#pragma once
#include "baselib/numerics/dpoint.h"

// Distance from r to segment p-q with the nearest point in out (clamped to the
// ends). A degenerate segment gives |r - p| and leaves out unchanged.
double segment_nearest_point3(dpoint3& out, const dpoint3& r, const dpoint3& p, const dpoint3& q);
double point_segment_distance(const dpoint3& r, const dpoint3& p, const dpoint3& q);
// Distance between segments p0-p1 and q0-q1, with P on the first and Q on the second.
double segment_nearest3(dpoint3& P, const dpoint3& p0, const dpoint3& p1, dpoint3& Q, const dpoint3& q0,
                        const dpoint3& q1);
double segment_distance3(const dpoint3& p0, const dpoint3& p1, const dpoint3& q0, const dpoint3& q1);
// Cosine of the angle at v between a - v and b - v.
double vertex_cosine3(const dpoint3& v, const dpoint3& a, const dpoint3& b);
