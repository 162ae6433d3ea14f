// The problem record's construction and destruction, its preset and small operations.
#include "engine/record/pderec.h"
#include "engine/record/pane_release.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/fdrawing.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/problem_parts.h"
#include "engine/record/runpage.h"

// Links the record to its owner, then builds the parts. With a null owner the page and widget
// links keep their null initialisers, so the widget steps below are skipped. The SELECT defaults
// are not set in this body; they come from preset.
pderec::pderec(pdeowner* own, const bstring& name, const bstring& dir, int stg, bool is_batch) {
  TRACE("pdedat::constructor");
  PENWIDTH = 1;
  option_run = false;
  stoplevel.store(0);

  owner = own;
  if (own) {
    page = own->page();
    plotpanel = own->plot_panel();
    sidepanel = own->side_panel();
    progress = own->progress();
  }
  // The panel gets the record's address before problem_parts::make has run, so set_problem can
  // rely only on the members set above.
  if (plotpanel) plotpanel->set_problem(this);
  if (sidepanel)
    for (StatusPlot* plot : sidepanel->plots)
      if (plot) plot->clear();

  stage = stg;
  batch = is_batch ? 1 : 0;
  pdename.assign(name);
  folder.assign(dir);

  problem_parts::make(*this);

  // These back links hold the record's own address, one reason why it must not be copied or moved.
  metric.problem = this;
  plotbases.problem = this;
  pdedat::frames(this);
  pdedat::set_textsize(this, 35, 42);

  bstring* markers[] = {&marker1, &marker2, &marker3, &marker4,  &marker5,  &marker6,
                        &marker7, &marker8, &marker9, &marker10, &marker11, &marker12};
  char text[16];
  // The longest text, for i = 11, is 12 characters and a terminator, which fits the 16 bytes.
  for (int i = 0; i < 12; ++i) {
    std::snprintf(text, sizeof text, "--------XB%d", i + 1);
    markers[i]->assign(text, 0);
  }
  // Counts the record itself, not what its members allocate; the destructor takes off the same
  // amount, so the two must change together.
  account_bytes(static_cast<int64_t>(sizeof(pderec)));
}

// Detaches the record from its plot panel. The lock is a member, so this must run while the record
// is alive; a second call finds the link null and returns.
void release_panes(pderec& p) {
  if (!p.plotpanel) return;
  p.plotpanel->forget_problem(&p);
  // A pane menu or the rotation box that took the plot lock before finishes with the plots.
  MutexLock hold(&p.plot_lock, "pdedat::release_panes");
  p.plotpanel = nullptr;
}

pderec::~pderec() {
  TRACE_DESTRUCTOR("pdedat::destructor");
  // Runs in the destructor body, while the record's members still exist.
  problem_parts::release(*this);
  account_bytes(-static_cast<int64_t>(sizeof(pderec)));
}

// With max_terror at 0.5, a value of -0.8 stores 0.8 and its two integers. The comparison is
// strict, so a tie keeps the earlier pair, and a NaN is ignored.
pderec& pderec::terr_mark(double value, int a, int b) {
  TRACE("pderec::terr_mark");
  double v = std::fabs(value);
  if (v > max_terror) {
    max_terror = v;
    terr_a = a;
    terr_b = b;
  }
  return *this;
}

