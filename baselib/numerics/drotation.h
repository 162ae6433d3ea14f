// 3-D affine transforms with a simple perspective projection looking along +y.
#pragma once
#include <cstdio>

#include "baselib/numerics/dpoint.h"

class dpointvector;
class dpoint3vector;

// A point p maps to M p + t. Row k of m holds (m_k1, m_k2, m_k3, t_k).
struct drotation {
  double m[3][4] = {};
  double d = 0;  // perspective distance
  double u = 0;  // horizontal view offset of the projection
  double extra[2] = {};  // for the transform's users; 0 otherwise

  // M = I, t = 0, d = 1e6, u = 0.
  void identity();
  void translate(double a, double b, double c);
  void scale(double a, double b, double c);
  void rotate_x(double angle);
  void rotate_y(double angle);
  void rotate_z(double angle);
  // The rotations by the direction (a, b): about x and z with sin b/r and
  // cos a/r, about y with sin a/r and cos b/r (r = sqrt(a^2 + b^2)).
  void rotate_x(double a, double b);
  void rotate_y(double a, double b);
  void rotate_z(double a, double b);
  void shear_x(double angle);
  void shear_y(double angle);
  // This transform applied after other.
  void compose(const drotation& other);
  void frame3(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, double a, double b);
  void frame4(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4, double a, double b,
              double c);
  int inverse_frame4(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4, double a,
                     double b, double c);

  void apply(dpoint3& q, const dpoint3& p) const;
  // Projects p onto the x-z plane of the view; returns depth + d (smaller is nearer).
  double project(dpoint& q, const dpoint3& p) const;
  // Replaces every point p of the list by M p + t.
  void apply_all(dpoint3vector& points) const;
  // out = the projections of the points (sized to their count); false when any
  // point lay behind the eye (it is projected with factor 1).
  bool project_all(dpointvector& out, const dpoint3vector& points) const;
  // Becomes the inverse of other; 0 (this unchanged) when other's matrix is singular.
  int invert(const drotation& other);
  void print(FILE* file, const char* title) const;

 private:
  double row_apply(int k, const dpoint3& p) const {
    return m[k][0] * p.x + m[k][1] * p.y + m[k][2] * p.z + m[k][3];
  }
  // Rows i and j become c*row_i + s*row_j and c*row_j - s*row_i.
  void rotate_rows(int i, int j, double s, double c);
};
