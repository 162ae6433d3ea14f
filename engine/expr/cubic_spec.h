// One cubic spline segment of a spline edge, parameterised by arc length, and its queries.
#pragma once
#include <cstdint>

#include "baselib/numerics/dbox.h"
#include "baselib/numerics/dpoint.h"

// The nearest-point search is cached per thread (keyed by the segment and its
// serial), never in the segment: the domain is read by many workers at once.
struct cubic_spec {
  dpoint P0, P1;
  dpoint M0, M1;  // second derivatives of (x, y) by arc length at the ends
  double h = 0;
  double hinv = 0;
  // Set by spline_init; a thread's cached search for another serial is stale.
  uint64_t serial = 0;
};

void spline_init(cubic_spec& spec, const dpoint& P0, const dpoint& P1, const dpoint& M0, const dpoint& M1, double h);
// The point at arc length t (t / h is not clamped).
dpoint spline_point(const cubic_spec& spec, double t);
dpoint spline_tangent(const cubic_spec& spec, double t);
dpoint spline_second_derivative(const cubic_spec& spec, double t);
// Arc length of the segment point nearest q (golden-section search), in [0, h].
double spline_parameter(const cubic_spec& spec, const dpoint& q);
// |q - nearest point|, the nearest point in out.
double spline_distance(const cubic_spec& spec, const dpoint& q, dpoint& out);
// Replaces the point by the nearest segment point.
void spline_push(const cubic_spec& spec, dpoint& p);
// Distance to the nearest point, negative to the right of the tangent.
double spline_nearest(const cubic_spec& spec, const dpoint& q);
// (tangent.y, -tangent.x, 0) at the point nearest q (not rescaled).
dpoint3 spline_normal(const cubic_spec& spec, const dpoint& q);
// Radius of curvature at the point nearest q; 1e37 where the segment is straight.
double spline_radius(const cubic_spec& spec, const dpoint& q);
// Crossings of the line y = q.y with the segment (0 < s < 1) left of q.
int spline_crossings(const cubic_spec& spec, const dpoint& q);
// Widens the box (x and y) to the segment's extremes between its end points.
void spline_extend_box(const cubic_spec& spec, dbox3& box);

class tree;
// A spline surface node (cubicf, cubicg) carries its segment in its first operand slot.
void set_spline_node(tree* t, const cubic_spec* spec);
const cubic_spec& spline_node(const tree* t);

// Real roots of polynomials of degree up to three, kept when -lo < r < 1 + hi.
// The roots live in the record itself: ray tests count crossings for every
// point located, and a heap list would allocate each time.
struct crossing {
  static constexpr int kCapacity = 9;

  crossing(double lo, double hi) : lo(lo), hi(hi) {}

  void linear_roots(double a1, double a0);
  void quadratic_roots(double a, double b, double c);
  void cubic_roots(double a, double b, double c, double d);
  int length() const { return count; }
  // 1-based like the vector families.
  double operator[](int i) const { return roots[i - 1]; }

  double roots[kCapacity] = {};
  int count = 0;
  double lo;
  double hi;

 private:
  void keep(double r);
};
