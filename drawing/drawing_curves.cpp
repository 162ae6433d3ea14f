// Point lists and curves: polylines, filled polygons, labelled and masked curves.
#include <cmath>
#include <cstdlib>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/runtime/exception.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"

// Maps world-coordinate point lists into the shared list floats and hands that list to the current
// draw list as a line or a fill. The mapping methods overwrite floats, so a mapping has to come
// directly before the poly call that uses it. The curve methods first take logarithms for log
// axes, then draw a plain polyline or go through labelcurve, which opens a gap for the label and
// notes its place in labels. The list points is scratch space shared by curve, xycurve and the
// masked curves, and its content does not outlast the next of these calls.
int drawing::map_points(const dpointvector& p) { return map_points_range(p, 1, p.len); }

int drawing::map_points_range(const dpointvector& p, int first, int count) {
  // A range that begins before element 1 loses its front part: first = -1 with count = 5 covers
  // elements -1 to 3, so count becomes 3 and first 1.
  if (first < 1) {
    count += first - 1;
    first = 1;
  }
  if (count > p.len - first + 1) count = p.len - first + 1;
  // A first beyond the end makes the limit above negative: with 10 points and first = 12 it is -1,
  // which becomes an empty range.
  if (count < 0) count = 0;
  floats.resize(count);
  for (int i = 1; i <= count; ++i) floats.buf[i] = map_point(p.buf[first + i - 1]);
  return count;
}

int drawing::map_xy_vectors(const dvector& x, const dvector& y) { return map_xy_vectors_log(x, y, 0); }

int drawing::map_points_log(const dpointvector& p, int flags) {
  floats.resize(p.len);
  for (int i = 1; i <= p.len; ++i) floats.buf[i] = map_point_log(p.buf[i], flags);
  return p.len;
}

int drawing::map_xy_vectors_log(const dvector& x, const dvector& y, int flags) {
  // Lists of unequal length are cut to the shorter one, so neither is read past its end; xycurve
  // and maskedcurve raise a trap for that case instead.
  int n = x.len < y.len ? x.len : y.len;
  floats.resize(n);
  for (int i = 1; i <= n; ++i) floats.buf[i] = map_xy_log(x.buf[i], y.buf[i], flags);
  return n;
}

void drawing::polyline(const dpointvector& p) {
  map_points(p);
  current->poly(floats, DLpoly);
}

void drawing::polyline_range(const dpointvector& p, int first, int count) {
  map_points_range(p, first, count);
  current->poly(floats, DLpoly);
}

void drawing::polyline_xy(const dvector& x, const dvector& y) {
  map_xy_vectors(x, y);
  current->poly(floats, DLpoly);
}

void drawing::logpolyline(const dpointvector& p, int flags) {
  map_points_log(p, flags);
  current->poly(floats, DLpoly);
}

void drawing::logpolyline_xy(const dvector& x, const dvector& y, int flags) {
  map_xy_vectors_log(x, y, flags);
  current->poly(floats, DLpoly);
}

void drawing::map_outline(std::initializer_list<const dpoint*> outline, bool close) {
  int n = static_cast<int>(outline.size());
  floats.resize(close ? n + 1 : n);
  int i = 1;
  for (const dpoint* p : outline) floats.buf[i++] = map_point(*p);
  // The first point is repeated at the end so that the line drawn over the outline includes the
  // last edge: three corners give four entries.
  if (close) floats.buf[n + 1] = floats.buf[1];
}

void drawing::poly3(const dpoint& p1, const dpoint& p2, const dpoint& p3) {
  map_outline({&p1, &p2, &p3}, false);
  current->poly(floats, DLpoly);
}

void drawing::fillpoly(const dpointvector& p) {
  map_points(p);
  current->poly(floats, DLpolyfill);
}

void drawing::fillpoly_xy(const dvector& x, const dvector& y) {
  map_xy_vectors(x, y);
  current->poly(floats, DLpolyfill);
}

void drawing::fillpoly3(const dpoint& p1, const dpoint& p2, const dpoint& p3) {
  map_outline({&p1, &p2, &p3}, false);
  current->poly(floats, DLpolyfill);
}

// Plotting-space copies: ln x on a log x axis, ln y on a log y axis.
void drawing::log_points(const dpointvector& in, dpointvector& out) const {
  // The logarithms are taken without a test, so coordinates on a log axis have to be positive to
  // give finite points.
  out.resize(in.len);
  for (int i = 1; i <= in.len; ++i)
    out.buf[i] = dpoint{logx ? std::log(in.buf[i].x) : in.buf[i].x, logy ? std::log(in.buf[i].y) : in.buf[i].y};
}

void drawing::curve(const dpointvector& p, dpointvector& labels, const char* label) {
  const dpointvector* use = &p;
  // On two linear axes the caller's list is drawn directly; the copy in points is made only when
  // at least one axis is logarithmic.
  if (logx || logy) {
    log_points(p, points);
    use = &points;
  }
  if (label) labelcurve(*use, labels, label);
  else polyline(*use);
}

void drawing::xycurve(const dvector& x, const dvector& y, dpointvector& labels, const char* label) {
  if (x.len != y.len) raise_trap("LENGTH ERROR");
  points.resize(x.len);
  for (int i = 1; i <= x.len; ++i)
    points.buf[i] = dpoint{logx ? std::log(x.buf[i]) : x.buf[i], logy ? std::log(y.buf[i]) : y.buf[i]};
  if (label) labelcurve(points, labels, label);
  else polyline(points);
}

