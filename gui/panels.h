// The empty frame below a page's plot panel.
#pragma once
#include <QFrame>

class BottomPanel : public QFrame {
  Q_OBJECT
 public:
  explicit BottomPanel(QWidget* parent);
  ~BottomPanel() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
