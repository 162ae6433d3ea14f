// The record of one running problem: its identity and links, the SELECT and DEBUG
// controls, the run state the stages share, and the objects the problem owns.
#pragma once
#include <atomic>
#include <cstdint>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/dvectorv.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/containers/pvector.h"
#include "baselib/numerics/bmatrix.h"
#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dtensor.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/textlocator.h"
#include "baselib/sparse/sparsecg.h"
#include "drawing/plotattr.h"
#include "drawing/viewrec.h"
#include "engine/record/cmatrix.h"
#include "engine/record/metricrec.h"
#include "engine/record/name_entries.h"
#include "engine/record/pass_shares.h"
#include "engine/record/plot_tables.h"
#include "engine/record/plottimerec.h"
#include "engine/record/timestate.h"
#include "engine/record/transfer_tables.h"
#include "engine/record/variables.h"

class bfilio;
class domain;
class domainspec;
class element;
class evaluator;
class fdrawing;
class formulas;
class idrec;
class locator;
class meshview;
class parse_pde;
class pdeowner;
class PDEPanel;
class Progress;
class SidePanel;
class tree;

// Values of the deferred operators: per fit-type operator its nodal values, whether
// each value is current, the values of the integral and extremum operators.
struct fitcache {
  dvector2 nodal;
  bvector valid;
  // Fits whose argument holds a function argument: never validated in bulk.
  bvector has_arguments;
  dvector values;
  dvector extra;
  dpoint3vector points;
};

// NODELIMIT's default, which a script can only lower.
constexpr int32_t kLargestNodeLimit = 40000000;

class pderec {
 public:
  static constexpr int kEngineContexts = 4;

  // Made on the solver thread; binds that thread's engine record to the record.
  pderec(pdeowner* owner, const bstring& name, const bstring& folder, int stage, bool batch);
  ~pderec();
  pderec(const pderec&) = delete;
  pderec& operator=(const pderec&) = delete;

  // The record's share of the preset before each parse: the SELECT and DEBUG
  // defaults, the aliases, the scopes, the movers and the run counts.
  void preset();
  // Keeps the largest |value| in max_terror with the two integers given with it.
  pderec& terr_mark(double value, int a, int b);
  // The three Galerkin templates of fitting (mass, stiffness, boundary flux) for the basis.
  void make_fitrees(int basis);

  // SELECT controls that set more than their own member.
  // STAGES may not be smaller than the staged values the script read.
  void set_stages(int n);
  // MODES also decides whether the problem is an eigenvalue problem.
  void set_modes(int n);
  // NODELIMIT can only lower the limit.
  void set_nodelimit(int n);
  // BANDLU=n (n >= 1): the choice and DENSE on, bandwidth n (10 when n < 2).
  void set_bandlu(int n);
  void prefer_speed();
  void prefer_stability();
  void set_scaling(int n);
  void set_iccg(int n);
  void set_iluprecon(int n);
  void set_fixdt(double x);
  void set_smoothinit(double x);

  // ---- head: presentation state, stop level, identity and links ----
  // The plot pane group and the monitor pane group are shown.
  uint8_t panes_ready = 0;
  uint8_t panes_all = 0;
  // 0 none, 102 finish stage ... 106 stop solver; written by the Stop menu.
  std::atomic<int32_t> stoplevel{0};
  // The clock second at which the run ended (0 while it goes on): its elapsed time stays
  // what it was then, whatever redraws the status later.
  std::atomic<int64_t> ended_second{0};
  uint8_t basis_id = 0;
  uint8_t error_basis_id = 0;
  bstring folder;
  bstring pdename;
  bstring title;
  bstring header;
  bstring datetime;
  bstring coord_alias[3];
  bstring time_alias;
  void* page = nullptr;
  PDEPanel* plotpanel = nullptr;
  SidePanel* sidepanel = nullptr;
  Progress* progress = nullptr;
  pdeowner* owner = nullptr;

