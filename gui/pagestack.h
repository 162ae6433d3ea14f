// The job stack: the main window's central widget, one job and one tab per open
// file, and the slots of the file, run, stop, edit and frame commands.
#pragma once
#include <cstdint>

#include <QWidget>

#include "baselib/runtime/bstring.h"
#include "gui/jobrec.h"

class EditPage;
class MainWindow;
class PDEPage;
class PDEThread;
class PageBar;
class QAction;
class QFrame;
class QMenu;
class ViewThread;

class PageStack : public QWidget {
  Q_OBJECT
 public:
  PageStack(QWidget* parent, const char* name);
  ~PageStack() override;

  // Jobs. The thread-safe post_ forms run at once on the GUI thread and are queued
  // (waiting where the caller needs it) from any other.
  jobrec* GUIcreatejob(const bstring& path, int kind, bool showplots);
  void GUIeditmode(jobrec* job, int mode);
  static void post_editmode(jobrec* job, int mode);
  void setbuttons(jobrec* job, int mask);
  static void post_setbuttons(jobrec* job, int mask);
  void GUIsettabicon(jobrec* job, bool running);
  static void post_settabicon(jobrec* job, bool running);
  void GUIhidetab(jobrec* job);
  void GUIclosejob(jobrec* job);
  static void post_closejob(jobrec* job, PDEThread* thread);
  // Task 8: once the job's thread has finished its page goes; a job with an open
  // question waits for the answer.
  void closejob_task(jobrec* job);
  bool GUIcloseall();
  static void post_closeall();
  void GUIbatchjob(const bstring& path, PDEThread* parent);
  // Saves the modified editor of that file, on the GUI thread while the caller waits.
  void flushscript(const char* path);

  // File and run commands on a given job.
  void newfile_job();
  void openfile(int kind);
  // Converts the drawing at path into the script beside it (its name in script).
  // Without questions (the -D switch) a script already there is kept and the drawing
  // is not converted; else the user is asked before it is replaced.
  enum class Conversion { written, failed, not_converted };
  Conversion convert_drawing(const bstring& path, bool nodialog, bstring& script);
  void savefile(jobrec* job);
  void saveasfile(jobrec* job);
  void closefile(jobrec* job);
  void runjob(jobrec* job, int domain_only);

  // Opens the file as a job of that kind, or shows its tab when a job has it open.
  void open_job(const bstring& path, int kind);

  // Look-ups; the current job is the job of the tab bar's current tab.
  jobrec* currentjob() const;
  jobrec* jobforfile(const char* path) const;
  // The job that shows that file: in its editor, or as a stored plot.
  jobrec* jobforpath(const char* path) const;
  jobrec* jobfortab(int tabid) const;
  EditPage* currenteditor() const;
  // The stored-plot viewer of the current job when it is a view job.
  ViewThread* currentviewer() const;
  PDEPage* currentrunpage() const;
  void showjobtab(jobrec* job);
  int jobcount() const;
  jobrec* firstjob() const { return jobs_; }
  PageBar* tabbar() const { return bar_; }
  QFrame* pageframe() const { return frame_; }
  // The placeholder tab's id, -1 when there is none.
  int placeholder() const;
  uint8_t closeall_result = 0;

  // The Stop menu's levels of its three lower entries.
  static int stop_level(int entry);

 public slots:
  void tabpopup(int tabid);
  void pickjob(int tabid);
  void closetab();
  void newfile();
  void openfile();
  void savefile();
  void saveasfile();
  void closefile();
  void runbutton();
  void domainbutton();
  void buildstopmenu();
  void exitstopmenu();
  void stop0button();
  void stop1button();
  void stop2button();
  void stop3button();
  void pausebutton();
  void modifybutton();
  void showbutton();
  void importdxf();
  void viewfile();
  void undobutton();
  void cutbutton();
  void copybutton();
  void pastebutton();
  void deletebutton();
  void findbutton();
  void printbutton();
  void fontbutton();
  void buildeditmenu();
  void buildviewmenu();
  void nextbutton();
  void backbutton();
  void endbutton();
  void selectbutton();
  void restartbutton();
  void moviebutton();
  void exmoviebutton();
  void framedelaybutton();
  void stopmoviebutton();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class jobrec;
  void add_placeholder();
  // The job's tab text: its name, marked when its script has unsaved changes.
  void show_tab_name(jobrec* job);
  void stop_at(int entry);
  void stopmenu_for_viewer(MainWindow* w, ViewThread* v);
  const QIcon& tab_icon(jobrec* job, bool current) const;
  // Asks the job's close questions with the job marked as asking; while one of its
  // questions is open, the job is kept and nothing more is asked about it.
  bool ask_run_close(jobrec* job);
  bool ask_edit_close(jobrec* job);
  void close_after_question(jobrec* job);

  int current_tab_ = -1;
  int popup_tab_ = -1;
  PageBar* bar_ = nullptr;
  QFrame* frame_ = nullptr;
  QAction* close_action_ = nullptr;
  QMenu* tab_popup_ = nullptr;
  jobrec* jobs_ = nullptr;
  // A close of all jobs is asking its questions.
  bool closing_all_ = false;
  // The thread whose close lock the open Stop menu holds.
  PDEThread* stop_menu_thread_ = nullptr;
  // The viewer whose lock the open Stop menu holds.
  ViewThread* stop_menu_viewer_ = nullptr;
};

PageStack* page_stack();
void set_page_stack(PageStack* stack);
// The tab bar's height; pages fill the rest.
constexpr int kTabBarHeight = 26;
