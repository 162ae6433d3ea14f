// The rotation box of a run page: azimuth and polar sliders, a preview of the orientation,
// and the redraw of the bound 3-D pane at every move (live) or on request (static).
#pragma once
#include <QGroupBox>

#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"

class Mutex;
class PlotPane;
class QLabel;
class QPainter;
class QPushButton;
class QSlider;
class RotateWindow;

// The preview square; it draws only in its own paint event.
class RotatePreview : public QWidget {
  Q_OBJECT
 public:
  explicit RotatePreview(RotateWindow* box);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RotateWindow* box_;
};

class RotateWindow : public QGroupBox {
  Q_OBJECT
 public:
  // The run page passes "Rotate", itself and 3; the spacing also separates the rows.
  RotateWindow(const QString& title, QWidget* parent, int spacing);
  ~RotateWindow() override;

  // The plot lock that the pane menu took for this box: Close releases it once.
  void keep_lock(Mutex* lock) { held_ = lock; }
  bool holds_lock() const { return held_ != nullptr; }
  bool is_open() const { return active; }
  void close_box() { cancelbutton(); }
  // Draws the orientation of the slider angles into the painter's w x h square.
  void draw_preview(QPainter& painter, int w, int h);

  // The pane being rotated and its place in the grid (they differ for the enlarged pane).
  PlotPane* target = nullptr;
  PlotPane* grid = nullptr;
  RotatePreview* preview = nullptr;
  QLabel* azylabel = nullptr;
  QSlider* azyslider = nullptr;
  QLabel* polarlabel = nullptr;
  QSlider* polarslider = nullptr;
  QPushButton* redraw_button = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* mode_button = nullptr;
  drawlist list;
  int spacing = 3;
  bool active = false;
  bool live = true;

 public slots:
  void newview(int value);
  void redrawbutton();
  void cancelbutton();
  void livebutton();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The page lays its side out again: the open box takes the bottom of the status panel.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  fdrawing canvas_;
  Mutex* held_ = nullptr;
};
