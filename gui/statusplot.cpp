// The status history plots: traces, their sliding window and their drawing.
#include "gui/statusplot.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QThread>

#include "baselib/runtime/trace.h"
#include "drawing/colornames.h"
#include "gui/statushelp.h"

namespace {
// Trace colours from our colour-name table (the toolkit knows only a few of these names).
QColor named(const char* name) {
  return QColor::fromRgb(0xFF000000u | colorvalue(name));
}

// Lies above QEvent::User (1000), in the range the toolkit leaves to programs, so it can't be
// mistaken for one of its own events.
constexpr int kTitleEvent = 1002;

class title_event : public QEvent {
 public:
  // The title is copied into a QString here, so the caller's buffer may change or go before the
  // event is delivered.
  explicit title_event(const char* title)
      : QEvent(static_cast<QEvent::Type>(kTitleEvent)), text(QString::fromUtf8(title)) {}
  QString text;
};
}  // namespace

StatusPlotBox::StatusPlotBox(QWidget* panel, QWidget* legend_parent, const char* title, bool shown_flag)
    : QGroupBox(title, panel) {
  setObjectName(title);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  shown = shown_flag ? 1 : 0;
  const char* const names[kTraces] = {"gray40", "red2", "orange", "mediumseagreen", "mediumorchid"};
  for (int i = 0; i < kTraces; ++i) colors[i] = named(names[i]);
  target_color = named("lightskyblue");
  help = new StatusHelp(this, legend_parent ? legend_parent : panel);
  for (int i = 0; i < kTraces; ++i) help->setcolor(i, colors[i]);
  // The target line has a legend slot of its own, kLines, beside those of the traces.
  help->setcolor(StatusHelp::kLines, target_color);
  if (shown) show();
}

// The popup lies outside the plot: it goes with it, not with its parent.
StatusPlotBox::~StatusPlotBox() { delete help; }

// An index outside the five traces is ignored. The popup is a widget, so it is recoloured only
// when the call comes from its own thread; from another, only the plot's colour changes.
void StatusPlotBox::setcolor(int trace, const QColor& color) {
  if (trace < 0 || trace >= kTraces) return;
  colors[trace] = color;
  if (help && QThread::currentThread() == help->thread()) help->setcolor(trace, color);
}

// Call it after settarget(): whether the legend has a target line is decided from `target` at this
// moment.
void StatusPlotBox::post_legend(int n) { help->post_arrange(n, target != 0); }

// A click toggles the legend: one that is visible is hidden, otherwise it is placed and shown,
// unless the plot has no traces to explain.
void StatusPlotBox::mousePressEvent(QMouseEvent* event) {
  QGroupBox::mousePressEvent(event);
  if (help->isVisible()) {
    help->hide();
    return;
  }
  if (traces == 0) return;
  // Right of the plot at half its height, wherever the popup's parent lies.
  QWidget* host = help->parentWidget();
  // mapTo() accepts only an ancestor, and the popup's parent need not be one of the plot's. The
  // point therefore goes up to the window they share and down again into the parent's coordinates.
  QPoint at = host ? mapTo(host->window(), QPoint(width(), height() / 2)) : mapToGlobal(QPoint(width(), height() / 2));
  if (host) at = host->mapFrom(host->window(), at);
  help->move(at);
  help->show();
  help->raise();
}

void StatusPlotBox::hideEvent(QHideEvent* event) {
  QGroupBox::hideEvent(event);
  help->hide();
}

