// The end of a stage: the next stage or the end of the run, a stop, and the close.
#include <cstdio>
#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/plot/histsaves.h"
#include "engine/plot/plotbase.h"
#include "engine/record/failed_output.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"
#include "engine/record/runpage.h"
#include "engine/solve/control.h"
#include "engine/solve/pdethread.h"

namespace control {

namespace {

constexpr const char* kDoneMark = "--DONE--";
constexpr const char* kNotConvergedMark = "--NOT CONVERGED--";

void flush_logs() {
  threadrec* r = thread_record();
  std::fflush(r->out);
  if (r->err && r->err != r->out) std::fflush(r->err);
}

std::string stamped(const char* format) {
  timerec now;
  bstring date;
  now.stamp_text(date);
  return format_text(format, date.c_str());
}

bool start_next_stage(pderec* p) {
  if (p->AUTOSTAGE || p->batch || option_silent) return true;
  return frontend().asyncmsg("Pause", "Start Next Stage?", "Yes", "No") == 1;
}

}  // namespace

int do_nextstage(pderec* p) {
  TRACE("control::do_nextstage");
  std::fprintf(thread_out(), "DO_NEXTSTAGE pde %p  MAXSTAGE=%d\n", static_cast<void*>(p), p->STAGES);
  std::fflush(thread_out());
  if (p->STAGES > 1) pdedat::log_message(p, nullptr, format_text("END STAGE %d\n", p->stage).c_str());
  // A later stage gridded anew has a record of its own: the run keeps the count.
  if (p->unconverged && p->owner) p->owner->unconverged_stages.fetch_add(1);
  p->unconverged = 0;

  if (p->stage < p->STAGES && p->stoplevel.load() <= 101) {
    pdedat::test_interrupt(p);
    if (start_next_stage(p)) {
      ++p->stage;
      p->later_stage = 1;
      // Windows, paths and cut planes may follow the stage's values: every plot geometry
      // is built again at its next plot, also on a grid kept from the last stage.
      plotbase_table::invalidate_plotmeshes(p->plotbases);
      p->progress_dots = 1;
      // The dots count the stages finished, as the time steps count theirs.
      frontend().progress_dot(p->stage - 1);
      // A stage gridded anew has new plot records: its HISTORY curves go on from these.
      if (PDEThread* t = p->STAGEGRID ? PDEThread::of(p) : nullptr)
        plot::save_histories(p->plots, t->histories, p->hist_data[pderec::kHistoryAxis]);
      return p->STAGEGRID ? state_parse : state_analyze;
    }
  }

  if (p->eigen) eig_write(p);
  exporter::close_exports(p);
  // A run done without a plot still replaces the last run's file with its own.
  plot_file::finish(p, true);
  if (const int error = p->owner ? p->owner->log_write_error() : 0) {
    bstring log;
    log.concat(p->folder.c_str(), p->pdename.c_str(), ".log");
    failed_output::say(p, format_text("Can't write Log File %s\n%s", log.c_str(), std::strerror(error)).c_str());
  }
  // Each failed output was reported where it failed; the run is not done.
  if (const int failed = p->owner ? p->owner->failed_outputs.load() : 0)
    throw rt_exception(format_text("%d output file%s could not be written", failed, failed == 1 ? "" : "s").c_str(),
                       "", 1);
  // The run's time ends here: the final status, and every later redraw, show it.
  if (p->owner && p->ended_second.load() == 0) p->ended_second.store(p->owner->clock_seconds());
  if (p->timedep)
    pdedat::tr_status(p);
  else if (p->eigen)
    pdedat::eig_status(p);
  else
    pdedat::ss_status(p);
  // A run stopped short of its end is not done: its log already says "--STOP--", and the
  // status panel says so too.
  if (p->stoplevel.load() > 0) {
    if (p->sidepanel) p->sidepanel->report_text(0, "--STOP--");
    if (p->progress) p->progress->idle();
    flush_logs();
    return state_stopped;
  }
  // Outputs of a solution that did not converge are written all the same, but the run
  // does not pass for done: its end says so where "--DONE--" would stand.
  const bool converged = !(p->owner && p->owner->unconverged_stages.load() > 0);
  const char* end = converged ? kDoneMark : kNotConvergedMark;
  std::string done = stamped(converged ? "--DONE-- %s\n" : "--NOT CONVERGED-- %s\n");
  if (p->owner) p->owner->log_text(done.c_str());
  frontend().run_done(done.c_str(), p->progress_dots != 0);
  // The equation-set line (an eigenvalue run's "Mode") says how the run ended.
  if (p->sidepanel) p->sidepanel->report_text(p->status_lines[pderec::line_set], end);
  if (p->progress) p->progress->idle();
  flush_logs();
  if (converged && p->NOTIFY_DONE && !p->batch && !option_exit_when_done)
    frontend().infomsg(product_name.c_str(), "DONE\nClick to continue");
  return state_stopped;
}

int do_stop(pderec* p, int state) {
  TRACE("control::do_stop");
  if (state == state_stopped || option_parse_only) return state;
  if (p->eigen) eig_write(p);
  exporter::close_exports(p);
  pdedat::log_message(p, "--STOP--\n", nullptr);
  flush_logs();
  return state_next_stage;
}

std::string end_line() { return stamped("END %s\n"); }

void do_close(pderec* p) {
  TRACE("control::do_close");
  if (p->owner) p->owner->log_text(end_line().c_str());
  flush_logs();
  // A run stopped after its first group keeps what it plotted; one stopped before
  // leaves the last run's file.
  if (!option_parse_only) plot_file::finish(p, false);
  plot_file::discard(p);
}

}  // namespace control
