// The About panel: a picture with the program's title, description, build, notice
// and web-address lines; a click hides it.
#include "gui/about.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QShortcut>

#include "baselib/runtime/program.h"
#include "gui/fontweight.h"
#include "gui/mainwindow.h"

namespace {

// Builds a framed panel over the main window's central area and keeps one shared pointer to it,
// through which other code can hide it. The constructor makes the labels from a table, and
// settexts then finds them by object name, so the names in the two places must agree. The pointer
// does not own the panel and is not cleared when the panel is destroyed; whoever deletes it must
// set it to null.
About* the_panel = nullptr;

// The maker's lines of the panel.
const char* const kDescription = "Finite elements for partial differential equations";
const char* const kNotice = "Written by the Morvane developers";
const char* const kWebAddress = "morvane.invalid";

// The top is a fraction of the panel's height, while the box and font sizes are in pixels.
struct label_row {
  const char* name;
  double top;
  int width, height, pixels;
  bool bold;
};
// One width for every box, in the room right of the logo.
constexpr int kLabelWidth = 360;
// The logo starts at x = 20 and is 80 wide, so it ends at 100; changing either means changing
// this.
constexpr int kLogoRight = 100;
const label_row kRows[] = {
    {"codelabel", 0.1, kLabelWidth, 45, 36, true},  {"blurbstring", 0.5, kLabelWidth, 20, 16, false},
    {"codedate", 0.6, kLabelWidth, 20, 16, false},  {"copyrite", 0.7, kLabelWidth, 20, 16, false},
    {"weblink", 0.8, kLabelWidth, 20, 16, false},
};

QPixmap background(int w, int h) {
  QPixmap pm(w, h);
  QPainter p(&pm);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(200, 210, 230));
  g.setColorAt(1, QColor(240, 240, 250));
  p.fillRect(0, 0, w, h, g);
  return pm;
}

QPixmap logo() {
  QPixmap pm(80, 78);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 20, 20), 3));
  // A coarse triangle mesh, the program's mark.
  const QPoint n[] = {{5, 70}, {40, 70}, {75, 70}, {22, 40}, {58, 40}, {40, 8}};
  // Each triple indexes the points above, and shared corners make the triangles meet.
  const int tris[][3] = {{0, 1, 3}, {1, 2, 4}, {1, 3, 4}, {3, 4, 5}};
  for (const auto& t : tris) p.drawPolygon(QPolygon({n[t[0]], n[t[1]], n[t[2]]}));
  return pm;
}

}  // namespace

About* about_panel() { return the_panel; }
void set_about_panel(About* panel) { the_panel = panel; }

void hide_about() {
  if (the_panel) the_panel->hide();
}

About::About(QWidget* parent, const char* name, int width, int height) : QFrame(parent) {
  setObjectName(name);
  resize(width, height);
  // Uses the panel's size, so it must follow resize.
  centre();
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  // Without this Qt would not paint the palette brush set below on a child widget.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setBrush(QPalette::Window, QBrush(background(width, height)));
  setPalette(pal);
  for (const label_row& r : kRows) {
    auto* label = new QLabel(this);
    label->setObjectName(r.name);
    label->setAutoFillBackground(true);
    QPalette lp = label->palette();
    lp.setColor(QPalette::Window, QColor(225, 225, 225));
    label->setPalette(lp);
    label->setAlignment(Qt::AlignCenter);
    QFont f("Times");
    f.setPixelSize(r.pixels);
    set_legacy_weight(f, r.bold ? 75 : 50);
    f.setItalic(false);
    label->setFont(f);
    // Centres the box in the room right of the logo: a 500 by 300 panel puts the second row at x =
    // 100 + (400 - 360) / 2 = 120, y = 150.
    label->setGeometry(kLogoRight + (width - kLogoRight - r.width) / 2, static_cast<int>(height * r.top), r.width,
                       r.height);
  }
  auto* mark = new QLabel(this);
  mark->setObjectName("glogo");
  QPixmap pm = logo();
  mark->setPixmap(pm);
  mark->setGeometry(20, 14, pm.width(), pm.height());
  // Looks the labels up by name, so they must exist by now.
  settexts();
  // Esc puts the panel away, as a click does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Window scope lets Esc work while another widget of the window has the focus.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

void About::settexts() {
  auto set = [this](const char* name, const char* text) {
    // A name without a label is passed over silently.
    if (auto* l = findChild<QLabel*>(name)) l->setText(QString::fromUtf8(text));
  };
  set("codelabel", product_title.c_str());
  set("blurbstring", kDescription);
  set("codedate", platform_text.c_str());
  set("copyrite", kNotice);
  set("weblink", kWebAddress);
}

// Works in the parent's coordinates. Without a main window as parent, or without a central widget,
// the panel stays where it is. It does not follow later resizing by itself.
void About::centre() {
  auto* window = qobject_cast<QMainWindow*>(parentWidget());
  QWidget* stack = window ? window->centralWidget() : nullptr;
  if (!stack) return;
  QPoint at = stack->mapTo(parentWidget(), QPoint(0, 0));
  move(at.x() + (stack->width() - width()) / 2, at.y() + (stack->height() - height()) / 2);
}

// Presses on the plain-text labels arrive here too, since QLabel leaves them to its parent. The
// panel is hidden, not deleted, so it can be shown again.
void About::mousePressEvent(QMouseEvent*) { hide(); }
