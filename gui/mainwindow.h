// The program's top-level window: menus, tool bars, the actions of every command,
// the icon sets of actions and job tabs, and the button state of the current job.
#pragma once
#include <QIcon>
#include <QMainWindow>

class About;
class PageStack;
class QAction;
class QCheckBox;
class QMenu;
class QToolBar;
class QToolButton;
class QWidgetAction;

// Bits of a job's button-state mask.
enum button_bits : int { RUN = 1, STOP = 2, MODIFY = 4, SHOW = 8, EDIT = 16, VIEW = 32, PRINT = 64, SAVE = 128 };

// The icon sets, actions first, then the tab pairs (current, other) of the job kinds.
enum icon_set : int {
  icon_new, icon_open, icon_save, icon_print, icon_run, icon_editor, icon_plots, icon_stop, icon_domain,
  icon_tab_run, icon_tab_run_other, icon_tab_running, icon_tab_running_other, icon_tab_view, icon_tab_view_other,
  icon_tab_edit, icon_tab_edit_other, icon_spare1, icon_spare2, icon_spare3, kIconSets
};

struct main_actions {
  QAction *importdxf, *newfile, *openfile, *savefile, *saveasfile, *closefile;
  QAction *undo, *cut, *copy, *paste, *del, *find, *font, *print;
  QAction *stop0, *stop1, *stop2, *stop3, *pause;
  QAction *domain, *run, *modify, *show, *help;
  QAction *next, *back, *restart, *last, *select, *movie, *exmovie, *framedelay, *stopmovie, *viewfile;
  QAction *exit, *about, *eula;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  ~MainWindow() override;

  // Enables exactly the controls of the mask; the same mask again changes nothing.
  void setbuttonstate(int mask);
  static int last_mask();
  // Where the window opens: the screen less a margin, or the stored place held on it.
  static QRect initial_geometry();

  QToolButton* addmenupopup(const char* text, QMenu* popup, const char* tip);
  QToolButton* addtoolpopup(const QIcon& image, const char* name, QMenu* popup, const char* tip);

  const QIcon& icons(int which) const { return icons_[which]; }
  PageStack* stack() const { return stack_; }
  main_actions actions{};
  QMenu *import_menu = nullptr, *file_menu = nullptr, *edit_menu = nullptr, *stop_menu = nullptr;
  QMenu *controls_menu = nullptr, *view_menu = nullptr, *help_menu = nullptr;
  QMenu *pane_menu = nullptr, *viewer_pane_menu = nullptr;
  // Items of the pane menus: Maximize, Restore, Print, Export, Rotate.
  QAction* pane_items[5] = {};
  QAction* viewer_pane_items[4] = {};
  QCheckBox* dump_restart = nullptr;
  QToolBar* menu_bar_tools = nullptr;
  QToolBar* action_bar = nullptr;
  QToolButton* stop_menu_button = nullptr;
  QToolButton* edit_menu_button = nullptr;
  QToolButton* stop_tool = nullptr;

 public slots:
  void aboutbutton();
  void helpbutton();
  void eulabutton();
  void exitbutton();

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildiconsets();
  void buildactions();
  void buildpopups();
  void buildmenubar();
  QAction* action(const char* text, const QKeySequence& key, int icon, const char* slot, QObject* target);

  QIcon icons_[kIconSets];
  PageStack* stack_ = nullptr;
  QAction* menu_items_[4] = {};  // Controls, View, Stop, Edit in the menu bar
};

// The one main window, or null before it is made.
MainWindow* main_window();
