// Plot records and their vector: defaults from the problem, mode copies.
#include "engine/record/plotrec.h"

#include <algorithm>

#include "baselib/runtime/exception.h"
#include "drawing/surfplot.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

// The old tree is destroyed before the source is copied, so source must not be the tree already in
// the slot. A null source leaves the slot null.
void replace_tree(tree*& slot, const tree* source) {
  trees::destruct(slot);
  slot = source ? trees::copy(source) : nullptr;
}

// One hook serves every record; while it is null, a record is destroyed without that step.
plotrec::export_release installed_release = nullptr;

}  // namespace

plotrec::export_release plotrec::set_export_release(export_release release) {
  export_release before = installed_release;
  installed_release = release;
  return before;
}

// The hook runs first, while every field of the record can still be read. The trees and the
// surface are owned here; owner and parent are only pointed to and are left alone.
plotrec::~plotrec() {
  if (installed_release) installed_release(*this);
  trees::destruct(range_low);
  trees::destruct(range_high);
  trees::destruct(vstree);
  delete surface;
}

// With a null problem the settings below the early return keep the values they had.
void plotrec::init(int i, int k, int paint, pderec* problem) {
  index = static_cast<uint16_t>(i);
  kind = k;
  painted = static_cast<uint8_t>(paint);
  owner = problem;
  if (!problem) return;
  notips = problem->NOTIPS;
  notags = problem->NOTAGS;
  merge = problem->PRINTMERGE;
  minmax = problem->MINMAX;
  // Clamped because the field is 16 bits wide: a setting of 40000 becomes 32767, where a bare cast
  // would wrap it to -25536.
  loglimit = static_cast<int16_t>(std::clamp(problem->LOGLIMIT, -32768, 32767));
  color_mode = problem->color_mode;
  contours = static_cast<int16_t>(std::clamp(problem->CONTOURS, -32768, 32767));
}

// Fields are listed by hand, so a new setting reaches mode copies only if it is added here. What
// the analysis builds, such as regiontrees and work16, is not carried over.
void plotrec::copy(const plotrec& s) {
  // Copying a record onto itself would destroy its trees before they are read.
  if (&s == this) return;
  kind = s.kind;
  base = s.base;
  source = s.source;
  monitor = s.monitor;
  painted = s.painted;
  byregion = s.byregion;
  notips = s.notips;
  notags = s.notags;
  nolines = s.nolines;
  noheader = s.noheader;
  norm = s.norm;
  dropout = s.dropout;
  mesh = s.mesh;
  trace = s.trace;
  minmax = s.minmax;
  merge = s.merge;
  integrate = s.integrate;
  integrate_kind = s.integrate_kind;
  color_mode = s.color_mode;
  logbits = s.logbits;
  loglimit = s.loglimit;
  contours = s.contours;
  penwidth = s.penwidth;
  fixed_range = s.fixed_range;
  replace_tree(range_low, s.range_low);
  replace_tree(range_high, s.range_high);
  levels.copy(s.levels);
  view = s.view;
  arrayplot = s.arrayplot;
  matrixplot = s.matrixplot;
  print = s.print;
  printonly = s.printonly;
  std::copy(s.printcounts, s.printcounts + 3, printcounts);
  file_given = s.file_given;
  filename.assign(s.filename);
  format_given = s.format_given;
  format.assign(s.format);
  format_loc = s.format_loc;
  std::copy(s.picture_width, s.picture_width + kPictures, picture_width);
  std::copy(s.picture_value, s.picture_value + kPictures, picture_value);
  flavour = s.flavour;
  captions.assign(s.captions);
  reportlabels.assign(s.reportlabels);
  treevector::copy(reports, s.reports);
  treevector::copy(args, s.args);
  argnames.assign(s.argnames);
  treevector::copy(atpoints, s.atpoints);
  atnames.copy(s.atnames);
  replace_tree(vstree, s.vstree);
  vstext.assign(s.vstext);
  vsflag = s.vsflag;
  window = s.window;
  window_pair[0] = s.window_pair[0];
  window_pair[1] = s.window_pair[1];
  layout = s.layout;
}

int plotrecvector::push() {
  // Tested before the append: with 65534 records the next one gets 65535, the largest index the
  // 16-bit field holds.
  if (used >= kMaxPlots) raise_uncle("Too Many Plots");
  const int i = append([] { return new plotrec(); });
  items[i]->index = static_cast<uint16_t>(i);
  return i;
}
