// The drawers of plots on a plotting mesh or a path: value scales, grid, contour,
// vector, surface and elevation plots, the domain and mesh displays and their integrals.
#pragma once

class bstring;
class compmesh;
class coremesh;
class domain;
class pderec;
class drawing;
class dvector;
class lvector;
class dvector2;
class dpointvector;
class dpoint3vector;
class plotbase;
class plotrec;
class regionrec;
class viewrec;
struct boundsrec;
struct dbox;
struct rangeinfo;

namespace plot {

// ---- value scales ----
// Widens a range too small to show and limits a log axis to its decades; returns the
// level count to use.
int adjust_range(plotrec& r, rangeinfo& range, int count);
// Log axes (x, y, z of the first `axes`) over a value that is not positive turn linear.
void check_logs(plotrec& r, double x, double y, double z, int axes);

// ---- 2-D plots ----
void grid_plot(plotrec& r, const dbox& window, const dvector2& displaced, const rangeinfo& xrange,
               const rangeinfo& yrange);
void contour_plot(plotrec& r, const dbox& window, rangeinfo& range, const dvector& values, dvector& levels,
                  int count, bool tags);
void add_contour_plot(plotrec& r, const dbox& window, rangeinfo& range, const dvector& values, dvector& levels,
                      int count);
void vector_plot(plotrec& r, const dbox& window, rangeinfo& range, const dpointvector& vectors, dvector& levels,
                 int count);
double integrate_2dplot(plotrec& r, const dvector& values, const dvector& weights);

// ---- surfaces ----
void surface_plot(plotrec& r, const dvector& levels, int count);
void draw_surface(plotrec& r, const dvector& values, const dvector& levels, const rangeinfo& range,
                  boundsrec& bounds);
// "viewpoint(x,y,angle)" of the view, four significant digits each.
void viewpoint_text(bstring& text, const viewrec& view);

// ---- elevations ----
void show_lineout(plotbase& g, drawing& d, dvector2& curves, dpointvector& tags, double lowest, double mark,
                  bool notags);
void lineout_labeling(plotrec& r, plotbase& g);
void elevation(plotrec& r, rangeinfo& range, dvector2& curves);
void integrate_1dplot(plotrec& r, dvector& result, const dvector2& curves);

// ---- domain and mesh displays ----
// The common frame of 2-D plots: the window widened by 5%, with axes.
void draw_frame(drawing& d, const dbox& window, int logs, bool equal, const char* xname, const char* yname);
void show_segment(const domain& dm, drawing& d, int segment, int colour, bool all);
void show_domain(const domain& dm, drawing& d, int colour, bool all);
// The frame around a 2-D domain's box, named by the problem's coordinates (none without one).
void frame_domain(const domain& dm, drawing& d, const pderec* problem);
void show_region(const domain& dm, drawing& d, const pderec* problem, int region);
// Cell layouts: 4 linear, 5 quadratic, other cubic triangles. A pen of 0 or more draws
// every cell side in that colour (a dense mesh in a light one); kSidesAsFill gives filled
// cells no sides of their own, so that their region's colour shows.
constexpr int kSidesAsFill = -2;
void draw_mesh(const coremesh& m, drawing& d, const dpoint3vector& pos, int layout, const lvector& colours, int filter,
               bool fill, int count, int side_pen = -1);
void show_region_mesh(const coremesh& m, drawing& d, const regionrec& region, const dpoint3vector& pos, int layout,
                      const char* xname, const char* yname, const lvector& colours, bool fill, int count);
void show_mesh(const coremesh& m, drawing& d, const dbox& window, const dpoint3vector& pos, int layout,
               const char* xname, const char* yname, const lvector& colours, bool fill, int count);
void show_mesh(const coremesh& m, drawing& d, const dbox& window, int layout, const char* xname, const char* yname,
               const lvector& colours, bool fill, int count, int side_pen = -1);
// A 1-D mesh: the cells along the axis in their regions' colours, a tick at every node
// (in the tick pen when one is given, else black).
void show_line_mesh(const coremesh& m, drawing& d, double xmin, double xmax, const char* xname,
                    const lvector& colours, int count, int tick_pen = -1);
void show_dbmesh(const coremesh& m, drawing& d, const dbox& window, const dpoint3vector& pos, int layout,
                 const char* xname, const char* yname, const lvector& colours, bool fill, int count);
void show_dbmesh(const coremesh& m, drawing& d, const dbox& window, int layout, const char* xname,
                 const char* yname, const lvector& colours, bool fill, int count);
// A small map of the mesh: its outer and region boundaries, or its 3-D box.
void draw_outline(const coremesh& m, drawing& d, boundsrec& bounds, viewrec& view, const char* xname,
                  const char* yname, const char* zname);
// The outline map of a problem's computational mesh (none before it has one), within the
// domain's bounds, with the problem's coordinate names.
void draw_problem_outline(const pderec& p, drawing& d, viewrec& view);

}  // namespace plot
