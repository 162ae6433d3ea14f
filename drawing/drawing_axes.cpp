// Frames, axes with ticks and labels, titles and the quick x-y plot.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/subdecades.h"

// Text sizes here are divisors: set_text_units() divides the frame height by text_size1(), so a
// larger number gives smaller text. Without attributes the fallback sizes are 40 and 45, and the
// font is 0.
int drawing::text_size1() const { return attr ? attr->textsize1 : 40; }
int drawing::text_size2() const { return attr ? attr->textsize2 : 45; }
int drawing::font_selector() const { return attr ? attr->font : 0; }
// The caller names the pen by a pointer to member, so one helper serves the axis, text and curve
// colours; the fallback applies when no attributes are attached.
int drawing::pen(int plotattr::*which, int fallback) const { return attr ? attr->*which : fallback; }

// Both axis routines place their ticks and labels against the frame and the current scale, so the
// scale has to be set before this call.
void drawing::draw_axes(const char* xtitle, const char* ytitle) {
  TRACE("drawing::draw_axes");
  setcolor(pen(&plotattr::axispen, palette::standard().blue));
  draw_frame(frame);
  if (logx) logxaxis(xtitle);
  else linxaxis(xtitle);
  if (logy) logyaxis(ytitle);
  else linyaxis(ytitle);
}

// One line of tick-label text in world units along y, and the same length along x.
void drawing::set_text_units() {
  // A frame 300 wide and 200 high with text_size1() 40 gives 5 along y and 7.5 along x, each a
  // fortieth of its own span.
  double fxspan = frame.xmax - frame.xmin, fyspan = frame.ymax - frame.ymin;
  textunity = fyspan / text_size1();
  textunitx = textunity * fxspan / fyspan;
}

// Besides writing the title, this prepares the axis routines: it refreshes textunitx and textunity
// and leaves the tick-label font and alignment set, so it must run before any label is placed.
void drawing::xaxis_text(const char* title) {
  textcolor(pen(&plotattr::textpen, palette::standard().black));
  set_text_units();
  if (title) {
    setfont(font_selector(), text_size1(), 0, 0);
    textalign(0.5, 0);
    textat((frame.xmin + frame.xmax) / 2, range.ymin + 0.2 * textunity, title);
  }
  // Turned labels are aligned by their end, so that they hang down from the axis; a logarithmic
  // axis turns them whatever the attribute says.
  if ((attr && attr->xturn) || logx) {
    setfont(font_selector(), text_size2(), 0, 90);
    textalign(1, 0.5);
  } else {
    setfont(font_selector(), text_size2(), 0, 0);
    textalign(0.5, 1);
  }
}

// The counterpart of xaxis_text(), with the same duty of leaving units, font and alignment ready.
// The title is turned by 90 degrees and centred on the frame's height.
void drawing::yaxis_text(const char* title) {
  textcolor(pen(&plotattr::textpen, palette::standard().black));
  set_text_units();
  if (title) {
    setfont(font_selector(), text_size1(), 0, 90);
    textalign(0.5, 0);
    textat(range.xmin + 1.2 * textunitx, (frame.ymin + frame.ymax) / 2, title);
  }
  // Without attributes the labels lie flat, unlike those along x a choice that is on by default; a
  // logarithmic axis forces it.
  if ((attr ? attr->yflat != 0 : true) || logy) {
    setfont(font_selector(), text_size2(), 0, 0);
    textalign(1, 0.5);
  } else {
    setfont(font_selector(), text_size2(), 0, 90);
    textalign(0.5, 0);
  }
}

void drawing::top_title(const char* title) {
  if (!title) return;
  setfont(font_selector(), text_size1(), 0, 0);
  textcolor(pen(&plotattr::textpen, palette::standard().black));
  textalign(0.5, -1);
  moveto((frame.xmin + frame.xmax) / 2, frame.ymax);
  text(title);
}

// The font and size are fixed here and ignore the attributes. The positions are plain coordinates,
// so the two lines sit about the middle when the scale runs from 0 to 1.
void drawing::message2(const char* text1, const char* text2) {
  setfont(1, 7, 0, 0);
  textalign(0.5, 0.5);
  textcolor(palette::standard().gray90);
  textat(0.5, 0.6, text1);
  textat(0.5, 0.4, text2);
}

