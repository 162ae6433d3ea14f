// The grid, analysis, solution and final-plot stages, and the end of a run at a
// stage this version does not have.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/record/tree.h"
#include "engine/record/variables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/mesher.h"
#include "engine/mesh/node_ceiling.h"
#include "engine/plot/doplot.h"
#include "engine/plot/histsaves.h"
#include "engine/record/plotrec.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/control.h"
#include "engine/solve/eigensol.h"
#include "engine/solve/init.h"
#include "engine/solve/measures.h"
#include "engine/solve/node_limit.h"
#include "engine/solve/pdethread.h"
#include "engine/solve/plot_display.h"
#include "engine/solve/steady_display.h"
#include "engine/solve/time_display.h"
#include "engine/solve/timsolve.h"

namespace control {

namespace {

// A point this near a cell counts as in it, as the plots read such points.
constexpr double kHistoryTolerance = 0.01;

// The mesh moves only from one time step to the next: a mover in a steady or an
// eigenvalue run left its rows empty and the solve ended in a singular diagonal block,
// an internal error with a call trace. Said at the mover instead.
void refuse_movers_without_time(pderec* p) {
  for (int i = 1; i <= p->variables.used; ++i)
    if (const variablerec* v = p->variables.items[i]; v && v->mover > 0)
      Thrower::parse_error(v->loc, format_text("Variable %s moves the mesh, and the mesh moves only in time:\n"
                                               "a problem with a MOVE variable needs a time derivative and a TIME range.",
                                               v->name.c_str())
                                       .c_str());
}

// The base domain holds a 3-D HISTORY point's x and y only: the extruded mesh must
// hold the whole point, or the history would read 0 for good without a word.
void check_history_points3(pderec* p) {
  TRACE("control::check_history_points3");
  const nvector& histories = p->plot_lists[pderec::kHistoryItems];
  if (histories.length() == 0 || !p->mesh || p->mesh->cell_count() == 0) return;
  point_probe probe(p);
  for (int k = 1; k <= histories.length(); ++k) {
    const plotrec& h = *p->plots[histories[k]];
    const textlocator where = h.args.length() >= 1 && h.args[1] ? h.args[1]->loc : h.source;
    for (int i = 1; i <= h.atpoints.length(); ++i) {
      dpoint3 at{0, 0, 0};
      probe.at_point(at, h, i, 3);
      if (probe.place(at, kHistoryTolerance) != 0) continue;
      bstring extra(format_text("\n(%g,%g,%g)", at.x, at.y, at.z).c_str());
      extra.append(domain_text(click_domain));
      Thrower::parse_error(where, domain_text(history_outside), extra.c_str());
    }
  }
}

}  // namespace

int do_gridgen(pderec* p) {
  TRACE("control::do_gridgen");
  sizes(p);
  int state = state_analyze;
  // The limit is read once for the whole mesh: the meshers compare counts only. A
  // TRANSFER mesh is taken as it was made.
  const node_limit::limit most =
      p->mesh_xfer ? node_limit::limit{std::numeric_limits<int32_t>::max()} : node_limit::of_first_mesh(p);
  const node_ceiling::scope ceiling(most.nodes, node_limit::first_mesh_error(most, p->NODELIMIT));
  switch (p->dimension) {
    case 1:
      p->domain->phoney_sheets();
      p->domain->build_1d_domain();
      state = mesher1::grid1d(p);
      break;
    case 2:
      p->domain->check_closed_paths();
      p->domain->check_crossed_paths();
      p->domain->phoney_sheets();
      p->domain->build_2d_domain();
      state = mesher2::grid2d(p);
      break;
    case 3:
      if (p->domain) p->domain->check_closed_paths();
      if (p->domain) p->domain->check_crossed_paths();
      state = mesher3::grid3d(p);
      if (state == state_analyze) check_history_points3(p);
      break;
    default:
      Thrower::internal_error(format_text("ILLEGAL DIMENSION %d", p->dimension).c_str());
  }
  if (coremesh* m = dynamic_cast<coremesh*>(p->mesh)) {
    m->find_bounds();
    // Collinear or coincident points, or a region drawn on a line, enclose nothing:
    // there is nothing to solve on.
    if (state == state_analyze && (m->NODES == 0 || m->NCELLS == 0)) {
      static const char* const kMeasure[] = {"length", "area", "volume"};
      const char* measure = kMeasure[std::clamp(p->dimension, 1, 3) - 1];
      throw rt_exception(format_text("The domain has no %s: its mesh has no cells", measure).c_str(), "", 1);
    }
  }
  ulinks(p);
  // The analysis builds one equation set per region of the domain just built.
  if (p->domain) p->n_regions = p->domain->regions.used;
  return state;
}

void ulinks(pderec* p) {
  TRACE("control::ulinks");
  compmesh* m = dynamic_cast<compmesh*>(p->mesh);
  if (!m) return;
  // The list is sized first: growing it later would move the vectors registered.
  // A time-dependent problem also carries its four older levels and the time derivative.
  dvector2* lists[6] = {&p->solution, &p->old_levels[0], &p->old_levels[1], &p->old_levels[2], &p->old_levels[3],
                        &p->udot};
  const int kinds = p->timedep ? 6 : 1;
  for (int l = 0; l < kinds; ++l)
    if (lists[l]->length() < p->variables.used) lists[l]->resize(p->variables.used);
  const int n = measures::nodal_count(p);
  // An eigenvalue run carries its subspace vectors as well.
  const int vectors = p->eigen ? p->eigvectors.length() : 0;
  for (int i = 1; i <= m->ULIST.length(); ++i) m->ULIST[i] = nullptr;
  m->ULIST.resize(n * (kinds + vectors));
  for (int j = 0; j < kinds + vectors; ++j)
    for (int v = 1; v <= n; ++v) {
      dvector& u = j < kinds ? (*lists[j])[v] : p->eigvectors[j - kinds + 1][v];
      m->ULIST[j * n + v] = &u;
      u.resize(m->NODES, std::max(m->node_capacity, m->NODES));
    }
}

int do_analyze(pderec* p) {
  TRACE("control::do_analyze");
  p->formulas->analyze_eq(p);
  return state_solve;
}

int do_runjob(pderec* p) {
  TRACE("control::do_runjob");
  if (p->n_vars == 0) return state_final_plots;
  compmesh& m = problem_mesh(p);
  // A later stage gridded anew goes on with the HISTORY curves of the stages before it.
  PDEThread* t = p->stage > 1 && p->STAGEGRID ? PDEThread::of(p) : nullptr;
  if (t && t->histories.frames.length() > 0)
    plot::restore_histories(p->plots, t->histories, p->hist_data[pderec::kHistoryAxis]);
  ulinks(p);
  if (p->domain) {
    p->domain->sort_materials(*p->formulas, p->var_flags);
    for (int c = 1; c <= m.NCELLS; ++c) {
      const int r = m.CELLREG[c];
      if (r >= 1 && r <= p->domain->region_materials.length()) m.CELLMAT[c] = p->domain->region_materials[r];
    }
  }
  if (p->evals[0]) p->evals[0]->eval_time_params();
  // Only a time-dependent run records how its cells were split, so only it can undo the
  // splits a moving feature leaves behind; steady and eigenvalue runs never coarsen.
  if (p->timedep) m.split_history = 1;
  // Plot production shows the run, unless a display was installed from outside (a recording
  // one); from the initial values on, whose refinement redraws the status display.
  if (!display_installed()) set_display(&doplot::production_display());
  if (!time_display_installed()) set_time_display(&doplot::production_display());
  // A restarted run takes its boundary values and time-dependent initial values at the
  // time it goes on from.
  init::initial_val(p, p->timedep ? timsolve::start_time(p) : p->STARTTIME);
  // DEBUG(INIT=2) looks at the initial values only: the plots show them unsolved.
  if (p->DEBUG_INIT >= 2) {
    frontend().infomsg(product_name.c_str(), "INIT=2 Halts.");
    return state_final_plots;
  }
  if (!p->timedep) refuse_movers_without_time(p);
  if (p->eigen) {
    // The trial vectors exist only now: link them with the solution.
    ulinks(p);
    return eigensol::do_eigen(p);
  }
  if (!p->timedep) return cgsolve::ss_shell(p);
  // Moving nodes change the geometry under every Newton pass: the passes need fresh
  // matrices and a few of them, unless the script chose speed over that.
  if (p->MOVING && !p->PREFER_SPEED) {
    p->NEWTON = std::max(p->NEWTON, 3);
    p->REMATRIX = 1;
  }
  return timsolve::evolve(p);
}

int do_finalplots(pderec* p) {
  TRACE("control::do_finalplots");
  // Time-dependent runs drew their plots at their times inside the integrator.
  if (p->timedep) return state_next_stage;
  if (p->STAGES > 1) doplot::history_point(p, p->solution, p->stage);
  if (p->eigen) doplot::show_eig_plots(p);
  else doplot::show_plots(p, p->plot_lists[pderec::kPlotItems]);
  doplot::do_exports(p, p->plot_lists[pderec::kExportItems]);
  return state_next_stage;
}

}  // namespace control
