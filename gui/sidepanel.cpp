// The status side panel: report lines, layout pass, painting and the repaint timer.
#include "gui/sidepanel.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QTimer>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "gui/fontweight.h"
#include "gui/guipage.h"
#include "gui/progress.h"
#include "gui/statusplot.h"

namespace {
// Both fonts start as the toolkit's default font, made on first use: the settings are
// read before the toolkit starts.
struct font_setting {
  // Becomes true in set_statusfont(). While it is false, status_font() keeps the toolkit's default
  // font, and the values below are only what get_statusfont() reports before the toolkit starts.
  bool set = false;
  std::string family;
  int size = 12, weight = 50;
  bool italic = false;
};
font_setting status_setting;

QFont& status_font() {
  static QFont* f = nullptr;
  if (!f) {
    f = new QFont();  // lives for the whole process
    // The setting is copied just once, when the font is made; that is why set_statusfont() must
    // also change a font that exists already.
    if (status_setting.set) {
      f->setFamily(QString::fromUtf8(status_setting.family.c_str()));
      f->setPixelSize(status_setting.size);
      set_legacy_weight(*f, status_setting.weight);
      f->setItalic(status_setting.italic);
    }
  }
  return *f;
}
QFont& header_font() {
  static QFont* f = new QFont();  // lives for the whole process
  return *f;
}
// True once the application object exists. Before that, the two status font functions work on
// status_setting alone and create no QFont.
bool fonts_made() { return QCoreApplication::instance() != nullptr; }

// Lightning marks, 16 pixels a mark: 1 to 8 marks, or seven and three dots for any other count.
QPixmap thread_marks(int count) {
  // A count of 3 gives a pixmap 48 pixels wide. A count of 12 gives 128: seven bolts in the first
  // 112 pixels, then dots centred at 116, 120 and 124.
  int marks = count >= 1 && count <= 8 ? count : 7;
  int width = count >= 1 && count <= 8 ? 16 * count : 128;
  QPixmap image(width, 16);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 40, 0), 1));
  p.setBrush(QColor(255, 220, 0));
  for (int i = 0; i < marks; ++i) {
    int x = 16 * i;
    QPolygon bolt;
    bolt << QPoint(x + 9, 1) << QPoint(x + 3, 9) << QPoint(x + 7, 9) << QPoint(x + 5, 15) << QPoint(x + 13, 6)
         << QPoint(x + 9, 6) << QPoint(x + 12, 1);
    p.drawPolygon(bolt);
  }
  if (marks != count || count < 1) {
    p.setBrush(QColor(60, 40, 0));
    for (int d = 0; d < 3; ++d) p.drawEllipse(QPoint(116 + 4 * d, 12), 1, 1);
  }
  return image;
}
}  // namespace

SidePanelFrame::SidePanelFrame(GUIPage* owner, QWidget* parent, QWidget* legend_parent)
    : QFrame(parent), page(owner) {
  setObjectName("SidePanel");
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  progress = new ProgressBox(this);
  progress->hide();
  threadstars = new QLabel(this);
  threadstars->setObjectName("threadstars");
  threadstars->hide();
  conv = new ConvStatus(this, legend_parent, true);
  nodes = new NodeStatus(this, legend_parent, true);
  errors = new ErrorStatus(this, legend_parent, true);
  steps = new TimeStatus(this, legend_parent, true);
  // The array holds the same four objects as the typed pointers, for loops that treat them alike;
  // GUIresize() names them one by one because their order on screen is its own.
  plots[conv_plot] = conv;
  plots[nodes_plot] = nodes;
  plots[error_plot] = errors;
  plots[timestep_plot] = steps;
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &SidePanelFrame::timertick);
  // Five ticks a second; a tick returns at once while countdown is 0.
  timer_->start(200);
}

SidePanelFrame::~SidePanelFrame() { timer_->stop(); }

int SidePanelFrame::report(int line, const char* label, const char* text) {
  MutexLock hold(&lock_, "SidePanel::report");
  int n = static_cast<int>(labels_.size());
  if (line == 0) {
    labels_.emplace_back(label ? label : "");
    values_.emplace_back(text ? text : "");
    return n + 1;
  }
  if (line < 1 || line > n) return 0;
  if (label) labels_[line - 1].assign(label);
  if (text) values_[line - 1].assign(text);
  return line;
}

void SidePanelFrame::clear_from(int line) {
  MutexLock hold(&lock_, "SidePanel::report");
  // Lines before the given one stay: 3 keeps two lines, 1 or less keeps none.
  size_t keep = static_cast<size_t>(std::max(line, 1) - 1);
  if (keep < labels_.size()) {
    labels_.resize(keep);
    values_.resize(keep);
  }
}

