// A job's plot side: the base of run pages, with the status panel on the left, the
// plot panel on the right and the empty bottom panel; and the run page.
#pragma once
#include <cstdint>

#include <QFrame>

#include "baselib/runtime/bstring.h"

class BottomPanel;
class EditPage;
class PDEPanelFrame;
class PDEThread;
class RotateWindow;
class SidePanelFrame;
class jobrec;

// Where a script error lies and what it says, copied on the thread that found it.
struct parse_error_report {
  bstring file;
  int line = 0;
  int column = 0;
  bstring message;
  // False where the user asked for the place (Edit in a pause): no box says it again.
  bool boxed = true;
};

class GUIPage : public QFrame {
  Q_OBJECT
 public:
  GUIPage(jobrec* job, const bstring& path, QWidget* parent);
  ~GUIPage() override;

  // Shows a script error; the base shows nothing.
  virtual void GUIcatch_parserror(const parse_error_report& error);

  int side_width = 150;
  int bottom_height = 0;
  int tabid = -1;
  uint8_t meshpane = 0;
  uint8_t rotatable = 0;
  jobrec* job = nullptr;
  PDEPanelFrame* plots = nullptr;
  SidePanelFrame* status = nullptr;
  BottomPanel* bottom = nullptr;
  bstring path, folder, name, extension;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class PDEPage : public GUIPage {
  Q_OBJECT
 public:
  PDEPage(jobrec* job, PDEThread* thread, QWidget* parent);
  ~PDEPage() override;

  void GUIcatch_parserror(const parse_error_report& error) override;
  void runjob(int domain_only);
  // False when the user keeps the job open.
  bool askclose();
  bool asksave();
  // Whether closing asks anything: an edited script, or a run at work.
  bool asks_on_close() const;
  void requestclose();

  uint8_t batch_child = 0;
  // Set by the first run: until then the page has no plots to show.
  bool has_run = false;
  PDEThread* thread = nullptr;
  EditPage* editor = nullptr;
  QWidget* meshframe = nullptr;
  RotateWindow* rotation = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
