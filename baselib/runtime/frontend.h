// The one interface through which the engine reaches the program it runs in.
//
// The engine links no GUI toolkit. Message boxes, pauses, the handlers of GUI
// task codes, job creation, fonts and the wake-up of the task loop are what the
// console or GUI program provides; its body installs its front end at start-up.
// Until then a plain front end writes messages to the calling thread's log.
#pragma once
#include <string>

#include "baselib/runtime/textlocator.h"

struct taskrec;
class rt_exception;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Message boxes, callable from any thread; the caller waits until closed.
  virtual void errormsg(const char* title, const char* message);
  virtual void warningmsg(const char* title, const char* message);
  virtual void infomsg(const char* title, const char* message);
  // Continue/Edit question; returns 1 for Continue, 0 for Edit (on Edit the
  // asking thread's pending abort code is set to 255).
  virtual int pausemsg(const char* title, const char* message);
  // Modal number question with a caption, a label, the initial value, the
  // accepted range and the decimals shown; true with the value entered, false
  // when cancelled. The plain front end has no one to ask and cancels.
  virtual bool getdouble(const char* caption, const char* label, double initial, double lowest, double highest,
                         int decimals, double& value);
  // Yes/No question; true for Yes. The plain front end has no one to ask and
  // takes the default.
  virtual bool questionmsg(const char* title, const char* message, bool default_yes);
  // Question with two buttons that the asking thread waits for: 1 for the first,
  // 0 for the second, -1 when cancelled. The plain front end answers 0.
  virtual int asyncmsg(const char* title, const char* message, const char* first, const char* second);
  // What separates the two parts of a question naming a second thing: a line
  // feed in a box, a blank where a question is one line of text.
  virtual char question_break() const;

  // A script error at a position: writes its report and returns the text the
  // exception carries (the message and the two extra texts in the plain form).
  virtual std::string report_parse_error(const textlocator& where, const char* message, const char* extra1,
                                         const char* extra2);
  // The engine's interrupt test lets the user end the run named here; a front end
  // that does so throws the stop request (kind 107).
  virtual void poll_keys(const char* name);
  // One unit of progress of a long run (a further stage, a time step), counted from 1.
  virtual void progress_dot(int count);
  // The line that ends a finished run; after_dots when progress dots stand before it.
  virtual void run_done(const char* line, bool after_dots);
  // A line of its own is about to be written on standard output: a front end that left
  // a line open there (progress dots, a question nobody answered) ends it first.
  virtual void start_line();

  // Jobs of run pages, named by the job node their solver thread was given.
  // Edit modes: 1 EDIT, 2 PLOT, 4 RUN, 8 IDLE; tab icons: 1 running, 0 idle.
  virtual void post_editmode(void* job, int mode);
  virtual void post_settabicon(void* job, int icon);
  // Moves the current tab away from a closing job and waits.
  virtual void hidetab(void* job);
  // Asks every job to stop and close.
  virtual void post_closeall();
  // The solver thread has closed: its job goes, and the thread is deleted once it
  // has finished.
  virtual void post_closejob(void* job, void* thread);
  // Shows a script error in the page's editor; false when there is no editor.
  virtual bool post_catch_parserror(void* page, const rt_exception& error);
  // Opens the page's editor at the script position, with no box.
  virtual void post_show_place(void* page, const textlocator& where);
  // Starts a run of the script as a batch child of the parent thread; false when
  // no run can be started, so that the parent does not wait for one.
  virtual bool post_batchjob(const char* script, void* parent_thread);

  // Runs one GUI task on the GUI thread; false when the code is not served.
  virtual bool run_task(taskrec& task);
  // Lets the toolkit process pending events for at most the given time.
  virtual void process_events(int max_ms);
  // The task queue went from empty to one task.
  virtual void wake();

  // Opens a job: kind 1 run job, 2 view job.
  virtual void create_job(const char* path, int kind, void* parent, int flag);
  // Saves the editor page of that file when it has unsaved changes, so that a file
  // the engine is about to read (an included script, a data file) is what the user
  // sees. A program without editor pages does nothing.
  virtual void flushscript(const char* path);

  // Fonts of the status panels (pixel size) and of the script editor (point size).
  // has_fonts is true in a program that shows them; the settings file then takes
  // its fonts from the front end before it is written.
  virtual bool has_fonts() const;
  virtual void set_statusfont(const char* family, int size, int weight, int italic);
  virtual void get_statusfont(std::string& family, int& size, int& weight, int& italic);
  virtual void set_editfont(const char* family, int size, int weight, int italic);
  virtual void get_editfont(std::string& family, int& size, int& weight, int& italic);

 protected:
  // Writes "%s: %s\n" to the calling thread's log stream.
  static void log_message(const char* title, const char* message);
};

Frontend& frontend();
// Installs the program's front end (null restores the plain one); returns the previous.
Frontend* set_frontend(Frontend* f);