// Sets title, trace count and axis but leaves the stored points alone; the restarts call clear()
// afterwards. A limit of zero or less means "none given" and leaves that end of the axis as it
// was.
void StatusPlotBox::setup(const char* title, int n, double low, double high, bool log_axis) {
  MutexLock hold(&lock_, "StatusPlot::setup");
  title_text.assign(title ? title : "");
  // A restart without a title keeps the one shown.
  if (title && *title) post_title(title);
  // The count bounds loops over arrays of kTraces entries: 7 becomes 5, and -1 becomes 0.
  traces = static_cast<int16_t>(std::clamp(n, 0, kTraces));
  log = log_axis ? 1 : 0;
  // Limits are kept in the form the points have, so on a log axis a high of 10 is stored as ln 10,
  // about 2.303. That needs `log` to be set first.
  if (low > 0) {
    fixed_min = 1;
    fixed_ymin = ymin = static_cast<float>(log ? std::log(low) : low);
  }
  if (high > 0) {
    fixed_max = 1;
    fixed_ymax = ymax = static_cast<float>(log ? std::log(high) : high);
  }
  changed = 1;
}

// Unlike in setup(), a null or empty title is shown too: it blanks the box's caption.
void StatusPlotBox::rename(const char* title) {
  MutexLock hold(&lock_, "StatusPlot::rename");
  title_text.assign(title ? title : "");
  post_title(title_text.c_str());
  changed = 1;
}

// postEvent() may be called from any thread and takes ownership of the event; setTitle() then runs
// in event(), on the thread the widget belongs to.
void StatusPlotBox::post_title(const char* title) { QCoreApplication::postEvent(this, new title_event(title)); }

bool StatusPlotBox::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(kTitleEvent)) {
    setTitle(static_cast<title_event*>(e)->text);
    return true;
  }
  return QGroupBox::event(e);
}

void StatusPlotBox::plotwindow(int points) {
  MutexLock hold(&lock_, "StatusPlot::plotwindow");
  window = static_cast<int16_t>(std::clamp(points, 1, 32767));
  changed = 1;
}

// The value is converted by the axis kind in force now, so setup() must have chosen that before.
void StatusPlotBox::settarget(double value) {
  MutexLock hold(&lock_, "StatusPlot::plotwindow");
  target = 1;
  target_value = static_cast<float>(log ? std::log(value) : value);
  changed = 1;
}

// Drops the points but keeps the trace count, the target and the fixed limits. With lastx back at
// 0, the next push() starts at x = 1.
void StatusPlotBox::clear() {
  MutexLock hold(&lock_, "StatusPlot::clear");
  for (int i = 0; i < kTraces; ++i) {
    xs[i].len = ys[i].len = 0;
    lastx[i] = 0;
  }
  // The empty range is inverted, minimum above maximum: the first point pushed becomes both ends,
  // and until then paint() draws nothing.
  xmin = kEmptyMin;
  xmax = kEmptyMax;
  ymin = fixed_min ? fixed_ymin : kEmptyMin;
  ymax = fixed_max ? fixed_ymax : kEmptyMax;
  changed = 1;
}

// The caller holds the lock. Limits that aren't fixed only widen here; points that later slide out
// of the window don't narrow the y range again.
void StatusPlotBox::push_locked(int i, double x, double y) {
  if (i < 0 || i >= kTraces) return;
  xs[i].push(static_cast<float>(x));
  lastx[i] = static_cast<float>(x);
  // Zero and negative values have no logarithm; -50 stands for them, about 2e-22. Where the lower
  // limit isn't fixed, such a value pulls the axis down to it.
  if (log) y = y > 0 ? std::log(y) : -50;
  ys[i].push(static_cast<float>(y));
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  xmin = std::min(xmin, fx);
  xmax = std::max(xmax, fx);
  if (!fixed_min) ymin = std::min(ymin, fy);
  if (!fixed_max) ymax = std::max(ymax, fy);
  changed = 1;
}

void StatusPlotBox::push_xy(int i, double x, double y) {
  MutexLock hold(&lock_, "StatusPlot::push_xy");
  push_locked(i, x, y);
}

// The lock is taken for one trace at a time and released before sync(), which takes it itself.
void StatusPlotBox::push(const double* values, int n) {
  for (int i = 0; i < n && i < traces; ++i) {
    MutexLock hold(&lock_, "StatusPlot::push_xy");
    push_locked(i, lastx[i] + 1.0, values[i]);
  }
  sync();
}