// Styles 4 and 5 join the two sides of the frame with a grid line; the others fall through to
// minortick(). With sides at 0 and 100 and an offset of 2, style 4 runs from 2 to 98 and style 5
// from -2 to 102.
void drawing::majortick(int style, const dpoint& p0, const dpoint& p1, double dx, double dy) {
  dpoint d{dx, dy};
  switch (style) {
    case 4:
      segment(p0 + d, p1 - d);
      break;
    case 5:
      segment(p0 - d, p1 + d);
      break;
    default:
      minortick(style, p0, p1, dx, dy);
  }
}

// With a positive offset, styles 0, 1 and 4 point into the frame and 2, 3 and 5 out of it; 0 and 2
// mark the p0 side alone. An unknown style draws nothing.
void drawing::minortick(int style, const dpoint& p0, const dpoint& p1, double dx, double dy) {
  dpoint d{dx, dy};
  switch (style) {
    case 0:
      segment(p0, p0 + d);
      break;
    case 1:
    case 4:
      segment(p0, p0 + d);
      segment(p1, p1 - d);
      break;
    case 2:
      segment(p0, p0 - d);
      break;
    case 3:
    case 5:
      segment(p0, p0 - d);
      segment(p1, p1 + d);
      break;
    default:
      break;
  }
}

void drawing::linxaxis(const char* title) { linear_axis(true, title); }
void drawing::linyaxis(const char* title) { linear_axis(false, title); }
void drawing::logxaxis(const char* title) { log_axis(true, title); }
void drawing::logyaxis(const char* title) { log_axis(false, title); }

// One linear axis: along x at the bottom of the frame, or along y at its left.
bool drawing::scaled_labels(const tickrec& t) {
  // Exponents from -1 to 2 read plainly as they are; beyond them the largest label decides.
  if (t.exponent >= -1 && t.exponent <= 2) return false;
  // Ticks of a small step whose largest label still reads plainly (0.005 .. 0.045) keep
  // the plain form: else a range just below 0.5 would switch to "e-2" and 0 .. 45 where
  // one just above it reads 0 .. 0.5, as the frames of one movie do.
  const double top = std::max(std::fabs(static_cast<double>(t.first)), std::fabs(static_cast<double>(t.last))) *
                     std::fabs(t.mantissa) * t.power;
  return !(top >= 0.01 && top < 1000);
}

// Tick values come from limits, while their positions across the axis come from frame. The title
// helper runs first because the lengths below use the text units it sets.
void drawing::linear_axis(bool along_x, const char* title) {
  if (along_x) xaxis_text(title);
  else yaxis_text(title);
  double tx = textunitx, ty = textunity;
  double lo = along_x ? limits.xmin : limits.ymin, hi = along_x ? limits.xmax : limits.ymax;
  int divisions = attr ? (along_x ? attr->xdivisions : attr->ydivisions) : 5;
  bool minor = attr ? (along_x ? attr->xminor : attr->yminor) > 0 : true;
  int style = attr ? attr->frames : 3;
  tickrec t = tickstep(lo, hi, divisions, 0.01);
  double unit = along_x ? ty : tx;  // tick lengths run across the axis
  double minor_len = 0.2 * unit, major_len = 0.4 * unit, tol = 0.01 * (along_x ? tx : ty);
  setcolor(pen(&plotattr::axispen, palette::standard().blue));
  textcolor(pen(&plotattr::textpen, palette::standard().black));
  double X0 = frame.xmin, Y0 = frame.ymin, X1 = frame.xmax, Y1 = frame.ymax;
  double factor = t.power;
  // In the scaled form the power moves out of the labels into one "e" text at the axis's end: with
  // mantissa 2, power 1000 and exponent 3, tick 4 stands at 8000 and is labelled 8.
  if (scaled_labels(t)) {
    bstring e;
    e.assign(format_text("e%d", t.exponent).c_str());
    if (along_x) textat(X1, Y0 - 2 * ty, e.c_str());
    else textat(X0 - 3 * tx, Y1, e.c_str());
    factor = 1;
  }
  double step = t.mantissa * t.power;
  const double shown_step = t.mantissa * factor;
  const int digits = label_digits(
      shown_step, std::max(std::fabs(static_cast<double>(t.first)), std::fabs(static_cast<double>(t.last))) * shown_step);
  bstring label;
  // Each value is the index times the step, not a running sum, so rounding errors do not pile up
  // along the axis.
  for (int64_t i = t.first; i <= t.last; ++i) {
    double v = step * static_cast<double>(i);
    label.from_real(static_cast<double>(i) * shown_step, digits, true, false);
    label.trim();
    if (along_x) textat(v, Y0 - 0.5 * ty, label.c_str());
    else textat(X0 - 0.5 * tx, v, label.c_str());
  }
  double start = along_x ? X0 : Y0, end = along_x ? X1 : Y1;
  // Starting one step early yields the minor ticks before the first major one. With step 10, first
  // 1, five subdivisions and the frame starting at 3, index 0 gives 4, 6 and 8, while its own
  // major tick at 0 and the minor one at 2 are dropped.
  for (int64_t j = static_cast<int64_t>(t.first) - 1; j <= t.last; ++j) {
    double v = step * static_cast<double>(j);
    if (v - start > -tol) {
      if (along_x) majortick(style, {v, Y0}, {v, Y1}, 0, major_len);
      else majortick(style, {X0, v}, {X1, v}, major_len, 0);
    }
    if (!minor) continue;
    for (int k = 1; k < t.subdivisions; ++k) {
      double w = v + k * step / t.subdivisions;
      if (w - start > -tol && w - end < tol) {
        if (along_x) minortick(style, {w, Y0}, {w, Y1}, 0, minor_len);
        else minortick(style, {X0, w}, {X1, w}, minor_len, 0);
      }
    }
  }
}

