// Plot geometry records: where and on what grid a plot is drawn. Plots of equal
// geometry share one record, and with it the plotting mesh built for it.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dbox.h"
#include "baselib/numerics/dplane.h"
#include "baselib/numerics/line3.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/plot_tables.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class compmesh;
class coremesh;
class dmatrix;
class drawing;
class dvector2;
class evaluator;
class pderec;
class plotmesh;
class tree;
class treevector;
struct rangeinfo;

// The engine context (evaluator, element, locator) that plot geometry evaluates in.
constexpr int kPlotContext = 2;

class plotbase : counted<plotbase> {
 public:
  // The program's huge value: boxes start empty and frames run unlimited with it.
  static constexpr double kHuge = 1e300;

  explicit plotbase(pderec* problem = nullptr);
  ~plotbase();
  plotbase(const plotbase&) = delete;
  plotbase& operator=(const plotbase&) = delete;

  // Index, grid density, splittable flag and place; every other field cleared.
  void init(int index, int density, int splittable, const textlocator& where);
  // Same densities, places, grids, zooms, frames and cuts.
  bool same_geometry(const plotbase& other) const;

  uint16_t pbasenum = 0;
  int16_t npointx = 0;
  int16_t npointy = 0;
  int16_t npointz = 0;
  // Boundary path of an ELEVATION; surface of a 3-D extrusion; 0 none.
  int32_t onloop = 0;
  int32_t onsurface = 0;
  lvector OnRegion;
  lvector OnLayer;
  uint8_t oncutplane = 0;
  uint8_t zoomed = 0;
  uint8_t zoomfit = 0;
  uint8_t framed = 0;
  uint8_t fromto = 0;
  uint8_t vectors = 0;
  uint8_t splittable = 0;
  uint8_t fullgrid = 0;
  uint8_t byregion = 0;
  uint8_t arraygrid = 0;
  uint8_t matrixgrid = 0;
  int32_t axistag = 0;
  tree* zxtree = nullptr;
  tree* zytree = nullptr;
  tree* zztree = nullptr;
  tree* zdxtree = nullptr;
  tree* zdytree = nullptr;
  tree* zdztree = nullptr;
  textlocator zoom_loc;
  dbox3 zoombox;
  dbox3 framebox;
  bstring axlabel;
  bstring aylabel;
  tree* cutplanetree = nullptr;
  treevector cutplanenormal;
  tree* xtree = nullptr;
  tree* ytree = nullptr;
  tree* gonxtree = nullptr;
  tree* gonytree = nullptr;
  tree* fromtree = nullptr;
  tree* totree = nullptr;
  // Plane coefficients 1..4 and the in-plane axes 1..6 (two rows of three).
  double pcoef[5] = {};
  double pmatrix[7] = {};
  textlocator source;

  // ---- the geometry built from the description ----
  uint8_t pvalid = 0;
  uint8_t frametrim = 0;
  uint8_t closed = 0;
  uint8_t rightnormal = 0;
  int32_t normaltag = 0;
  double cellsize = 0;
  dbox keepbox;
  dbox fitbox;
  dbox plotbox;
  double vxspace = 0;
  double vyspace = 0;
  pderec* pdedat = nullptr;
  compmesh* refmesh = nullptr;
  plotmesh* pmesh = nullptr;
  plotmesh* pmesh1 = nullptr;
  bitvector selcells;
  bitvector selnodes;
  dvector surfweight;
  dplane cutplane;
  double qcoef[5] = {};
  double bmatrix[7] = {};
  int32_t ccorners[5] = {};
  int32_t pcorners[5] = {};
  dbox3 meshbox;
  lvector plotfaces;
  lvector plotregions;
  dvector xgridvals;
  dvector ygridvals;
  // Reserved: kept in the record and its print, set by nothing here.
  int32_t numgroup = 0;
  uint8_t cbasis = 0;
  uint8_t pbasis = 0;
  dpoint3 cfdelta;
  bstring filename;
  double emin = 0;
  // ---- path data ----
  double eleng = 0;
  double emax = 0;
  double edist = 0;
  dpoint3 epoint1;
  dpoint3 epoint2;
  dpoint3 edir;
  parline3x pathline;
  lvector marknodes;
  lvector endnodes;
  dpoint3vector samplepts;
  dvector sampledist;
  lvector samplecells;

