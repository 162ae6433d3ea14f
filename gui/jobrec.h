// One job of the job stack: a run job, a view job or an edit job, with its pages and tab.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"

class EditPage;
class GUIPage;
class PDEPage;
class PageStack;

enum job_kind : int { RUNJOB = 1, VIEWJOB = 2, EDITJOB = 3 };
// Edit modes: which page of a run job shows, and whether its solver runs.
enum job_mode : int { MODE_EDIT = 1, MODE_PLOT = 2, MODE_RUN = 4, MODE_IDLE = 8 };

class jobrec {
 public:
  // Appends itself to the stack's job list; destroying it unlinks it.
  explicit jobrec(PageStack* stack);
  ~jobrec();
  jobrec(const jobrec&) = delete;
  jobrec& operator=(const jobrec&) = delete;

  bstring name;
  int kind = 0;
  int buttons = 0;
  int editmode = 0;
  uint8_t closing = 0;
  PDEPage* pdepage = nullptr;
  GUIPage* viewpage = nullptr;
  EditPage* editpage = nullptr;
  int tabid = -1;
  jobrec* next = nullptr;
  jobrec* prior = nullptr;
  // A question about this job is open; its close waits until the answer.
  int asking = 0;
  uint8_t close_waiting = 0;

 private:
  PageStack* stack_;
};