double StatusPlotBox::last_x() const {
  MutexLock hold(&lock_, "StatusPlot::last_x");
  return xs[0].len > 0 ? lastx[0] : 0;
}

int StatusPlotBox::points(int trace) const {
  MutexLock hold(&lock_, "StatusPlot::points");
  return trace >= 0 && trace < kTraces ? xs[trace].len : 0;
}

// Slides the window. The longest trace sets the left edge: with 205 points and a window of 200,
// `cut` is the x of point 5, and points 5 to 205 stay. A second call then finds its first point on
// the edge and changes nothing.
void StatusPlotBox::sync() {
  MutexLock hold(&lock_, "StatusPlot::sync");
  if (!changed) return;
  int longest = -1, length = 0;
  // Trace 0 is measured even at a trace count of 0, since push_xy() stores points without looking
  // at the count.
  for (int i = 0; i < std::max<int>(traces, 1) && i < kTraces; ++i)
    if (xs[i].len > length) {
      length = xs[i].len;
      longest = i;
    }
  if (longest < 0 || length - window <= 0) return;
  float cut = xs[longest].buf[length - window];
  xmin = cut;
  for (int i = 0; i < kTraces; ++i) {
    svector &x = xs[i], &y = ys[i];
    int n = x.len;
    if (n <= 1 || x.buf[1] >= cut) continue;
    int k = 0;
    // Compacts in place, with points numbered from 1: k never passes l, so only points already
    // read are overwritten.
    for (int l = 1; l <= n; ++l) {
      if (x.buf[l] < cut) {
        if (l < n) {
          if (x.buf[l + 1] > cut && x.buf[l + 1] > x.buf[l]) {
            // Moves the last point before the edge onto it, along its line to the next. With cut
            // 10, points (8, 2) and (12, 6) give 2 + 4 * 2 / 4 = 4, so (10, 4). The y comes first
            // because it needs the old x.
            y.buf[l] += (y.buf[l + 1] - y.buf[l]) * (cut - x.buf[l]) / (x.buf[l + 1] - x.buf[l]);
            x.buf[l] = cut;
          }
        } else {
          // A trace that ended before the window keeps its last value as one point on the edge,
          // from which a later push continues the line.
          x.buf[l] = cut;
        }
      }
      if (x.buf[l] >= cut) {
        ++k;
        x.buf[k] = x.buf[l];
        y.buf[k] = y.buf[l];
      }
    }
    x.len = y.len = k;
  }
}

void StatusPlotBox::print(FILE* file, const char* name) {
  MutexLock hold(&lock_, "StatusPlot::print");
  // Limits and points are printed as stored, so on a log axis they are natural logarithms.
  std::fprintf(file, "StatusPlot %s  (%g,%g)(%g,%g) %d traces\n", name ? name : "", static_cast<double>(xmin),
               static_cast<double>(ymin), static_cast<double>(xmax), static_cast<double>(ymax), traces);
  for (int i = 0; i < traces; ++i) {
    xs[i].print(file, "x", 6, 8);
    ys[i].print(file, "y", 6, 8);
  }
}

void StatusPlotBox::resizeEvent(QResizeEvent* event) {
  MutexLock hold(&lock_, "StatusPlot::resizeevent");
  QGroupBox::resizeEvent(event);
  QRect r = contentsRect();
  left = static_cast<int16_t>(r.left() + 5);
  top = static_cast<int16_t>(r.top() + 7);
  right = static_cast<int16_t>(left + r.width() - 9);
  bottom = static_cast<int16_t>(top + r.height() - 9);
  window = 200;
}

// The lock is held for the whole drawing, as paint() requires, so no push can move points or
// limits midway. The base class draws frame and title first, beneath the traces.
void StatusPlotBox::paintEvent(QPaintEvent* event) {
  MutexLock hold(&lock_, "StatusPlot::paintEvent");
  QGroupBox::paintEvent(event);
  QPainter painter(this);
  paint(painter);
}

