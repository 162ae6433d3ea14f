// The GUI program's body: start-up, the file named on the command line, the main
// loop and shutdown.
#include "gui/gui_body.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <QApplication>
#include <QFileOpenEvent>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/config.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/palette.h"
#include "engine/fem/basisfun.h"
#include "engine/fem/quadrature.h"
#include "gui/about.h"
#include "gui/dialogs.h"
#include "gui/gui_frontend.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/showeula.h"
#include "gui/translators.h"

namespace {

constexpr int kFolderSize = 256;
char application_dir[kFolderSize];
char user_folder[kFolderSize];

// Hands desktop file-open requests to the job stack.
class OpenFileFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FileOpen) {
      QByteArray path = static_cast<QFileOpenEvent*>(event)->file().toUtf8();
      platform::open_document(path.constData());
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

int shutdown(int exit_code) {
  config::write_config(program_settings);
  platform::unset_signals();
  FILE* log = log_stream;
  set_log_stream(stdout);
  close_output_file(log);
  std::fflush(stdout);
  return exit_code;
}

void main_loop(GuiFrontend& gui) {
  int passes = 0;
  while (gui.running.load()) {
    if (++passes > 99) {
      task_list().task_loop();
      passes = 0;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    task_list().task_loop();
  }
}

}  // namespace

namespace gui {

static bool ends_with(const bstring& name, const char* ext) {
  int n = 4;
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

int open_named_file(bstring& name) {
  if (About* a = about_panel()) a->hide();
  if (!name.empty()) {
    complete_extension(name);
    if (platform::file_exists(name.c_str())) {
      PageStack* stack = page_stack();
      jobrec* job = stack->GUIcreatejob(name, option_view ? VIEWJOB : RUNJOB, false);
      if (job && !option_view && option_run) stack->runjob(job, 0);
      return 0;
    }
  }
  std::string message = format_text("File '%s' Does not exist!", name.c_str());
  Dialog::errormsg("Error", message.c_str());
  if (option_silent || option_minimized) return kExitMissingFile;
  return 0;
}

}  // namespace gui

int start_application(int& argc, char** argv) {
  // The application outlives the body: widgets may still be deleted after it returns.
  new QApplication(argc, argv);
  QCoreApplication::instance()->installEventFilter(new OpenFileFilter());
  auto* window = new MainWindow();
  if (!option_silent) {
    if (option_minimized)
      window->showMinimized();
    else
      window->showNormal();
  }
  install_translators();
  // Under -S nobody is there to answer the agreement: it is neither shown nor recorded.
  if (!program_settings.eula_accepted && !option_silent) {
    std::fputs("Show_Eula\n", thread_out());
    std::fflush(thread_out());
    int accepted = show_eula();
    program_settings.eula_accepted = static_cast<uint8_t>(accepted);
    if (accepted) config::write_config(program_settings);
  }
  set_about_panel(new About(window, "About", 480, 200));
  return 1;
}

int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date) {
  TRACE("mrvnmain");
  GuiFrontend& gui = gui_frontend();
  set_frontend(&gui);
  platform::startup_hook();

  platform::app_dir(application_dir, sizeof application_dir);
  platform::user_dir(user_folder, sizeof user_folder, config::kUserFolder);
  std::string startup_log = std::string(user_folder) + "morvane6.dbg";
  set_log_stream(open_output_file(startup_log.c_str()));

  palette::build_all();
  set_program_identity(build_time, build_date);
  platform::set_signals();
  platform::startup_hook();

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int r = std::rand();
  for (int i = 0; i < (r & 127); ++i) std::rand();

  quadrature::init_tables();
  std::atexit(quadrature::release_tables);
  basisfun::node_coords();

  bstring file;
  morvane::get_params(file, argc, argv);
  config::read_config(program_settings);
  if (option_threads > 0) {
    program_settings.threads = option_threads;
    config::write_config(program_settings);
  }

  start_application(argc, argv);
  gui.running.store(true);

  if (option_open || option_run || option_view) {
    if (int code = gui::open_named_file(file)) return shutdown(code);
  } else if (About* a = about_panel()) {
    a->settexts();
    a->show();
  }
  try {
    main_loop(gui);
  } catch (...) {
    std::printf("MRVN Main Caught exception!\n");
    std::string tb = thread_traceback();
    if (TBtable* t = thread_trace()) t->print_traceback(stdout);
    std::string text = format_text("Unknown exception in Morvane Main\n%s\n", tb.c_str());
    Dialog::errormsg("Error", text.c_str());
    gui.running.store(false);
  }
  return shutdown(0);
}
