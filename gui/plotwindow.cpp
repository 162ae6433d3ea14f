// The plot window: painting, aspect ratio and export of its page.
#include "gui/plotwindow.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawlist.h"
#include "drawing/playlist.h"
#include "drawing/qt/qplaylist.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"

PlotWindow::PlotWindow(QWidget* parent, bool with_lists, bool own_lists) : QWidget(parent) {
  setObjectName("PlotWindow");
  default_mask = with_lists ? 7 : 0;
  if (own_lists) {
    own = new PageList();
    page_binding = &own;
  }
  // The window paints every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

PlotWindow::~PlotWindow() {
  if (own) {
    own->destroy();
    delete own;
  }
}

PlotPane* PlotWindow::pane() const { return qobject_cast<PlotPane*>(parentWidget()); }

void PlotWindow::redraw(PDEPanel*) {
  if (PlotPane* p = pane(); p && p->panel) p->panel->post_redraw(pane_number);
}

void PlotWindow::explode(PDEPanel*) {
  if (PlotPane* p = pane(); p && p->panel) p->panel->post_explode(pane_number);
}

void PlotWindow::implode(PDEPanel*) {
  if (PlotPane* p = pane(); p && p->panel) p->panel->post_implode(pane_number);
}

drawlist* PlotWindow::listof(int kind) const {
  PageList* p = page();
  return p ? p->list(kind) : nullptr;
}

void PlotWindow::set_extents(int left, int top, int right, int bottom) {
  ext_left = left;
  ext_top = top;
  ext_right = right;
  ext_bottom = bottom;
}

namespace {
// Below this size whole pixels cannot hold a window's shape: the pane's 4:3 fit of a window
// of 3 x 2 is 1.5, and a plot drawn for that would stay stretched once the window grows.
constexpr int kShapeWidth = 64, kShapeHeight = 48;
}  // namespace

double PlotWindow::aspect(PlotWindow* w, int kind) {
  auto empty = [w] { return w->ext_right - w->ext_left <= 0 || w->ext_bottom - w->ext_top <= 0; };
  if (w && empty()) {
    // The GUI thread lays the window out: waiting there, or for a window that is not
    // on screen, would never end. Elsewhere a few naps give the layout its time.
    int naps = 0;
    if (!is_current_thread(gui_thread_slot) && w->on_screen.load())
      while (empty() && naps < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++naps;
      }
    // The trace tells of a wait; a window passed over at once (not on screen, as in a
    // silent run) is no news, and a line for each of them only cluttered the output.
    if (naps > 0) std::printf("GIVEUP %d\n", naps);
    if (empty()) w = nullptr;
  }
  const double page = kind == 0 ? 1.33333 : kind == 2 ? 0.48 : 1.0;
  if (!w) return page;
  double width = w->ext_right - w->ext_left, height = w->ext_bottom - w->ext_top;
  if (width < kShapeWidth || height < kShapeHeight) return page;
  const dbox* r = kind == 1 ? &w->grid_rect : kind == 2 ? &w->label_rect : nullptr;
  if (!r) return width / height;
  return width * (r->xmax - r->xmin) / (height * (r->ymax - r->ymin));
}

void PlotWindow::exportplot(PlotWindow* w, const char* name, int type, int width, int line_width) {
  TRACE("PlotWindow::exportplot");
  if (!w) return;
  if (!is_current_thread(gui_thread_slot)) {
    Semaphore done(1);
    task_list().push(25, w, type, const_cast<char*>(name), width * 256 + (line_width & 255), nullptr, &done);
    done.wait();
    return;
  }
  w->GUIexportplot(name, type, width, line_width);
}

void PlotWindow::GUIexportplot(const char* name, int type, int width, int lw) {
  TRACE("PlotWindow::exportplot");
  // The pane's own palette, as painting and printing use: older files keep their colours.
  qplaylist q(palette_kind);
  q.linewidth_setting = static_cast<uint8_t>(lw);
  int height = 3 * width / 4;
  try {
    if (type == 5)
      q.playlist::exporteps(name, width, height, listof(0), listof(1), listof(2));
    else if (type == 4)
      q.exportemf(name);
    else
      q.exporteps(name, type, width, height, listof(0), listof(1), listof(2));
  } catch (const rt_exception& e) {
    std::printf("Export: %s\n", e.text() ? e.text() : "");
    frontend().warningmsg("Error", "Export Failed!");
  }
}

void PlotWindow::replay_page(QPainter& painter, int w, int h, int lw, bool print) {
  PageList* p = page();
  if (!p) return;
  qplaylist q(palette_kind);
  q.linewidth_setting = static_cast<uint8_t>(lw);
  try {
    q.replay(p->PlotList, painter, 0, 0, w - 1, h - 1, dbox{{0, 0, 1, 1}}, print);
    if (list_mask & 2) q.replay(p->GridList, painter, 0, 0, w - 1, h - 1, grid_rect, print);
    if (list_mask & 4) q.replay(p->LabelList, painter, 0, 0, w - 1, h - 1, label_rect, print);
  } catch (const rt_exception& e) {
    // What was drawn stays; the error has been written to the log by its raiser.
    std::printf("Replay: %s\n", e.text() ? e.text() : "");
  }
}

void PlotWindow::paintEvent(QPaintEvent*) {
  TRACE("plotwin::paintEvent");
  int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  // Without a page (its plot freed by a rerun) the window is a blank page, never the
  // pixels left beneath it: it paints every pixel itself.
  if (buffer_.width() < w || buffer_.height() < h)
    buffer_ = QPixmap(std::max(buffer_.width(), w), std::max(buffer_.height(), h));
  buffer_.fill(Qt::white);
  {
    QPainter painter(&buffer_);
    replay_page(painter, w, h, line_width, false);
  }
  QPainter out(this);
  out.drawPixmap(0, 0, buffer_, 0, 0, w, h);
}

void PlotWindow::showEvent(QShowEvent* event) {
  on_screen = true;
  QWidget::showEvent(event);
}

void PlotWindow::hideEvent(QHideEvent* event) {
  on_screen = false;
  QWidget::hideEvent(event);
}

// Clicks on the window are the pane's: the event goes on to the parent.
void PlotWindow::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }
void PlotWindow::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }
