// The parse stage of a run: header, script, the names later stages look up, and the
// worker count of the run.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/rdexpr.h"
#include "engine/record/idrec.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/run_settings.h"
#include "engine/record/tree.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "engine/solve/pdethread.h"

namespace control {

void build_header(pderec* p) {
  TRACE("control::build_header");
  timerec now;
  bstring date;
  now.stamp_text(date);
  p->header.concat(p->pdename.c_str(), ".pde", "  ", date.c_str());
  p->datetime.assign(date);
}

void aliases(pderec* p) {
  TRACE("control::aliases");
  for (int i = 0; i < 3; ++i)
    if (p->coord_alias[i].empty() && p->coord_names.length() > i) p->coord_alias[i].assign(p->coord_names[i + 1]);
  if (!p->time_alias.empty()) return;
  if (p->STAGES > 0)
    p->time_alias.assign("STAGE");
  else if (p->coord_names.length() >= 4)
    p->time_alias.assign(p->coord_names[4]);
}

idrec* find_magic(pderec* p, const char* name) {
  TRACE("control::find_magic");
  bstring key(name);
  return static_cast<idrec*>(p->scopes.find(key, key.hash()));
}

void error_limits(pderec* p) {
  TRACE("control::error_limits");
  p->errlim_name = find_magic(p, "ERRLIM");
  p->xerrlim_name = find_magic(p, "XERRLIM");
  p->terrlim_name = find_magic(p, "TERRLIM");
  // Only a definition is an expression; a name left at its default keeps the preset.
  const idrec* names[3] = {p->errlim_name, p->xerrlim_name, p->terrlim_name};
  for (int i = 0; i < 3; ++i) {
    const idrec* e = names[i];
    p->time_exprs[i] = e && (e->kind == Parameter || e->kind == StagedParameter) ? e->index : 0;
  }
}

void set_debug(pderec* p) {
  TRACE("control::set_debug");
  // PRINT(GRID) asks the mesh builders for their intermediate GRID REPORTs too.
  if (auto* m = dynamic_cast<compmesh*>(p->mesh)) m->debug = p->PRINT_GRID;
}

// What a script must hold for a run, beyond what its reading checks.
static void check_run_sections(pderec* p) {
  TRACE("control::check_run_sections");
  // A script with no EQUATIONS section meets no check of its variables while it is read:
  // a run would solve nothing for them and end as done.
  if (p->parser) rdexpr::require_equations(*p->parser, p->problem_loc);
  // No stage of a run solves the INITIAL EQUATIONS: it would start from zero as if they
  // held, and end as done.
  const eqnvector& initial = p->formulas->initial_equations;
  for (int i = 1; i <= initial.used; ++i)
    if (initial.items[i] && initial.items[i]->equation)
      Thrower::parse_error(initial.items[i]->equation->loc,
                           "INITIAL EQUATIONS are not solved in this version\nGive the starting values in INITIAL VALUES");
}

int do_parse(pderec* p) {
  TRACE("control::do_parse");
  build_header(p);
  PDEThread* thread = PDEThread::of(p);
  if (p->owner) {
    p->owner->restart_clock();
    p->owner->log_text(format_text("\nSTART %s%s\n", p->folder.c_str(), p->header.c_str()).c_str());
  }
  int state = parse_file(p, thread ? thread->full_path.c_str() : "");
  error_limits(p);
  // A script that could not be opened goes to the close state, also under -P.
  if (state != state_grid) return state;
  check_run_sections(p);
  run_settings* settings = p->owner ? p->owner->settings() : nullptr;
  if (settings && settings->batch_flag) return state_batch;
  if (option_parse_only) return state_stopped;

  set_debug(p);
  aliases(p);
  initialize_plots(p);
  if (p->stage == 1) {
    if (thread) thread->mark_run_start();
    if (settings) {
      settings->workers = std::clamp(settings->workers, 1, kMaxThreads);
      p->owner->log_text(format_text("Using %d Thread(s)\n", settings->workers).c_str());
    }
  }
  return state_grid;
}

}  // namespace control
