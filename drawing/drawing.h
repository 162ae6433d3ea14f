// The drawing canvas: world coordinates onto the three display lists of a page.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/spointvector.h"
#include "baselib/numerics/boundsrec.h"
#include "baselib/numerics/dbox.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/drotation.h"

// Forward declarations are enough because this header names these types only behind pointers,
// references and a pointer to member. A member held by value would need the full definition.
class bfilio;
class boundwindow;
class bstring;
class bstringvector;
class bvector;
class drawlist;
class dvector;
class PageList;
class plotattr;
class viewrec;

// Result of drawing::tickstep: ticks at mantissa * power * i for i = first .. last.
struct tickrec {
  // With mantissa 2, power 0.1, first -1 and last 3 the ticks stand at -0.2, 0, 0.2, 0.4 and 0.6:
  // both ends count. The defaults describe a single tick at 0.
  double mantissa = 1;
  double power = 1;
  int32_t first = 0;
  int32_t last = 0;
  int32_t zero = 0;
  int32_t exponent = 0;
  int32_t subdivisions = 5;
};

// Result of drawing::decades: decade exponents and the density of sub-decade ticks (1-4).
struct decaderec {
  // Both are powers of ten, not values: first -2 and last 3 span 0.01 to 1000.
  int32_t first = 0;
  int32_t last = 0;
  int32_t density = 1;
};

// A caller sets a scale, picks a list with uselist, then emits primitives. The basic 2-D emitters
// map their world points with the origin and span and append a command to the current list, so
// colour, font and clip commands affect the list that was current when they were given. The canvas
// owns its page, while the window and the attributes are borrowed and are not deleted with it.
// Those emitters take no lock, so one canvas should be drawn on by one thread at a time.
class drawing {
 public:
  // Log flags: bit value 1 x, 2 y (and 4 z in 3-D).
  enum { kLogX = 1, kLogY = 2, kLogZ = 4 };

  // Starts with no window and no attributes, and with the plot list current.
  drawing();
  // With a window the grid list is current afterwards; with a null window the plot list stays
  // current, as in the default constructor.
  drawing(boundwindow* window, plotattr* attributes);
  virtual ~drawing();
  // A copy would hold the same page, and both destructors would delete it. As this also rules out
  // moving, the address of the page field given to the window stays valid for the life of the
  // canvas.
  drawing(const drawing&) = delete;
  drawing& operator=(const drawing&) = delete;

  // Passes the request to the bound window and does nothing without one.
  virtual void redraw();
  // The base canvas drops the text; a derived canvas can override this to show it.
  virtual void warning(const char* text);

  // Clears the attributes, the window and the log flags and makes the plot list current. An
  // existing page, the scale, the projections and the pen width are left alone. The window is
  // forgotten without being told, so its page binding stays in place.
  void init();
  // Both pointers are kept, not copied from, so the objects must live as long as the canvas uses
  // them. Either may be null.
  void bind(boundwindow* window, plotattr* attributes);
  void setattr(plotattr* attributes) { attr = attributes; }
  // Makes list kind 0, 1 or 2 current; 1 when a window is bound.
  int uselist(int kind);
  // The pointer follows the latest uselist, bind or init, so fetch it again after one of these
  // instead of keeping it.
  drawlist* list() const { return current; }

  // Primitive emitters (world or plotting-space coordinates).
  void setcolor(int index);
  // The width is written as given, bypassing linewidth(), so neither the canvas's own width nor
  // the program-wide one applies to it.
  void setpen(int index, int width, int style);
  // Asks the attributes for the colour of level i of n, so setattr or bind must come earlier for
  // anything but black.
  void levelcolor(int i, int n);
  void textcolor(int index);
  void setfont(int family, int size, int style, int angle);
  void textalign(double fx, double fy);
  void noclip();
  void cliprect(const dbox& r);
  // Takes the limits before any logarithm is applied, while cliprect expects them already in
  // plotting space.
  void logcliprect(const dbox& r);
  void moveto(double x, double y);
  void moveto_point(const dpoint& p) { moveto(p.x, p.y); }
  // The flags given here decide which coordinates are logged; logx and logy of the canvas are not
  // looked at. Passing already logged values with a flag set would log them twice.
  void logmoveto(double x, double y, int flags);
  void logmoveto_point(const dpoint& p, int flags) { logmoveto(p.x, p.y, flags); }
  void lineto(double x, double y);
  void lineto_point(const dpoint& p) { lineto(p.x, p.y); }
  void loglineto(double x, double y, int flags);
  void loglineto_point(const dpoint& p, int flags) { loglineto(p.x, p.y, flags); }
  void line(double x0, double y0, double x1, double y1);
  void segment(const dpoint& p, const dpoint& q) { line(p.x, p.y, q.x, q.y); }
  void logline(const dpoint& p, const dpoint& q, int flags);
  void logline_xy(double x0, double y0, double x1, double y1, int flags);
  // Writes at the list's present position, so a move normally comes first. A null text writes
  // nothing.
  void text(const char* text);
  void textat(double x, double y, const char* text);
  void logtextat(double x, double y, const char* text, int flags);
  void logtextat_point(const dpoint& p, const char* text, int flags) { logtextat(p.x, p.y, text, flags); }
  // The position is mapped linearly. On a log axis use logtextat_point, or pass a point that is
  // already logged.
  void labelat(const dpoint& p, const char* text);
  void labelat(const dpoint& p, const bstring& text);
  void draw_frame(const dbox& r);
  void logrect(const dpoint& p, const dpoint& q, int flags);
  void fillrect(const dbox& r);
  void ellipse(const dbox& r);
  void fillellipse(const dbox& r);
  // The box r bounds the full ellipse that the arc is part of, not the arc alone.
  void arc(const dbox& r, double start, double end);
  void pie(const dbox& r, double start, double end);

  // Counts from 1, so the first label is passed as 1, not 0.
  static char labelchar(int i);
  static char digitchar(int d);
  // Changes the width for later commands of the canvases without a width of their own. Commands
  // already in a list keep theirs, because each carries the width it was written with.
  static int setpenwidth(int w);
  static int penwidth() { return pen_width.load(); }
  // The width of this canvas's lines from now on: an item's PENWIDTH, carried by each
  // colour command to every replay (panes, prints, pictures, the plot file). 0 or
  // less: the program-wide width.
  void usepenwidth(int w) { own_pen_width_ = w > 0 ? static_cast<uint16_t>(std::min(w, 255)) : 0; }
  // After usepenwidth(300) this gives 255; after usepenwidth(0) it gives whatever setpenwidth
  // stored last, read afresh at each call.
  int linewidth() const { return own_pen_width_ > 0 ? own_pen_width_ : pen_width.load(); }

  // World (plotting space) to list coordinates.
  spoint map_xy(double x, double y) const;
  spoint map_point(const dpoint& p) const { return map_xy(p.x, p.y); }
  spoint map_xy_log(double x, double y, int flags) const;
  // The result is in list coordinates, so it goes straight to the list and must not be mapped
  // again.
  spoint map_point_log(const dpoint& p, int flags) const { return map_xy_log(p.x, p.y, flags); }

  // Window range and 2-D scales.
  double getwindowaspect(int kind);
  void setrange(const dbox& r, bool adapt);
  void setlimits(double x0, double y0, double x1, double y1, bool adapt);
  void setscale(double x0, double y0, double x1, double y1, int flags, bool equal);
  // The limits go in as two corners, low x and low y first, then high x and high y, not as a pair
  // for each axis.
  void setscale_rect(const dbox& r, int flags, bool equal) { setscale(r.xmin, r.ymin, r.xmax, r.ymax, flags, equal); }
  // Widens the window by 5% on each side and sets the scale; returns the lower y limit.
  double autoscale(const dbox& r, int flags, bool equal);
  void add_margins();

  // Page output.
  void writeplot(bfilio& stream, int n);
  void GUIwriteplot(bfilio& stream, int n);
  void exportplot(const char* name, int type, int width, int option);

  // Ticks, axes and legends.
  static tickrec tickstep(double a, double b, int n, double tol);
  // Whether the labels of these ticks are shown scaled, with their exponent written once.
  static bool scaled_labels(const tickrec& t);
  // The characters a tick label needs so that labels a step apart, up to top in size,
  // read differently (never fewer than the usual 6).
  static int label_digits(double step, double top);
  // Being static, this and the other tick helpers see no canvas: the caller passes the limits
  // itself, and the ticks come back through values.
  static int linearticks(double a, double b, int n, dvector& values, bool extend, bool pin);
  static int logticks(double a, double b, int n, dvector& values, bool extend);
  static decaderec decades(double lo, double hi, int n);
  static int scale_exponent(double v);
  void draw_axes(const char* xtitle, const char* ytitle);
  void xaxis_text(const char* title);
  void yaxis_text(const char* title);
  void top_title(const char* title);
  void message2(const char* text1, const char* text2);
  void majortick(int style, const dpoint& p0, const dpoint& p1, double dx, double dy);
  void minortick(int style, const dpoint& p0, const dpoint& p1, double dx, double dy);
  void linxaxis(const char* title);
  void linyaxis(const char* title);
  void logxaxis(const char* title);
  void logyaxis(const char* title);
  void quickplot(const dvector& x, const dvector& y, int flags, const char* xtitle, const char* ytitle);
  void colorlegend(const dvector& levels, bool maxmin, bool own_exponents, double vmin, double vmax,
                   const bstringvector* lines, int number);
  void legend(const dvector& levels, bool maxmin, bool own_exponents, double vmin, double vmax,
              const bstringvector* lines, int number);
  void legend_lines2(const dvector& levels, bool maxmin, bool own_exponents, bool key, double vmin, double vmax,
                     const char* line1, const char* line2, int number);
  void colorlegend2(const dvector& levels, bool maxmin, bool own_exponents, double vmin, double vmax,
                    const char* line1, const char* line2, int number);
  void legend2(const dvector& levels, bool maxmin, bool own_exponents, double vmin, double vmax, const char* line1,
               const char* line2, int number);
  void legend_core(const dvector& levels, bool maxmin, bool own_exponents, bool key, double vmin, double vmax,
                   const bstringvector* lines, int number);
  void legend_row(double y, double x1, double x2, const char* name, double value, int digits, int exponent);
  void legend_value(double y, double x, double value, int digits, int exponent);

  // Point lists, curves, fills and arrows.
  void polyline(const dpointvector& points);
  void polyline_range(const dpointvector& points, int first, int count);
  void polyline_xy(const dvector& x, const dvector& y);
  void logpolyline(const dpointvector& points, int flags);
  void logpolyline_xy(const dvector& x, const dvector& y, int flags);
  void poly3(const dpoint& p1, const dpoint& p2, const dpoint& p3);
  void fillpoly(const dpointvector& points);
  void fillpoly_xy(const dvector& x, const dvector& y);
  void fillpoly3(const dpoint& p1, const dpoint& p2, const dpoint& p3);
  int map_points(const dpointvector& points);
  int map_points_range(const dpointvector& points, int first, int count);
  int map_xy_vectors(const dvector& x, const dvector& y);
  int map_points_log(const dpointvector& points, int flags);
  int map_xy_vectors_log(const dvector& x, const dvector& y, int flags);
  void curve(const dpointvector& points, dpointvector& labels, const char* label);
  void xycurve(const dvector& x, const dvector& y, dpointvector& labels, const char* label);
  void maskedcurve(const dvector& x, const dvector& y, dpointvector& labels, const char* label, const bvector& marks);
  void maskedcurve_points(const dpointvector& points, dpointvector& labels, const char* label, const bvector& marks);
  void labelcurve(const dpointvector& points, dpointvector& labels, const char* label);
  void fillcell8(const dpoint& p1, const dpoint& p2, const dpoint& p3, const dpoint& p4, const dpoint& p5,
                 const dpoint& p6, const dpoint& p7, const dpoint& p8, int fill, int outline);
  void fillcell6(const dpoint& p1, const dpoint& p2, const dpoint& p3, const dpoint& p4, const dpoint& p5,
                 const dpoint& p6, int fill, int outline);
  void filltri(const dpoint& p1, const dpoint& p2, const dpoint& p3, int fill, int outline);
  // The points are taken by value, so fillcell8 works on copies that stay apart from the caller's
  // own points.
  void fillcell8_values(dpoint p1, dpoint p2, dpoint p3, dpoint p4, dpoint p5, dpoint p6, dpoint p7, dpoint p8,
                        int fill, int outline) {
    fillcell8(p1, p2, p3, p4, p5, p6, p7, p8, fill, outline);
  }
  // Same arrangement as fillcell8_values, for the six-point cell.
  void fillcell6_values(dpoint p1, dpoint p2, dpoint p3, dpoint p4, dpoint p5, dpoint p6, int fill, int outline) {
    fillcell6(p1, p2, p3, p4, p5, p6, fill, outline);
  }
  void filltri_values(dpoint p1, dpoint p2, dpoint p3, int fill, int outline) { filltri(p1, p2, p3, fill, outline); }
  void filltri_edges(const dpoint& p1, const dpoint& p2, const dpoint& p3, int fill, int outline, int edges);
  void filltriangle(const dpoint& p1, const dpoint& p2, const dpoint& p3, double z1, double z2, double z3,
                    const dvector& levels, bool no_below);
  void ellarc(const dpoint& start, double a, double b, double phi0, double sweep, double step, double rotation);
  void arrow(const dpoint& p, double dx, double dy, double head);
  void arrow_to(const dpoint& p, const dpoint& q, double head);