void StatusPlotBox::paint(QPainter& painter) {
  // Also true of a plot whose points all share one x, such as the seed points of a restart: there
  // is no width to scale by.
  if (!(xmin < xmax)) return;
  QFont f = painter.font();
  f.setPixelSize(8);
  painter.setFont(f);
  painter.setPen(QPen(Qt::black, 1));
  double sx = (right - left) / (static_cast<double>(xmax) - xmin);
  // The range is at least a tenth of the limits' summed sizes, so a flat trace isn't magnified:
  // with both limits at 5 it is 1, not 0. The floor below keeps the division finite when both are
  // 0.
  double yr = std::max(0.1 * (std::fabs(ymax) + std::fabs(ymin)), static_cast<double>(ymax) - ymin);
  if (yr < 1e-20) yr = 1e-20;
  double sy = (bottom - top) / yr;
  // Pixel rows grow downwards, so ymax maps to `top` and smaller values lie below it.
  auto px = [&](double x) { return static_cast<int>(left + (x - xmin) * sx); };
  auto py = [&](double y) { return static_cast<int>(top + (ymax - y) * sy); };
  // Points beyond a fixed limit lie outside the area: the lines stop at its edge.
  painter.save();
  // A QRect's size counts pixels, so the 1 added keeps the right and bottom edges inside.
  painter.setClipRect(QRect(left, top, right - left + 1, bottom - top + 1));
  if (target) {
    painter.setPen(QPen(target_color, 1));
    painter.drawLine(left, py(target_value), right, py(target_value));
  }
  for (int i = 0; i < traces; ++i) {
    painter.setPen(QPen(colors[i], 1));
    for (int j = 1; j < xs[i].len; ++j)
      painter.drawLine(px(xs[i].buf[j]), py(ys[i].buf[j]), px(xs[i].buf[j + 1]), py(ys[i].buf[j + 1]));
  }
  // Lifts the clip for the labels. The small font was set before save(), so it stays.
  painter.restore();
  painter.setPen(QPen(Qt::black, 1));
  const double ln10 = std::log(10.0);
  // The limits are floats: a decade within this part of one of its own is on the axis.
  constexpr double kSlack = 1e-4;
  int k;
  double r;
  // Stored values are natural logarithms while labels are powers of ten: k is the number printed,
  // r its place on the axis. A limit at -6.99999 decades, less the slack, rounds up to -7 and
  // keeps its label.
  if (log) {
    // The lowest decade on the axis; truncated, a bottom limit of 1e-7 stored a hair above
    // -7 decades lost its label, and a positive one put a label below the area.
    k = static_cast<int>(std::ceil(ymin / ln10 - kSlack));
    r = k * ln10;
  } else {
    // A linear axis is labelled from about a tenth of its maximum: for 0 to 5000, lowest is 500, k
    // is 2 and r is 100, so 100 and 1000 are candidates, printed as 2 and 3.
    double lowest = std::max(0.1 * ymax, static_cast<double>(ymin));
    if (!(lowest > 0)) {  // no decade to label below a positive maximum
      changed = 0;
      return;
    }
    k = static_cast<int>(std::log10(lowest));
    r = std::pow(10.0, k);
  }
  // Labels keep a line and a gap apart: on a log axis every stride-th decade (the
  // multiples of the stride, so 0 stays labelled), on a linear one each label that clears
  // the last drawn. A label's ascent alone let neighbours touch into one smear.
  const QFontMetrics metrics(f);
  const int pitch = metrics.height() + 2;
  const double decade = ln10 * sy;
  // With a pitch of 12 pixels and 5 to a decade, the stride is 3, leaving labels such as -6, -3
  // and 0.
  const int stride = log && decade > 0 && decade < pitch ? static_cast<int>(std::ceil(pitch / decade)) : 1;
  const double top_limit = static_cast<double>(ymax) + (log ? kSlack * ln10 : 0);
  int last = 0;
  bool drawn = false;
  // The guard ends the loop after 400 decades, whatever the limits are.
  for (int guard = 0; r <= top_limit && guard < 400; ++guard) {
    // A label on the area's bottom edge stands on it, clear of the box's frame; raised
    // into the next one's room, it is left out.
    const int y = std::min(py(r) + 4, static_cast<int>(bottom));
    // With bottom 98, a label due at 101 is raised to 98; if the next one stands at 90, only 8
    // pixels remain of a pitch of 12, and the raised one is dropped.
    const bool room = y == py(r) + 4 || !log || y - (py(r + stride * ln10) + 4) >= pitch;
    if (log ? k % stride == 0 && room : !drawn || last - y >= pitch) {
      painter.drawText(left, y, QString::number(k));
      last = y;
      drawn = true;
    }
    ++k;
    r = log ? r + ln10 : 10 * r;
  }
  changed = 0;
}

