// The window a canvas can be bound to: the GUI's plot pane implements it, the console has none.
#pragma once
#include <atomic>

class PageList;
class PDEPanel;

class boundwindow {
 public:
  virtual ~boundwindow() = default;

  // Which page the window shows: the canvas points it at its own page field.
  PageList** page_binding = nullptr;
  // Lists the window paints: bit value 1 PlotList, 2 GridList, 4 LabelList. The solver
  // thread's drawing marks a list while the GUI thread merges or paints the pane.
  std::atomic<int> list_mask{0};

  // Width over height of the view of a list kind (0 plot, 1 grid, 2 label).
  virtual double aspect(int kind) = 0;
  // Repaints the window from its page.
  virtual void refresh() = 0;
  // The pane's operations through the panel that owns it.
  virtual void redraw(PDEPanel* panel) = 0;
  virtual void explode(PDEPanel* panel) = 0;
  virtual void implode(PDEPanel* panel) = 0;
  virtual void exportplot(const char* name, int type, int width, int pen) = 0;
};
