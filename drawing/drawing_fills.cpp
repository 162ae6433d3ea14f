// Filled cells, colour-banded contour triangles, elliptic arcs and arrows.
#include <cmath>

#include "baselib/containers/dvector.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/saturate.h"

// Draws filled cells and triangles, triangles cut into colour bands by contour levels, elliptic
// arcs and arrows. The outlined shapes are mapped once into floats and sent first as a fill and
// then as a line, so the outline lies on top and the colour has to be set before each of the two.
// filltriangle works down through the levels, filling the part above each one and passing the rest
// on. Arcs and arrows are built from single line segments.
void drawing::fill_outline(std::initializer_list<const dpoint*> outline, int fill, int line) {
  map_outline(outline, true);
  setcolor(fill);
  current->poly(floats, DLpolyfill);
  setcolor(line);
  current->poly(floats, DLpoly);
}

void drawing::fillcell8(const dpoint& p1, const dpoint& p2, const dpoint& p3, const dpoint& p4, const dpoint& p5,
                        const dpoint& p6, const dpoint& p7, const dpoint& p8, int fill, int outline) {
  fill_outline({&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8}, fill, outline);
}

void drawing::fillcell6(const dpoint& p1, const dpoint& p2, const dpoint& p3, const dpoint& p4, const dpoint& p5,
                        const dpoint& p6, int fill, int outline) {
  fill_outline({&p1, &p2, &p3, &p4, &p5, &p6}, fill, outline);
}

void drawing::filltri(const dpoint& p1, const dpoint& p2, const dpoint& p3, int fill, int outline) {
  fill_outline({&p1, &p2, &p3}, fill, outline);
}

void drawing::filltri_edges(const dpoint& p1, const dpoint& p2, const dpoint& p3, int fill, int line, int edges) {
  map_outline({&p1, &p2, &p3}, true);
  setcolor(fill);
  current->poly(floats, DLpolyfill);
  if ((edges & 255) == 0) return;
  setcolor(line);
  // Bit 4 is the edge p2-p3, bit 2 is p3-p1 and bit 1 is p1-p2, so edges = 5 leaves out only
  // p3-p1.
  if (edges & 4) segment(p2, p3);
  if (edges & 2) segment(p3, p1);
  if (edges & 1) segment(p1, p2);
}

// Cuts the triangle at one level after another, from the top down; the levels in L have to rise.
// With levels 1, 2, 3 and corner values 0.5, 1.5, 2.5 it starts at level 2, fills the part above 2
// with colour 2 of 2, then the part between 1 and 2 with colour 1. The rest below 1 also gets
// colour 1 unless no_below is set.
void drawing::filltriangle(const dpoint& p1, const dpoint& p2, const dpoint& p3, double z1, double z2, double z3,
                           const dvector& L, bool no_below) {
  int n = L.len;
  if (n < 1) return;  // no level, no band
  double vmax = std::max({z1, z2, z3});
  int k = n;
  while (k > 1 && L[k] > vmax) --k;
  dpoint3vector& polygon = cut_polygon;
  dpoint3vector& lower = cut_lower;
  polygon.resize(3);
  polygon.buf[1] = dpoint3{p1.x, p1.y, z1};
  polygon.buf[2] = dpoint3{p2.x, p2.y, z2};
  polygon.buf[3] = dpoint3{p3.x, p3.y, z3};
  dpointvector& upper = points;
  for (;;) {
    double c = L[k];
    double w = k < n ? L[k + 1] - L[k] : L[k];
    // The new corners carry this value into the next pass: for levels 1, 2, 3 and a cut at 2 it is
    // 1.999, which counts as above level 1.
    double cut = c - 0.001 * w;  // strictly between this level and the next lower one
    upper.len = 0;
    lower.len = 0;
    for (int i = 1; i <= polygon.len; ++i) {
      const dpoint3 A = polygon.buf[i];
      // Pairing corner 1 with the last one closes the polygon, so each edge is tested once.
      const dpoint3 B = polygon.buf[i == 1 ? polygon.len : i - 1];
      // A corner exactly on the level counts as below. The division below is reached only when the
      // two sides differ, so A.z - B.z is not zero there.
      bool a_above = A.z > c, b_above = B.z > c;
      if (a_above != b_above) {
        // The share of the way from A to B: A.z = 3, B.z = 1 and c = 2.5 give t = 0.25, a quarter
        // of the way to B.
        double t = (A.z - c) / (A.z - B.z);
        dpoint x{t * B.x + (1 - t) * A.x, t * B.y + (1 - t) * A.y};
        upper.push(x);
        lower.push(dpoint3{x.x, x.y, cut});
      }
      if (a_above) upper.push(dpoint{A.x, A.y});
      else lower.push(A);
    }
    if (upper.len > 0) {
      upper.push(upper.buf[1]);
      // The part above the highest level is cut off but not painted, as n levels bound only n - 1
      // bands.
      if (k < n) {
        levelcolor(k, n - 1);
        fillpoly(upper);
      }
    }
    if (lower.len == 0) return;
    polygon.copy(lower);
    if (--k <= 0) break;
  }
  if (no_below) return;
  upper.resize(polygon.len);
  for (int i = 1; i <= polygon.len; ++i) upper.buf[i] = dpoint{polygon.buf[i].x, polygon.buf[i].y};
  levelcolor(1, n - 1);
  fillpoly(upper);
}

