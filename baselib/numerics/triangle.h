// Free functions on triangles: areas, normals, plane distances, overlap and nearest points.
#pragma once
#include "baselib/numerics/dpoint.h"

// ((p - base) x (q - base)) / 2 in the x-y plane: positive counter-clockwise.
double signed_area(const dpoint& base, const dpoint& p, const dpoint& q);
double signed_area(const dpoint3& base, const dpoint3& p, const dpoint3& q);
double triangle_area(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
// n = (p2 - p1) x (p3 - p1), not normalised.
void triangle_normal(dpoint3& n, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
double triangle_normal_dot(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& v);
double neg_dot(const dpoint3& a, const dpoint3& b);
double sine_to_triangle_normal(const dpoint3& v, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
double projected_length(const dpoint3& v, const dpoint3& p1, const dpoint3& p2);
double triangle_plane_distance(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& q);
double neg_triangle_normal_dot(const dpoint3& v, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
// 1 when the two triangles meet along their planes' common line over a length
// of at least x.
int triangles_overlap(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& q1,
                      const dpoint3& q2, const dpoint3& q3, double x);
double triangle_nearest_point(dpoint3& q, const dpoint3& p, const dpoint3& p1, const dpoint3& p2,
                              const dpoint3& p3, bool inside_test, bool edge_search);
