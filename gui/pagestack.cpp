// The job stack: creating, picking and closing jobs, their modes, masks and tab icons,
// and the job tasks that the solver threads hand to the GUI thread.
#include "gui/pagestack.h"
#include "gui/viewthread.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QResizeEvent>
#include <QTextDocument>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/solve/pdethread.h"
#include "gui/about.h"
#include "gui/dialogs.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagebar.h"
#include "gui/scriptfile.h"
#include "gui/textwindow.h"
#include "gui/widgets.h"

namespace {

// Keeps the open jobs in a doubly linked list and matches each with a tab and its pages.
// GUIcreatejob adds record, tab and pages; choosing a tab makes the bar emit selected, and pickjob
// then shows one job's page, hides the others and applies its button mask. GUIeditmode works out
// that mask from the mode. Solver threads use the post_ functions, which run directly on the GUI
// thread and otherwise go through the task list, as widgets belong to the GUI thread. Closing runs
// from questions, through requestclose or closejob_task, to GUIclosejob, which frees pages, tab
// and record.
PageStack* the_stack = nullptr;
// Id of the blank tab that stands in when no job tab can be current; -1 when there is none.
int placeholder_id = -1;

void set_mask(int mask) {
  if (MainWindow* w = main_window()) w->setbuttonstate(mask);
}

bool thread_busy(PDEThread* t) { return t && t->state() != control::state_idle; }

// The tab icon of a run job.
int run_icon(bool running, bool current) {
  if (running) return current ? icon_tab_running : icon_tab_running_other;
  return current ? icon_tab_run : icon_tab_run_other;
}

}  // namespace

PageStack* page_stack() { return the_stack; }
void set_page_stack(PageStack* stack) { the_stack = stack; }

jobrec::jobrec(PageStack* stack) : stack_(stack) {
  if (!stack_->jobs_) {
    stack_->jobs_ = this;
    return;
  }
  // Appending keeps the list in order of creation, so prior and next match the tabs' order in the
  // bar.
  jobrec* last = stack_->jobs_;
  while (last->next) last = last->next;
  last->next = this;
  prior = last;
}

jobrec::~jobrec() {
  if (prior)
    prior->next = next;
  else if (stack_->jobs_ == this)
    stack_->jobs_ = next;
  if (next) next->prior = prior;
}

PageStack::PageStack(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(name);
  bar_ = new PageBar(this);
  frame_ = new QFrame(this);
  frame_->setObjectName("PageFrame");
  frame_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  frame_->setLineWidth(2);
  set_expanding(frame_, 1, 1, false);
  close_action_ = new QAction("&Close", this);
  close_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  // Ctrl+W also belongs to the window's Close action. The widget context limits this one to the
  // widget it's added to, so that the two don't compete for the key.
  close_action_->setShortcutContext(Qt::WidgetShortcut);
  connect(close_action_, &QAction::triggered, this, &PageStack::closetab);
  tab_popup_ = new QMenu(this);
  tab_popup_->addAction(close_action_);
  connect(bar_, &PageBar::selected, this, &PageStack::pickjob);
  connect(bar_, &PageBar::rightclick, this, &PageStack::tabpopup);
  add_placeholder();
  show();
}

PageStack::~PageStack() {
  if (the_stack == this) the_stack = nullptr;
  placeholder_id = -1;
}

int PageStack::placeholder() const { return placeholder_id; }

void PageStack::add_placeholder() {
  if (placeholder_id >= 0) return;
  placeholder_id = bar_->addtab(QString(), QIcon());
}

void PageStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  int w = width(), h = height() - kTabBarHeight;
  bar_->setGeometry(0, 0, w, kTabBarHeight);
  frame_->setGeometry(0, kTabBarHeight, w, h);
  // The pages are children of frame_, so they start at 0, 0. Hidden ones are resized too, and have
  // the right size when their tab is picked.
  for (jobrec* j = jobs_; j; j = j->next)
    for (QWidget* page : {static_cast<QWidget*>(j->pdepage), static_cast<QWidget*>(j->viewpage),
                          static_cast<QWidget*>(j->editpage)})
      if (page) page->setGeometry(0, 0, w, h);
}