  // The abscissa of plot node n by axistag; its natural logarithm with the flag.
  double plot_spot(int node, bool log) const;
  void print(FILE* file, const char* caption);
  // Evaluates the ZOOM expressions into zoombox; an x or y range wholly beyond
  // the domain of a 1-D or 2-D problem is an error at the item.
  void zoom_box();
  // Deletes the plotting meshes, discounting them.
  void drop_meshes();

  // ---- plot meshes and their data ----
  int validate_plot_mesh(compmesh& mesh);
  void copy_pmesh(bool all);
  void vector_plot_mesh();
  void fix_labels();
  int build_contour_data(dvector& values, rangeinfo& range, treevector& expressions, bool weights, bool keep_range);
  int build_vector_data(dpointvector& vectors, rangeinfo& range, treevector& expressions);
  int build_line_data(dvector2& values, rangeinfo& range, treevector** expressions, int count);
  void build_meshplot1(dvector& abscissae, rangeinfo& range, treevector& expressions);
  void show_boundary(drawing& d);
  void show_contours(drawing& d, const dvector& values, const dvector& levels, dpointvector& labels, int tag,
                     FILE* print);
  void paint_contours(drawing& d, const dvector& values, const dvector& levels, bool fill);

  // ---- 2-D plot grids ----
  int build_matrixgrid(int rows, int columns);
  void map_2dplot_cells();
  void include_cell(int cell);
  int include_point(double x, double y);
  void copy_2d_cells();
  void move_plot_grid();
  void off_axis2(int metric_kind);

  // ---- 3-D cut planes ----
  // Evaluates the plane a x + b y + c z + k = 0, normalises it and builds both projections.
  void infer_cutplane();
  void project(dpoint& out, const dpoint3& p) const;
  void unproject(dpoint3& out, const dpoint& q) const;
  void project_corner(double x, double y, double z);
  void project_box(const dbox3& box);
  void map_3dcut_cells();
  void map_3dsurface_cells();
  void refine_3d_plotmesh(double h);
  void cut_3d_cells();
  void copy_3d_surface();
  void flatten_3dcut();
  void flatten_3dsurface();
  // One triangle of the flat mesh: its number, negated when its nodes were reversed, 0 none.
  int flat_cell(int a, int b, int c, int region);

  // ---- 1-D paths: straight segments and boundary loops ----
  int validate_1dplot_mesh(compmesh& mesh);
  void fromtopoints(tree* from, tree* to, const textlocator& where);
  void skewer_cells();
  void map_lineplot_cells();
  int cut_cell(coremesh& mesh, int cell, double tolerance) const;
  double elevation_project(const dpoint3& p) const;
  void trim1(double tolerance);
  void line_mesh1(double size);
  void line_mesh(double size);
  // A new, empty line mesh for a path of cells of `size`, its marks and fit box cleared.
  plotmesh& fresh_line_mesh(double size);
  void line_intersections();
  // Tests side k of cell c (mode +1 entering, -1 leaving) and records a crossing.
  void hit_face(int cell, int side, dpoint3vector& points, dvector& distances, lvector& codes, int mode,
                double limit);
  int line_start(int crossing);
  int walk_line(int vertex);
  void boxer1(double e, const dpoint3& point);
  void off_axis1();
  void show_path(const char* caption);
  int trace_loop();
  int map_loop_cells();
  void refine_loop(double length);
  void loop_mesh(int start, double size);

  // The problem's plot evaluator bound to the computational mesh.
  evaluator& plot_evaluator();

 private:
  void free_trees();

  // The crossings of one step of a path walk, kept so that walks allocate nothing.
  dpoint3vector walk_points_;
  dvector walk_dist_;
  lvector walk_codes_;
};

// The operations of the problem's table of plot geometries.
namespace plotbase_table {
// Appends a default record of the owning problem and returns its index.
int push(plotbasevector& table);
// The index of the first record equal to the newest one (the newest when none is).
int assign_plot_mesh(const plotbasevector& table);
// Every geometry must be built again at its next plot.
void invalidate_plotmeshes(plotbasevector& table);
// Only geometries that move their nodes with the solution (ON GRID).
void invalidate_ongrids(plotbasevector& table);
}  // namespace plotbase_table

namespace plot {
// The zoom window of a geometry: the one operation of plotbase::zoom_box.
inline void zoom_window(plotbase& b) { b.zoom_box(); }
}  // namespace plot

