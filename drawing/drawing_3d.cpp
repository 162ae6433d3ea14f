// The 3-D plot box: box and view into a projection, the box with its names and values, projected emitters.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/saturate.h"
#include "drawing/viewrec.h"

namespace {
constexpr int kEdges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 5}};

void to_log(double& lo, double& hi) {
  lo = std::log(lo);
  hi = std::log(hi);
}
}  // namespace

void drawing::setbox3d(const boundsrec& b, int flags, bool equal_xy, bool equal_z, double margin) {
  bounds = b;
  dbox3& B = bounds.BOX;
  log3x = (flags & kLogX) && B.xmin > 0;
  log3y = (flags & kLogY) && B.ymin > 0;
  log3z = (flags & kLogZ) && B.zmin > 0;
  if (log3x) to_log(B.xmin, B.xmax);
  if (log3y) to_log(B.ymin, B.ymax);
  if (log3z) to_log(B.zmin, B.zmax);
  bounds.adjust_bounds();
  const dpoint3 &R = bounds.RANGE, &C = bounds.REF;
  dbox3& B2 = bounds.BOX2;
  double h = margin / 2;
  B2 = dbox3{C.x - h * R.x, C.y - h * R.y, C.z - h * R.z, C.x + h * R.x, C.y + h * R.y, C.z + h * R.z};
  span3x = R.x;
  if (!(span3x > 0))
    raise_trap(format_text("BAD %s-Coordinate Range(%g,%g) in 3D Plot", "X", B.xmin, B.xmax).c_str());
  span3y = R.y;
  if (!(span3y > 0))
    raise_trap(format_text("BAD %s-Coordinate Range(%g,%g) in 3D Plot", "Y", B.ymin, B.ymax).c_str());
  span3z = R.z;
  if (span3z <= 1e-37f) {  // flat data: a thin box, not an error
    double t = 0.001 * std::max(R.x, R.y);
    B2.zmin = C.z - t;
    B2.zmax = C.z + t;
    span3z = B2.zmax - B2.zmin;
  }
  bounds.adjust_bounds();
  if (equal_xy && log3x == log3y) span3x = span3y = std::max(span3x, span3y);
  equalz = equal_z;
  if (equal_z && log3x == log3z) {
    if (span3x > span3z) span3z = span3x;
    else span3x = span3y = span3z;
  }
  box3 = bounds.BOX;
  const dpoint3 &lo = {B2.xmin, B2.ymin, B2.zmin}, &hi = {B2.xmax, B2.ymax, B2.zmax};
  for (int k = 0; k < 2; ++k) {
    double z = k ? hi.z : lo.z;
    corners[4 * k + 1] = {lo.x, lo.y, z};
    corners[4 * k + 2] = {hi.x, lo.y, z};
    corners[4 * k + 3] = {hi.x, hi.y, z};
    corners[4 * k + 4] = {lo.x, hi.y, z};
  }
  double K = 0;
  for (int i = 1; i <= 8; ++i) {
    double dx = (corners[i].x - C.x) / span3x, dy = (corners[i].y - C.y) / span3y, dz = (corners[i].z - C.z) / span3z;
    K = std::max(K, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  double e = K * margin;
  limits = dbox{{-e, -e, e, e}};
  frame = limits;
  // The window of the projection plane is the frame itself: no axes, no margins.
  static_cast<dbox&>(range) = frame;
  range.xspan = range.yspan = 2 * e;
  range.xcentre = range.ycentre = 0;
}

void drawing::setview(viewrec& view) {
  view.resolve(bounds);
  view.place(bounds, equalz != 0);
  projection.identity();
  projection.translate(bounds.REF.x, bounds.REF.y, bounds.REF.z);
  projection.scale(1 / span3x, 1 / span3y, 1 / span3z);
  projection.rotate_z(view.azimuth + std::numbers::pi / 2);
  projection.rotate_x(view.polar - std::numbers::pi / 2);
  projection.d = view.distance;
}

spoint drawing::project3(const dpoint3& p, int flags) const {
  dpoint3 w = p;
  if (flags & kLogX) w.x = std::log(w.x);
  if (flags & kLogY) w.y = std::log(w.y);
  if (flags & kLogZ) w.z = std::log(w.z);
  dpoint q;
  projection.project(q, w);
  return map_point(q);
}

void drawing::moveto3(const dpoint3& p, int flags) { current->moveto(project3(p, flags)); }
void drawing::drawto3(const dpoint3& p, int flags) { current->drawto(project3(p, flags)); }
void drawing::line3(const dpoint3& p, const dpoint3& q, int flags) { current->line(project3(p, flags), project3(q, flags)); }
void drawing::line3z(const dpoint& p, const dpoint& q, double z, int flags) {
  line3(dpoint3{p.x, p.y, z}, dpoint3{q.x, q.y, z}, flags);
}

void drawing::label3(const dpoint3& p, const char* s) {
  if (!s || !*s) return;
  current->moveto(project3(p));
  put_text(s);
}

void drawing::label3(const dpoint3& p, const bstring& s) { label3(p, s.c_str()); }

void drawing::polyline3(const dpoint3vector& p) {
  if (p.len < 1) return;
  moveto3(p.buf[1]);
  for (int i = 2; i <= p.len; ++i) drawto3(p.buf[i]);
}

void drawing::polyline3(const dvector& x, const dvector& y, const dvector& z) {
  if (x.len < 2 || y.len < x.len || z.len < x.len) return;
  moveto3(dpoint3{x[1], y[1], z[1]});
  for (int i = 2; i <= x.len; ++i) drawto3(dpoint3{x[i], y[i], z[i]});
}

void drawing::polyline3z(const dpointvector& p, double z) {
  if (p.len < 1) return;
  moveto3(dpoint3{p.buf[1].x, p.buf[1].y, z});
  for (int i = 2; i <= p.len; ++i) drawto3(dpoint3{p.buf[i].x, p.buf[i].y, z});
}

void drawing::polyline3z(const dvector& x, const dvector& y, double z) {
  if (x.len < 2 || y.len < x.len) return;
  moveto3(dpoint3{x[1], y[1], z});
  for (int i = 2; i <= x.len; ++i) drawto3(dpoint3{x[i], y[i], z});
}

void drawing::rect3(const dpoint3& p, const dpoint3& q, bool filled) {
  spoint a = project3(p), b = project3(q);
  current->rect(srect{{a.x, a.y, b.x, b.y}}, filled ? DLrectfill : DLrect);
}

void drawing::arc3z(const dpoint& start, double z, double a, double b, double theta0, double sweep, const dbox* clip) {
  if (a == 0 || b == 0 || sweep == 0) return;
  int n = saturate_int(std::fabs(sweep / std::min(0.17453, std::fabs(sweep / 5))));
  if (n <= 0) return;
  double h = sweep / n, theta = theta0;
  dpoint p = start;
  if (!clip) moveto3(dpoint3{p.x, p.y, z});
  for (int i = 1; i <= n; ++i) {
    dpoint q{p.x - a * std::sin(theta + h / 2) * h, p.y + b * std::cos(theta + h / 2) * h};
    theta += h;
    if (!clip) {
      drawto3(dpoint3{q.x, q.y, z});
    } else {
      dpoint s, e;
      if (clip->clip_segment(p, q, s, e) != 4) line3z(s, e, z);
    }
    p = q;
  }
}

void drawing::box_edge(int i, int j, int hidden) {
  if (i != hidden && j != hidden) segment(pcorners[i], pcorners[j]);
}

namespace {

// The axis along which two corners of the box differ: 0 x, 1 y, 2 z.
int edge_axis(const dpoint3& a, const dpoint3& b) {
  const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y), dz = std::fabs(b.z - a.z);
  return dx >= dy && dx >= dz ? 0 : dy >= dz ? 1 : 2;
}

double& coordinate(dpoint3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// A value as the box writes it: so many digits, no trailing zeros or point.
bstring edge_value_text(double v, int digits) {
  bstring t;
  t.from_real(v, digits, true, false);
  t.trim();
  if (t.length() > 1 && t[t.length() - 1] == '.') t.resize(t.length() - 1);
  return t;
}

// One labelled tick of a box edge: its value, its text and where it lies on the page.
struct edge_tick {
  double value;
  bstring text;
  dpoint at;
};

}  // namespace

void drawing::box_edge_label(int i, int j, double vi, double vj, bool left, const char* name) {
  const dpoint &pi = pcorners[i], &pj = pcorners[j];
  double dx = pj.x - pi.x, dy = pj.y - pi.y;
  int angle = saturate_int(std::atan2(dy, dx) * 180 / std::numbers::pi);
  if (angle < 0) angle += 360;
  // An edge running leftwards would set its texts upside down: they are turned half
  // round, and so stand on their other side of the baseline, to read upright. A nearly
  // upright edge reads upwards, as the name of a 2-D y axis does.
  const bool turned = angle > 100 && angle < 280;
  if (turned) angle -= 180;
  if (angle < 0) angle += 360;
  const double length = std::hypot(dx, dy);
  // The unit normal on the label side and the height of a value text, in page units.
  const dpoint normal = length > 0 ? (left ? dpoint{-dy / length, dx / length} : dpoint{dy / length, -dx / length})
                                   : dpoint{0, 0};
  const double h = std::fabs(spany) / std::max(text_size2(), 1);
  const double va = left != turned ? 0 : 1;
  auto beside = [&](const dpoint& p, double d) { return dpoint{p.x + normal.x * d, p.y + normal.y * d}; };

  // The values at the two ends of the edge are always written beside its ends; round
  // numbers between them are ticked where they lie, when the edge has room for them.
  std::vector<edge_tick> ticks;
  int exponent = 0;
  if (vi != vj && length > 0) {
    const int axis = edge_axis(corners[i], corners[j]);
    const bool logaxis = axis == 0 ? log3x : axis == 1 ? log3y : log3z;
    const double lo = std::min(vi, vj), hi = std::max(vi, vj);
    double c0 = coordinate(corners[i], axis), c1 = coordinate(corners[j], axis);
    if (c0 > c1) std::swap(c0, c1);
    const double slack = 1e-9 * (c1 - c0);
    auto place = [&](double v, dpoint& out) {
      const double c = logaxis ? (v > 0 ? std::log(v) : -HUGE_VAL) : v;
      if (!(c >= c0 - slack && c <= c1 + slack)) return false;
      dpoint3 w = corners[i];
      coordinate(w, axis) = c;
      projection.project(out, w);
      return true;
    };
    for (int n = 5; n >= 1; --n) {
      ticks.clear();
      exponent = 0;
      // Each tick's value on the axis and the number its label shows.
      std::vector<std::pair<double, double>> marks;
      int digits = 6;
      if (logaxis) {
        dvector values;
        logticks(lo, hi, n, values, false);
        for (int k = 1; k <= values.length(); ++k) marks.emplace_back(values[k], values[k]);
      } else {
        const tickrec t = tickstep(lo, hi, n, 0.01);
        // Labels in the scaled form of the 2-D axes, a common exponent beside the edge;
        // the heights on the scale of the legend beside them.
        const bool heights = axis == 2;
        const bool scaled = heights ? scale_exponent(std::max(std::fabs(lo), std::fabs(hi))) != 0 : scaled_labels(t);
        exponent = !scaled ? 0 : heights ? scale_exponent(std::max(std::fabs(lo), std::fabs(hi))) : t.exponent;
        const double unit = std::pow(10.0, exponent);
        for (int k = t.first; k <= t.last && k - t.first < 64; ++k)
          marks.emplace_back(t.mantissa * t.power * k, t.mantissa * t.power * k / unit);
        digits = label_digits(t.mantissa * t.power / unit, std::max(std::fabs(lo), std::fabs(hi)) / unit);
      }
      size_t widest = 0;
      for (const auto& [v, shown] : marks) {
        edge_tick tick{v, bstring(), dpoint{}};
        if (!place(v, tick.at)) continue;
        tick.text.assign(edge_value_text(shown, digits));
        widest = std::max(widest, static_cast<size_t>(tick.text.length()));
        ticks.push_back(tick);
      }
      // Neighbouring labels stand along the edge: they must not run into each other.
      double room = HUGE_VAL;
      for (size_t k = 1; k < ticks.size(); ++k)
        room = std::min(room, std::hypot(ticks[k].at.x - ticks[k - 1].at.x, ticks[k].at.y - ticks[k - 1].at.y));
      if (ticks.size() >= 2 && room >= 0.6 * h * (widest + 1.5)) {
        // A tick in the scaled form, or one crowding the values at the ends, gives way to them.
        const double clear = 0.6 * h * (widest + 1.5);
        std::erase_if(ticks, [&](const edge_tick& t) {
          return exponent != 0 || std::hypot(t.at.x - pi.x, t.at.y - pi.y) < clear ||
                 std::hypot(t.at.x - pj.x, t.at.y - pj.y) < clear;
        });
        break;
      }
      ticks.clear();
    }
  }
  if (name) {
    setfont(font_selector(), text_size1(), 0, angle);
    textalign(0.5, va);
    const dpoint middle{pi.x + dx / 2, pi.y + dy / 2};
    labelat(ticks.empty() ? dpoint{middle.x + (left ? -0.05 * dy : 0.05 * dy), middle.y + (left ? 0.05 * dx : -0.05 * dx)}
                          : beside(middle, 2 * h),
            name);
  }
  if (vi == vj) return;
  setfont(font_selector(), text_size2(), 0, angle);
  const dpoint o = left ? dpoint{-0.05 * dy, 0.05 * dx} : dpoint{0.05 * dy, -0.05 * dx};
  // A turned text reads from its other end.
  textalign(turned ? 1 : 0, va);
  labelat(dpoint{pi.x + o.x, pi.y + o.y}, edge_value_text(vi, 6));
  textalign(turned ? 0 : 1, va);
  labelat(dpoint{pj.x + o.x, pj.y + o.y}, edge_value_text(vj, 6));
  textalign(0.5, va);
  for (const edge_tick& t : ticks) {
    segment(t.at, beside(t.at, -0.3 * h));
    labelat(beside(t.at, 0.3 * h), t.text);
  }
}

void drawing::draw_box3d(const boundsrec& values, double zlow, double zhigh, const char* xname, const char* yname,
                         const char* zname) {
  // Edges (i, j) carrying the x, y and z names for each hidden corner, and
  // whether the x and y values run from the first box's maximum.
  static const int kLabels[9][6] = {{},
                                    {4, 3, 3, 2, 4, 8}, {4, 3, 1, 4, 1, 5}, {2, 1, 1, 4, 2, 6}, {2, 1, 3, 2, 3, 7},
                                    {1, 2, 4, 1, 4, 8}, {1, 2, 2, 3, 1, 5}, {3, 4, 2, 3, 2, 6}, {3, 4, 4, 1, 3, 7}};
  setcolor(pen(&plotattr::axispen, palette::standard().blue));
  int hidden = 1;
  double nearest = 0;
  for (int i = 1; i <= 8; ++i) {
    double depth = projection.project(pcorners[i], corners[i]);
    if (i == 1 || depth < nearest) {
      nearest = depth;
      hidden = i;
    }
  }
  for (const auto& e : kEdges) box_edge(e[0], e[1], hidden);
  textcolor(pen(&plotattr::textpen, palette::standard().black));
  const int* L = kLabels[hidden];
  const dbox3& v = values.BOX;
  // The value at a corner follows the corner's own x or y.
  auto xval = [&](int c) { return c == 1 || c == 4 ? v.xmin : v.xmax; };
  auto yval = [&](int c) { return c == 1 || c == 2 ? v.ymin : v.ymax; };
  box_edge_label(L[0], L[1], xval(L[0]), xval(L[1]), false, xname);
  box_edge_label(L[2], L[3], yval(L[2]), yval(L[3]), false, yname);
  box_edge_label(L[4], L[5], zlow, zhigh, true, zname);
}

void drawing::draw_frame3d(const boundsrec&, const char* xname, const char* yname, const char* zname) {
  boundsrec none;
  none.BOX = dbox3{0, 0, 0, 0, 0, 0};
  draw_box3d(none, 0, 0, xname, yname, zname);
}