  // 3-D view, plot box and projection.
  void setbox3d(const boundsrec& bounds, int flags, bool equal_xy, bool equal_z, double margin);
  void setview(viewrec& view);
  void draw_box3d(const boundsrec& values, double zlow, double zhigh, const char* xname, const char* yname,
                  const char* zname);
  void draw_frame3d(const boundsrec& values, const char* xname, const char* yname, const char* zname);
  void box_edge_label(int i, int j, double vi, double vj, bool left, const char* name);
  void box_edge(int i, int j, int hidden);
  spoint project3(const dpoint3& p, int flags = 0) const;
  // Packs the coordinates and calls the point form. Leaving flags out passes 0, with none of
  // kLogX, kLogY and kLogZ set.
  spoint project3(double x, double y, double z, int flags = 0) const { return project3(dpoint3{x, y, z}, flags); }
  void moveto3(const dpoint3& p, int flags = 0);
  void drawto3(const dpoint3& p, int flags = 0);
  void line3(const dpoint3& p, const dpoint3& q, int flags = 0);
  void line3z(const dpoint& p, const dpoint& q, double z, int flags = 0);
  void label3(const dpoint3& p, const char* text);
  void label3(const dpoint3& p, const bstring& text);
  void polyline3(const dpoint3vector& points);
  void polyline3(const dvector& x, const dvector& y, const dvector& z);
  void polyline3z(const dpointvector& points, double z);
  void polyline3z(const dvector& x, const dvector& y, double z);
  void rect3(const dpoint3& p, const dpoint3& q, bool filled);
  void arc3z(const dpoint& start, double z, double a, double b, double theta0, double sweep, const dbox* clip = nullptr);
  void orientbox(double distance, double polar, double azimuth);

  // Fields, in order.
  drawlist* current = nullptr;
  // Owned: init creates it and the destructor deletes it. A bound window holds the address of this
  // field, so a new page stored here is the one the window shows.
  PageList* page = nullptr;
  // Borrowed, null when there is none. The destructor looks into it, so the window has to outlive
  // the canvas or be unbound first.
  boundwindow* window = nullptr;
  // Borrowed, and may be null: levelcolor then falls back to black.
  plotattr* attr = nullptr;
  // Number of the list last asked for: 0 plot, 1 grid, 2 label. It is set beside current, so code
  // that changes current directly must keep the two in step.
  int32_t kind = 0;
  // The log state of the 2-D axes, read by logcliprect. The emitters with a flags parameter go by
  // that instead, so the two have to agree for the clip and the lines to match.
  uint8_t logx = 0, logy = 0;
  uint8_t log3x = 0, log3y = 0, log3z = 0, equalz = 0;
  uint16_t logmask = 0;
  // List coordinate = (value - origin) / span on each axis, with the values in log units on a log
  // axis. With originy 10 and spany 5, y = 20 maps to 2. The spans must not be 0 when something is
  // drawn.
  double originx = 0, originy = 0, spanx = 0, spany = 0;
  spointvector floats;
  dpointvector points;
  dbox limits;       // data limits (world)
  dbox frame;        // frame limits (plotting space)
  rangeinfo range;   // window corners, frame spans and centre
  double textunitx = 0, textunity = 0;
  double span3x = 0, span3y = 0, span3z = 0;
  dbox3 box3;
  // The constructors set this and transform2 to the identity, but init does not, so a repeated
  // init keeps the view in force.
  drotation projection;
  drotation transform2;
  dpoint3 corners[9];
  dpoint pcorners[9];
  boundsrec bounds;

 private:
  // A text command on the current list, named in the trace at DRAWING level 2.
  void put_text(const char* s);
  int text_size1() const;
  int text_size2() const;
  int font_selector() const;
  // The member pointer names which int field of plotattr is wanted, so one helper can serve
  // several pens.
  int pen(int plotattr::* which, int fallback) const;
  void set_text_units();
  void log_axis(bool along_x, const char* title);
  void linear_axis(bool along_x, const char* title);
  // Fills out and leaves the input alone; being const, it cannot change the scale of the canvas
  // either.
  void log_points(const dpointvector& in, dpointvector& out) const;
  void draw_run(dpointvector& run, dpointvector& labels, const char* label);
  // The runs of a series split by its marks, point i given by at(i).
  template <class At>
  void masked_runs(int n, At at, dpointvector& labels, const char* label, const bvector& marks);
  // The text comes back through out, not as a return value.
  void value_text(bstring& out, double v, int digits, int exponent) const;
  // The list holds pointers, so the points are not copied and must stay alive until the call
  // returns.
  void fill_outline(std::initializer_list<const dpoint*> outline, int fill, int line);
  // The points into the float work list, closed back to the first when asked.
  void map_outline(std::initializer_list<const dpoint*> outline, bool close);

  // Work space on the canvas itself: band fills running at the same time on one canvas would
  // overwrite each other's polygons.
  dpoint3vector cut_lower;   // scratch polygons of the band fills
  dpoint3vector cut_polygon;

  // One value for the whole program, defined with a start of 1.
  static std::atomic<uint16_t> pen_width;
  // 0 means no width of its own, which makes linewidth() use pen_width; other values run from 1 to
  // 255.
  uint16_t own_pen_width_ = 0;
};
