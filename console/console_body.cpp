// The console program's body: start-up, the file named on the command line, the
// main loop that serves the solver threads, and shutdown.
#include "console/console_body.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/config.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "console/console_frontend.h"
#include "drawing/palette.h"
#include "engine/fem/basisfun.h"
#include "engine/fem/quadrature.h"
#include "engine/solve/control.h"
#include "engine/solve/pdethread.h"

namespace {

constexpr int kFolderSize = 256;
char application_dir[kFolderSize];
char user_folder[kFolderSize];

// True when the name ends in the extension, letter case aside.
bool ends_with(const bstring& name, const char* ext) {
  int n = static_cast<int>(std::strlen(ext));
  if (name.length() < n) return false;
  for (int i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.length() - n + i])) != ext[i]) return false;
  return true;
}

void complete_extension(bstring& name) {
  if (option_dxf) {
    if (!ends_with(name, ".dxf")) name.append(".dxf");
  } else if (option_view) {
    if (!ends_with(name, ".pg6") && !ends_with(name, ".pg5") && !ends_with(name, ".pg4") && !ends_with(name, ".pg3"))
      name.append(".pg6");
  } else if (option_open) {
    if (!ends_with(name, ".pde")) name.append(".pde");
  }
}

// Hands the named script to a solver thread; the exit code when the name names no file.
int open_named_file(bstring& name) {
  if (!option_open && !option_run && !option_view) return 0;
  if (!name.empty()) {
    complete_extension(name);
    if (platform::file_exists(name.c_str())) {
      if (option_run) (new PDEThread(name, nullptr))->request_run(0);
      return 0;
    }
  }
  char* message = thread_record()->message;
  std::snprintf(message, threadrec::kMessageSize, "File '%s' Does not exist!", name.c_str());
  frontend().errormsg("Error", message);
  return console::kExitMissingFile;
}

int shutdown(int exit_code) {
  config::write_config(program_settings);
  platform::unset_signals();
  FILE* log = log_stream;
  set_log_stream(stdout);
  close_output_file(log);
  if (exit_code == 0 && control::unavailable_runs() > 0) exit_code = console::kExitUnavailableStage;
  std::fflush(stdout);
  return exit_code;
}

void main_loop(ConsoleFrontend& console) {
  int passes = 0;
  while (console.running.load()) {
    if (++passes > 99) {
      task_list().task_loop();
      passes = 0;
    }
    console.wait_for_task();
    task_list().task_loop();
  }
}

}  // namespace

int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date) {
  TRACE("mrvnmain");
  static ConsoleFrontend console;
  set_frontend(&console);
  platform::startup_hook();

  platform::app_dir(application_dir, sizeof application_dir);
  platform::user_dir(user_folder, sizeof user_folder, config::kUserFolder);
  std::string startup_log = std::string(user_folder) + "morvane6.dbg";
  set_log_stream(open_output_file(startup_log.c_str()));

  palette::build_all();
  set_program_identity(build_time, build_date, true);
  platform::set_signals();
  platform::startup_hook();

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int r = std::rand();
  for (int i = 0; i < (r & 127); ++i) std::rand();

  // Read-only tables of every thread, made before any worker exists.
  quadrature::init_tables();
  std::atexit(quadrature::release_tables);
  basisfun::node_coords();

  morvane::preset_console_flags();
  bstring file;
  morvane::get_params(file, argc, argv);
  config::read_config(program_settings);
  if (option_threads > 0) {
    program_settings.threads = option_threads;
    config::write_config(program_settings);
  }
  console.running.store(true);

  if (int code = open_named_file(file)) return shutdown(code);
  // Nothing was started (-E): nothing would ever end the main loop.
  if (PDEThread::count() == 0) return shutdown(0);
  try {
    main_loop(console);
  } catch (...) {
    std::printf("MRVN Main Caught exception!\n");
    std::string tb = thread_traceback();
    if (TBtable* t = thread_trace()) t->print_traceback(stdout);
    std::string text = format_text("Unknown exception in Morvane Main\n%s\n", tb.c_str());
    frontend().errormsg("Error", text.c_str());
    console.running.store(false);
  }
  return shutdown(0);
}