namespace {
// An editor put on screen takes the keyboard: what the user types goes into the script.
void show_editor(EditPage* page) {
  page->show();
  if (QWidget* text = page->text()) text->setFocus(Qt::OtherFocusReason);
}
}  // namespace

const QIcon& PageStack::tab_icon(jobrec* job, bool current) const {
  MainWindow* w = main_window();
  static const QIcon none;
  if (!w) return none;
  switch (job->kind) {
    case RUNJOB:
      return w->icons(run_icon(job->pdepage && thread_busy(job->pdepage->thread), current));
    case VIEWJOB:
      return w->icons(current ? icon_tab_view : icon_tab_view_other);
    default:
      return w->icons(current ? icon_tab_edit : icon_tab_edit_other);
  }
}

// Builds the job in a fixed order: record, tab, pages, and then the tab is made current, which
// shows the page through pickjob. Returns null if memory runs out while the run thread is made;
// callers must check.
jobrec* PageStack::GUIcreatejob(const bstring& path, int kind, bool showplots) {
  TRACE("PageStack::GUIcreatejob");
  auto* job = new jobrec(this);
  job->kind = kind;
  // The tab comes before the pages, since EditPage is given its id.
  job->tabid = bar_->addtab(QString(), QIcon());
  QWidget* parent = frame_;
  switch (kind) {
    case EDITJOB: {
      job->editpage = new EditPage(this, path, job->tabid, parent);
      job->editmode = MODE_EDIT;
      job->buttons = EDIT | PRINT | SAVE;
      bstring folder, name, ext;
      split_path(path.c_str(), folder, name, ext, '/');
      job->name.concat(name.c_str(), ext.c_str());
      break;
    }
    case RUNJOB: {
      PDEThread* thread = nullptr;
      try {
        thread = new PDEThread(path, job);
      } catch (const std::bad_alloc&) {
        // No thread for the run: no page either, and the user is told why.
        bar_->removetab(job->tabid);
        // The tab goes first because its id is read from the job. The placeholder, if there was
        // one, is still in the bar.
        delete job;
        Dialog::errormsg("Error", PDEThread::kOutOfMemory);
        return nullptr;
      }
      job->pdepage = new PDEPage(job, thread, parent);
      job->name.assign(thread->base_name.c_str());
      job->editpage = new EditPage(this, path, job->tabid, parent);
      job->pdepage->editor = job->editpage;
      // Both pages are set by now, as GUIeditmode needs them. Plot mode gives mask MODIFY + SAVE +
      // RUN, 4 + 128 + 1 = 133; edit mode gives EDIT + PRINT + SAVE + RUN, 16 + 64 + 128 + 1 =
      // 209, while has_run is unset.
      GUIeditmode(job, showplots ? (MODE_PLOT | MODE_IDLE) : (MODE_EDIT | MODE_IDLE));
      break;
    }
    case VIEWJOB: {
      auto* page = new ViewPage(job, path, parent);
      job->viewpage = page;
      job->name.concat(page->name.c_str(), page->extension.c_str());
      job->editmode = MODE_PLOT;
      // Stop (reading) and View (frames, movies) are the menus a stored plot has.
      job->buttons = STOP | VIEW;
      page->thread->request(ViewThread::state_open);
      break;
    }
    default:
      Dialog::errormsg(nullptr, "Illegal Job Type");
      break;
  }
  QSize area = frame_->size();
  for (QWidget* page : {static_cast<QWidget*>(job->pdepage), static_cast<QWidget*>(job->editpage),
                        static_cast<QWidget*>(job->viewpage)})
    if (page) page->setGeometry(0, 0, area.width(), area.height());
  show_tab_name(job);
  // The tab marks a script with unsaved changes.
  if (job->editpage)
    connect(job->editpage->text()->document(), &QTextDocument::modificationChanged, this,
            [this, job](bool) { show_tab_name(job); });
  // If the bar was empty the new tab is already current; set_current then emits selected itself,
  // so pickjob runs either way.
  bar_->set_current(job->tabid);
  if (placeholder_id >= 0) {
    // The placeholder goes once the new tab is current, so the bar is at no time empty.
    int old = placeholder_id;
    placeholder_id = -1;
    bar_->removetab(old);
  }
  bar_->update();
  set_mask(job->buttons);
  return job;
}