  // ---- counts and problem shape ----
  int32_t STAGES = 0;
  int32_t stage = 0;
  // A stage after the first is running (the stage step moved on).
  uint8_t later_stage = 0;
  // Progress dots stand on the console's current line (time steps, stage changes).
  uint8_t progress_dots = 0;
  int32_t dimension = 0;
  int32_t eq_count = 0;
  int32_t n_params = 0;
  int32_t n_fieldvars = 0;
  int32_t n_globalvars = 0;
  int32_t n_constraints = 0;
  int32_t n_vars = 0;
  int32_t n_all = 0;
  int32_t n_regions = 0;
  // Field variables whose equations have no derivative terms (point equations).
  int32_t point_eq_count = 0;
  int32_t layer_count = 0;
  int32_t ORDER = 0;
  int32_t INITGRIDLIMIT = 0;
  int32_t GRIDLIMIT = 0;
  int32_t gridlimit_run = 0;
  int32_t grid = 0;
  int32_t NGRID = 0;
  int32_t NGRIDX = 0;
  int32_t NGRIDY = 0;
  int32_t NGRIDZ = 0;
  int32_t staged_count = 0;
  int32_t MODES = 0;
  int32_t mode = 0;
  int32_t subspace_size = 0;
  int32_t ENORM = 0;
  int32_t RESOLVE_CURVATURE = 0;
  int32_t HISTORY_LIMIT = 0;
  int32_t NODELIMIT = 0;
  int32_t cycle = 0;
  int32_t OPTION = 0;
  int32_t pde_set = 0;
  int32_t terr_a = 0;
  int32_t terr_b = 0;

  // ---- time, errors and status lines ----
  // A default, then the values of the three time-control expressions.
  double time_params[4] = {};
  double SIZECHANGE = 0;
  double STARTTIME = 0;
  double ENDTIME = 0;
  double last_time = 0;
  double DELTAT = 0;
  double dt = 0;
  double time_levels[4] = {};
  double time = 0;
  double time_coeffs[4] = {};
  double rms_error = 0;
  double max_error = 0;
  double rms_terror = 0;
  double max_terror = 0;
  double resolve_error = 0;
  double GRIDARC = 0;
  double ASPECT = 0;
  double MIN_FEATURE = 0;
  double HISTORY_WINDOW = 0;
  double DEADSHARE = 0;
  int32_t time_exprs[3] = {};
  // The TIME section's steps and the times steps must land on.
  double BY_step = 0;
  double HALT_step = 0;
  double LIMIT_step = 0;
  dvector critical_times;
  enum {
    line_elapsed, line_grid, line_nodes, line_cells, line_unknowns, line_memory, line_rms, line_max,
    line_rms_t, line_max_t, line_resolve, line_set, line_stage, line_time, line_dt, line_cycle, kStatusLines
  };
  int32_t status_lines[kStatusLines] = {};
  uint32_t status_clock = 0;
  // The problem has RESOLVE measures (the status panel shows their error).
  uint8_t has_resolve = 0;

  // ---- problem objects ----
  ::domain* domain = nullptr;
  ::domainspec* domainspec = nullptr;
  meshview* mesh = nullptr;
  bstring marker1;
  ::formulas* formulas = nullptr;
  metricrec metric;
  lvector2 bc_lists[7];
  lvector bc_index[6];
  nvector decl_list;
  int32_t quad_counts[7] = {};
  displaytable scopes;
  // Owns every name entry of the problem; the scopes only list them.
  name_entries names;
  bstringvector coord_names;
  textlocator problem_loc;
  // The script's own ERRLIM, XERRLIM and TERRLIM names, null when it has none.
  idrec* errlim_name = nullptr;
  idrec* xerrlim_name = nullptr;
  idrec* terrlim_name = nullptr;
  // Where COORDINATES named the coordinate system.
  textlocator coordinates_loc;
  // Where the script set NGRID: a grid it cannot have is blamed there.
  textlocator ngrid_loc;
  // Where it set MODES and SUBSPACE: modes it cannot have are blamed there.
  textlocator modes_loc;
  textlocator subspace_loc;
  parse_pde* parser = nullptr;
  uint8_t batch = 0;
  uint8_t domain_only = 0;
  uint8_t eigen = 0;
  uint8_t lagrangian = 0;
  uint8_t timedep = 0;
  // Some region leaves a variable inactive (INACTIVE).
  uint8_t inactive_vars = 0;
  uint8_t squeeze = 0;
  uint8_t divtrap = 0;
  // Set while the equations of global variables and constraints are built: their
  // derivatives go through integrals of the solution.
  uint8_t scalar_eq = 0;
  // Some variable was declared SIMPLEX.
  uint8_t simplex = 0;
  // Some mesh-moving variable's equation holds the divergence of its own gradient.
  uint8_t divgrad_mover = 0;
  // The errors of the nodal ERROR leaf are wanted.
  uint8_t nodal_error_used = 0;
  // The log has said that a PERIODIC map was taken as affine (each build would say it again).
  uint8_t affine_map_noted = 0;
  // The solver of this stage left its solution unconverged: a steady grid's Newton
  // iteration or an eigenvalue pass ran out of steps on the last grid, or a time step
  // was taken at its Newton limit. The stage's end hands it on to the owner.
  uint8_t unconverged = 0;

