// Closed axis-parallel rectangles and 3-D boxes of any coordinate type, and segment clipping to the rectangles.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <type_traits>

// "<label> (lo,...) (hi,...)\n": the corners of a floating rectangle or box,
// numbers in the default number format.
void print_corners(FILE* file, const char* label, std::initializer_list<double> lo, std::initializer_list<double> hi);

// A closed rectangle of coordinate type C over points P (fields x, y). Nothing
// keeps xmin <= xmax or ymin <= ymax; its owner sets the limits.
template <class Derived, class C, class P>
struct rect_model {
  C xmin{}, ymin{}, xmax{}, ymax{};

  // A NaN coordinate fails both comparisons and so lies outside.
  int contains(C x, C y) const { return xmin <= x && x <= xmax && ymin <= y && y <= ymax ? 1 : 0; }
  int contains(const P& p) const { return contains(p.x, p.y); }

  Derived& merge(const Derived& other) {
    xmin = std::min(xmin, other.xmin);
    ymin = std::min(ymin, other.ymin);
    xmax = std::max(xmax, other.xmax);
    ymax = std::max(ymax, other.ymax);
    return static_cast<Derived&>(*this);
  }
  Derived& extend(const P& p) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
    return static_cast<Derived&>(*this);
  }

  void print(FILE* file, const char* label) const
    requires std::is_floating_point_v<C>
  {
    print_corners(file, label, {xmin, ymin}, {xmax, ymax});
  }

 protected:
  // Clips the segment p-q: first against the vertical edges, then against the
  // horizontal ones, writing the clipped end points to a and b. Returns 4 when
  // no part lies inside, else bit 0 set when a was moved, bit 1 when b was.
  // W is the type of the interpolation: the coordinate type for floats (each
  // step rounded to it), 64-bit for integers so that no product overflows and
  // each quotient truncates toward zero.
  template <class W>
  int clip(P& a, P& b, const P& p, const P& q) const {
    a = p;
    b = q;
    int cxa = side(a.x, xmin, xmax), cxb = side(b.x, xmin, xmax);
    if (cxa * cxb == 1) return 4;
    int cya = side(a.y, ymin, ymax), cyb = side(b.y, ymin, ymax);
    if (cya * cyb == 1) return 4;
    int result = 0;
    if (cxa != 0) {
      C e = cxa < 0 ? xmin : xmax;
      a.y = along<W>(a.y, b.y, a.x, b.x, e);
      a.x = e;
      result = 1;
      cya = side(a.y, ymin, ymax);
    }
    if (cxb != 0) {
      C e = cxb < 0 ? xmin : xmax;
      b.y = along<W>(a.y, b.y, a.x, b.x, e);
      b.x = e;
      result |= 2;
      cyb = side(b.y, ymin, ymax);
    }
    if (cya * cyb == 1) return 4;
    if (cya != 0) {
      C e = cya < 0 ? ymin : ymax;
      a.x = along<W>(a.x, b.x, a.y, b.y, e);
      a.y = e;
      result |= 1;
    }
    if (cyb != 0) {
      C e = cyb < 0 ? ymin : ymax;
      b.x = along<W>(a.x, b.x, a.y, b.y, e);
      b.y = e;
      result |= 2;
    }
    return result;
  }

 private:
  // -1 below lo, +1 above hi, else 0 (also for NaN).
  static int side(C v, C lo, C hi) { return lo > v ? -1 : (v > hi ? 1 : 0); }
  // The coordinate u where the line through (s0, u0)-(s1, u1) meets s = e:
  // u0 + (u1 - u0) * (e - s0) / (s1 - s0), the product formed first.
  template <class W>
  static C along(C u0, C u1, C s0, C s1, C e) {
    W du = W(u1) - W(u0), de = W(e) - W(s0), ds = W(s1) - W(s0);
    return C(W(u0) + du * de / ds);
  }
};

// A closed axis-parallel box of coordinate type C over 3-D points P3; plane points
// P2 widen its x and y limits only. Nothing keeps the minima below the maxima.
template <class Derived, class C, class P3, class P2>
struct box3_model {
  C xmin{}, ymin{}, zmin{}, xmax{}, ymax{}, zmax{};

  // A NaN coordinate fails the comparisons and so lies outside.
  int contains(C x, C y, C z) const {
    return xmin <= x && x <= xmax && ymin <= y && y <= ymax && zmin <= z && z <= zmax ? 1 : 0;
  }
  int contains(const P3& p) const { return contains(p.x, p.y, p.z); }

  Derived& merge(const Derived& other) {
    xmin = std::min(xmin, other.xmin);
    ymin = std::min(ymin, other.ymin);
    zmin = std::min(zmin, other.zmin);
    xmax = std::max(xmax, other.xmax);
    ymax = std::max(ymax, other.ymax);
    zmax = std::max(zmax, other.zmax);
    return static_cast<Derived&>(*this);
  }
  Derived& extend(const P3& p) {
    extend_xy(P2{p.x, p.y});
    zmin = std::min(zmin, p.z);
    zmax = std::max(zmax, p.z);
    return static_cast<Derived&>(*this);
  }
  Derived& extend_xy(const P2& p) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
    return static_cast<Derived&>(*this);
  }

  void print(FILE* file, const char* label) const { print_corners(file, label, {xmin, ymin, zmin}, {xmax, ymax, zmax}); }
};