// A field not assigned here is left to the calls below or keeps its value from an earlier parse,
// so a new control that must not carry over needs its default here as well as in the header.
void pderec::preset() {
  TRACE("pderec::preset");
  panes_ready = panes_all = 0;
  basis_id = 5;
  for (bstring& a : coord_alias) a.resize(0);
  time_alias.resize(0);
  // Drops only the link; the transfers list is not touched here.
  mesh_xfer = nullptr;
  eq_count = n_params = n_fieldvars = n_globalvars = n_constraints = n_vars = 0;
  n_regions = layer_count = staged_count = cycle = 0;
  time_params[0] = 0.002;
  metric.full_turn = 6.283185307179586;
  time_params[1] = time_params[2] = time_params[3] = -1;
  time_exprs[0] = time_exprs[1] = time_exprs[2] = 0;
  rms_error = max_error = 1.0;
  eigen = timedep = divtrap = 0;
  name_entries::release_scopes(scopes);
  // A new parse reads the script alone: nothing an earlier parse declared or defined.
  metric.reset();
  variables.release();
  var_names.resize(0);
  problem_parts::reset_formulas(*this);
  movers.resize(3);
  movers.fill(0);
  fit_tolerance = 1e-6;
  fit_iterations = 500;
  deadtime_floor = 0;
  mesh_word = 0;

  STAGES = 0;
  ORDER = 2;
  INITGRIDLIMIT = 5;
  GRIDLIMIT = 10;
  NGRID = 0;
  MODES = 0;
  ENORM = 4;
  RESOLVE_CURVATURE = 1;
  HISTORY_LIMIT = 100000;
  // Raises the limit again: set_nodelimit only takes minima, so a lower limit from an earlier
  // parse would otherwise stay.
  NODELIMIT = kLargestNodeLimit;
  OPTION = 0;
  SIZECHANGE = 0.3;
  ENDTIME = 0;
  DELTAT = 0;
  GRIDARC = ASPECT = HISTORY_WINDOW = DEADSHARE = 0;

  AUTOHIST = AUTOSTAGE = 1;
  BLINDINTEGRALS = BUSYMON = CDFDOUBLE = CDFEXTEND = CHECK_SS = COUPLEVBC = 0;
  CSE = 1;
  DENSE = BREAKS = DODD = 0;
  GALERKIN1 = 1;
  GHOST_BOUNDARIES = 0;
  MINMAX = 1;
  POINTEQS = POINTERRS = 0;
  PROXIMITY = RELAX = 1;
  RMSERROR = 0;
  SMOOTHINIT = 1;
  TMOVEJ = 0;
  EISPACK = 1;
  FIRSTPARTS = FIXDT = 0;
  FORWARD_MATRIX = 1;
  FULLERR = NONLINEAR = 0;
  FORWARD_SEQUENCE = 1;
  HARDMONITOR = 0;
  MERGE = 1;
  MIDPUSH = 0;
  MOVEJAC = 1;
  MOVING = 0;
  NBCMEASURE = 1;
  NOTIFY_DONE = NOTIPS = NRUPFIT = PAINTED = 0;
  PAINTGRID = 1;
  PAUSEPLOTS = 0;
  PLOTINTEGRATE = 1;
  PREFER_SPEED = PRINTMERGE = PAINTREGIONS = 0;
  REGRID = 1;
  REINITIALIZE = 0;
  REORDER = ROLLTABLE = SCALING = SHEETLINKS = SPLINETABLE = 1;
  SS_TIMECHECK = STAGEGRID = 0;
  STAGGER = SURFPLOTS = SURFTAGS = SYMMETRIC = 1;
  TRIGINIT = 0;
  UPWIND = ZCURVATURE = 1;
  // BICGSTAB, DIPRECON, ILUPRECON, LSQR, ORTHOMIN and PCG keep their values.
  ATAPRECON = BANDLU = BIPRECON = FILL_LU = GALERKIN_ERROR = CENTER_ERROR = CURVATURE_ERROR = 0;
  ICCG = LANCZOS = PRECONDITION = SQUEEZE = VANDENBERG = 0;

  // EIGEN, LAYERS, MAP, MXMODES and SIDEWALLS keep theirs.
  DEBUG_BUILDEQ = DEBUG_COUPLING = DEBUG_FEAT = DEBUG_HISTORY = DEBUG_IMPORTER = DEBUG_INIT = 0;
  DEBUG_MEASURE = DEBUG_MESH = DEBUG_MODES = DEBUG_MOVING = DEBUG_READ = DEBUG_SOLVE = 0;
  DEBUG_TIMEDEP = DEBUG_UPWIND = 0;

  SUBSPACE = 0;
  RELAX2 = RELAX3 = 3;
  SCALING_level = 0;
  DELAY = 0;
  PRINT_GRID = PRINT_MATRIX = 0;
  GROFAC = GROW3 = 0;
  CURVATURE = -1;
  BEND_FRACTION = 0.25;
  SMOOTHINIT_value = -1;
  CURVEFACTOR = 0;

  REMATRIX = 0;
  OVERSHOOT = -1;
  UPFACTOR = 1;
  MERGERR = -1;
  DEGRADECG = -1;
  ITERATE = 0;
  LINUPDATE = 5;
  NEWTON = 0;
  TORDER = 2;
  AREA_CUTOFF = 2;
  TPOWER = 3;
  CHANGELIM = -1;
  CHANGECLAMP = 10;
  NRSLOPE = 0.1;
  NRMINSTEP = 0.009;
  CONTROL2 = 1.4142135623730951;
  TGROWTH = 1.1220184543019633;
  ERRFAC = OVERSPLIT = HYSTERESIS = 0.5;
  ERR2 = 0;
  DEADTIME = 30000;
  color_mode = 0;
  CONTOURGRID = SURFACEGRID = VECTORGRID = CDFGRID = 51;
  ELEVATIONGRID = 401;
  CONTOURS = 15;
  COLORCYCLE = 64;
  LOGLIMIT = 15;
  THERMAL_COLORS = 1;
  STATUS_WINDOW = -1;
  FEATUREPLOT = 255;
}

