// The "Graphic Export" dialog: picture size, format and pen of pane and movie exports.
#pragma once
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLCDNumber;
class QSlider;

// The choices, kept for the whole run and offered again at the next opening.
extern int export_width, export_height, export_format, export_pen, export_button;
extern const char* export_ext;

class ExDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ExDialog(QWidget* parent);

 public slots:
  void newsize(int value);
  void newfmt(int id);
  void newpen(int id);

 private:
  QSlider* slider_ = nullptr;
  QGroupBox* size_ = nullptr;
  QLCDNumber *wide_ = nullptr, *high_ = nullptr;
  QButtonGroup *formats_ = nullptr, *pens_ = nullptr;
};
