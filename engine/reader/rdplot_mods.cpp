// Plot modifiers: keywords, values, LEVELS, POINTS, RANGE, ZOOM, FRAME, views, AS,
// VS and AT, on the current plot record and its geometry.
#include <strings.h>

#include <cstdint>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/reader/truncate.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"

using namespace rdsupport;
using rdplot::current;
using rdplot::geometry;

namespace {

// Applies modifiers to the plot record being built, through current(p), and to its geometry,
// through geometry(p), so both must exist before a clause that uses them is read. Keywords are
// matched here first, and those not known go on to exportmods, whose true result means that the
// word was refused. Counts, levels, frames and views are reduced to numbers at once, while RANGE,
// ZOOM and array VS clauses hand their expression trees to the record or its geometry, which then
// owns them.
double constant(parse_pde& p, parsevalue& v) { return rdexpr::constize(p, v); }
int16_t short_constant(parse_pde& p, parsevalue& v) { return rdexpr::truncate_to<int16_t>(constant(p, v)); }

// A point count of a plot or export: every count multiplies what is computed and written,
// so one the field cannot hold is an error at the value, not the largest it can.
int16_t point_count(parse_pde& p, parsevalue& v) {
  const double x = constant(p, v);
  // The range test is negated as a whole so that a NaN, for which both comparisons are false, is
  // refused too. A fraction within range is cut off: 20.7 gives 20.
  if (!(x >= 0 && x <= INT16_MAX))
    fail(v, format_text("POINTS %g is out of range: 0 to %d", x, static_cast<int>(INT16_MAX)).c_str());
  return static_cast<int16_t>(x);
}

// The word of an identifier clause, upper case.
const bstring& word_of(const parsevalue& v) { return v.entry ? v.entry->name : v.text; }
// Case is ignored, so a word taken as typed from v.text matches just as a symbol's name does.
bool is(const bstring& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

// Plain LOG picks the second axis bit for line and history plots and the third for other kinds;
// the bits are those of kLogForms.
uint8_t log_bits(int kind) { return kind == lineout || kind == historyplot ? 2 : 4; }

struct log_form {
  const char* name;
  uint8_t bits;
};
// Each LOG sets the bit of its position, 1, 2 or 4, so LOGLINLOG is 1 + 4 = 5. The exception is
// LOGLOG, which sets all three bits. LINLOG is not listed because bare_modifier treats it like
// LOG, where the bits depend on the plot kind.
constexpr log_form kLogForms[] = {{"LINLIN", 0},    {"LOGLIN", 1},    {"LOGLOG", 7},    {"LINLINLIN", 0},
                                  {"LINLINLOG", 4}, {"LINLOGLIN", 2}, {"LINLOGLOG", 6}, {"LOGLINLIN", 1},
                                  {"LOGLINLOG", 5}, {"LOGLOGLIN", 3}, {"LOGLOGLOG", 7}};

// A bare modifier keyword; false when the word is none.
bool bare_modifier(parse_pde& p, const bstring& w) {
  plotrec& r = current(p);
  const bool grid = r.kind == gridplot || r.kind == gridplot3;
  if (is(w, "INTEGRATE")) {
    // integrate_kind keeps its value here; the four longer words below choose it, 0 for line and
    // area, 1 for surface and volume.
    r.integrate = 1;
  } else if (is(w, "AREA_INTEGRATE") || is(w, "LINE_INTEGRATE")) {
    r.integrate = 1;
    r.integrate_kind = 0;
  } else if (is(w, "SURF_INTEGRATE") || is(w, "VOL_INTEGRATE")) {
    r.integrate = 1;
    r.integrate_kind = 1;
  } else if (is(w, "MONO") || is(w, "GRAY")) {
    r.color_mode = 1;
  } else if (is(w, "BLACK")) {
    r.color_mode = 2;
  } else if (is(w, "MESH")) {
    r.mesh = 1;
  } else if (is(w, "NORM")) {
    r.norm = 1;
  } else if (is(w, "DROPOUT")) {
    r.dropout = 1;
  } else if (is(w, "NOTIPS")) {
    r.notips = 1;
  } else if (is(w, "PAINTED") || is(w, "PAINT")) {
    r.painted = 1;
  } else if (is(w, "NOPAINT")) {
    r.painted = 0;
  } else if (is(w, "NOLINES")) {
    r.nolines = 1;
  } else if (is(w, "PAINTREGIONS")) {
    // On a plot that is not a grid plot the word is accepted without effect, since control still
    // reaches the final return true. The choice is stored in both the geometry and the plot
    // record, so a change here must keep the two in step.
    if (grid) {
      geometry(p).byregion = 1;
      r.painted = 1;
      r.byregion = 1;
    }
  } else if (is(w, "PAINTMATERIALS")) {
    if (grid) {
      geometry(p).byregion = 0;
      r.painted = 1;
      r.byregion = 0;
    }
  } else if (is(w, "NOHEADER")) {
    r.noheader = 1;
  } else if (is(w, "NOMERGE")) {
    r.merge = 0;
  } else if (is(w, "NOMINMAX")) {
    r.minmax = 0;
  } else if (is(w, "NOTAGS")) {
    r.notags = 1;
  } else if (is(w, "LOG") || is(w, "LINLOG")) {
    r.logbits = log_bits(r.kind);
  } else if (is(w, "TRACE") || is(w, "TRACES")) {
    r.trace = 1;
  } else {
    for (const log_form& f : kLogForms)
      if (is(w, f.name)) {
        r.logbits = f.bits;
        return true;
      }
    // A true result from exportmods means refusal, hence the negation. A bare word brings no
    // values, so 1024 is passed for the first and null for the second.
    return !rdplot::exportmods(p, w, 1024, nullptr);
  }
  return true;
}

// RANGE low and high, fixed or not.
void set_range(parse_pde& p, parsevalue& low, parsevalue& high, bool fixed) {
  plotrec& r = current(p);
  // Earlier bounds are freed before the new ones are stored, so a repeated RANGE replaces them
  // without a leak.
  trees::destruct(r.range_low);
  trees::destruct(r.range_high);
  r.range_low = low.tree;
  r.range_high = high.tree;
  low.tree = high.tree = nullptr;
  if (fixed) r.fixed_range = 1;
}

// Moves the tree of v into slot and frees what the slot held. Clearing v.tree leaves the slot as
// the one owner, so the tree is not destroyed a second time along with the parse value.
void take(tree*& slot, parsevalue& v) {
  trees::destruct(slot);
  slot = v.tree;
  v.tree = nullptr;
}

// Shared end of both ZOOM forms. A zoomed plot no longer covers the full grid, and the clause is
// quoted as a caption from the start of its keyword to the closing token.
void zoom_caption(parse_pde& p, parsevalue& keyword, parsevalue& close) {
  plotbase& b = geometry(p);
  b.zoomed = 1;
  b.fullgrid = 0;
  b.zoom_loc = keyword.loc;
  rdplot::append_caption(p, rdplot::start_of(keyword), close.loc);
}

}  // namespace

namespace rdplot {

void plotmods(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotmods");
  if (!bare_modifier(p, word_of(v[1]))) fail(v[1], "Illegal Name");
  v[0].loc = v[1].loc;
}

void plotmerge(parse_pde& p, parsevalue* v, int) {
  current(p).merge = 1;
  v[0].loc = v[1].loc;
}

void pplotmods(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::pplotmods");
  const bstring& w = word_of(v[1]);
  double x = constant(p, v[3]);
  // LOG with a value sets the same bits as bare LOG and also stores the value as loglimit. Other
  // words go to exportmods with 1 as their second value.
  if (is(w, "LOG")) {
    current(p).logbits = log_bits(current(p).kind);
    current(p).loglimit = rdexpr::truncate_to<int16_t>(x);
  } else {
    const double one = 1;
    if (exportmods(p, w, x, &one)) fail(v[1], "Illegal Name");
  }
  v[0].loc = v[4].loc;
}

void pplotmods2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::pplotmods2");
  double width = constant(p, v[3]);
  double second = constant(p, v[4]);
  if (exportmods(p, word_of(v[1]), width, &second)) fail(v[1], "Illegal Name");
  v[0].loc = v[5].loc;
}

void plotvals(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotvals");
  const bstring& w = word_of(v[1]);
  if (is(w, "CONTOURS")) current(p).contours = short_constant(p, v[3]);
  else if (is(w, "PENWIDTH")) current(p).penwidth = short_constant(p, v[3]);
  else fail(v[1], "Illegal Name");
  v[0].loc = v[3].loc;
}

void startlevels(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startlevels");
  // Levels are appended here and in nextlevel without sorting, so the list keeps the order of the
  // script.
  current(p).levels.push(constant(p, v[1]));
  v[0].loc = v[1].loc;
}

void nextlevel(parse_pde& p, parsevalue* v, int) {
  current(p).levels.push(constant(p, v[1]));
  v[0].loc = v[1].loc;
}

void pointspec0(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::pointspec");
  // The bare form has its count in v[2]; the other forms start at v[3]. A form with fewer counts
  // leaves the remaining axes as they were.
  geometry(p).npointx = point_count(p, v[2]);
  v[0].loc = v[2].loc;
}

void pointspec1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::pointspec");
  geometry(p).npointx = point_count(p, v[3]);
  v[0].loc = v[4].loc;
}

