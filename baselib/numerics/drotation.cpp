// Building, applying, projecting, inverting and printing 3-D affine transforms.
#include "baselib/numerics/drotation.h"

#include <cmath>

#include "baselib/containers/dpointvector.h"

// Transforms are built in place: translating, scaling, rotating and shearing change the rows of m,
// so a later call acts on the result of the earlier ones. A default drotation has an all-zero
// matrix, so identity(), a frame or an inverse has to come first. compose instead puts this
// transform after another. Points then go through row_apply, and project adds the perspective set
// by d and u.
void drotation::identity() {
  *this = drotation{};
  m[0][0] = m[1][1] = m[2][2] = 1;
  // So large a distance is nearly a parallel view: depth 100 gives the factor 1e6 / 1000100, about
  // 0.9999.
  d = 1e6;
}

// Subtracting makes (a, b, c) the new origin: after identity(), translate(1, 2, 3) takes (1, 2, 3)
// to (0, 0, 0).
void drotation::translate(double a, double b, double c) {
  m[0][3] -= a;
  m[1][3] -= b;
  m[2][3] -= c;
}

void drotation::scale(double a, double b, double c) {
  const double f[3] = {a, b, c};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) m[k][j] *= f[k];
}

void drotation::rotate_rows(int i, int j, double s, double c) {
  for (int k = 0; k < 4; ++k) {
    // Both old values are read before either row changes; k = 3 turns the translation along with
    // the matrix.
    double ri = m[i][k], rj = m[j][k];
    m[i][k] = c * ri + s * rj;
    m[j][k] = c * rj - s * ri;
  }
}

void drotation::rotate_x(double angle) { rotate_rows(1, 2, std::sin(angle), std::cos(angle)); }
// Row 1 becomes c row1 - s row3 and row 3 becomes s row1 + c row3.
void drotation::rotate_y(double angle) { rotate_rows(2, 0, std::sin(angle), std::cos(angle)); }
void drotation::rotate_z(double angle) { rotate_rows(0, 1, std::sin(angle), std::cos(angle)); }

// Turns the direction y = a, z = b onto +y: (3, 4) gives s = 0.8 and c = 0.6 and ends at y = 5, z
// = 0. a and b must not both be 0, as r divides.
void drotation::rotate_x(double a, double b) {
  double r = std::sqrt(a * a + b * b);
  rotate_rows(1, 2, b / r, a / r);
}

// Turns x = a, z = b onto +z, which is why sine and cosine trade places here.
void drotation::rotate_y(double a, double b) {
  double r = std::sqrt(a * a + b * b);
  rotate_rows(2, 0, a / r, b / r);
}

void drotation::rotate_z(double a, double b) {
  double r = std::sqrt(a * a + b * b);
  rotate_rows(0, 1, b / r, a / r);
}

void drotation::shear_x(double angle) {
  double c = std::cos(angle);
  for (int k = 0; k < 4; ++k) m[0][k] += c * m[1][k];
}

void drotation::shear_y(double angle) {
  double c = std::cos(angle);
  for (int k = 0; k < 4; ++k) m[1][k] += c * m[0][k];
}

void drotation::compose(const drotation& o) {
  double r[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j)
      r[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    // The loop has only carried o's translation through the matrix; this transform's own is added
    // here.
    r[i][3] += m[i][3];
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = r[i][j];
}

void drotation::frame3(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, double a, double b) {
  dpoint3 e = p2 - p1, f = p3 - p1;
  // (a, 0, 0) lands on p2 and (0, b, 0) on p3. The third column is not scaled to unit length: it
  // is twice the triangle's area long.
  const dpoint3 col[3] = {e / a, f / b, cross(e, f)};
  *this = drotation{};
  for (int j = 0; j < 3; ++j) {
    m[0][j] = col[j].x;
    m[1][j] = col[j].y;
    m[2][j] = col[j].z;
  }
  m[0][3] = p1.x;
  m[1][3] = p1.y;
  m[2][3] = p1.z;
  d = 1e6;
}

void drotation::frame4(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4, double a,
                       double b, double c) {
  const dpoint3 e[3] = {p2 - p1, p3 - p1, p4 - p1};
  *this = drotation{};
  for (int j = 0; j < 3; ++j) {
    // The factors scale the output axes and leave p1 alone; with all three 1, (1, 0, 0) goes to
    // p2.
    m[0][j] = a * e[j].x;
    m[1][j] = b * e[j].y;
    m[2][j] = c * e[j].z;
  }
  m[0][3] = p1.x;
  m[1][3] = p1.y;
  m[2][3] = p1.z;
  d = 1e6;
}

int drotation::inverse_frame4(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4,
                              double a, double b, double c) {
  drotation f;
  f.frame4(p1, p2, p3, p4, a, b, c);
  return invert(f);
}

void drotation::apply(dpoint3& q, const dpoint3& p) const { q = {row_apply(0, p), row_apply(1, p), row_apply(2, p)}; }

double drotation::project(dpoint& q, const dpoint3& p) const {
  double depth = row_apply(1, p);
  // d = 10 at depth 10 gives 0.5, which halves the offset from u: with u = 2, x = 6 becomes 4.
  double f = d / (depth + d);
  if (f <= 0) f = 1;  // behind the eye
  q.x = u + (row_apply(0, p) - u) * f;
  q.y = f * row_apply(2, p);
  return depth + d;
}

void drotation::apply_all(dpoint3vector& points) const {
  for (int i = 1; i <= points.len; ++i) apply(points[i], dpoint3(points[i]));
}

bool drotation::project_all(dpointvector& out, const dpoint3vector& points) const {
  int n = points.len;
  if (out.len != n || out.capacity() < n) out.resize(n, -1);
  bool all_in_front = true;
  for (int i = 1; i <= n; ++i) {
    double scale = project(out[i], points[i]);  // depth + d
    if (d / scale <= 0) all_in_front = false;   // the factor project replaced by 1
  }
  return all_in_front;
}

int drotation::invert(const drotation& o) {
  const double(*a)[4] = o.m;
  double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (det == 0) return 0;
  // Built aside so that o may be this transform; extra comes out 0.
  drotation r;
  r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  // From q = M p + t follows p = M^-1 q - M^-1 t, so the inverse matrix must be complete first.
  for (int i = 0; i < 3; ++i)
    r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
  r.d = o.d;
  r.u = o.u;
  *this = r;
  return 1;
}

void drotation::print(FILE* file, const char* title) const {
  std::fprintf(file, "%s\n", title ? title : "");
  for (int k = 0; k < 3; ++k)
    std::fprintf(file, "%10.6e %10.6e %10.6e %10.6e \n", m[k][0], m[k][1], m[k][2], m[k][3]);
  std::fprintf(file, "%10.6e %10.6e %10.6e %10.6e \n", d, u, extra[0], extra[1]);
}
