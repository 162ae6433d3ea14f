// Level lines of a two-dimensional data table.
#include "engine/expr/contours.h"

#include <algorithm>

#include "baselib/runtime/trace.h"

namespace {

double value(const dlintab& t, gridnode n) { return t.F2[n.j][n.i]; }
bool below(const dlintab& t, gridnode n, double c) { return value(t, n) < c; }
bool inside(const dlintab& t, gridnode n) { return n.i >= 1 && n.i <= t.X.len && n.j >= 1 && n.j <= t.Y.len; }

// The mark byte of an edge and its bit: 1 for an X edge (one row), 2 for a Y edge.
uint8_t& mark_of(bvector2& marks, gridnode a, gridnode b) { return marks[std::min(a.j, b.j)][std::min(a.i, b.i)]; }
uint8_t mark_bit(gridnode a, gridnode b) { return a.j == b.j ? 1 : 2; }
bool marked(bvector2& marks, gridnode a, gridnode b) { return (mark_of(marks, a, b) & mark_bit(a, b)) != 0; }

void push_crossing(dpointvector& line, const dlintab& t, gridnode a, gridnode b, double c) {
  const double fa = value(t, a), fb = value(t, b);
  const double s = fa == fb ? 0.5 : (c - fa) / (fb - fa);
  line.push(dpoint{t.X[a.i] + s * (t.X[b.i] - t.X[a.i]), t.Y[a.j] + s * (t.Y[b.j] - t.Y[a.j])});
}

}  // namespace

int trace_contour(dpointvector& line, dlintab& table, bvector2& marks, gridnode A, gridnode B, double c) {
  TRACE("trace_contour");
  line.resize(0);
  if (marked(marks, A, B) || below(table, A, c) == below(table, B, c)) return 0;
  push_crossing(line, table, A, B, c);
  while (!marked(marks, A, B)) {
    mark_of(marks, A, B) |= mark_bit(A, B);
    // The cell beyond the edge, to the left of the way from A to B.
    const gridnode Q1{A.i + A.j - B.j, A.j + B.i - A.i};
    const gridnode Q2{B.i + A.j - B.j, B.j + B.i - A.i};
    if (!inside(table, Q1)) break;
    const bool a = below(table, A, c), q1 = below(table, Q1, c), q2 = below(table, Q2, c);
    gridnode first, second;
    if (q1 == q2) {
      if (a != q1) first = A, second = Q1;
      else first = Q2, second = B;
    } else if (a == q1) {
      first = Q1, second = Q2;
    } else {
      // All four sides crossed: the bilinear saddle value decides which pair joins.
      const double m = value(table, A), e = value(table, B), o = value(table, Q1), t = value(table, Q2);
      const double s = (e * o - m * t) / (e + o - m - t);
      const bool through_a = a ? s >= c : s < c;
      if (through_a) first = A, second = Q1;
      else first = Q2, second = B;
    }
    // Each choice keeps the first node on the side of the starting edge's first node.
    A = first;
    B = second;
    push_crossing(line, table, A, B, c);
  }
  return line.length();
}

int contour_lines(dpointvector2& out, dlintab& table, double c) {
  TRACE("contour_lines");
  const int nx = table.X.len, ny = table.Y.len;
  bvector2 marks;
  marks.resize(ny);
  for (int j = 1; j <= ny; ++j) {
    marks[j].resize(nx);
    marks[j].fill(0);
  }
  out.resize(0, 10);
  out.extend();
  out[1].resize(0);
  auto candidate = [&](gridnode p, gridnode q) {
    const double fp = value(table, p), fq = value(table, q);
    if (!((fp <= c && c < fq) || (fq < c && c <= fp))) return;
    if (trace_contour(out[out.len], table, marks, p, q, c) > 0) {
      out.extend();
      out[out.len].resize(0);
    }
  };
  // Boundary edges first, so that open lines start on the boundary.
  for (int i = 1; i < nx; ++i) candidate({i, 1}, {i + 1, 1});
  for (int j = 1; j < ny; ++j) candidate({1, j + 1}, {1, j});
  for (int i = 1; i < nx; ++i) candidate({i + 1, ny}, {i, ny});
  for (int j = 1; j < ny; ++j) candidate({nx, j}, {nx, j + 1});
  for (int j = 1; j < ny; ++j)
    for (int i = 1; i < nx; ++i) {
      candidate({i, j}, {i + 1, j});
      candidate({i, j + 1}, {i, j});
    }
  if (out[out.len].length() == 0) out.drop_last();
  return out.len;
}
