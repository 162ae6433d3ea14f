// HISTORY statements: their arguments, AT points, WINDOW and VS clauses, and the
// storage their completion sizes.
#include <algorithm>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"

using namespace rdsupport;
using rdplot::current;

namespace {

// Fills the record of a HISTORY statement as the parser works through it. histarg1 must run first,
// because it makes the plot and geometry records that the later arguments, AT points, WINDOW and
// VS clauses reach through current(p). packhist must run last, since it sizes the storage from the
// arguments and points gathered by then. Expression trees move from the parse values into the
// record, and the emptied pointer marks the change of owner.
void require_history(parse_pde& p, const parsevalue& at) {
  const pderec& r = problem(p);
  // An eigenvalue problem records its modes: as the rows of a history AT points, in place
  // of the points without.
  if (!r.timedep && r.STAGES <= 0 && !r.eigen) fail(at, "Problem is neither time dependent nor staged.");
}

void add_point(parse_pde& p, parsevalue& point) {
  plotrec& r = current(p);
  r.atpoints.push(point.tree);
  point.tree = nullptr;
  r.atnames.push(static_cast<uint16_t>(point.integer));
}

}  // namespace

namespace rdplot {

void starthists(parse_pde& p, parsevalue*, int) {
  TRACE("rdplot::starthists");
  pderec& r = problem(p);
  p.plotting.mode = plot_state::kPlots;
  // new_plotrec refuses a plot in a time-dependent problem while no time record is selected, so a
  // script without one gets a record holding just the end time.
  if (r.timerecs.count == 0) {
    new_timerec(p);
    r.timerecs[p.plotting.timerec].times.push(r.ENDTIME);
  }
}

void histarg1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::histarg1");
  require_history(p, v[0]);
  new_plotrec(p, historyplot, v[0].loc, 0);
  new_meshrec(p, 0, v[0].loc, 0);
  bstring text;
  phrase_text(text, v[1].loc, v[2].loc);
  plotrec& r = current(p);
  r.captions.append(text);
  r.window = problem(p).HISTORY_WINDOW;
  tree* t = v[2].tree;
  v[2].tree = nullptr;
  list_plot_arg(p, t, text);
  v[0].loc = v[2].loc;
}

void histarg2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::histarg2");
  require_history(p, v[0]);
  bstring text;
  phrase_text(text, v[1].loc, v[2].loc);
  tree* t = v[2].tree;
  v[2].tree = nullptr;
  list_plot_arg(p, t, text);
  v[0].loc = v[2].loc;
}

void histat(parse_pde& p, parsevalue* v, int) {
  add_point(p, v[2]);
  v[0].loc = v[2].loc;
}

void nextat1(parse_pde& p, parsevalue* v, int) {
  add_point(p, v[1]);
  v[0].loc = v[1].loc;
}

void nextat2(parse_pde& p, parsevalue* v, int) {
  add_point(p, v[2]);
  v[0].loc = v[2].loc;
}

void histwindow(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdplot::histwindow");
  plotrec& r = current(p);
  // Four parse values mean a single constant in v[3]; otherwise v[2] carries a pair of bounds.
  if (n == 4) {
    r.window = rdexpr::constize(p, v[3]);
  } else {
    r.window_pair[0] = v[2].point.x;
    r.window_pair[1] = v[2].point.y;
  }
  v[0].loc = v[n - 1].loc;
}

void histvs(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::histvs");
  plotrec& r = current(p);
  trees::destruct(r.vstree);
  r.vstree = v[2].tree;
  v[2].tree = nullptr;
  phrase_text(r.vstext, v[1].loc, v[2].loc);
  r.vsflag = 1;
  v[0].loc = v[2].loc;
}

void packhist(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::packhist");
  pderec& r = problem(p);
  plot_state& s = p.plotting;
  plotrec& rec = current(p);
  rec.base = static_cast<uint16_t>(plotbase_table::assign_plot_mesh(r.plotbases));
  s.base = r.plotbases[rec.base];
  int F = rec.args.length(), P = rec.atpoints.length();
  rec.layout = 0;
  // Modes take whichever axis is free. One function at 3 points with 5 modes gives 5 by 3 and
  // layout 1; two functions without points give 2 by 5 and layout 2. Outside eigenvalue problems,
  // two functions without points give 2 by 1.
  if (r.eigen) {
    if (P > 0) {
      if (F != 1) fail(v[1], "Plot is too complex.\nEither Modes, Functions and ATs must have one or zero selections.");
      F = r.MODES;
      rec.layout = 1;
    } else {
      P = r.MODES;
      rec.layout = 2;
    }
  }
  rec.series.resize_all(F, std::max(P, 1));
  rec.values.resize_all(F, std::max(P, 1));
}

}  // namespace rdplot
