// Stand-in for the run page's rotation box, with its name and place, until the rotation
// window takes it over; and the empty bottom panel.
#pragma once
#include <QFrame>

// The 3-D rotation box's place: it opens and closes.
class RotateWindow : public QFrame {
  Q_OBJECT
 public:
  explicit RotateWindow(QWidget* parent);
  void open();
  void close_box();
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
};

// The empty frame below a page's plot panel.
class BottomPanel : public QFrame {
  Q_OBJECT
 public:
  explicit BottomPanel(QWidget* parent);
  ~BottomPanel() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
