// Status panels of a run page and the elapsed-time line kept current by the polling points.
#include <cstdint>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/mesh_status.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

namespace {

// Builds a run's status panel in one of three layouts and keeps the number of each reported line
// in status_lines, so that later calls can rewrite single lines. Each builder creates a
// panel_build, which takes the status lock, clears the panel and writes the elapsed-time line; the
// builder then reports its own lines and calls finish. mesh_status and elapsed_status refresh a
// panel that already stands, the first under the same lock, the second without taking it.
int node_count(const pderec* p) { return p->mesh ? p->mesh->node_count() : 0; }
int cell_count(const pderec* p) { return p->mesh ? p->mesh->cell_count() : 0; }

// The lines every layout shows after its own head: mesh sizes and memory.
void mesh_lines(pderec* p, SidePanel* s) {
  int nodes = node_count(p);
  p->status_lines[pderec::line_nodes] = s->report_int(0, nodes >= p->NODELIMIT ? "Nodes>Limit" : "Nodes", nodes);
  p->status_lines[pderec::line_cells] = s->report_int(0, "Cells", cell_count(p));
  // With 100 nodes, 2 field variables, 1 global variable and 3 constraints this shows 100 * 2 + 1
  // + 3 = 204.
  p->status_lines[pderec::line_unknowns] =
      s->report_int(0, "Unknowns", nodes * p->n_fieldvars + p->n_globalvars + p->n_constraints);
  // Whole kilobytes, rounded down: 2047 bytes show as 1.
  p->status_lines[pderec::line_memory] =
      s->report_int(0, "Mem(K)", static_cast<int>(thread_record()->allocated_bytes / 1024));
}

void set_line(pderec* p, SidePanel* s) {
  // A set number of 0 still adds a blank line and a negative one reads "Final set", so the layout
  // has the same number of lines in each case.
  int& line = p->status_lines[pderec::line_set];
  if (p->pde_set == 0)
    line = s->report(0, "", "");
  else if (p->pde_set < 0)
    line = s->report(0, "Final set", "");
  else
    line = s->report_int(0, "PDE set", p->pde_set);
}

// Steps 1-3 of every builder: hold the status lock, clear, the elapsed-time line.
class panel_build {
 public:
  // The lock is taken before the body clears the panel and is held until the builder's panel_build
  // goes out of scope, so the whole layout is built under it.
  panel_build(pderec* p, const char* name) : p_(p), hold_(&p->status_lock, name) {
    p->sidepanel->clear_from(0);
    // Must be zeroed before elapsed_status runs, which would otherwise pick up the old number and
    // rewrite a line that was just cleared instead of adding one.
    p->status_lines[pderec::line_elapsed] = 0;
    pdedat::elapsed_status(p, 0);
  }
  // Steps 5-7: the time-step plot, the layout and the thread marks.
  void finish(bool time_dependent) {
    SidePanel* s = p_->sidepanel;
    StatusPlot* steps = s->plots[SidePanel::timestep_plot];
    // Hidden first in each layout, so a plot left showing by a time-dependent run disappears from
    // the others.
    if (steps) steps->shown = 0;
    if (time_dependent) {
      p_->status_clock = clock_ms(0);
      if (steps) steps->shown = 1;
    }
    // max_lines only grows here: after a layout of 14 lines, one of 12 asks for no resize.
    if (s->line_count() > s->max_lines) {
      s->max_lines = s->line_count();
      s->post_resize();
    }
    s->show_threads(p_->owner ? p_->owner->workers() : 1);
  }

 private:
  pderec* p_;
  MutexLock hold_;
};

}  // namespace