// Follows the ellipse from start by adding up small tangent steps, so the centre is not needed.
// Angles are in radians, and a negative sweep runs the other way.
void drawing::ellarc(const dpoint& start, double a, double b, double phi0, double sweep, double step, double rho) {
  if (sweep == 0) return;
  double s = std::min(0.17453, std::fabs(sweep / 5));
  double m2 = std::min(a * a, b * b);
  if (!(m2 > 0)) return;
  // Here step is a length; divided by the shorter half-axis it becomes an angle, so 0.1 on
  // half-axes 2 and 1 allows 0.1 radians.
  s = std::min(s, step / std::sqrt(m2));
  if (!(s > 0)) return;  // no step length, no steps
  int n = saturate_int(std::fabs(sweep / s));
  if (n == 0) return;
  // Dividing the sweep anew by the whole number n makes the steps cover it exactly and keeps its
  // sign.
  double delta = sweep / n;
  double cr = std::cos(rho), sr = std::sin(rho);
  dpoint p = start;
  for (int i = 1; i <= n; ++i) {
    // The tangent is taken at the middle of the step, which follows the curve more closely than
    // the one at its start.
    double mu = phi0 + (i - 0.5) * delta;
    double dx = -a * std::sin(mu) * delta, dy = b * std::cos(mu) * delta;
    if (rho != 0) {
      double rx = dx * cr - dy * sr;
      dy = dx * sr + dy * cr;
      dx = rx;
    }
    dpoint q{p.x + dx, p.y + dy};
    segment(p, q);
    p = q;
  }
}

void drawing::arrow(const dpoint& p, double dx, double dy, double head) { arrow_to(p, dpoint{p.x + dx, p.y + dy}, head); }

void drawing::arrow_to(const dpoint& p, const dpoint& q, double h) {
  spoint a = map_point(p), b = map_point(q);
  current->line(a, b);
  // The head strokes: the reversed shaft turned by about 19.5 degrees each way, in list units.
  double g = (static_cast<double>(b.x) - a.x) * h, k = (static_cast<double>(b.y) - a.y) * h;
  // A shaft from (0, 0) to (10, 0) with h = 0.2 gets strokes ending at (8.114, -0.666) and (8.114,
  // 0.666). As this is done after mapping, unequal axis scales do not skew the head.
  spoint h1{static_cast<float>(b.x - (0.943 * g - 0.333 * k)), static_cast<float>(b.y - (0.943 * k + 0.333 * g))};
  spoint h2{static_cast<float>(b.x - (0.943 * g + 0.333 * k)), static_cast<float>(b.y - (0.943 * k - 0.333 * g))};
  current->line(b, h1);
  current->line(b, h2);
}