// With staged_count at 4, an n of 3 or 4 is accepted and 5 raises the error. A count of 0 means no
// staged values are known yet, and n is not checked.
void pderec::set_stages(int n) {
  if (staged_count > 0 && n > staged_count) Thrower::error("STAGE count conflicts with earlier definition");
  STAGES = n;
}

// The flag follows the last call, so a later n below 1 clears it again.
void pderec::set_modes(int n) {
  MODES = n;
  eigen = n >= 1 ? 1 : 0;
}

// After the preset, 5000 followed by 8000 leaves 5000.
void pderec::set_nodelimit(int n) { NODELIMIT = std::min(NODELIMIT, n); }

// An n below 1 changes nothing, so it does not undo an earlier choice. An n of 1 gives width 10,
// while 2 gives 2.
void pderec::set_bandlu(int n) {
  if (n < 1) return;
  BANDLU = choice_on;
  DENSE = 1;
  BANDLU_width = n < 2 ? 10 : n;
}

// Writes the same three controls as prefer_stability, so whichever is called last wins.
void pderec::prefer_speed() {
  NEWTON = 1;
  PREFER_SPEED = 1;
  REMATRIX = 0;
}

void pderec::prefer_stability() {
  NEWTON = 5;
  PREFER_SPEED = 0;
  REMATRIX = 1;
}

// The flag is only 0 or 1, while the level keeps n as given, even when negative.
void pderec::set_scaling(int n) {
  SCALING = n >= 1 ? 1 : 0;
  SCALING_level = n;
}

// The level is stored for whatever n, but an n below 1 leaves the choice as it was.
void pderec::set_iccg(int n) {
  ICCG_level = n;
  if (n >= 1) ICCG = choice_on;
}

void pderec::set_iluprecon(int n) {
  ILUPRECON_level = n;
  if (n >= 1) ILUPRECON = choice_on;
}

// Stores the step along with the flag; x is not checked here.
void pderec::set_fixdt(double x) {
  FIXDT = 1;
  DELTAT = x;
}

// The preset already turns the flag on with a value of -1, so after it this call changes only the
// value.
void pderec::set_smoothinit(double x) {
  SMOOTHINIT = 1;
  SMOOTHINIT_value = x;
}