  // SELECT flags, in their declared order.
  uint8_t AUTOHIST = 0;
  uint8_t AUTOSTAGE = 0;
  uint8_t BANDMIN = 0;
  uint8_t BLINDINTEGRALS = 0;
  uint8_t BUSYMON = 0;
  uint8_t CDFDOUBLE = 0;
  uint8_t CDFEXTEND = 0;
  uint8_t CHECK_SS = 0;
  uint8_t COUPLEVBC = 0;
  uint8_t CSE = 0;
  uint8_t DENSE = 0;
  uint8_t DIRECT = 0;
  uint8_t BREAKS = 0;
  uint8_t DODD = 0;
  uint8_t GALERKIN1 = 0;  // SQERROR1 stores the negation
  uint8_t GHOST_BOUNDARIES = 0;
  uint8_t MINMAX = 0;  // on unless NOMINMAX
  uint8_t POINTEQS = 0;
  uint8_t POINTERRS = 0;
  uint8_t PROXIMITY = 0;
  uint8_t RELAX = 0;
  uint8_t RMSERROR = 0;
  uint8_t SMOOTHINIT = 0;
  uint8_t TMOVEJ = 0;
  uint8_t EISPACK = 0;
  uint8_t FIRSTPARTS = 0;
  uint8_t FIXDT = 0;
  uint8_t FORCEREGRID = 0;
  uint8_t FORWARD_MATRIX = 0;
  uint8_t FULLERR = 0;
  uint8_t NONLINEAR = 0;
  uint8_t FORWARD_SEQUENCE = 0;
  uint8_t HARDMONITOR = 0;
  uint8_t MERGE = 0;
  uint8_t MIDPUSH = 0;
  uint8_t MOVEJAC = 0;
  uint8_t MOVING = 0;
  uint8_t NBCMEASURE = 0;
  uint8_t NOTAGS = 0;
  uint8_t NOTIFY_DONE = 0;
  uint8_t NOTIPS = 0;
  uint8_t NRUPFIT = 0;
  uint8_t PAINTED = 0;
  uint8_t PAINTGRID = 0;
  uint8_t PAUSEPLOTS = 0;
  uint8_t PLOTINTEGRATE = 0;
  uint8_t PREFER_SPEED = 0;
  uint8_t PRINTMERGE = 0;
  uint8_t PAINTREGIONS = 0;  // PAINTMATERIALS stores the negation
  uint8_t REGRID = 0;
  uint8_t REGULAR_MESH = 0;
  uint8_t REINITIALIZE = 0;
  uint8_t REORDER = 0;
  uint8_t ROLLTABLE = 0;
  uint8_t SCALING = 0;
  uint8_t SHEETLINKS = 0;
  uint8_t SPLINETABLE = 0;
  uint8_t SS_TIMECHECK = 0;
  uint8_t STAGEGRID = 0;
  uint8_t STAGGER = 0;
  uint8_t SURFPLOTS = 0;
  uint8_t SURFTAGS = 0;
  uint8_t SYMMETRIC = 0;  // on unless NONSYMMETRIC
  uint8_t TRIGINIT = 0;
  uint8_t UPWIND = 0;
  uint8_t ZCURVATURE = 0;
  // Choices: 0 not given, 1 off, 2 on.
  enum choice : uint8_t { not_given = 0, choice_off = 1, choice_on = 2 };
  uint8_t ATAPRECON = 0;
  uint8_t BICGSTAB = 0;
  uint8_t BANDLU = 0;
  uint8_t BIPRECON = 0;
  uint8_t DIPRECON = 0;
  uint8_t FILL_LU = 0;
  uint8_t GALERKIN_ERROR = 0;
  uint8_t CENTER_ERROR = 0;
  uint8_t CURVATURE_ERROR = 0;
  uint8_t ICCG = 0;
  uint8_t ILUPRECON = 0;
  uint8_t LANCZOS = 0;
  uint8_t LSQR = 0;
  uint8_t ORTHOMIN = 0;
  uint8_t PCG = 0;
  uint8_t PRECONDITION = 0;
  uint8_t SQUEEZE = 0;
  uint8_t VANDENBERG = 0;
  // DEBUG flags.
  uint8_t DEBUG_BUILDEQ = 0;
  uint8_t DEBUG_COUPLING = 0;
  uint8_t DEBUG_EIGEN = 0;
  uint8_t DEBUG_FEAT = 0;
  uint8_t DEBUG_HISTORY = 0;
  uint8_t DEBUG_IMPORTER = 0;
  uint8_t DEBUG_INIT = 0;
  uint8_t DEBUG_LAYERS = 0;
  uint8_t DEBUG_MAP = 0;
  uint8_t DEBUG_MEASURE = 0;
  uint8_t DEBUG_MESH = 0;
  uint8_t DEBUG_MODES = 0;
  uint8_t DEBUG_MOVING = 0;
  uint8_t DEBUG_MXMODES = 0;
  uint8_t DEBUG_READ = 0;
  uint8_t DEBUG_SIDEWALLS = 0;
  uint8_t DEBUG_SOLVE = 0;
  uint8_t DEBUG_TIMEDEP = 0;
  uint8_t DEBUG_UPWIND = 0;
  // SELECT integers SUBSPACE to DELAY.
  int32_t SUBSPACE = 0;
  int32_t BANDLU_width = 0;
  int32_t RELAX2 = 0;
  int32_t RELAX3 = 0;
  int32_t SCALING_level = 0;
  int32_t ICCG_level = 0;
  int32_t ILUPRECON_level = 0;
  int32_t DELAY = 0;
  uint8_t PRINT_GRID = 0;
  uint8_t PRINT_MATRIX = 0;
  // SELECT reals GROFAC to CURVEFACTOR.
  double GROFAC = 0;
  double GROW3 = 0;
  double CURVATURE = 0;
  double BEND_FRACTION = 0;
  double SMOOTHINIT_value = 0;
  double CURVEFACTOR = 0;
  bstring marker2;