std::string SidePanelFrame::text_of(const char* label) const {
  MutexLock hold(&lock_, "SidePanel::text_of");
  for (size_t i = 0; i < labels_.size(); ++i)
    if (labels_[i] == label) return values_[i];
  return {};
}

std::vector<std::string> SidePanelFrame::texts() const {
  MutexLock hold(&lock_, "SidePanel::texts");
  // A copy, because an engine thread may change the vector as soon as the lock is released.
  return values_;
}

int SidePanelFrame::line_count() const {
  MutexLock hold(&lock_, "SidePanel::line_count");
  return static_cast<int>(labels_.size());
}

void SidePanelFrame::show_threads(int count) {
  MutexLock hold(&lock_, "SidePanel::show_threads");
  // Only the number is stored, since the label may be touched on the GUI thread alone;
  // refresh_parts() draws the marks at a later tick.
  threads_wanted = count;
}

void SidePanelFrame::plotwindow(double points) {
  // The clamp comes before the conversion, as a double beyond the range of int has no defined
  // result: 1e12 becomes 32767.
  int n = static_cast<int>(std::clamp(points, 1.0, 32767.0));
  for (StatusPlot* p : plots) static_cast<StatusPlotBox*>(p)->plotwindow(n);
}

void SidePanelFrame::post_resize() {
  // Widgets may change only on the GUI thread, so another thread leaves a task instead of running
  // the layout itself.
  if (is_current_thread(gui_thread_slot)) return GUIresize();
  task_list().push(35, this);
}

void SidePanelFrame::timertick() {
  if (countdown.load() == 0) return;
  // The parts are brought up to date here, never inside a paint: their own repaints would
  // paint the panel again and keep the event queue from ever running dry.
  refresh_parts();
  update();
  // refresh_off() sets 2, so two more ticks show the last changes before the refresh stops. The
  // value set by refresh_on() is not counted down and lasts until it is replaced.
  if (countdown.load() != 0x7FFFFFFF) --countdown;
}

void SidePanelFrame::GUIresize() {
  TRACE("SidePanel::GUIresize");
  MutexLock hold(&lock_, "SidePanel::GUIresize");
  int a = margin, W = width(), H = height();
  // A plot starts at three quarters of the inner width: a panel 210 wide with margin 5 gives b 200
  // and h 150.
  int b = W - 2 * a, d = 16, g = 12, h = 3 * b / 4, e = 50;
  int m = max_lines, p = progress->active ? 1 : 0, s = 0;
  for (StatusPlot* plot : plots) s += plot->shown ? 1 : 0;
  // Each pass shrinks the sizes only if the estimated height still exceeds the panel. The line
  // height g goes 12, 11, 10, 9 and stops there; a plot height of 100 becomes 85, then 72. Four
  // passes may not be enough, so the placing below checks each plot again.
  for (int pass = 0; pass < 4; ++pass)
    if (H - 2 * a < a + 16 + d + (m + 2) * g + p * (a + e) + s * (a + h)) {
      d = std::max(d - 1, 11);
      g = std::max(g - 1, 9);
      h = h * 85 / 100;
      e = std::max(e - 2, 30);
    }
  // Kept for paintpanel(), whose text must match the geometry given to the child widgets here.
  left = a;
  inner = b;
  header = d;
  line_height = g;
  plot_height = h;
  // Room is reserved for max_lines, not for the lines reported so far, so the boxes below stay in
  // place as lines are added.
  int R = d + g * (m + 3);
  // The fitted layout decides the pixel size of both fonts; family, weight and slant stay as they
  // were set.
  status_font().setPixelSize(g);
  header_font().setPixelSize(d);
  threadstars->setGeometry(a, a + R, b, 16);
  int y = R + a + 16;
  if (progress->active) {
    progress->setGeometry(a, y + a, b, e);
    progress->setFont(status_font());
    y += e + a;
  } else {
    progress->hide();
  }
  for (StatusPlotBox* plot : {static_cast<StatusPlotBox*>(nodes), static_cast<StatusPlotBox*>(conv),
                              static_cast<StatusPlotBox*>(errors), static_cast<StatusPlotBox*>(steps)}) {
    // A plot that would end past the panel's bottom, cut there, is left out.
    if (plot->shown && y + a + h <= H) {
      plot->setGeometry(a, y + a, b, h);
      plot->setFont(status_font());
      plot->show();
      y += a + h;
    } else {
      // y stays where it is, so a later plot takes the place of one that is not shown. As they
      // share the height h, once one does not fit, the later ones do not either.
      plot->hide();
    }
  }
}

void SidePanelFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  GUIresize();
}

void SidePanelFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // An exception must not pass through Qt's event handling, so an rt_exception is reported and
  // ends here.
  try {
    paintpanel();
  } catch (const rt_exception& e) {
    std::printf("SidePanel Exception: %s\n", e.text() ? e.text() : "");
  }
}

void SidePanelFrame::paintpanel() {
  TRACE("SidePanel::paintpanel");
  MutexLock hold(&lock_, "SidePanel::paintpanel");
  // Until the first line is reported nothing is painted, not even the name.
  if (labels_.empty()) return;
  QPainter painter(this);
  painter.setBackground(Qt::white);
  // A copy, so that the bold weight does not change the shared header font.
  QFont bold = header_font();
  set_legacy_weight(bold, 75);
  painter.setFont(bold);
  painter.setPen(Qt::black);
  // A name wider than the panel is cut short with an ellipsis, as the labels are.
  const QString name = QString::fromLocal8Bit(page ? page->name.c_str() : "");
  painter.drawText(left, margin + header, QFontMetrics(bold).elidedText(name, Qt::ElideRight, inner));
  const QFont font = status_font();
  painter.setFont(font);
  // A value column as wide as the widest value, right-aligned; the labels take what is
  // left, cut short with an ellipsis rather than running into their values.
  const QFontMetrics metrics(font);
  int column = 0;
  for (const std::string& v : values_)
    if (!v.empty()) column = std::max(column, metrics.horizontalAdvance(QString::fromLocal8Bit(v.c_str())));
  const int gap = column > 0 ? metrics.horizontalAdvance(QLatin1Char(' ')) + 2 : 0;
  // An inner width of 200 with a column of 60 and a gap of 6 leaves 134 for the labels. Values
  // wider than the panel leave 0, not a negative width.
  const int label_width = std::max(inner - column - gap, 0);
  for (size_t i = 1; i <= labels_.size(); ++i) {
    // i counts from 1, which leaves the header its room: with a line height of 12 and a header of
    // 16 the first line starts at 28, the second at 40.
    const int y = static_cast<int>(i) * line_height + header;
    const QString label = metrics.elidedText(QString::fromLocal8Bit(labels_[i - 1].c_str()), Qt::ElideRight, label_width);
    // A font as tall as the line reaches past it: cut there, an underscore vanished.
    painter.drawText(QRect(left, y, label_width, line_height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     label);
    if (column > 0)
      painter.drawText(QRect(left + inner - column, y, column, line_height),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                       QString::fromLocal8Bit(values_[i - 1].c_str()));
  }
}

void SidePanelFrame::refresh_parts() {
  MutexLock hold(&lock_, "SidePanel::paintpanel");
  // Before the first report the changes wait: the wanted thread count and the changed flags are
  // kept for a later tick.
  if (labels_.empty()) return;
  // The pixmap is drawn anew only for a different count. Both numbers start at 0, so the label
  // stays hidden until another count arrives.
  if (threads_wanted != threads_shown) {
    threadstars->setPixmap(thread_marks(threads_wanted));
    threadstars->show();
    threads_shown = threads_wanted;
  }
  if (progress->changed) {
    if (progress->active)
      progress->redisplay();
    else
      progress->hide();
    progress->changed = 0;
  }
  for (StatusPlot* p : plots) {
    auto* box = static_cast<StatusPlotBox*>(p);
    // update() only queues a paint, so the plot is not painted while the lock is held here.
    if (box->shown && box->changed) box->update();
  }
}

void SidePanelFrame::get_statusfont(int& size, int& weight, bool& italic, std::string& family) {
  if (!fonts_made()) {
    size = status_setting.size;
    weight = status_setting.weight;
    italic = status_setting.italic;
    family = status_setting.family;
    return;
  }
  const QFont& f = status_font();
  // pixelSize() is -1 for a font whose size was given in points, as a default font's may be; 12 is
  // reported then.
  size = f.pixelSize() > 0 ? f.pixelSize() : 12;
  weight = weight_to_legacy(f.weight());
  italic = f.italic();
  family = f.family().toStdString();
}

void SidePanelFrame::set_statusfont(const char* family, int size, int weight, bool italic) {
  // Sizes below 1 are raised to 1 because setPixelSize() does not accept zero or less. The setting
  // is stored before the check below, so that an early call is not lost.
  status_setting = font_setting{true, family ? family : "", std::max(size, 1), weight, italic};
  if (!fonts_made()) return;
  QFont& f = status_font();
  f.setFamily(QString::fromUtf8(status_setting.family.c_str()));
  f.setPixelSize(status_setting.size);
  set_legacy_weight(f, weight);
  f.setItalic(italic);
}