namespace pdedat {

void elapsed_status(pderec* p, int line) {
  SidePanel* s = p->sidepanel;
  if (!s || !p->owner) return;
  // The solvers' polling points ask with 0 too: once the panel has its line, 0 means that
  // line, so that the time is never appended a second time below the others.
  if (line == 0) line = p->status_lines[pderec::line_elapsed];
  pdeowner& own = *p->owner;
  // Once the run has an end second the time stands still at it, however often the line is
  // refreshed.
  const int64_t ended = p->ended_second.load();
  int64_t elapsed = (ended > 0 ? ended : own.clock_seconds()) - own.start_second();
  std::atomic<int64_t>& shown = own.last_shown();
  if (line != 0) {
    // Many workers poll at once: the one that moves the second on rewrites the line.
    int64_t last = shown.load();
    // If 41 is shown and two workers arrive with 42, one exchange succeeds and that worker writes;
    // the other finds 42 and returns. Polls within the same second stop at the first test.
    if (last >= elapsed || !shown.compare_exchange_strong(last, elapsed)) return;
  } else {
    // A new line is written even when the second has not changed, because the cleared panel has no
    // time on it.
    shown.store(elapsed);
  }
  bstring text;
  format_hms(text, static_cast<long>(elapsed));
  if (line == 0)
    p->status_lines[pderec::line_elapsed] = s->report(0, "Elapsed Time", text.c_str());
  else
    s->report_text(line, text.c_str());
}

void mesh_status(pderec* p) {
  TRACE("pdedat::mesh_status");
  SidePanel* s = p->sidepanel;
  if (!s) return;
  MutexLock hold(&p->status_lock, "pdedat::mesh_status");
  const int nodes = node_count(p);
  // A line number of 0 means no such line was reported; passing it on would append a line instead
  // of rewriting one.
  if (int line = p->status_lines[pderec::line_nodes])
    s->report_int(line, nodes >= p->NODELIMIT ? "Nodes>Limit" : "Nodes", nodes);
  if (int line = p->status_lines[pderec::line_cells]) s->report_int(line, nullptr, cell_count(p));
  if (int line = p->status_lines[pderec::line_unknowns])
    s->report_int(line, nullptr, nodes * p->n_fieldvars + p->n_globalvars + p->n_constraints);
}

void ss_status(pderec* p) {
  TRACE("pdedat::ss_status");
  SidePanel* s = p->sidepanel;
  if (!s) return;
  // Comes after the null test because the constructor uses the panel at once.
  panel_build build(p, "pdedat::ss_status");
  if (p->STAGES > 0) p->status_lines[pderec::line_stage] = s->report_int(0, "Stage", p->stage);
  p->status_lines[pderec::line_grid] = s->report_int(0, "Grid", p->grid);
  mesh_lines(p, s);
  p->status_lines[pderec::line_rms] = s->report_real(0, "RMS Error", p->rms_error);
  p->status_lines[pderec::line_max] = s->report_real(0, "Max Error", p->max_error);
  // The script's RESOLVE list makes the measure, and the line shows it.
  p->has_resolve = p->phase_lists[pderec::kResolveFits].length() > 0 ? 1 : 0;
  if (p->has_resolve) p->status_lines[pderec::line_resolve] = s->report_real(0, "Resolve Error", p->resolve_error);
  set_line(p, s);
  build.finish(false);
}

void tr_status(pderec* p) {
  TRACE("pdedat::tr_status");
  SidePanel* s = p->sidepanel;
  if (!s) return;
  panel_build build(p, "pdedat::tr_status");
  p->status_lines[pderec::line_cycle] = s->report_int(0, "Cycle", p->cycle);
  p->status_lines[pderec::line_time] = s->report_real(0, "Time", p->time);
  p->status_lines[pderec::line_dt] = s->report_real(0, "Dt", p->dt);
  mesh_lines(p, s);
  p->status_lines[pderec::line_rms] = s->report_real(0, "RMS XError", p->rms_error);
  p->status_lines[pderec::line_max] = s->report_real(0, "Max XError", p->max_error);
  p->status_lines[pderec::line_rms_t] = s->report_real(0, "RMS TError", p->rms_terror);
  p->status_lines[pderec::line_max_t] = s->report_real(0, "Max TError", p->max_terror);
  set_line(p, s);
  build.finish(true);
}

void eig_status(pderec* p) {
  TRACE("pdedat::eig_status");
  SidePanel* s = p->sidepanel;
  if (!s) return;
  panel_build build(p, "pdedat::eig_status");
  p->status_lines[pderec::line_grid] = s->report_int(0, "Grid", p->grid);
  mesh_lines(p, s);
  p->status_lines[pderec::line_rms] = s->report_real(0, "RMS Error", p->rms_error);
  p->status_lines[pderec::line_max] = s->report_real(0, "Max Error", p->max_error);
  // This layout puts its mode number in the slot where the other two keep the equation set, and
  // starts it at 0.
  p->status_lines[pderec::line_set] = s->report_int(0, "Mode", 0);
  build.finish(false);
}

void do_status(pderec* p, int layout) {
  TRACE("pdedat::do_status");
  switch (layout) {
    case 1:
      ss_status(p);
      break;
    case 2:
      tr_status(p);
      break;
    case 3:
      eig_status(p);
      break;
    // An unknown layout number leaves the present panel untouched.
    default:
      break;
  }
}

}  // namespace pdedat
