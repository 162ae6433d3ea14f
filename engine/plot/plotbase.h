// Plot geometry records: where and on what grid a plot is drawn. Plots of equal
// geometry share one record, and with it the plotting mesh built for it.
#pragma once
#include <cstdint>

#include "baselib/containers/lvector.h"
#include "baselib/numerics/dbox.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"
#include "engine/expr/treevector.h"
#include "engine/record/record_table.h"

class tree;

class plotbase : counted<plotbase> {
 public:
  // The program's huge value: boxes start empty and frames run unlimited with it.
  static constexpr double kHuge = 1e300;

  plotbase();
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

 private:
  void free_trees();
};

class plotbasevector : public record_table<plotbase, 32> {
 public:
  static constexpr int kMaxBases = 65535;

  // Appends a default record and returns its index.
  int push();
  // The index of the first record equal to the newest one (the newest when none is).
  int assign_plot_mesh() const;
};
