// The File menu's commands on the job stack: New Script, Open File (scripts, stored
// plots, DXF drawings, other text), Save, Save As, Close, Import DXF and View File.
#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "baselib/runtime/config.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/rddxf.h"
#include "engine/solve/control.h"
#include "engine/solve/newfile.h"
#include "engine/solve/pdethread.h"
#include "gui/about.h"
#include "gui/boxsize.h"
#include "gui/dialogs.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagebar.h"
#include "gui/pagestack.h"
#include "gui/viewthread.h"

namespace {

// Open-file kinds and their filters, in the dialog's order.
const char* const kFilters[] = {"Scripts(*.pde)", "Graphics(*.pg6 *.pg5 *.pg4 *.pg3)", "DXF(*.dxf)", "All Files(*.*)"};
// Index into kFilters that the plain Open File command starts with. openfile(int) updates it from
// the filter left selected in an accepted dialog, and the DXF and View File paths put it back to
// 0, the scripts.
int remembered_kind = 0;

QString filter(int kind) { return QCoreApplication::translate("PageStack", kFilters[kind]); }

QString filter_list() {
  QStringList all;
  // The entries keep the order of kFilters, and ";;" is the separator QFileDialog expects between
  // filters.
  for (int k = 0; k < 4; ++k) all << filter(k);
  return all.join(";;");
}

// Both callers run this straight after the dialog returns and before they look at its answer, so a
// cancelled dialog gets it too.
void after_dialog() {
  platform::set_signals();
  platform::startup_hook();
}

// Saving onto a file that another page holds would give that file two pages (and a
// script two jobs sharing one log): the user closes the other page first.
bool open_elsewhere(const PageStack* stack, jobrec* job, const QString& name) {
  jobrec* other = stack->jobforpath(name.toUtf8().constData());
  // The job's own file does not count as open elsewhere, so saving onto the same name goes on to
  // the overwrite question.
  if (!other || other == job) return false;
  QMessageBox::warning(main_window(), "Warning",
                       QString("File %1 is open in another page.\nClose that page first to save onto it.")
                           .arg(QFileInfo(name).fileName()));
  return true;
}

// True only when the file exists and the user did not press OK; closing the box counts as
// declining. A name not yet in use passes without a question.
bool overwrite_declined(const QString& name) {
  if (!QFileInfo::exists(name)) return false;
  return QMessageBox::warning(main_window(), "Warning", "Selected File Exists.  Overwrite?",
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok;
}

// Where the file dialogs start: the current run job's script, else the last folder opened.
QString start_name(jobrec* job) {
  if (job && job->kind == RUNJOB && job->pdepage && job->editpage) return QString::fromUtf8(job->editpage->path().c_str());
  return QString::fromUtf8(program_settings.directory.c_str());
}

bstring to_bstring(const QString& s) { return bstring(s.toUtf8().constData()); }

// A save dialog named for the tests and the desktop alike.
QString ask_save_name(QWidget* parent, const char* name, const QString& caption, const QString& start,
                      const QString& filters) {
  QFileDialog dialog(parent, caption, start, filters);
  dialog.setObjectName(name);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The callers ask about overwriting themselves, after they may have added ".pde". The dialog's
  // own question would come as a second one, and about the name before that change.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  fit_file_columns(dialog);
  // A cancelled dialog gives an empty name, which each caller tests for before doing anything
  // else.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace

bool checkfileexists(const char* path) {
  TRACE("checkfileexists");
  if (platform::file_exists(path)) return true;
  // Whichever button is pressed, the result is false: the box only informs.
  QMessageBox::warning(main_window(), "Warning", "File Does Not Exist.", QMessageBox::Ok | QMessageBox::Cancel);
  return false;
}

void PageStack::newfile() { newfile_job(); }

void PageStack::newfile_job() {
  TRACE("PageStack::newfile");
  hide_about();
  QString start = start_name(currentjob());
  QString name = ask_save_name(this, "newfile", QCoreApplication::translate("PageStack", "--- CREATE what New File? ---"),
                               start, QCoreApplication::translate("PageStack", "*.pde"));
  after_dialog();
  if (name.isEmpty()) return;
  // The ending is added before the overwrite check so that the check sees the name that will be
  // written: "heat" is tested and created as "heat.pde".
  if (!name.contains(".pde")) name += ".pde";
  if (overwrite_declined(name)) return;
  QByteArray path = name.toUtf8();
  // Mode "w" empties an existing file at once, so the user must have agreed to the overwrite by
  // now.
  FILE* f = std::fopen(path.constData(), "w");
  bool written = f && control::build_newfile(f);
  // Buffered text may reach the disk only at the close, so a failing fclose also counts as a
  // failed creation and no job is made.
  if (f && std::fclose(f) != 0) written = false;
  if (!written) {
    QMessageBox::critical(main_window(), "Error", "File Creation Failed.");
    return;
  }
  GUIcreatejob(bstring(path.constData()), RUNJOB, false);
}

void PageStack::openfile() { openfile(remembered_kind); }

void PageStack::openfile(int kind) {
  TRACE("PageStack::openfile");
  hide_about();
  QString start = start_name(currentjob());
  QFileDialog dialog(nullptr, QString(), start, filter_list());
  dialog.setObjectName("openfile");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // A kind outside 0 to 3 falls back to the script filter, which also keeps the index inside
  // kFilters.
  dialog.selectNameFilter(filter(kind >= 0 && kind < 4 ? kind : 0));
  fit_file_columns(dialog);
  bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  after_dialog();
  if (!chosen) return;
  QString name = dialog.selectedFiles().first();
  QByteArray path = name.toUtf8();
  if (name.isEmpty() || !checkfileexists(path.constData())) return;
  // The folder is kept with a trailing slash, "/work/heat.pde" giving "/work/", and start_name
  // offers it when the current job is not a run job with an editor.
  program_settings.directory.assign(QFileInfo(name).absolutePath().append('/').toUtf8().constData());
  QString upper = name.toUpper();
  for (int k = 0; k < 4; ++k)
    if (dialog.selectedNameFilter() == filter(k)) remembered_kind = k;
  // The name decides the job kind, not the filter: a script picked under All Files still becomes a
  // run job. The upper-case copy makes the tests ignore case.
  if (upper.contains(".PDE")) {
    open_job(bstring(path.constData()), RUNJOB);
  } else if (upper.contains(".PG6") || upper.contains(".PG5") || upper.contains(".PG4") || upper.contains(".PG3")) {
    open_job(bstring(path.constData()), VIEWJOB);
  } else if (upper.contains(".DXF")) {
    remembered_kind = 0;
    bstring script;
    Conversion done = convert_drawing(bstring(path.constData()), option_dxf, script);
    // A failed conversion still opens what it wrote (or the script that was kept).
    if (done != Conversion::not_converted && platform::file_exists(script.c_str())) open_job(script, RUNJOB);
  } else {
    // Whatever matches none of the endings above is opened as plain text in an editor job.
    open_job(bstring(path.constData()), EDITJOB);
  }
}

void PageStack::open_job(const bstring& path, int kind) {
  // A file open already goes to its tab: two jobs of one script would share its log and
  // plot file, and two editors of one file would save over each other.
  if (jobrec* open = jobforpath(path.c_str())) {
    // The kind asked for plays no part here; the open job keeps the one it has.
    showjobtab(open);
    return;
  }
  GUIcreatejob(path, kind, false);
}

PageStack::Conversion PageStack::convert_drawing(const bstring& path, bool nodialog, bstring& script) {
  TRACE("PageStack::convert_drawing");
  bstring folder, base, ext;
  split_path(path.c_str(), folder, base, ext, '/');
  // The script name is set before any check, so the caller has it on every return. No separator is
  // added, so folder brings its own: "/work/plate.dxf" gives "/work/plate.pde".
  script.concat(folder.c_str(), base.c_str(), ".pde");
  FILE* log = thread_out();
  std::fprintf(log, "DXF File %s\n", path.c_str());
  std::fprintf(log, "PATH=<%s> PDENAME=<%s> EXT=<%s>\n", folder.c_str(), base.c_str(), ext.c_str());
  std::fflush(log);
  // The script of the drawing's name may be the user's own work: it is replaced
  // only when the user says so.
  if (platform::file_exists(script.c_str())) {
    std::string text = format_text("Script '%s' exists.", script.c_str());
    if (nodialog) {
      text += " It was kept and the drawing was not converted.";
      Dialog::errormsg("Morvane DXF Import", text.c_str());
      return Conversion::not_converted;
    }
    text += " Replace it with the drawing's conversion?";
    if (!Dialog::questionmsg("Morvane DXF Import", text.c_str(), false)) return Conversion::not_converted;
  }
  dxf conversion;
  // A result above zero means failure. Any other result still has to leave a script on disk, which
  // the last line checks.
  if (rddxf::scan_dxf(conversion, folder.c_str(), base.c_str(), nodialog) > 0) {
    Dialog::infomsg(nullptr, "DXF Conversion Failed!");
    return Conversion::failed;
  }
  return platform::file_exists(script.c_str()) ? Conversion::written : Conversion::failed;
}

void PageStack::importdxf() {
  // 2 is the DXF entry of kFilters. The call returns after the dialog and any conversion are done,
  // so the reset below overrides the filter it remembered.
  openfile(2);
  remembered_kind = 0;
}

void PageStack::viewfile() {
  openfile(1);
  remembered_kind = 0;
}

void PageStack::savefile() {
  hide_about();
  if (EditPage* e = currenteditor()) e->save();
}

void PageStack::savefile(jobrec* job) {
  std::printf("SaveFile\n");
  std::fflush(stdout);
  if (job && job->editpage) job->editpage->save();
}

void PageStack::saveasfile() {
  hide_about();
  saveasfile(currentjob());
}

// A run job saved under a new name gets a new job for that file, while an editor job stays the
// same job and only changes its path and tab name.
void PageStack::saveasfile(jobrec* job) {
  TRACE("PageStack::saveasfile");
  if (!job || !job->editpage) return;
  QString start = QString::fromUtf8(job->editpage->path().c_str());
  if (job->kind == RUNJOB && job->pdepage) {
    QString name = ask_save_name(nullptr, "saveas", QString(), start, "Scripts(*.pde)");
    if (name.isEmpty()) return;
    if (!name.contains(".pde")) name += ".pde";
    // The open-elsewhere test comes first, so a name that is refused anyway brings no overwrite
    // question.
    if (open_elsewhere(this, job, name) || overwrite_declined(name)) return;
    if (!job->editpage->saveas(to_bstring(name))) {
      QMessageBox::critical(main_window(), "Error",
                            "Morvane was unable to write the script file.\nPlease save the script to a different "
                            "name or location.");
      return;
    }
    PDEThread* old = job->pdepage->thread;
    PDEPage* old_page = job->pdepage;
    GUIcreatejob(to_bstring(name), RUNJOB, false);
    // A job without a thread counts as idle. The old page is asked to close only when its run is
    // idle, stopped, closing or closed; a run still working keeps its page beside the new job.
    int state = old ? old->state() : control::state_idle;
    if (state == control::state_idle || state == control::state_stopped || state == control::state_close ||
        state == control::state_closed)
      old_page->requestclose();
  } else if (job->kind == EDITJOB) {
    QString name = ask_save_name(nullptr, "saveas", QString(), start, "All Files(*.*)");
    if (name.isEmpty()) return;
    if (open_elsewhere(this, job, name) || overwrite_declined(name)) return;
    // The path is changed first because save() takes no name and writes to the editor's own path.
    job->editpage->set_path(to_bstring(name));
    if (!job->editpage->save()) {
      QMessageBox::critical(main_window(), "Error",
                            "Morvane was not able to write the script file.\nPlease save the script to a different "
                            "name or location.");
      return;
    }
    bstring folder, base, ext;
    split_path(job->editpage->path().c_str(), folder, base, ext, '/');
    // The tab shows the name without folder or ending, "/work/notes.txt" becoming "notes", and
    // show_tab_name has to follow for the tab to change.
    job->name.assign(base.c_str());
    show_tab_name(job);
  }
}

void PageStack::closefile() {
  hide_about();
  jobrec* job = currentjob();
  if (!job) return;
  current_tab_ = job->tabid;
  closefile(job);
}

// An editor job is closed here directly once its question allows it. Run and view jobs are only
// asked to close through their page, and a view job gets no question here.
void PageStack::closefile(jobrec* job) {
  TRACE("PageStack::closefile");
  if (!job) return;
  if (job->kind == EDITJOB && job->editpage) {
    if (ask_edit_close(job)) GUIclosejob(job);
  } else if (job->kind == RUNJOB && job->pdepage) {
    if (ask_run_close(job)) job->pdepage->requestclose();
  } else if (job->kind == VIEWJOB && job->viewpage) {
    static_cast<ViewPage*>(job->viewpage)->requestclose();
  }
}