void PageStack::show_tab_name(jobrec* job) {
  QString text = QString::fromUtf8(job->name.c_str());
  if (job->editpage && job->editpage->modified()) text += '*';
  bar_->set_tab_text(job->tabid, text);
}

// An id without a job, such as the placeholder's or -1, matches nothing, and all pages are hidden.
void PageStack::pickjob(int tabid) {
  TRACE("PageStack::pickjob");
  for (jobrec* j = jobs_; j; j = j->next) {
    bool current = j->tabid == tabid;
    bar_->set_tab_icon(j->tabid, tab_icon(j, current));
    if (!current) {
      for (QWidget* page : {static_cast<QWidget*>(j->pdepage), static_cast<QWidget*>(j->viewpage),
                            static_cast<QWidget*>(j->editpage)})
        if (page) page->hide();
      continue;
    }
    if (j->kind == VIEWJOB && j->viewpage) j->viewpage->show();
    if (j->kind == EDITJOB && j->editpage) show_editor(j->editpage);
    if (j->kind == RUNJOB) {
      bool edit = (j->editmode & MODE_EDIT) != 0;
      if (j->pdepage) j->pdepage->setVisible(!edit);
      if (j->editpage && edit)
        show_editor(j->editpage);
      else if (j->editpage)
        j->editpage->hide();
    }
    set_mask(j->buttons);
    current_tab_ = tabid;
  }
  bar_->update();
}

void PageStack::GUIeditmode(jobrec* job, int mode) {
  TRACE("PageStack::GUIeditmode");
  if (!job) return;
  // A caller may give half a mode; the other half is kept from the job. Example: a job in
  // MODE_PLOT | MODE_IDLE (10) gets MODE_RUN (4). The result is 4 | 2 = 6, and the mask is MODIFY
  // | SAVE | STOP, 134. If both page bits are given, MODE_EDIT wins.
  if (!(mode & (MODE_EDIT | MODE_PLOT))) mode |= job->editmode & (MODE_EDIT | MODE_PLOT);
  if (!(mode & (MODE_RUN | MODE_IDLE))) mode |= job->editmode & (MODE_RUN | MODE_IDLE);
  int mask = 0;
  bool current = job->tabid == bar_->current_id();
  if (mode & MODE_EDIT) {
    mask = EDIT | PRINT | SAVE;
    if (job->pdepage) {
      // Before its first run a script has no plots: Show Plots would show a blank page.
      if (job->pdepage->has_run) mask |= SHOW;
      job->pdepage->hide();
      mask |= (mode & MODE_RUN) ? STOP : RUN;
    }
    if (job->editpage && current) show_editor(job->editpage);
  } else if (mode & MODE_PLOT) {
    mask = MODIFY | SAVE;
    if (job->pdepage) {
      if (current) job->pdepage->show();
      mask |= (mode & MODE_RUN) ? STOP : RUN;
    }
    if (job->editpage) job->editpage->hide();
  }
  // Stored for a background job too; pickjob applies the mask when its tab is picked.
  job->buttons = mask;
  job->editmode = mode;
  if (current) set_mask(mask);
}