  bstringvector var_names;
  variablevector variables;
  // Nodal values per variable at the previous four time levels, the first the oldest.
  dvector2 old_levels[4];
  dvector2 solution;
  dvector2 udot;
  dvector3 eigvectors;
  nvector eq_vars;
  nvector2 eq_groups;
  // The equations of the INITIAL EQUATIONS and FINALLY groups.
  nvector initial_group;
  nvector final_group;
  // Fit indices of the TIME_INTEGRAL, TIME_MIN and TIME_MAX operators (each once), which
  // every time step advances, and of every JACOBIAN call.
  nvector time_integrals;
  nvector jacobian_fits;
  nvector driver_lists[2];
  nvector movers;
  dvector eigvalues;
  // Real work vectors of the solvers; the time errors are the last one.
  static constexpr int kTimeErrorWork = 7;
  dvector var_work[8];
  bvector2 var_flags;
  // Per variable, the weight of its upwinding (-1 until the run sets it).
  dvector upwind_values;
  // Per-cell error estimates of the current mesh, filled by the steady-state driver.
  dvector cell_errors;
  // Per cell, the size of the coupling of each equation to each nodal variable.
  dtensor error_factors;
  // Per RESOLVE item, its error.
  dvector resolve_errors;
  bstring marker3;

  // SELECT members REMATRIX to HYSTERESIS.
  uint8_t REMATRIX = 0;
  double OVERSHOOT = 0;
  double UPFACTOR = 0;
  double MERGERR = 0;
  double DEGRADECG = 0;
  int32_t ITERATE = 0;
  int32_t LINUPDATE = 0;
  int32_t NEWTON = 0;
  int32_t TORDER = 0;
  int32_t AREA_CUTOFF = 0;
  int32_t TPOWER = 0;
  double CHANGELIM = 0;
  double CHANGECLAMP = 0;
  double NRSLOPE = 0;
  double NRMINSTEP = 0;
  double CONTROL2 = 0;
  double TGROWTH = 0;
  double ERRFAC = 0;
  double OVERSPLIT = 0;
  double HYSTERESIS = 0;
  double ERR2 = 0;
  dvector time_hist_steps;
  nvector time_hist_counts;
  dvector time_hist_errors;
  timestate tstate;
  double fit_tolerance = 0;
  int32_t fit_iterations = 0;
  bstring marker4;

