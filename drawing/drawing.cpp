// The canvas: construction and binding, list selection, primitive emitters and the world-to-list mapping.
#include "drawing/drawing.h"

#include <cmath>
#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/boundwindow.h"
#include "drawing/drawlist.h"
#include "drawing/drawtrace.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"

// Shared by the canvases that have no width of their own; being atomic, it can be set and read
// from several threads without a lock.
std::atomic<uint16_t> drawing::pen_width{1};

drawing::drawing() {
  projection.identity();
  transform2.identity();
  init();
  account_bytes(static_cast<int64_t>(sizeof(drawing)));
}

// init comes first because bind needs the page it creates; bind then moves current from the plot
// list to the grid list when a window is given.
drawing::drawing(boundwindow* w, plotattr* a) {
  projection.identity();
  transform2.identity();
  init();
  bind(w, a);
  account_bytes(static_cast<int64_t>(sizeof(drawing)));
}

// The page pointer is cleared before the window lets go of it. The binding is dropped only if it
// still points at this canvas, as another canvas may have bound the window since. The window must
// still be alive here.
drawing::~drawing() {
  account_bytes(-static_cast<int64_t>(sizeof(drawing)));
  if (page) {
    page->destroy();
    delete page;
    page = nullptr;
  }
  if (window && window->page_binding == &page) window->page_binding = nullptr;
}

void drawing::init() {
  attr = nullptr;
  kind = 0;
  window = nullptr;
  logx = logy = log3x = log3y = log3z = equalz = 0;
  logmask = 0;
  // A page already there is kept, so calling init again neither leaks nor replaces it.
  if (!page) page = new PageList;
  // List kind 0 is the plot list: an emitter before any uselist lands there.
  current = page->PlotList;
}

void drawing::bind(boundwindow* w, plotattr* a) {
  attr = a;
  kind = 0;
  window = w;
  if (w) {
    // The window gets the address of the field, not of the page, so it sees whatever page the
    // field holds later.
    w->page_binding = &page;
    current = page->GridList;
    kind = 1;
  }
}

void drawing::redraw() {
  if (window) window->refresh();
}

void drawing::warning(const char*) {}

int drawing::uselist(int k) {
  if (drawtrace::drawing >= 2) std::fprintf(thread_out(), "DRAWING USELIST %d\n", k);
  kind = k;
  // A k outside 0 to 2 leaves current as it was.
  if (k >= 0 && k <= 2) current = page->list(k);
  if (!window) return 0;
  // The label list also turns on the grid list's bit: both share the pane's right side.
  window->list_mask |= k == 0 ? 1 : k == 1 ? 2 : k == 2 ? 3 : 0;
  return 1;
}

// 1 gives 'a', 26 gives 'z', 27 gives 'A' and 52 gives 'Z'; 53 starts again at 'a'.
char drawing::labelchar(int i) {
  if (i <= 26) return static_cast<char>(i + 96);
  if (i <= 52) return static_cast<char>(i + 38);
  return static_cast<char>(i + 44);
}

// 9 gives '9' and 10 gives 'A' (10 + 55 = 65), as in hexadecimal digits.
char drawing::digitchar(int d) { return static_cast<char>(d <= 9 ? d + '0' : d + 55); }

// A width of 0 is stored as 1, and the stored value is what comes back.
int drawing::setpenwidth(int w) {
  pen_width.store(static_cast<uint16_t>(w == 0 ? 1 : w));
  return pen_width.load();
}

// With originx 2 and spanx 4, x = 3 maps to 0.25. The spans start at 0 and are divisors here, so a
// scale must be set before anything is mapped.
spoint drawing::map_xy(double x, double y) const {
  return spoint{static_cast<float>((x - originx) / spanx), static_cast<float>((y - originy) / spany)};
}

// Takes natural logarithms of the flagged coordinates, which must be above 0. The origin and span
// of such an axis must be in log units too, since map_xy applies them afterwards.
spoint drawing::map_xy_log(double x, double y, int flags) const {
  if (flags & kLogX) x = std::log(x);
  if (flags & kLogY) y = std::log(y);
  return map_xy(x, y);
}

void drawing::setcolor(int index) { current->color(index, linewidth(), 0); }
void drawing::setpen(int index, int width, int style) { current->color(index, width, style); }

// Without attributes each level gets the standard palette's black. Line and text colour are set
// together, so a label written next matches its line.
void drawing::levelcolor(int i, int n) {
  int c = attr ? attr->levelcolor(i, n) : palette::standard().black;
  current->color(c, linewidth(), 0);
  current->txcolor(c);
}

void drawing::textcolor(int index) { current->txcolor(index); }

