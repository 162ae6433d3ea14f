// Plot records: one per item of the MONITORS, PLOTS, HISTORIES and EXPORT sections,
// with what the script asks of the item and the expressions the analysis builds for
// each region.
#pragma once
#include <cstdint>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/dbox.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"
#include "drawing/fdrawing.h"
#include "drawing/viewrec.h"
#include "engine/record/plot_tables.h"
#include "engine/record/plotkind.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class CDFdataset;
class pderec;
class surfplot;
class tree;

class plotrec : counted<plotrec> {
 public:
  // Picture formats, in the order of their width and second-value slots.
  enum picture { kPNG, kBMP, kXPM, kPPM, kEMF, kEPS, kPictures };
  // Index of the eigenvalue summary record, which lives outside the vector.
  static constexpr int kSummaryIndex = 999;

  plotrec() = default;
  ~plotrec();

  // The exports own the type of an open dataset; they install how a record lets go of
  // one when it goes. Returns the function installed before.
  using export_release = void (*)(plotrec& r);
  static export_release set_export_release(export_release release);

  // Index, kind, painted flag and owner, and the problem's SELECT defaults.
  void init(int index, int kind, int painted, pderec* problem);
  // Copies every setting, tree and list of the source (a mode copy keeps its own
  // owner, index, section position, mode and parent).
  void copy(const plotrec& source);

  // ---- identity ----
  pderec* owner = nullptr;
  uint16_t index = 0;
  int32_t kind = noplot;
  // Position in its section list.
  uint16_t section_pos = 0;
  uint16_t mode = 0;
  // Mode copies point to the record of mode 1.
  plotrec* parent = nullptr;
  // Index of its geometry in the problem's plot geometry vector.
  uint16_t base = 0;
  // Its pane on the run page (1-based) and its place in every stored plot group
  // (0: not stored); each mode copy has its own.
  int16_t pane = 0;
  int16_t stored = 0;
  textlocator source;

  // ---- appearance ----
  uint8_t monitor = 0;
  uint8_t painted = 0;
  uint8_t byregion = 0;
  uint8_t notips = 0;
  uint8_t notags = 0;
  uint8_t nolines = 0;
  uint8_t noheader = 0;
  uint8_t norm = 0;
  uint8_t dropout = 0;
  uint8_t mesh = 0;
  uint8_t trace = 0;
  uint8_t minmax = 0;
  // Successive outputs are appended to one file.
  uint8_t merge = 0;
  uint8_t integrate = 0;
  // 0 area or line, 1 surface or volume.
  uint8_t integrate_kind = 0;
  // 0 colour, 1 grey, 2 black.
  int32_t color_mode = 0;
  // 1 the first axis, 2 the second, 4 the third or the value.
  uint8_t logbits = 0;
  int16_t loglimit = 0;
  int16_t contours = 0;
  int16_t penwidth = 0;
  uint8_t fixed_range = 0;
  tree* range_low = nullptr;
  tree* range_high = nullptr;
  dvector levels;
  viewrec view;
  uint8_t arrayplot = 0;
  uint8_t matrixplot = 0;

  // ---- printed output and exports ----
  uint8_t print = 0;
  uint8_t printonly = 0;
  int16_t printcounts[3] = {};
  uint8_t file_given = 0;
  bstring filename;
  uint8_t format_given = 0;
  bstring format;
  textlocator format_loc;
  // Per picture format: width (0 no export) and line-width factor.
  int16_t picture_width[kPictures] = {};
  int16_t picture_value[kPictures] = {};
  // 0 TecPlot, 1 AcuMesh.
  uint8_t flavour = 0;

  // ---- texts and expressions ----
  // Element 1 is the title.
  bstringvector captions;
  // REPORT labels and expressions; the built reports.
  bstringvector reportlabels;
  treevector reports;
  treevector reportwork;
  // The argument expressions and their texts.
  treevector args;
  bstringvector argnames;
  // HISTORY points: coordinate expressions, and a named point's number instead (0 none).
  treevector atpoints;
  nvector atnames;

  // ---- histories ----
  tree* vstree = nullptr;
  bstring vstext;
  uint8_t vsflag = 0;
  double window = 0;
  double window_pair[2] = {};
  // 0 functions by points, 1 modes in place of functions, 2 modes in place of points.
  uint8_t layout = 0;
  dvector3 series;
  dvector2 values;

  // ---- built by the analysis ----
  // Per argument, per region: the built trees and their node counts before marking.
  treevector2 regiontrees;
  lvector2 work3;
  // The fits the plot's expressions use, closed under dependence.
  nvector work16;

  // ---- produced at each output (not copied) ----
  // Outputs so far. Counted in 32 bits so that long runs keep their file names and
  // merged files; the plot file takes its low 16 bits.
  int32_t frame = 0;
  // The name of the last export or print file.
  bstring exportname;
  // The open netCDF dataset of a CDF export (owned by its writer), and the box its grid
  // was laid over when it was made: later records sample that grid, which the file's
  // coordinates hold, also after a stage built its domain anew.
  CDFdataset* cdf = nullptr;
  dpoint3 cdf_low;
  dpoint3 cdf_high;
  fdrawing draw;
  // First and third: the fixed range; second and fourth: the values' extremes.
  rangeinfo valuerange;
  dbox window2d;
  // Line values, one row per argument; grid displacements; vector values.
  dvector2 values2;
  dvector2 gridvalues;
  dpointvector points;
  // Integrals, one per argument; work.
  dvector work1;
  dvector work2;
  // Positions of the AT points as last drawn.
  dpoint3vector points3;
  // VS values at the history points; levels of the last drawing; tags placed so far.
  dvector vsvalues;
  dvector levelvalues;
  dpointvector tagspots;
  // The faces of a 3-D grid plot, kept so that a rotation redraws them (owned).
  surfplot* surface = nullptr;
};