TimeStatus::TimeStatus(QWidget* panel, QWidget* legend_parent, bool shown)
    : StatusPlotBox(panel, legend_parent, "log Timestep", shown) {
  help->setlabel(0, "--- Timestep");
  post_legend(traces);
}

// Zero limits leave both ends to follow the data, and the null title keeps the caption.
void TimeStatus::restart(int n, double, double) {
  setup(nullptr, n, 0, 0, true);
  clear();
  post_legend(n);
}

NodeStatus::NodeStatus(QWidget* panel, QWidget* legend_parent, bool shown)
    : StatusPlotBox(panel, legend_parent, "Nodes/Cells", shown) {
  help->setlabel(0, "--- Mesh Nodes");
  help->setlabel(1, "--- Mesh Cells");
  post_legend(traces);
}

// Without setup() the axis stays linear, with both ends following the data.
void NodeStatus::restart(int n, double, double) {
  clear();
  traces = static_cast<int16_t>(std::clamp(n, 0, kTraces));
  post_legend(n);
}

namespace {
const char* const kErrorLines[StatusPlotBox::kTraces] = {"--- Maximum spatial error", "--- RMS spatial error",
                                                          "--- Maximum time error", "--- RMS time error",
                                                          "--- RMS Front or Resolve error"};
}  // namespace

ErrorStatus::ErrorStatus(QWidget* panel, QWidget* legend_parent, bool shown)
    : StatusPlotBox(panel, legend_parent, "log Error", shown) {
  log = 1;
  for (int i = 0; i < kTraces; ++i) help->setlabel(i, kErrorLines[i]);
}

// The order matters: setup() makes the axis logarithmic before the target and seeds are converted,
// clear() precedes the seeds it would wipe, and the legend comes after the target. Each seed (1,
// 1) is stored as (1, 0), so the first push() lands at x = 2 and draws a line from it.
void ErrorStatus::restart(int n, double low, double errlim) {
  setup(nullptr, n, low, 10, true);
  clear();
  settarget(errlim);
  for (int i = 0; i < n && i < kTraces; ++i) push_xy(i, 1, 1);
  // A steady run's third trace is its FRONT or RESOLVE error; a time run shows its time
  // errors there.
  help->setlabel(2, n == 3 ? kErrorLines[4] : kErrorLines[2]);
  sync();
  post_legend(n);
}

ConvStatus::ConvStatus(QWidget* panel, QWidget* legend_parent, bool shown)
    : StatusPlotBox(panel, legend_parent, "log Convergence", shown) {
  help->setlabel(0, "--- Conjugate Gradient Convergence error");
  help->setlabel(1, "--- PDE Residual Error");
}

void ConvStatus::restart(int n, double low, double) {
  // Passing the title, not null, brings the caption back after a rename().
  setup("log Convergence", n, low, 10, true);
  clear();
  traces = static_cast<int16_t>(std::clamp(n, 0, kTraces));
  push_xy(0, 1, 1);
  // Seeded even when n is 1; paint() then leaves this trace out, as it draws only the first
  // `traces`.
  push_xy(1, 1, 1);
  sync();
  post_legend(n);
}