void pointspec2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::pointspec");
  geometry(p).npointx = point_count(p, v[3]);
  geometry(p).npointy = point_count(p, v[4]);
  v[0].loc = v[5].loc;
}

void pointspec3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::pointspec");
  geometry(p).npointx = point_count(p, v[3]);
  geometry(p).npointy = point_count(p, v[4]);
  geometry(p).npointz = point_count(p, v[5]);
  v[0].loc = v[6].loc;
}

// The four RANGE forms differ in where the bounds stand among the parse values and in whether the
// range is marked fixed.
void plotrange(parse_pde& p, parsevalue* v, int) { set_range(p, v[2], v[3], false); }
void ploterange(parse_pde& p, parsevalue* v, int) { set_range(p, v[3], v[4], false); }
void plotfrange(parse_pde& p, parsevalue* v, int) { set_range(p, v[3], v[4], true); }
void plotefrange(parse_pde& p, parsevalue* v, int) { set_range(p, v[4], v[5], true); }

void zoomonly(parse_pde& p, parsevalue* v, int) {
  // With no centre or size given, only the flags are set: the zoom trees, the caption and fullgrid
  // stay untouched.
  geometry(p).zoomed = 1;
  geometry(p).zoomfit = 1;
  v[0].loc = v[1].loc;
}

