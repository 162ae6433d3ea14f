// SELECT defaults before each parse, and the defaults that depend on the problem,
// resolved when the grid stage starts.
#include <algorithm>

#include "baselib/runtime/config.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/fem/operate.h"
#include "engine/mesh/coremesh.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_settings.h"
#include "engine/record/runpage.h"
#include "engine/solve/control.h"

namespace control {

void preset(pderec* p) {
  TRACE("control::preset");
  p->preset();
  // A stage's script may have changed the worker count; every parse starts again
  // from the user's setting.
  if (run_settings* s = p->owner ? p->owner->settings() : nullptr) {
    s->workers = std::max(1, program_settings.threads);
    // Only the script read now may make the run a BATCH list.
    s->batch_flag = 0;
  }
  if (p->domain) p->domain->bounds.init();
  program_switches.reset_before_parse();
  if (meshview* m = p->mesh) {
    m->CURVEGRID = 1;
    m->CURVEALL = 0;
    m->moving[0] = m->moving[1] = 0;
    m->set_subsplits(true);
  }
}

void sizes(pderec* p) {
  TRACE("control::sizes");
  if (p->ASPECT == 0) p->ASPECT = 2;
  if (p->GROW3 == 0) p->GROW3 = 0.25;
  if (p->GROFAC == 0) p->GROFAC = p->dimension == 3 ? p->GROW3 : 0.3;
  if (p->GRIDARC == 0) p->GRIDARC = 30;
  // A negative count made negative cell sizes, and the mesh ended past NODELIMIT.
  if (p->NGRID < 0)
    Thrower::parse_error(p->ngrid_loc,
                         format_text("SELECT NGRID value out of range (%d): it must be at least 0", p->NGRID).c_str());
  if (p->NGRID == 0) p->NGRID = p->dimension == 1 ? 100 : p->dimension == 2 ? 15 : 10;
  if (p->MERGERR < 0) p->MERGERR = 0.01;
  if (p->CURVATURE < 0) p->CURVATURE = p->GRIDARC;

  p->gridlimit_run = p->GRIDLIMIT;
  // Many coupled fields store many exact zeros: the assembly drops them unless told not to.
  p->squeeze = p->SQUEEZE == pderec::choice_on || (p->SQUEEZE == pderec::not_given && p->n_fieldvars > 4);
  // Each constraint adds an unknown (its multiplier) and a row to the system.
  p->n_constraints = p->formulas ? p->formulas->constraint_table.used : 0;
  // The mesh basis of the dimension and ORDER: the generators raise their cells to it.
  if (p->dimension >= 1 && p->dimension <= 3 && p->ORDER >= 1 && p->ORDER <= 3) {
    p->basis_id = basis_by_order[p->dimension][p->ORDER];
    if (coremesh* m = dynamic_cast<coremesh*>(p->mesh)) m->set_basis(p->basis_id);
  }
  for (evaluator* e : p->evals)
    if (e) e->set_quadrature(p->dimension, p->ORDER);

  SidePanel* panel = p->sidepanel;
  if (panel) panel->plotwindow(p->STATUS_WINDOW);
  if (p->timedep) {
    if (p->CHANGELIM < 0) p->CHANGELIM = 0.1;
    pdedat::tr_status(p);
  } else if (p->eigen) {
    p->subspace_size = p->SUBSPACE > 0 ? p->SUBSPACE : std::min(p->MODES + 8, 2 * p->MODES);
    p->eigvalues.resize(p->subspace_size);
    if (p->CHANGELIM < 0) p->CHANGELIM = 0.5;
    pdedat::eig_status(p);
  } else {
    if (p->CHANGELIM < 0) p->CHANGELIM = 0.5;
    pdedat::ss_status(p);
  }
  if (p->STATUS_WINDOW <= 0 && panel) panel->plotwindow(200);
  if (panel) panel->post_resize();

  operate::set_method(p);
  if (p->ENDTIME == 0) p->ENDTIME = p->last_time;
  if (p->OVERSHOOT <= 0) p->OVERSHOOT = p->eigen ? 1e-6 : 0.0005;
  if (p->DEGRADECG < 0) p->DEGRADECG = p->OVERSHOOT;
}

}  // namespace control
