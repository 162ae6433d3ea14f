// The drawing surface of a plot pane: paints its page's three lists, tells the canvas its
// aspect ratio and exports the page as EPS or a raster image.
#pragma once
#include <atomic>
#include <cstdint>

#include <QPixmap>
#include <QWidget>

#include "baselib/numerics/dbox.h"
#include "drawing/boundwindow.h"

class PageList;
class PlotPane;
class QPainter;
class drawlist;

class PlotWindow : public QWidget, public boundwindow {
  Q_OBJECT
 public:
  // A window with lists shows them (default mask 7); own lists are made here (the viewer's).
  PlotWindow(QWidget* parent, bool with_lists, bool own_lists);
  ~PlotWindow() override;

  // The canvas's view of the window.
  double aspect(int kind) override { return aspect(this, kind); }
  void refresh() override { update(); }
  void redraw(PDEPanel* panel) override;
  void explode(PDEPanel* panel) override;
  void implode(PDEPanel* panel) override;
  void exportplot(const char* name, int type, int width, int pen) override { exportplot(this, name, type, width, pen); }

  // Width over height of a list kind's view; without a window (or one that never gets a
  // size) the 4:3 page's values.
  static double aspect(PlotWindow* window, int kind);
  // Writes the window's page: type 5 EPS, 4 nothing (EMF), others raster images; height = 3/4 width.
  static void exportplot(PlotWindow* window, const char* name, int type, int width, int line_width);
  // The GUI-thread body of an export, also task 25's.
  void GUIexportplot(const char* name, int type, int width, int line_width);

  drawlist* listof(int kind) const;
  PageList* page() const { return page_binding ? *page_binding : nullptr; }
  // Replays the page into the painter's rectangle of w x h: PlotList over all, the grid and
  // label lists at their rectangles as the mask asks. Errors are printed, not raised.
  void replay_page(QPainter& painter, int w, int h, int line_width, bool print);
  // Extents inside the pane, set by the pane's layout.
  void set_extents(int left, int top, int right, int bottom);

  PlotPane* pane() const;
  int pane_number = 0;
  PageList* own = nullptr;
  std::atomic<int> ext_left{0}, ext_top{0}, ext_right{0}, ext_bottom{0};
  dbox grid_rect{{0.02, 0.097, 0.66, 0.95}};
  dbox label_rect{{0.67, 0.1, 0.97, 0.93}};
  uint8_t default_mask = 7;
  int palette_kind = 6;
  uint8_t line_width = 1;
  // Shown on screen, as the canvas's threads may ask.
  std::atomic<bool> on_screen{false};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QPixmap buffer_;
};