  fitcache fit_cache;
  // Per fit, the basis of a FIT's result.
  bvector fit_basis;
  // Fit sets of the analysis: those the equations use, the boundary conditions',
  // the initial values' and the HALT condition's; the RESOLVE and FRONT entries the
  // mesh refinement controls.
  enum { kOwnFits, kBcFits, kInitFits, kHaltFits, kResolveFits, kFrontFits };
  nvector phase_lists[8];
  tree* fit_trees[3] = {};
  bstring marker5;

  int32_t DEADTIME = 0;
  // Raised by the steady-state driver from the time its monitors take.
  int32_t deadtime_floor = 0;
  int32_t PENWIDTH = 1;
  // 0 colour, 1 MONO or GRAY, 2 BLACK.
  int32_t color_mode = 0;
  bfilio* pg_stream = nullptr;
  bstring marker6;

  ::plotattr plotattr[6];
  plotrecvector plots;
  plotbasevector plotbases;
  // The SUMMARY of an eigenvalue run, kept apart from the plots (owned).
  plotrec* summary = nullptr;
  // A time step that makes it nonzero ends the run (owned).
  tree* halt_condition = nullptr;
  bstring marker7;

  // The plots that show the nodal error; the items of MONITORS, of PLOTS (kinds
  // below the exports), of every HISTORY, and the exports of PLOTS; the panes of the
  // monitors and of the plots.
  enum { kErrorPlots, kMonitorItems, kPlotItems, kHistoryItems, kExportItems, kMonitorPanes, kPlotPanes };
  nvector plot_lists[7];
  // The history axis (times, or stages in a staged run); work.
  enum { kHistoryAxis };
  dvector hist_data[2];
  // Serialises plot production with the status display and the GUI's rotation.
  Mutex plot_lock;
  // Clock of the last monitor display.
  uint32_t monitor_clock = 0;
  plottimevector timerecs;
  // The latest time a plot is asked for.
  double plot_tmax = 0;
  bstring marker8;

  int32_t CONTOURGRID = 0;
  int32_t SURFACEGRID = 0;
  int32_t VECTORGRID = 0;
  int32_t ELEVATIONGRID = 0;
  int32_t EXPORTGRID = 0;
  int32_t CDFGRID = 0;
  int32_t CONTOURS = 0;
  int32_t COLORCYCLE = 0;
  int32_t LOGLIMIT = 0;
  uint8_t THERMAL_COLORS = 0;  // SPECTRAL_COLORS stores the negation
  viewrec views[2];
  int32_t STATUS_WINDOW = 0;
  bstring marker9;

  uint8_t FEATUREPLOT = 0;
  fdrawing* status_drawing = nullptr;
  fdrawing* drawing_ref = nullptr;
  fdrawing* eig_drawing = nullptr;
  // The pane of the eigenvalue mode list (0: none) and the plots stored per group.
  int32_t eig_pane = 0;
  int32_t stored_plots = 0;
  bstring marker10;

  pvector analysis_refs;
  lvector coupling_vars[2];
  lvector2 coupling_rows;
  bmatrix coupling;
  bvector coupling_flags[2];
  // The fit matrix; its equations' nodes and each node's equation.
  cmatrix fit_matrix;
  lvector fit_index[3];
  dbandmxp bandprecon;
  bstring marker11;

  lvector work_index;
  dvector work[9];
  dvectorpool vecpool;
  dmatrix measure_mx;
  sparsecg solver;
  evaluator* evals[kEngineContexts] = {};
  element* elements[kEngineContexts] = {};
  locator* locators[kEngineContexts] = {};
  // Guards the first evaluation fault the workers of a pass keep.
  Mutex operate_lock;
  Mutex status_lock;
  bstring marker12;

  // Data read from TRANSFER files; the one a TRANSFERMESH statement declared, if any
  // (cleared before each parse), and its numbering.
  xfervector transfers;
  int32_t mesh_word = 0;
  mesh_transfer_rec mesh_transfer;
  xfer* mesh_xfer = nullptr;

