// The plot panel of a page: its numbered panes in a 4:3 grid, the Mesh pane, the enlarged
// pane, and the entries through which the engine's threads reach them.
#pragma once
#include <QFrame>

#include "engine/record/runpage.h"

class GUIPage;
class PlotPane;
class PlotWindow;
class bfilio;
class nvector;

class PDEPanelFrame : public QFrame, public PDEPanel {
  Q_OBJECT
 public:
  PDEPanelFrame(GUIPage* page, const char* name);
  ~PDEPanelFrame() override;

  // GUI thread.
  void GUIcreateplotpanel(int n, bool own_lists);
  void GUIlayout();
  void showlayout();
  void explode(int k);
  void implode(int k);
  void displayplotgroup(const nvector& group);
  void displayall();
  void clearplotpanel(bool relayout);
  void redraw(int k);
  void setcaption(int k, const char* text);
  void GUIreadplot(bfilio& stream, int k, bool repaint);
  void hideview(int k, int kind);

  // Any thread: at once on the GUI thread, else through the task queue.
  void post_explode(int k);
  void post_implode(int k);
  void post_createplotpanel(int n, bool own_lists);
  void post_createplotpanel(int panes) override { post_createplotpanel(panes, false); }
  void post_displayplotgroup(const nvector& group) override;
  void post_displayall() override;
  void post_redraw(int k);
  void post_showlayout();
  void post_clearplotpanel(bool relayout);
  void post_clearplotpanel() override { post_clearplotpanel(false); }
  void post_readplot(bfilio& stream, int k, bool repaint);
  void post_setcaption(int k, const char* text) override;

  // Accessors of any thread: single words, no lock; out-of-range numbers are ignored.
  void set_problem(pderec* p) override { problem = p; }
  // Runs on the GUI thread, the caller waiting: a pane menu or the rotation box reads the
  // panes' records there.
  void forget_problem(pderec* p) override;
  PlotWindow* window_of(int k) const;
  boundwindow* plotwindow(int k) override;
  void setplot(int k, plotrec* record) override;
  void setframe(int k, int frame) override;
  void setrotate(int k, int flag) override;
  void setplotnumbers(int k, int plot, int mode, int frame);
  void resetexploded() { exploded = -1; }
  void setexploded(int k) { exploded = k; }
  // Pane k (0..n), null when it does not exist.
  PlotPane* pane(int k) const;

  GUIPage* page = nullptr;
  int count = -1;
  int exploded = -1;
  int palette_kind = 6;
  PlotPane* blowup = nullptr;
  PlotPane** panes = nullptr;
  pderec* problem = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The mesh frame of a page that has one, else null.
  QWidget* meshframe() const;
  template <class F>
  void for_pane(int k, int low, F&& f);
};

// Serves the panel's and panes' task codes (12-14, 17, 18, 20-23, 25, 36); false for others.
bool run_panel_task(int code, void* p, int a, void* q, int b);
