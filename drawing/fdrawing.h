// The canvas of a plot pane: moves its page into view through the task queue and routes the pane's operations.
#pragma once
#include "drawing/drawing.h"

class PDEPanel;

class fdrawing : public drawing {
 public:
  fdrawing() = default;
  fdrawing(boundwindow* window, plotattr* attributes, PDEPanel* p = nullptr)
      : drawing(window, attributes), panel(p) {}

  // Binds to a pane's window; the attributes are to be set again by the owner.
  void bind(boundwindow* window, PDEPanel* p);
  void redraw() override;
  // Swap or merge the load lists into view on the task thread, then redraw.
  void swap();
  void merge();
  void explode();
  void implode();
  void exportplot(const char* name, int type, int width, int pen);

  PDEPanel* panel = nullptr;
};

// Serves the task codes of the drawing layer: 24 write a page to the plot file,
// 42 swap, 43 merge and 44 release a page. False for any other code.
bool run_drawing_task(int code, void* p, int a, void* q);
