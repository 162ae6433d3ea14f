// The one interface through which the engine reaches the program it runs in.
//
// The engine links no GUI toolkit. Message boxes, pauses, the handlers of GUI
// task codes, job creation, fonts and the wake-up of the task loop are what the
// console or GUI program provides; its body installs its front end at start-up.
// Until then a plain front end writes messages to the calling thread's log.
#pragma once
#include <string>

struct taskrec;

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
