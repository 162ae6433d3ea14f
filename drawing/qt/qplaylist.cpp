// The screen replay: display-list commands turned into painter calls in device pixels.
#include "drawing/qt/qplaylist.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "drawing/command_words.h"
#include "drawing/drawlist.h"
#include "drawing/drawtrace.h"
#include "drawing/palette.h"
#include "drawing/qt/script_text.h"
#include "drawing/saturate.h"

namespace {
// Plays a display list through a QPainter in device pixels. replay passes over empty lists;
// replay1 marks the list busy, resets pens, brush and text state, builds the transform and then
// carries out one command after another until DLend. Float points go through the base class's
// clipping and transform, while the integer commands already hold device units. Lines are drawn
// with whatever pen the painter has, so filled shapes and text put line_pen_ back when they are
// done.
constexpr double kRadian = 0.017453292;

QColor rgb_of(const palette& pal, int index) { return QColor::fromRgb(0xFF000000u | pal.color(index)); }

lpoint read_point(command_words& data) {
  int32_t x = static_cast<int32_t>(data.word());
  return lpoint{x, static_cast<int32_t>(data.word())};
}

// Sorts the corners, so a is the top left and b the bottom right whichever way round the list
// stores them.
void read_rectp(command_words& data, lpoint& a, lpoint& b) {
  lpoint p = read_point(data), q = read_point(data);
  a = lpoint{std::min(p.x, q.x), std::min(p.y, q.y)};
  b = lpoint{std::max(p.x, q.x), std::max(p.y, q.y)};
}

// Arc angles in sixteenths of a degree, as the painter takes them.
int sixteenths(double radians) { return saturate_int(radians * 16 / kRadian); }
}  // namespace

void qplaylist::replay(drawlist* list, QPainter& painter, int left, int top, int right, int bottom, const dbox& view,
                       bool print) {
  if (drawlist::empty(list)) return;
  replay1(*list, painter, left, top, right, bottom, view, print);
}

// Pairs xmin with ymax for the top left corner because list y grows upwards. On false, a and b may
// not both be set, so callers have to test the result before drawing.
bool qplaylist::device_rect(const srect& r, lpoint& a, lpoint& b) const {
  return to_device(spoint{r.xmin, r.ymax}, a) && to_device(spoint{r.xmax, r.ymin}, b);
}

// A line's width in device pixels: below 1024 pixels the unit is 0, which draws the
// thinnest line; a wider pen still widens the line there, one pixel per unit.
int qplaylist::pen_pixels(int width) const { return pen_unit_ > 0 ? pen_unit_ * width : width > 1 ? width : 0; }

void qplaylist::set_color(QPainter& painter, uint32_t word) {
  // The top byte is the width, and both 0 and 1 there mean 1: 0x03000005 is index 5 with width 3.
  int width = word > 0x1FFFFFFu ? static_cast<int>(word >> 24) : 1;
  int index = static_cast<int>(word & 255);
  if (index != linecolor) {
    QColor c = rgb_of(*pal, index);
    line_pen_.setColor(c);
    edge_pen_.setColor(c);
    line_pen_.setWidth(pen_pixels(width));
    // The painter keeps its own copy of a pen, so a change to line_pen_ has no effect until it is
    // set again.
    painter.setPen(line_pen_);
    linecolor = static_cast<int16_t>(index);
    line_width_ = width;
  } else if (width != line_width_) {
    line_pen_.setWidth(pen_pixels(width));
    painter.setPen(line_pen_);
    line_width_ = width;
  }
  if (index != fillcolor) {
    solid_.setColor(rgb_of(*pal, index));
    painter.setBrush(solid_);
    fillcolor = static_cast<int16_t>(index);
  }
}

// Filled shapes take the solid brush and the thin edge pen; lines get their pen back after.
void qplaylist::fill_shape(QPainter& painter) {
  painter.setBrush(solid_);
  painter.setPen(edge_pen_);
}

void qplaylist::line_shape(QPainter& painter) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(line_pen_);
}

