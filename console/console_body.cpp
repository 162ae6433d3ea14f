// The console program's body: start-up, the file named on the command line, the
// main loop that serves the solver threads, and shutdown.
#include "console/console_body.h"

#include <cstdio>
#include <new>

#include "baselib/runtime/console_out.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/trace.h"
#include "console/console_frontend.h"
#include "console/usage.h"
#include "engine/solve/control.h"
#include "engine/solve/pdethread.h"
#include "engine/solve/program_steps.h"

namespace {

// Hands the named script to a solver thread; the exit code when the name names no file
// or no thread could be made for the run.
int open_named_file(bstring& name) {
  if (!option_open && !option_run && !option_view) return 0;
  if (!name.empty()) {
    program_steps::complete_extension(name);
    // A run writes its plot file and log beside the script: run on a plot file, it
    // would destroy the very file named. The console draws nothing, so it has no
    // use for one; nor does it convert drawings: run as a script, a drawing was a
    // script error whose log replaced the one of the script of the same name.
    if (option_view || option_dxf) {
      program_steps::report_not_script(name);
      return console::kExitMissingFile;
    }
    if (platform::file_exists(name.c_str())) {
      if (option_run) {
        try {
          (new PDEThread(name, nullptr))->request_run(0);
        } catch (const std::bad_alloc&) {
          // No thread for the run: said as a run short of memory says it, and nothing runs.
          std::fputs(PDEThread::kOutOfMemory, stdout);
          std::fflush(stdout);
          return console::kExitRunFailed;
        }
      }
      return 0;
    }
  }
  program_steps::report_missing(name);
  // A command line without a script: say how one is given.
  if (name.empty()) console::print_usage(stdout);
  return console::kExitMissingFile;
}

int shutdown(int exit_code) {
  return program_steps::shutdown(exit_code);
}

}  // namespace

int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date) {
  TRACE("mrvnmain");
  // Before anything is written: a console that goes away costs its output, not the run.
  console_out::guard_stdout();
  static ConsoleFrontend console;
  set_frontend(&console);
  program_steps::prepare(build_time, build_date, true);

  if (console::asks_for_help(argc, argv)) {
    console::print_usage(stdout);
    return shutdown(0);
  }
  morvane::preset_console_flags();
  bstring file;
  program_steps::read_command_line(file, argc, argv);
  console.running.store(true);

  if (int code = open_named_file(file)) return shutdown(code);
  // Nothing was started (-E): nothing would ever end the main loop.
  if (PDEThread::count() == 0) return shutdown(0);
  try {
    serve_tasks(console.running, [] { console.wait_for_task(); });
  } catch (...) {
    program_steps::report_main_loop_exception();
    console.running.store(false);
    return shutdown(console::kExitRunFailed);
  }
  // A calling script learns from the code whether the runs came to their end, and
  // whether their solutions converged.
  if (console.failed_runs > 0) return shutdown(console::kExitRunFailed);
  return shutdown(console.unconverged_runs > 0 ? console::kExitNotConverged : 0);
}