void plotzoom(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotzoom");
  plotbase& b = geometry(p);
  // The order is centre, then size. In plotzoom3 the z centre comes before the sizes, so v[5] is
  // the x size here but the z centre there.
  take(b.zxtree, v[3]);
  take(b.zytree, v[4]);
  take(b.zdxtree, v[5]);
  take(b.zdytree, v[6]);
  zoom_caption(p, v[1], v[7]);
  v[0].loc = v[7].loc;
}

void plotzoom3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotzoom3");
  plotbase& b = geometry(p);
  take(b.zxtree, v[3]);
  take(b.zytree, v[4]);
  take(b.zztree, v[5]);
  take(b.zdxtree, v[6]);
  take(b.zdytree, v[7]);
  take(b.zdztree, v[8]);
  zoom_caption(p, v[1], v[9]);
  v[0].loc = v[9].loc;
}

void plotframe(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotframe");
  // All four numbers are evaluated before the box is touched, so it is never left half written
  // when one of them fails.
  double x = constant(p, v[3]), y = constant(p, v[4]), w = constant(p, v[5]), h = constant(p, v[6]);
  dbox3& f = geometry(p).framebox;
  f.xmin = x;
  f.ymin = y;
  // A frame given in x and y alone must not cut anything off in z, so that direction is opened to
  // the huge limits.
  f.zmin = -plotbase::kHuge;
  f.xmax = x + w;
  f.ymax = y + h;
  f.zmax = plotbase::kHuge;
  geometry(p).framed = 1;
  v[0].loc = v[7].loc;
}