void drawing::setfont(int family, int size, int style, int angle) {
  // An angle of -90 has this bit set and goes out as 270, while 90 passes unchanged.
  if (angle & 0x8000) angle += 360;  // a negative 16-bit angle
  current->txfont(family, size, style, angle);
}

void drawing::textalign(double fx, double fy) { current->txcenter(static_cast<float>(fx), static_cast<float>(fy)); }
void drawing::noclip() { current->unclip(); }

void drawing::cliprect(const dbox& r) {
  spoint a = map_xy(r.xmin, r.ymin), b = map_xy(r.xmax, r.ymax);
  current->clipwin(srect{{a.x, a.y, b.x, b.y}});
}

// Goes by the canvas's own logx and logy instead of flags from the caller, and works on a copy so
// that r keeps its values. Limits on a log axis must be above 0.
void drawing::logcliprect(const dbox& r) {
  dbox c = r;
  if (logx) {
    c.xmin = std::log(c.xmin);
    c.xmax = std::log(c.xmax);
  }
  if (logy) {
    c.ymin = std::log(c.ymin);
    c.ymax = std::log(c.ymax);
  }
  cliprect(c);
}

void drawing::moveto(double x, double y) { current->moveto(map_xy(x, y)); }
void drawing::logmoveto(double x, double y, int flags) { current->moveto(map_xy_log(x, y, flags)); }
void drawing::lineto(double x, double y) { current->drawto(map_xy(x, y)); }
void drawing::loglineto(double x, double y, int flags) { current->drawto(map_xy_log(x, y, flags)); }
void drawing::line(double x0, double y0, double x1, double y1) { current->line(map_xy(x0, y0), map_xy(x1, y1)); }
void drawing::logline(const dpoint& p, const dpoint& q, int flags) { logline_xy(p.x, p.y, q.x, q.y, flags); }
void drawing::logline_xy(double x0, double y0, double x1, double y1, int flags) {
  current->line(map_xy_log(x0, y0, flags), map_xy_log(x1, y1, flags));
}

// s goes both to the list and to a %s format, so the callers keep null away from here.
void drawing::put_text(const char* s) {
  current->text(s);
  if (drawtrace::drawing >= 2) std::fprintf(thread_out(), "DRAWING TEXT list %d: %s\n", kind, s);
}

void drawing::text(const char* s) {
  if (s) put_text(s);
}

// A null s still moves the position; just the text is left out.
void drawing::textat(double x, double y, const char* s) {
  current->moveto(map_xy(x, y));
  if (s) put_text(s);
}

void drawing::logtextat(double x, double y, const char* s, int flags) {
  current->moveto(map_xy_log(x, y, flags));
  if (s) put_text(s);
}

// An empty text is skipped like a null one, though the move is still written.
void drawing::labelat(const dpoint& p, const char* s) {
  current->moveto(map_point(p));
  if (s && *s) put_text(s);
}

void drawing::labelat(const dpoint& p, const bstring& s) { labelat(p, s.c_str()); }

namespace {
// The corners keep the order they are given in; nothing is sorted here.
srect rect_of(const spoint& a, const spoint& b) { return srect{{a.x, a.y, b.x, b.y}}; }
}  // namespace

void drawing::draw_frame(const dbox& r) { current->rect(rect_of(map_xy(r.xmin, r.ymin), map_xy(r.xmax, r.ymax)), DLrect); }
void drawing::logrect(const dpoint& p, const dpoint& q, int flags) {
  current->rect(rect_of(map_point_log(p, flags), map_point_log(q, flags)), DLrect);
}
void drawing::fillrect(const dbox& r) {
  current->rect(rect_of(map_xy(r.xmin, r.ymin), map_xy(r.xmax, r.ymax)), DLrectfill);
}
void drawing::ellipse(const dbox& r) { current->rect(rect_of(map_xy(r.xmin, r.ymin), map_xy(r.xmax, r.ymax)), DLellipse); }
void drawing::fillellipse(const dbox& r) {
  current->rect(rect_of(map_xy(r.xmin, r.ymin), map_xy(r.xmax, r.ymax)), DLellipsefill);
}
// Only the box goes through the scale; the two angles are narrowed to float and passed on as they
// are.
void drawing::arc(const dbox& r, double start, double end) {
  current->arc(rect_of(map_xy(r.xmin, r.ymin), map_xy(r.xmax, r.ymax)), static_cast<float>(start),
               static_cast<float>(end), DLarc);
}
void drawing::pie(const dbox& r, double start, double end) {
  current->arc(rect_of(map_xy(r.xmin, r.ymin), map_xy(r.xmax, r.ymax)), static_cast<float>(start),
               static_cast<float>(end), DLarcfill);
}