int qplaylist::to_polygon(const lpointvector& points, int n) {
  // The buffer only grows and may hold older points beyond n, so callers must draw with the
  // returned count and not with its size. Source points count from 1, polygon points from 0.
  if (polygon_.size() < n) polygon_.resize(n);
  for (int i = 0; i < n; ++i) polygon_[i] = QPoint(points.buf[i + 1].x, points.buf[i + 1].y);
  return n;
}

void qplaylist::draw_text(QPainter& painter, drawlist& list, int count) {
  list.get_text(count, textbuf);
  text_ = script_text(textbuf.c_str(), textbuf.len);
  int x = device_.x, y = device_.y;
  double c = cosa, s = sina;
  if (fx != 0 || fy != 0) {
    double w = painter.fontMetrics().horizontalAdvance(text_);
    // The shift follows the text's own direction. At angle 0, a width of 100 with fx 0.5 moves the
    // start 50 pixels left, and fy 1 lowers the baseline by the whole ascent; at 90 degrees the
    // same fx moves the start 50 pixels down instead.
    double d = fy >= 0 ? fy * ascent : -fy * descent;
    x = saturate_int(x - saturate_int(w * fx * c) + saturate_int(d * s));
    y = saturate_int(y + saturate_int(w * fx * s) + saturate_int(d * c));
  }
  if (rotated_) {
    painter.save();
    // A rotation that leaves the point (x, y) where it is, so the text turns about its own start.
    // It replaces the world transform, which the save and restore around it bring back.
    painter.setWorldTransform(QTransform(c, -s, s, c, (1 - c) * x - y * s, (1 - c) * y + x * s));
  }
  painter.setPen(text_pen_);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(x, y, text_);
  painter.setPen(line_pen_);
  if (rotated_) painter.restore();
}

