// The GUI program's body: start-up, the file named on the command line, the main
// loop and shutdown.
#include "gui/gui_body.h"

#include <cstdio>

#include <QApplication>
#include <QFileOpenEvent>

#include "baselib/runtime/config.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/solve/program_steps.h"
#include "gui/about.h"
#include "gui/dialogs.h"
#include "gui/gui_frontend.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/showeula.h"
#include "gui/translators.h"

namespace {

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

}  // namespace

namespace gui {

// A drawing named with -D is converted as File > Import DXF converts it, never
// read as a script. With exit-when-done the program ends after the conversion.
int open_drawing(const bstring& name) {
  PageStack* stack = page_stack();
  bstring script;
  bool converted = stack->convert_drawing(name, true, script) == PageStack::Conversion::written;
  if (option_exit_when_done) return converted ? kExitConverted : kExitConversionFailed;
  if (converted) {
    jobrec* job = stack->GUIcreatejob(script, RUNJOB, false);
    if (job && option_run) stack->runjob(job, 0);
  }
  return 0;
}

int open_named_file(bstring& name) {
  hide_about();
  if (!name.empty()) {
    program_steps::complete_extension(name);
    if (option_dxf && platform::file_exists(name.c_str())) return open_drawing(name);
    if (platform::file_exists(name.c_str())) {
      PageStack* stack = page_stack();
      jobrec* job = stack->GUIcreatejob(name, option_view ? VIEWJOB : RUNJOB, false);
      if (job && !option_view && option_run) stack->runjob(job, 0);
      return 0;
    }
  }
  program_steps::report_missing(name);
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
  Dialog::show_held_messages();
  // Under -S nobody is there to answer the agreement, and under -Q its box would stand
  // over a minimized window that nobody sees while the run waits on it: in both it is
  // neither shown nor recorded, and comes again at the next start with a window.
  const bool unattended = option_silent || (option_minimized && option_run && option_exit_when_done);
  if (!program_settings.eula_accepted && !unattended) {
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
  program_steps::prepare(build_time, build_date, false);

  bstring file;
  program_steps::read_command_line(file, argc, argv);

  start_application(argc, argv);
  gui.running.store(true);

  if (option_open || option_run || option_view) {
    if (int code = gui::open_named_file(file)) return program_steps::shutdown(code == gui::kExitConverted ? 0 : code);
  } else if (About* a = about_panel()) {
    a->settexts();
    a->show();
  }
  try {
    serve_tasks(gui.running,
                [] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); });
  } catch (...) {
    program_steps::report_main_loop_exception();
    gui.running.store(false);
  }
  return program_steps::shutdown(0);
}