void plotframe3(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotframe3");
  double x = constant(p, v[3]), y = constant(p, v[4]), z = constant(p, v[5]);
  double w = constant(p, v[6]), h = constant(p, v[7]), d = constant(p, v[8]);
  dbox3& f = geometry(p).framebox;
  f.xmin = x;
  f.ymin = y;
  f.zmin = z;
  // The script gives a corner and sizes, but the box stores two corners: x = 1 with w = 3 gives
  // xmin 1 and xmax 4.
  f.xmax = x + w;
  f.ymax = y + h;
  f.zmax = z + d;
  geometry(p).framed = 1;
  v[0].loc = v[9].loc;
}

// Views of a plot record, and the problem's default view in SELECT.
void plotview(parse_pde& p, parsevalue* v, int) {
  double x = constant(p, v[3]), y = constant(p, v[4]), a = constant(p, v[5]);
  current(p).view.set_viewpoint(x, y, a);
  v[0].loc = v[6].loc;
}

void plotviewangle2(parse_pde& p, parsevalue* v, int) {
  double a = constant(p, v[3]), b = constant(p, v[4]);
  // The two-value form supplies 3 where plotviewangle3 passes the first value of the script.
  current(p).view.set_angles(3, a, b);
  v[0].loc = v[5].loc;
}

void plotviewangle3(parse_pde& p, parsevalue* v, int) {
  double d = constant(p, v[3]), a = constant(p, v[4]), b = constant(p, v[5]);
  current(p).view.set_angles(d, a, b);
  v[0].loc = v[6].loc;
}

void plotview0(parse_pde& p, parsevalue* v, int) {
  double x = constant(p, v[3]), y = constant(p, v[4]), a = constant(p, v[5]);
  // This and the two actions below write to the problem, not to current(p), so they need no plot
  // record.
  problem(p).views[0].set_viewpoint(x, y, a);
}

void plotviewangle0(parse_pde& p, parsevalue* v, int) {
  double a = constant(p, v[3]), b = constant(p, v[4]);
  problem(p).views[0].set_angles(3, a, b);
}

void plotviewangle1(parse_pde& p, parsevalue* v, int) {
  double d = constant(p, v[3]), a = constant(p, v[4]), b = constant(p, v[5]);
  problem(p).views[0].set_angles(d, a, b);
}

void plotas(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotas");
  plotrec& r = current(p);
  // Captions count from 1, and start_plotlist puts the title in the first. AS overwrites that one
  // and leaves later captions, such as a zoom or location text, in place.
  if (r.captions.length() < 1) r.captions.resize(1, 5);
  const parsevalue& s = v[2];
  if (s.symbol == pdesym::identifier && s.entry) r.captions[1].assign(s.entry->name);
  else r.captions[1].assign(s.text);
  v[0].loc = v[2].loc;
}

void plotvs(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotvs");
  plot_state& s = p.plotting;
  switch (treeclas::classify_value(*p.mod, v[2].tree)) {
    case Array: {
      // The first array gives the x tree and label, the second those of y. new_plotrec sets the
      // count back to 0, so the limit of two holds for each plot.
      if (s.vs_count >= 2) fail(v[2], "Too many VS clauses");
      plotbase& b = geometry(p);
      bstring text;
      phrase_text(text, v[1].loc, v[2].loc);
      take(s.vs_count == 0 ? b.xtree : b.ytree, v[2]);
      (s.vs_count == 0 ? b.axlabel : b.aylabel).move(text);
      ++s.vs_count;
      break;
    }
    case Matrix:
      fail(v[2], "Unsupported PLOT Form");
    default:
      // A scalar abscissa changes nothing.
      trees::destruct(v[2].tree);
      break;
  }
  v[0].loc = v[2].loc;
}

void plotat(parse_pde&, parsevalue* v, int) { fail(v[0], "This construct is not yet implemented."); }

}  // namespace rdplot
