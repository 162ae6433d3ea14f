// What the bodies of the console and the GUI program share.
#include "engine/solve/program_steps.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "baselib/runtime/config.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/unfinished_files.h"
#include "drawing/palette.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/solve/pdethread.h"

namespace program_steps {

namespace {

constexpr int kFolderSize = 256;
char application_dir[kFolderSize];
char user_folder[kFolderSize];

}  // namespace

void prepare(const char* build_time, const char* build_date, bool console) {
  platform::startup_hook();
  platform::app_dir(application_dir, sizeof application_dir);
  platform::user_dir(user_folder, sizeof user_folder, config::kUserFolder);
  std::string startup_log = std::string(user_folder) + "morvane6.dbg";
  set_log_stream(open_output_file(startup_log.c_str()));

  palette::build_all();
  set_program_identity(build_time, build_date, console);
  platform::set_signals();
  // A console or an output pipe whose reader went away, and a file grown past the size
  // limit, fail the write that met them, which is said where it failed: neither ends
  // the program and loses the run's other files.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Ended by Ctrl-C, a hang-up or a kill, a run of either program leaves no half-written
  // output behind, and its log says why it stopped.
  unfinished_files::remove_on_interrupt(PDEThread::log_signal_stop);
  platform::startup_hook();
  // The task queue is made now, not at a run's first task: a run that has run out of
  // memory still hands the program its last tasks (the closed job among them).
  task_list();

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int r = std::rand();
  for (int i = 0; i < (r & 127); ++i) std::rand();

  // Read-only tables of every thread, made before any worker exists.
  quadrature::init_tables();
  std::atexit(quadrature::release_tables);
  basisfun::node_coords();
}

void read_command_line(bstring& file, int argc, char** argv) {
  morvane::get_params(file, argc, argv);
  config::read_config(program_settings);
  if (option_threads > 0) {
    program_settings.threads = option_threads;
    config::write_config(program_settings);
  }
}

void complete_extension(bstring& name) {
  if (option_dxf) {
    if (!has_extension(name, ".dxf")) name.append(".dxf");
  } else if (option_view) {
    if (!names_plot_file(name)) name.append(".pg6");
  } else if (option_open) {
    if (!has_extension(name, ".pde")) name.append(".pde");
  }
}

void report_missing(const bstring& name) {
  char* message = thread_record()->message;
  std::snprintf(message, threadrec::kMessageSize, "File '%s' Does not exist!", name.c_str());
  frontend().errormsg("Error", message);
}

void report_not_script(const bstring& name) {
  char* message = thread_record()->message;
  std::snprintf(message, threadrec::kMessageSize, "File '%s' is %s, not a script: nothing was run", name.c_str(),
                option_dxf ? "a drawing" : "a plot file");
  frontend().errormsg("Error", message);
}

void report_main_loop_exception() {
  std::printf("MRVN Main Caught exception!\n");
  std::string tb = thread_traceback();
  if (TBtable* t = thread_trace()) t->print_traceback(stdout);
  std::string text = format_text("Unknown exception in Morvane Main\n%s\n", tb.c_str());
  frontend().errormsg("Error", text.c_str());
}

int shutdown(int exit_code) {
  try {
    // A normal end leaves the file as it is unless the program changed a setting: it
    // may have been changed meanwhile by the other program, or hold chapters of a
    // later version, which a rewrite from what was read at the start would lose.
    if (exit_code == kExitMissingFile || config::unsettled(program_settings)) config::write_config(program_settings);
  } catch (const std::bad_alloc&) {
    // Out of memory at the end: the settings file keeps what it held.
  }
  platform::unset_signals();
  FILE* log = log_stream;
  set_log_stream(stdout);
  close_output_file(log);
  std::fflush(stdout);
  return exit_code;
}

}  // namespace program_steps