  // ---- unknowns, the system structure and the boundary tables of the current mesh ----
  // Row k of node_vars: the nodal variables with an unknown at node k, in order;
  // node_blocks[k] their count.
  bmatrix node_vars;
  bvector node_blocks;
  int32_t nodal_unknowns = 0;
  int32_t node_and_scalar_unknowns = 0;
  // Row-map entries per variable, then one for the constraints when there are any.
  lvector var_node_counts;
  int32_t system_size = 0;
  int32_t work_size = 0;
  // System row of every variable at every node (one entry for a scalar), 0 when none;
  // the last list is the constraints'.
  lvector2 rowmap;
  // Which nodes share a cell (structure only).
  cmatrix node_links;
  // Node renumbering of the structure and its inverse; empty when none.
  lvector node_perm;
  lvector node_order;
  // Unknowns per node position in row order.
  bvector row_blocks;
  cmatrix system_matrix;
  // Per nodal variable: value, load-point and normal nodes with their condition
  // indices, and the continuity nodes of doubled interface nodes.
  lvector2 value_nodes;
  lvector2 value_bcs;
  lvector2 load_nodes;
  lvector2 load_bcs;
  lvector2 normal_nodes;
  lvector2 normal_bcs;
  lvector2 continuity_nodes;
  lvector natural_cells;
  lvector jump_cells;
  lvector imposed_cells;
  lvector periodic_nodes;
  // Linear-solver method and preconditioner codes.
  int32_t method = 0;
  int32_t precon = 0;

  // ---- the assembled system and the steady-state driver ----
  // Jacobian with respect to the time derivatives; the preconditioner's matrix.
  cmatrix time_matrix;
  cmatrix precon_matrix;
  // residual = (source - operator) x row scale; a nodal change is increment x column scale.
  dvector source;
  dvector operator_vec;
  dvector time_operator;
  dvector residual;
  dvector increment;
  dvector row_scale;
  dvector column_scale;
  uint8_t residual_scaled = 0;
  // The preconditioner's vector (inverse diagonal, column factors or LU pivots).
  dvector precon_diag;
  // Per variable: equation sign, weight, variable scale (space) and time scale.
  dvector eq_signs;
  dvector var_weights;
  dvector var_scales;
  dvector time_scales;
  // RMS of the row of each global variable, then of each constraint.
  dvector scalar_norms;
  // Per variable, the norm of its part of the last residual.
  dvector res_norms;
  // The tree a worker failed on and its context, for the script-located error.
  tree* error_tree = nullptr;
  tree* error_context = nullptr;
  // Progress is advanced every mask + 1 cells.
  int32_t progress_mask = 31;
  // A cell pass over fewer cells runs on the calling thread: waking the workers costs
  // more than they save there (four workers on a busy machine first win on the matrix
  // and the operator of some 200 quadratic triangles; at 100 they lose a quarter).
  int32_t pool_least_cells = 200;
  // The rows each worker of a pooled cell pass adds to itself, and what it keeps.
  pass_shares shares;
  // 0 outside a group pass, j while group j of several runs, -1 for the final group.
  int32_t current_group = 0;
  uint8_t nonlinear_group = 0;
  double front_error = 0;
  uint32_t run_start_ms = 0;
};

// The operations of the record that the run's stages call.
namespace pdedat {

// One report line in the problem log, after the elapsed-time prefix.
void log_message(pderec* p, const char* text, const char* text2);
// Copies the list into eq_vars; true when NONLINEAR is on or a listed variable is nonlinear.
bool check_param_flags(pderec* p, const nvector& vars);

// Status panels: 1 steady state, 2 time dependent, 3 eigenvalue; other layouts nothing.
void do_status(pderec* p, int layout);
void ss_status(pderec* p);
void tr_status(pderec* p);
void eig_status(pderec* p);
// Line 0 appends the "Elapsed Time" line; another line is rewritten at most once a second.
void elapsed_status(pderec* p, int line);

// Polling points of every engine loop.
void test_interrupt(pderec* p);
void check_interrupt(pderec* p);
// With a place (line > 0), Edit opens the script there.
void pause_quit(pderec* p, const char* message, int go_on, const textlocator& place = textlocator{});

// The plot-file group header and the plot attribute records.
void put_group(pderec* p, int count);
void frames(pderec* p);
void set_textsize(pderec* p, int a, int b);
void allfonts(pderec* p, int font);
void allfonts(pderec* p, const char* name);

}  // namespace pdedat