void drawing::draw_run(dpointvector& run, dpointvector& labels, const char* label) {
  // A run of one point passes this test but draws nothing, because labelcurve returns for fewer
  // than two points.
  if (run.len > 0) labelcurve(run, labels, label);
  run.len = 0;
}

namespace {
// A point without a mark is drawn and goes on with its run.
int mark_of(const bvector& marks, int i) { return i <= marks.len ? marks.buf[i] : 1; }
}  // namespace

// Splits a curve into runs by its marks. Mark 0 ends the run and drops the point, mark 3 ends the
// run after including the point, and other values continue it. Marks 1 1 3 1 0 1 give the runs
// 1-3, 4 and 6, of which only the first is visible. The runs share one labels list, so their
// labels keep clear of one another.
template <class At>
void drawing::masked_runs(int n, At at, dpointvector& labels, const char* label, const bvector& marks) {
  points.len = 0;
  for (int i = 1; i <= n; ++i) {
    int m = mark_of(marks, i);
    if (m == 0) {
      draw_run(points, labels, label);
      continue;
    }
    dpoint p = at(i);
    points.push(dpoint{logx ? std::log(p.x) : p.x, logy ? std::log(p.y) : p.y});
    if (m == 3) draw_run(points, labels, label);
  }
  // The last run usually has no mark that ends it, so it is drawn here; after a closing mark 3 the
  // list is empty and nothing happens.
  draw_run(points, labels, label);
}

void drawing::maskedcurve(const dvector& x, const dvector& y, dpointvector& labels, const char* label,
                          const bvector& marks) {
  if (x.len != y.len) raise_trap("LENGTH ERROR");
  masked_runs(x.len, [&](int i) { return dpoint{x.buf[i], y.buf[i]}; }, labels, label, marks);
}

void drawing::maskedcurve_points(const dpointvector& p, dpointvector& labels, const char* label, const bvector& marks) {
  masked_runs(p.len, [&](int i) { return p.buf[i]; }, labels, label, marks);
}

// Draws a curve with its label in a gap of the line. It starts at a random point around the
// middle, moves until the spot is clear of the labels already placed, opens a gap from b to k,
// draws the two remaining parts and short leaders, and writes the text at c. P has to be in
// plotting space already.
void drawing::labelcurve(const dpointvector& P, dpointvector& labels, const char* label) {
  int n = P.len;
  if (n <= 1) return;
  double tx = textunitx, ty = textunity;
  // Without axes there is no text unit to keep labels apart by: the plain curve.
  if (n <= 3 || !label || !*label || !(tx != 0) || !(ty != 0)) {
    polyline(P);
    return;
  }
  // Squared distance in text units, so the limits below read as squares: 2 is about 1.41 units, 1
  // is one unit and 0.25 is half a unit.
  auto dist2 = [&](const dpoint& a, const dpoint& b) {
    double dx = (a.x - b.x) / tx, dy = (a.y - b.y) / ty;
    return dx * dx + dy * dy;
  };
  int m = n / 2;
  int r = std::rand();
  // The random factor lies between about -1 and 1, so the start strays from the middle by at most
  // 0.47 (n - 3) points: for n = 100 it falls between 5 and 95.
  int b = m + static_cast<int>((n - 3) * 0.47 * ((r % 32768) - 16383) / 16384);
  for (int t = 1;; ++t) {
    // Starting at 100 lets the first label of an empty list pass at once.
    double crowd = 100;
    for (int i = 1; i <= labels.len; ++i) crowd = std::min(crowd, dist2(labels.buf[i], P.buf[b]));
    if (crowd > 2) break;
    // The growing step swings around the middle: from b = m = 50 the next tries are 51, 49, 52 and
    // 48. After ten tries, or too near an end, the curve is drawn without a label.
    b += b <= m ? t : -t;
    if (t == 10 || b <= 1 || b > n - 2) {
      polyline(P);
      return;
    }
  }
  dpoint p = P.buf[b];
  int k = b + 1;
  while (k < n && dist2(P.buf[k], p) < 1) ++k;
  dpoint q = P.buf[k];
  // A gap of several segments takes the curve point in its middle, b = 10 and k = 14 giving point
  // 12; a single segment takes its midpoint, as no curve point lies between.
  dpoint c = k - b > 1 ? P.buf[(k + b) / 2] : dpoint{(p.x + q.x) / 2, (p.y + q.y) / 2};
  if (b > 1) polyline_range(P, 1, b);
  if (n > k) polyline_range(P, k, n - k + 1);
  // Leaders stop half a text unit short of the label on both sides.
  dpoint a = p;
  // Ten steps of a tenth lead from p just to c, so the leader cannot run past the label's centre.
  for (int s = 0; s < 10 && dist2(c, a) > 0.25; ++s) a = a + dpoint{0.1 * (c.x - p.x), 0.1 * (c.y - p.y)};
  line(p.x, p.y, a.x, a.y);
  dpoint e = q;
  for (int s = 0; s < 10 && dist2(c, e) > 0.25; ++s) e = e + dpoint{0.1 * (c.x - q.x), 0.1 * (c.y - q.y)};
  line(e.x, e.y, q.x, q.y);
  textalign(0.5, 0.5);
  moveto(c.x, c.y);
  text(label);
  if (labels.len == labels.capacity()) labels.resize(labels.len, labels.capacity() + 10);
  // The position is kept in plotting space, like P, so that the distance test of later curves
  // compares like with like.
  labels.push(c);
}