void qplaylist::replay1(drawlist& list, QPainter& painter, int left, int top, int right, int bottom, const dbox& view,
                        bool print) {
  TRACE("qplaylist::replay1");
  require_gui_thread("qplaylist::replay1");
  // A list has a single read position, so a second replay of it, started while one is running,
  // would upset both.
  if (list.busy) raise_uncle("Busy Drawlist in Replay1");
  // The mark is ours from here: an error ends the replay with the list readable again.
  struct busy_mark {
    drawlist& list;
    bool finished = false;
    ~busy_mark() {
      list.busy = nullptr;
      if (!finished) list.end_read();
    }
  } mark{list};
  list.busy = this;
  list.rewind();

  line_pen_ = QPen(Qt::black);
  // Width 0 is Qt's cosmetic pen, one pixel wide under whatever transform is set.
  edge_pen_ = QPen(Qt::black, 0);
  text_pen_ = QPen(Qt::black, 0);
  solid_ = QBrush(Qt::black, Qt::SolidPattern);
  // -1 matches no palette index, so the first colour command sets both pen and brush.
  linecolor = textcolor = fillcolor = -1;
  line_width_ = -1;
  key_ = 0;
  fontkey = 0;
  fx = fy = 0;
  cosa = 1;
  sina = 0;
  rotated_ = false;
  print_ = print;
  device_ = lpoint{0, 0};
  current_ = spoint{0, 0};

  // The edges are inclusive: 0 to 799 is 800 pixels. left and top count only towards the size;
  // they do not shift the drawing.
  int width = right - left + 1, height = bottom - top + 1;
  set_transform(width, height, view);
  // Whole-number division: with factor 1, 800 pixels give 0, 1600 give 1 and 2048 give 2.
  pen_unit_ = (linewidth_setting * std::max(width, height)) / 1024;

  drawtrace::replay trace(list, print ? "PRINT" : "SCREEN", view.xmin, view.ymin, view.xmax, view.ymax);
  lpoint a, b;
  for (;;) {
    int count = 0;
    int op = list.get_command(count);
    if (op == DLend) break;
    trace.command(op, count);
    command_words data(list, count);
    switch (op) {
      case DLcolorop:
        set_color(painter, data.word());
        break;
      case DLtxcolor: {
        int index = static_cast<int>(data.word() & 255);
        if (index != textcolor) {
          text_pen_.setColor(rgb_of(*pal, index));
          textcolor = static_cast<int16_t>(index);
        }
        break;
      }
      case DLmove:
        current_ = data.point();
        // device_ follows only to points inside the window, whereas current_ keeps the true point,
        // from which a later draw may enter it.
        if (clipf.contains(current_) && to_device(current_, a)) device_ = a;
        break;
      case DLmovep:
        device_ = read_point(data);
        break;
      case DLdraw:
      case DLline: {
        // p is initialised before q, so DLline takes its start from the first point in the list.
        spoint p = op == DLline ? data.point() : current_;
        spoint q = data.point(), s, e;
        bool numbers = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(q.x) && std::isfinite(q.y);
        int r = numbers ? clipf.clip_segment(s, e, p, q) : 4;
        if (r != 4 && to_device(s, a) && to_device(e, b)) {
          // A draw whose start was not cut goes on from the pixel where the last one ended, which
          // keeps joined lines free of gaps.
          if (op == DLline || (r & 1)) device_ = a;
          painter.drawLine(device_.x, device_.y, b.x, b.y);
          device_ = b;
        }
        current_ = q;
        break;
      }
      case DLdrawp:
      case DLlinep: {
        lpoint p = op == DLlinep ? read_point(data) : device_;
        lpoint q = read_point(data);
        int r = clipi.clip_segment(a, b, p, q);
        if (r != 4) painter.drawLine(a.x, a.y, b.x, b.y);
        // After DLdrawp the unclipped end is kept, so that the next one is clipped along its true
        // direction.
        device_ = op == DLlinep && r != 4 ? b : q;
        break;
      }
      case DLrect:
      case DLrectfill:
      case DLrectp:
      case DLrectfillp: {
        bool ok = true;
        if (op == DLrect || op == DLrectfill) {
          spoint lo = data.point(), hi = data.point();
          ok = device_rect(srect{{lo.x, lo.y, hi.x, hi.y}}, a, b);
        } else {
          read_rectp(data, a, b);
        }
        int l = std::max(a.x, clipi.xmin), t = std::max(a.y, clipi.ymin);
        int r = std::min(b.x, clipi.xmax), btm = std::min(b.y, clipi.ymax);
        // The sides were pulled in to the window above, so this also drops rectangles that lie
        // wholly outside it.
        if (!ok || l >= r || t >= btm) break;
        if (op == DLrect || op == DLrectp) {
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(l, t, r - l, btm - t);
        } else {
          fill_shape(painter);
          painter.drawRect(l, t, r - l, btm - t);
          line_shape(painter);
        }
        break;
      }
      case DLellipse:
      case DLellipsefill:
      case DLellipsep:
      case DLellipsefillp:
      case DLarc:
      case DLarcfill:
      case DLarcp:
      case DLarcfillp: {
        bool ok = true;
        if (op == DLellipse || op == DLellipsefill || op == DLarc || op == DLarcfill) {
          spoint lo = data.point(), hi = data.point();
          ok = device_rect(srect{{lo.x, lo.y, hi.x, hi.y}}, a, b);
        } else {
          read_rectp(data, a, b);
        }
        // Holds only while the four arc codes are numbered above the four ellipse codes.
        bool arc = op >= DLarc;
        double from = arc ? data.number() : 0, to = arc ? data.number() : 0;
        if (!ok) break;
        QRect box(a.x, a.y, b.x - a.x, b.y - a.y);
        bool fill = op == DLellipsefill || op == DLellipsefillp || op == DLarcfill || op == DLarcfillp;
        if (fill)
          fill_shape(painter);
        else
          painter.setBrush(Qt::NoBrush);
        // The painter takes a start and a span, not an end, hence to - from. A quarter circle from
        // 0 is a span of 90 * 16 = 1440.
        if (!arc)
          painter.drawEllipse(box);
        else if (fill)
          painter.drawPie(box, sixteenths(from), sixteenths(to - from));
        else
          painter.drawArc(box, sixteenths(from), sixteenths(to - from));
        if (fill) line_shape(painter);
        break;
      }
      case DLpoly:
      case DLpolyfill:
      case DLpolyp:
      case DLpolyfillp: {
        int n = data.left();
        int k;
        if (op == DLpoly || op == DLpolyfill) {
          list.get_points(n, fpoints);
          k = clip_points(fpoints, ipoints);
        } else {
          // Integer points need no transform, just clipping to clipi. Both branches leave their
          // result in ipoints for the shared drawing below.
          list.get_pointsp(n, ipoints2);
          k = clip_pointsp(ipoints2, ipoints);
        }
        data.take(2 * (n / 2));
        if (k <= 0) break;
        to_polygon(ipoints, k);
        if (op == DLpoly || op == DLpolyp) {
          painter.setBrush(Qt::NoBrush);
          painter.drawPolyline(polygon_.constData(), k);
        } else {
          fill_shape(painter);
          // Odd-even filling leaves areas that the outline encloses twice unfilled.
          painter.drawPolygon(polygon_.constData(), k, Qt::OddEvenFill);
          line_shape(painter);
        }
        break;
      }
      case DLprint:
        if (count <= 0) break;
        draw_text(painter, list, count);
        data.take(count);
        break;
      case DLclipwin:
      case DLclipwinp: {
        if (op == DLclipwin) {
          spoint lo = data.point(), hi = data.point();
          // With the sizes below this becomes a single pixel at y -1, just above row 0.
          if (!device_rect(srect{{lo.x, lo.y, hi.x, hi.y}}, a, b)) a = b = lpoint{0, -1};  // no place: clip all away
          // The + 1 takes in the pixels on the far edges: x from 10 to 20 is 11 wide. Unlike in
          // the EPS replay, a new window replaces the one before.
          painter.setClipRect(a.x, a.y, b.x - a.x + 1, b.y - a.y + 1);
        } else {
          read_rectp(data, a, b);
          painter.setClipRect(a.x, a.y, b.x - a.x, b.y - a.y);
        }
        break;
      }
      case DLunclip:
        painter.setClipping(false);
        break;
      case DLtxfont: {
        uint32_t w = data.word();
        int family = static_cast<int>(w >> 24);
        int divisor = static_cast<int>((w >> 16) & 255);
        int style = static_cast<int>((w >> 12) & 7);
        int angle = static_cast<int>(w & 4095);
        // The angle takes effect even when the divisor is 0 and the font stays.
        rotated_ = angle != 0;
        cosa = rotated_ ? static_cast<float>(std::cos(angle * kRadian)) : 1.0f;
        sina = rotated_ ? static_cast<float>(std::sin(angle * kRadian)) : 0.0f;
        // A size divisor of 0 names no size: the font in use stays.
        if (divisor == 0) break;
        // Printing sizes text from a fixed 500 instead of the view's height: divisor 50 gives 10
        // there, and 12 on a view 600 pixels high.
        double base = print ? 500.0 : static_cast<double>(yscale);
        getfont(painter, family, saturate_int(base / divisor + 0.499), style, print);
        break;
      }
      case DLtxcenter:
        fx = data.number();
        fy = data.number();
        break;
      case DLflood:
        // No break follows: these three cases rely on raise_trap not returning.
        raise_trap("FLOOD NOT SUPPORTED");
      case DLgetimage:
        raise_trap("GETIMAGE NOT SUPPORTED");
      case DLputimage:
        raise_trap("PUTIMAGE NOT SUPPORTED");
      default:
        break;  // dots, reserved codes and codes beyond the table are skipped with their words
    }
  }
  // Reached only after DLend. An exception leaves it false, and the guard then ends the read as
  // well as clearing the busy mark.
  mark.finished = true;
}