// One logarithmic axis: decade ticks labelled "1e<k>", sub-decade ticks with their multiplier.
void drawing::log_axis(bool along_x, const char* title) {
  // Positions are natural logarithms, so the frame's ends are too, and decade k stands at k times
  // ln 10.
  if (along_x) xaxis_text(title);
  else yaxis_text(title);
  double tx = textunitx, ty = textunity;
  double X0 = frame.xmin, Y0 = frame.ymin, X1 = frame.xmax, Y1 = frame.ymax;
  double lo = along_x ? X0 : Y0, hi = along_x ? X1 : Y1;
  decaderec d = decades(lo, hi, 10);
  // k ln 10 and ln 10^k may differ in the last bit: a decade on the axis's end stays on it.
  double slack = 1e-9 * (hi - lo);
  double len = along_x ? 0.2 * ty : 0.2 * tx;
  int style = attr ? attr->frames : 3;
  textcolor(pen(&plotattr::textpen, palette::standard().black));
  setcolor(pen(&plotattr::axispen, palette::standard().blue));
  auto mark = [&](double v, const char* text, bool major) {
    dpoint at = along_x ? dpoint{v, Y0 - 0.5 * ty} : dpoint{X0 - 0.5 * tx, v};
    textat(at.x, at.y, text);
    dpoint p0 = along_x ? dpoint{v, Y0} : dpoint{X0, v}, p1 = along_x ? dpoint{v, Y1} : dpoint{X1, v};
    double dx = along_x ? 0 : len, dy = along_x ? len : 0;
    if (major) majortick(style, p0, p1, dx, dy);
    else minortick(style, p0, p1, dx, dy);
  };
  for (int64_t k = d.first; k <= d.last; ++k) {
    double v = static_cast<double>(k) * std::numbers::ln10;
    if (lo - slack <= v && v <= hi + slack) mark(v, format_text("1e%d  ", static_cast<int>(k)).c_str(), true);
    // Sub-decades are tested apart from their decade, since one can be on the axis when the decade
    // is not: on an axis from 200, 100 falls off but multiplier 5 stands at ln 100 + ln 5 and is
    // labelled 5.
    for (int j = 1; j < subdecades::kCount[d.density]; ++j) {
      int m = subdecades::kMultiplier[d.density][j];
      double w = v + std::log(static_cast<double>(m));
      if (lo - slack <= w && w <= hi + slack) mark(w, format_text("%d", m).c_str(), false);
    }
  }
}

// The x range is taken from the first and last elements, not searched for, so x should be in
// ascending order; y is scanned for its extremes.
void drawing::quickplot(const dvector& x, const dvector& y, int flags, const char* xtitle, const char* ytitle) {
  if (x.len < 1) return;
  auto [ymin, ymax] = y.min_max();
  setscale(x[1], ymin, x[x.len], ymax, flags, false);
  draw_axes(xtitle, ytitle);
  // The axes leave their own colour set, so the curve's pen is chosen after them.
  setcolor(pen(&plotattr::curvepen, palette::standard().black));
  polyline_xy(x, y);
}