void PageStack::post_editmode(jobrec* job, int mode) {
  if (!job) return;
  if (on_gui_thread()) {
    if (the_stack) the_stack->GUIeditmode(job, mode);
    return;
  }
  TaskList::sync_call(9, job, mode);
}

// Overrides the mask but not editmode, so the next GUIeditmode works it out anew.
void PageStack::setbuttons(jobrec* job, int mask) {
  if (!job) return;
  job->buttons = mask;
  if (job->tabid == bar_->current_id()) set_mask(mask);
}

void PageStack::post_setbuttons(jobrec* job, int mask) {
  if (on_gui_thread()) {
    if (the_stack) the_stack->setbuttons(job, mask);
    return;
  }
  TaskList::sync_call(10, job, mask);
}

void PageStack::GUIsettabicon(jobrec* job, bool running) {
  if (!job) return;
  MainWindow* w = main_window();
  if (!w) return;
  bar_->set_tab_icon(job->tabid, w->icons(run_icon(running, job->tabid == bar_->current_id())));
  bar_->update();
}

void PageStack::post_settabicon(jobrec* job, bool running) {
  if (!job) return;
  if (on_gui_thread()) {
    if (the_stack) the_stack->GUIsettabicon(job, running);
    return;
  }
  TaskList::sync_call(31, job, running ? 1 : 0);
}

void PageStack::GUIhidetab(jobrec* job) {
  TRACE("PageStack::GUIhidetab");
  if (!job) return;
  if (job->tabid == bar_->current_id()) {
    // Just the direct neighbours are tried, the earlier one first. With B current among A, B, C
    // the choice is A, then C if A is closing, then the placeholder.
    if (job->prior && !job->prior->closing) {
      bar_->set_current(job->prior->tabid);
    } else if (job->next && !job->next->closing) {
      bar_->set_current(job->next->tabid);
    } else {
      add_placeholder();
      bar_->set_current(placeholder_id);
    }
  }
  // Marks the job so that a neighbour being hidden doesn't pick it; tab and record stay until
  // GUIclosejob.
  job->closing = 1;
}

void PageStack::GUIclosejob(jobrec* job) {
  TRACE("PageStack::GUIclosejob");
  if (!job) return;
  try {
    PDEThread* parent = nullptr;
    if (job->pdepage) {
      // Read now, since the thread is reached through the page deleted next.
      if (job->pdepage->thread) parent = job->pdepage->thread->batch_parent();
      delete job->pdepage;
      job->pdepage = nullptr;
    }
    // The editor goes before the record: its modificationChanged handler holds the job pointer.
    delete job->editpage;
    job->editpage = nullptr;
    delete job->viewpage;
    job->viewpage = nullptr;
    // Removing the current tab runs pickjob at once, with this job still in the list, so its page
    // pointers must be null by now.
    bar_->removetab(job->tabid);
    bar_->update();
    pickjob(bar_->current_id());
    delete job;
    // Tested after the delete, because the record leaves jobs_ in its destructor.
    if (option_exit_when_done && !jobs_)
      if (MainWindow* w = main_window()) w->exitbutton();
    if (parent) parent->release_command();
  } catch (const rt_exception& e) {
    std::fprintf(thread_out(), "Caught rt_exception in GUIclosejob (dbf=%p): %s\n%s\n",
                 static_cast<void*>(thread_out()), e.text() ? e.text() : "", e.traceback() ? e.traceback() : "");
  }
}

void PageStack::closejob_task(jobrec* job) {
  if (!job) return;
  if (job->asking > 0) {
    // The question about this job is still open; it is closed once answered.
    job->close_waiting = 1;
    return;
  }
  // The wait comes before GUIclosejob, which deletes the page that holds the thread.
  if (job->pdepage && job->pdepage->thread) job->pdepage->thread->wait();
  GUIclosejob(job);
}

void PageStack::post_closejob(jobrec* job, PDEThread* thread) {
  if (!on_gui_thread()) {
    task_list().push(8, job, 0, thread);
    return;
  }
  std::printf("Mainthread calls closejob!\n");
  std::fflush(stdout);
  if (thread) thread->wait();
  if (the_stack) the_stack->GUIclosejob(job);
}

