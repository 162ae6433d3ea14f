// The graphic export dialog and its process-wide choices.
#include "gui/exdialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// Lets the user pick picture size, format and pen for an export, and keeps the picks in globals
// that outlive the dialog. The constructor builds the controls, loads them from the globals and
// only then connects the signals. From there each slot writes its choice to the globals as soon as
// a control changes, before OK or Cancel is pressed. Format and button start at -1, meaning
// nothing has been chosen yet; the first dialog built replaces both.
int export_width = 1024, export_height = 768, export_format = -1, export_pen = 1, export_button = -1;
const char* export_ext = ".png";

namespace {
// Qt places by (left, top, width, height); the layout is given by inclusive corners.
QRect corners(int left, int top, int right, int bottom) { return QRect(left, top, right - left + 1, bottom - top + 1); }

QLCDNumber* lcd(QWidget* parent, const char* name, const QRect& where) {
  auto* n = new QLCDNumber(parent);
  n->setObjectName(name);
  n->setSegmentStyle(QLCDNumber::Flat);
  n->setFrameShape(QFrame::NoFrame);
  n->setGeometry(where);
  return n;
}

// The index in the arrays becomes the button's id, and that id is what idClicked hands to newfmt
// or newpen, so the order of the names is part of their contract. Rows start 20 pixels apart: id 2
// spans y 60 to 80.
QButtonGroup* radio_group(QGroupBox* box, const char* const names[], const char* const texts[], int n, int right) {
  auto* group = new QButtonGroup(box);
  for (int id = 0; id < n; ++id) {
    auto* b = new QRadioButton(QDialog::tr(texts[id]), box);
    b->setObjectName(names[id]);
    b->setGeometry(corners(10, 20 + 20 * id, right, 40 + 20 * id));
    group->addButton(b, id);
  }
  return group;
}
}  // namespace

ExDialog::ExDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("Export");
  setModal(true);
  resize(432, 240);
  setWindowTitle(tr("Graphic Export"));

  auto* row = new QWidget(this);
  row->setObjectName("Layout1");
  row->setGeometry(corners(20, 180, 409, 232));
  auto* layout = new QHBoxLayout(row);
  auto* ok = new QPushButton(tr("OK"), row);
  ok->setObjectName("buttonOk");
  ok->setDefault(true);
  ok->setAutoDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), row);
  cancel->setObjectName("buttonCancel");
  cancel->setAutoDefault(true);
  layout->addWidget(ok);
  layout->addWidget(cancel);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("Slider1");
  // The top, 7232, is 113 steps of 64, which newsize turns into 7232 by 5424.
  slider_->setRange(0, 7232);
  slider_->setSingleStep(64);
  slider_->setPageStep(64);
  slider_->setGeometry(corners(120, 130, 300, 149));

  size_ = new QGroupBox(tr("Size"), this);
  size_->setObjectName("ExSize");
  size_->setGeometry(corners(120, 20, 300, 110));
  auto* wide = new QLabel(tr("Wide"), size_);
  wide->setObjectName("WideLabel");
  wide->setGeometry(corners(100, 20, 160, 39));
  auto* high = new QLabel(tr("High"), size_);
  high->setObjectName("HighLabel");
  high->setGeometry(corners(100, 50, 160, 70));
  wide_ = lcd(size_, "ExWide", corners(10, 20, 70, 40));
  high_ = lcd(size_, "ExHigh", corners(10, 50, 70, 70));

  auto* format = new QGroupBox(tr("Format"), this);
  format->setObjectName("ExFormat");
  format->setGeometry(corners(20, 20, 99, 159));
  const char* const format_names[] = {"ExBMP", "ExEPS", "ExPNG", "ExPPM", "ExXPM"};
  const char* const format_texts[] = {"BMP", "EPS", "PNG", "PPM", "XPM"};
  formats_ = radio_group(format, format_names, format_texts, 5, 69);

  auto* pen = new QGroupBox(tr("Pen"), this);
  pen->setObjectName("ExPen");
  pen->setGeometry(corners(320, 20, 409, 139));
  const char* const pen_names[] = {"Ex000", "Ex001", "Ex002", "Ex003"};
  const char* const pen_texts[] = {"thin", "0.001", "0.002", "0.003"};
  pens_ = radio_group(pen, pen_names, pen_texts, 4, 79);

  // Button 2 is PNG, the choice when no format has been picked in this run.
  if (export_button < 0) export_button = 2;
  // Runs before the slider is set, so that export_width is already a multiple of 64 when the
  // slider takes it.
  newsize(export_width);
  if (QAbstractButton* b = pens_->button(export_pen)) b->setChecked(true);
  slider_->setValue(export_width);
  newfmt(export_button);

  // Connected last, so setting the slider above does not call newsize a second time.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(slider_, &QSlider::valueChanged, this, &ExDialog::newsize);
  connect(formats_, &QButtonGroup::idClicked, this, &ExDialog::newfmt);
  connect(pens_, &QButtonGroup::idClicked, this, &ExDialog::newpen);
}

// Rounds the width up to a multiple of 64 and keeps the picture at 4:3. A drag to 1000 gives n =
// 999 / 64 + 1 = 16, hence 1024 by 768. At 0 the division truncates toward zero, so n is 1 and the
// smallest picture is 64 by 48.
void ExDialog::newsize(int value) {
  int n = (value - 1) / 64 + 1;
  export_width = 64 * n;
  export_height = 48 * n;
  wide_->display(export_width);
  high_->display(export_height);
}

// Serves both the constructor and user clicks. Checking the button from code does not emit
// idClicked, so the slot does not call itself.
void ExDialog::newfmt(int id) {
  export_button = id;
  if (QAbstractButton* b = formats_->button(id)) b->setChecked(true);
  // The format code is not the button id: EPS is button 1 but format 5. Code and extension must
  // change together; an id outside 0 to 4 leaves both as they were.
  switch (id) {
    case 0: export_format = 0; export_ext = ".bmp"; break;
    case 1: export_format = 5; export_ext = ".eps"; break;
    case 2: export_format = 1; export_ext = ".png"; break;
    case 3: export_format = 2; export_ext = ".ppm"; break;
    case 4: export_format = 3; export_ext = ".xpm"; break;
    default: break;
  }
  // EPS takes no pixel size here, so its controls are hidden; the width and height stay stored and
  // show again with the next bitmap format.
  slider_->setVisible(id != 1);
  size_->setVisible(id != 1);
}

void ExDialog::newpen(int id) {
  export_pen = id;
  if (QAbstractButton* b = pens_->button(id)) b->setChecked(true);
}