// Pushes the close back on the queue, so the job is still valid when the asking function returns.
// Example: asking is 1 and closejob_task sets close_waiting; the answer brings asking to 0, and
// the close is queued again.
void PageStack::close_after_question(jobrec* job) {
  --job->asking;
  if (job->asking == 0 && job->close_waiting) {
    job->close_waiting = 0;
    task_list().push(8, job, 0, job->pdepage ? job->pdepage->thread : nullptr);
  }
}

bool PageStack::ask_run_close(jobrec* job) {
  // A second question about the same job counts as a No.
  if (job->asking > 0) return false;
  ++job->asking;
  bool yes = job->pdepage->askclose();
  close_after_question(job);
  return yes;
}

bool PageStack::ask_edit_close(jobrec* job) {
  if (job->asking > 0) return false;
  ++job->asking;
  bool yes = job->editpage->asksave();
  if (yes) job->editpage->asksave_nocancel();
  close_after_question(job);
  return yes;
}

// Runs in steps: pause the runs and ask, then on a No put things back, or else close the jobs and
// wait. True means that the job list is empty; false means that a job refused or another call is
// in progress.
bool PageStack::GUIcloseall() {
  TRACE("PageStack::GUIcloseall");
  // A second Exit while the first one's questions are open (they leave the window usable)
  // would pause the runs anew and ask again: it goes no further, and the first decides.
  if (closing_all_) return false;
  closing_all_ = true;
  // The destructor clears the flag on each way out, exceptions included.
  struct done_asking {
    bool& flag;
    ~done_asking() { flag = false; }
  } asking{closing_all_};
  // Runs pause while they are asked about.
  std::vector<std::pair<PDEThread*, int>> paused;
  for (jobrec* j = jobs_; j; j = j->next)
    if (j->kind == RUNJOB && j->pdepage && j->pdepage->thread) {
      std::atomic<int>* word = j->pdepage->thread->control_word();
      // The old word is saved before the pause overwrites it; restore puts back this value.
      paused.emplace_back(j->pdepage->thread, word->load());
      word->store(run_pause);
    }
  auto restore = [&](PDEThread* t) {
    for (auto& p : paused)
      if (p.first == t) t->control_word()->store(p.second);
  };
  // Every question comes before anything closes: a No (or Cancel) anywhere keeps every
  // job as it was, and the runs go on.
  std::vector<jobrec*> order;
  // A copy of the list, since jobs can leave jobs_ while a question is open.
  for (jobrec* j = jobs_; j; j = j->next) order.push_back(j);
  auto alive = [&](jobrec* j) {
    // Compares addresses and doesn't read through j, which may be deleted.
    for (jobrec* k = jobs_; k; k = k->next)
      if (k == j) return true;
    return false;
  };
  std::vector<EditPage*> asked;
  bool result = true;
  for (jobrec* j : order) {
    // A nested question may have let a finished job go already.
    if (!alive(j)) continue;
    if (j->editpage && j->editpage->modified()) asked.push_back(j->editpage);
    // The question names the job: its tab comes into view first.
    if ((j->kind == EDITJOB && j->editpage && j->editpage->modified()) ||
        (j->kind == RUNJOB && j->pdepage && j->pdepage->asks_on_close()))
      showjobtab(j);
    if (j->kind == EDITJOB && j->editpage)
      result = ask_edit_close(j);
    else if (j->kind == RUNJOB && j->pdepage)
      result = ask_run_close(j);
    if (!result) break;
  }
  if (!result) {
    for (EditPage* e : asked)
      for (jobrec* j = jobs_; j; j = j->next)
        if (j->editpage == e) e->keep_dropped_changes();
    // A run's thread may be gone after the questions, so its pointer is first looked up among the
    // live jobs.
    for (auto& p : paused)
      for (jobrec* j = jobs_; j; j = j->next)
        if (j->pdepage && j->pdepage->thread == p.first) restore(p.first);
    return false;
  }
  for (jobrec* j : order) {
    if (!alive(j)) continue;
    if (j->kind == EDITJOB && j->editpage)
      GUIclosejob(j);
    else if (j->kind == VIEWJOB && j->viewpage)
      static_cast<ViewPage*>(j->viewpage)->requestclose();
    else if (j->kind == RUNJOB && j->pdepage)
      j->pdepage->requestclose();
  }
  // The closing jobs' threads remove their jobs through the task queue meanwhile.
  while (jobcount() > 0) {
    // This loop holds up the GUI thread, so it has to run the queue itself: without that the
    // closing jobs would not be removed and the count would stay above zero.
    task_list().task_loop();
    if (jobcount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void PageStack::post_closeall() {
  if (!on_gui_thread()) {
    task_list().push(11);
    return;
  }
  // A No queues nothing; the task is pushed after every job has gone.
  if (the_stack && the_stack->GUIcloseall()) task_list().push(11);
}

void PageStack::GUIbatchjob(const bstring& path, PDEThread* parent) {
  TRACE("PageStack::GUIbatchjob");
  jobrec* job = GUIcreatejob(path, RUNJOB, true);
  if (!job || !job->pdepage) {
    // Without a child there's no GUIclosejob to release the parent, so it's released here.
    if (parent) parent->release_command();
    return;
  }
  job->pdepage->batch_child = 1;
  job->pdepage->thread->start_as_batch_child(parent);
}

void PageStack::flushscript(const char* path) {
  jobrec* job = jobforfile(path);
  if (job && job->editpage && job->editpage->modified()) job->editpage->save();
}

jobrec* PageStack::currentjob() const {
  int id = bar_->current_id();
  if (id < 0) return nullptr;
  // Null for the placeholder too, whose id belongs to no job.
  return jobfortab(id);
}

jobrec* PageStack::jobfortab(int tabid) const {
  for (jobrec* j = jobs_; j; j = j->next)
    if (j->tabid == tabid) return j;
  return nullptr;
}

jobrec* PageStack::jobforfile(const char* path) const {
  for (jobrec* j = jobs_; j; j = j->next)
    if (j->editpage && j->editpage->is_file(path)) return j;
  return nullptr;
}

jobrec* PageStack::jobforpath(const char* path) const {
  if (jobrec* j = jobforfile(path)) return j;
  // Editors are searched first; a stored plot matches by its same_file form, worked out for both
  // paths.
  QString wanted = scriptfile::same_file(QString::fromUtf8(path));
  for (jobrec* j = jobs_; j; j = j->next)
    if (j->viewpage && scriptfile::same_file(QString::fromUtf8(j->viewpage->path.c_str())) == wanted) return j;
  return nullptr;
}

EditPage* PageStack::currenteditor() const {
  jobrec* j = currentjob();
  return j ? j->editpage : nullptr;
}

PDEPage* PageStack::currentrunpage() const {
  jobrec* j = currentjob();
  return j ? j->pdepage : nullptr;
}

void PageStack::showjobtab(jobrec* job) {
  if (job) bar_->set_current(job->tabid);
}

int PageStack::jobcount() const {
  int n = 0;
  for (jobrec* j = jobs_; j; j = j->next) ++n;
  return n;
}

void PageStack::tabpopup(int tabid) {
  // Kept for closetab: popup() returns before a choice is made, and the clicked tab needn't be the
  // current one.
  popup_tab_ = tabid;
  QRect r = bar_->tab_rect(tabid);
  if (r.isEmpty()) return;
  tab_popup_->popup(bar_->mapToGlobal(r.bottomLeft()));
}

void PageStack::closetab() {
  hide_about();
  closefile(jobfortab(popup_tab_));
}
