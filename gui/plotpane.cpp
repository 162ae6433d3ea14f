// The plot pane: window placement, the pane menu, printing and export file names.
#include "gui/plotpane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSlider>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "drawing/viewrec.h"
#include "engine/plot/status_display.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "gui/boxsize.h"
#include "gui/exdialog.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/rotatewindow.h"

namespace {
// One page size for every print of the run, once a print has chosen one.
QPageSize* remembered_page_size = nullptr;
}  // namespace

PlotPane::PlotPane(const QString& title, PDEPanelFrame* owner, QWidget* parent, int n, bool own_lists)
    : QGroupBox(title, parent), panel(owner) {
  TRACE("plotpane::construct");
  hide();
  setObjectName(title);
  QFont f = QApplication::font();
  f.setBold(true);
  f.setItalic(false);
  setFont(f);
  setContentsMargins(5, 5, 5, 5);
  window = new PlotWindow(this, n != 9999, own_lists);
  set_number(n);
  plot_number = n;
}

PlotPane::~PlotPane() { delete window; }

void PlotPane::set_number(int n) {
  number = n;
  window->pane_number = n;
  name.assign(QString("Pane%1").arg(n).toLatin1().constData());
}

void PlotPane::resizeEvent(QResizeEvent* event) {
  TRACE("plotpane::resizeEvent");
  QGroupBox::resizeEvent(event);
  QRect r = contentsRect();
  // The Mesh pane's picture fills its window up to the top edge: the window starts below
  // the title, which it would otherwise half cover. Plot pictures leave their top free.
  if (number == 0) r.setTop(std::max(r.top(), QFontMetrics(font()).height()));
  wleft = r.left();
  wtop = r.top() + 2;
  wwidth = r.width();
  wheight = r.height() - 2;
  if (number > 0) {
    if (3 * wwidth > 4 * wheight) wwidth = 4 * wheight / 3;
    if (3 * wwidth < 4 * wheight) wheight = 3 * wwidth / 4;
  }
  window->setGeometry(wleft, wtop, wwidth, wheight);
  window->set_extents(wleft, wtop, wleft + wwidth, wtop + wheight);
}

void PlotPane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !panel) return;
  if (panel->exploded >= 0) {
    panel->post_implode(number);
    return;
  }
  // The box serves one pane: enlarging another one closes it first.
  RotateWindow* box = rotation_box();
  if (box && box->is_open() && (!box->grid || box->grid->number != number)) box->close_box();
  panel->post_explode(number);
}

void PlotPane::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  plotmenu(event);
}

void PlotPane::plotmenu(QContextMenuEvent* event) {
  TRACE("plotpane::plotmenu");
  MainWindow* main = main_window();
  if (!panel || !panel->page || !main) return;
  // The engine draws under the plot lock: no menu until it is done.
  Mutex* lock = panel->problem ? &panel->problem->plot_lock : nullptr;
  const char* holder_name = name.c_str();
  if (number == 9999 || panel->exploded == number)
    if (PlotPane* shown = panel->pane(number)) holder_name = shown->name.c_str();
  bool taken = false;
  // An open rotation box already holds the lock for this page: take it no second time.
  RotateWindow* rotating_box = rotation_box();
  if (rotating_box && rotating_box->holds_lock()) lock = nullptr;
  if (lock) {
    taken = lock->trylock(holder_name) != 0;
    const char* holder = lock->holder();
    if (!taken && (!holder || std::string(holder) != holder_name)) return;
  }
  QAction* chosen = nullptr;
  bool enlarged = panel->exploded >= 0;
  if (panel->page->rotatable) {
    QAction** items = main->pane_items;
    RotateWindow* box = rotating_box;
    items[0]->setEnabled(!enlarged);
    items[1]->setEnabled(enlarged);
    items[4]->setEnabled(rotatable && box && !box->is_open());
    chosen = main->pane_menu->exec(event->globalPos());
    if (chosen == items[0]) panel->post_explode(number);
    if (chosen == items[1]) panel->post_implode(number);
    if (chosen == items[2]) printout();
    if (chosen == items[3]) gexport();
    if (chosen == items[4] && box) {
      GUIrotate();
      // The box keeps the lock while it is open, so the engine does not draw meanwhile.
      if (taken && box->is_open()) {
        box->keep_lock(lock);
        taken = false;
      }
    }
  } else {
    QAction** items = main->viewer_pane_items;
    items[0]->setEnabled(!enlarged);
    items[1]->setEnabled(enlarged);
    chosen = main->viewer_pane_menu->exec(event->globalPos());
    if (chosen == items[0]) panel->post_explode(number);
    if (chosen == items[1]) panel->post_implode(number);
    if (chosen == items[2]) printout();
    if (chosen == items[3]) gexport();
  }
  if (taken) lock->unlock();
}

RotateWindow* PlotPane::rotation_box() const {
  auto* run_page = panel ? dynamic_cast<PDEPage*>(panel->page) : nullptr;
  return run_page ? run_page->rotation : nullptr;
}

namespace {
constexpr double kPi = std::numbers::pi;

// Whole degrees, truncated; an angle that is a whole number of degrees up to rounding keeps it.
int whole_degrees(double radians) {
  double d = radians * 180 / kPi;
  double near = std::round(d);
  return static_cast<int>(std::fabs(d - near) < 1e-6 ? near : std::trunc(d));
}
}  // namespace

void PlotPane::GUIrotate() {
  TRACE("PlotPane::GUIrotate");
  RotateWindow* box = rotation_box();
  if (!box || !panel) return;
  // The enlarged pane rotates the plot of the pane it shows and redraws through that pane.
  PlotPane* shown = this;
  if (this == panel->blowup)
    if (PlotPane* p = panel->pane(number)) shown = p;
  if (plot_number != 0)
    view = plot ? &plot->view : nullptr;
  else
    // The status displays draw through the record's placed view.
    view = panel->problem ? &panel->problem->views[1] : nullptr;
  if (!view) return;
  box->target = this;
  box->grid = shown;
  if (auto* run_page = dynamic_cast<PDEPage*>(panel->page); run_page && run_page->meshframe)
    run_page->meshframe->hide();
  polar = whole_degrees(view->polar);
  double a = view->azimuth;
  if (a > kPi) a -= 2 * kPi;
  if (a < -kPi) a += 2 * kPi;
  azimuth = whole_degrees(a);
  // An azimuth past the slider's range is the same direction within it.
  if (view->kind == 1) view->azimuth = a;
  rotating = 1;
  box->active = true;
  box->polarslider->setValue(polar);
  box->azyslider->setValue(azimuth);
  if (QWidget* page = box->parentWidget()) page->updateGeometry();
  box->show();
  box->raise();
  box->repaint();
  rotating = 0;
  // The sliders show whole degrees: the view itself stays as it is until one is moved.
  redraw_view();
}

void PlotPane::apply_view() {
  TRACE("PlotPane::apply_view");
  RotateWindow* box = rotation_box();
  if (!box || !view || !panel) return;
  polar = box->polarslider->value();
  azimuth = box->azyslider->value();
  view->set_angles(3, polar, azimuth);
  redraw_view();
}

void PlotPane::redraw_view() {
  TRACE("PlotPane::redraw_view");
  RotateWindow* box = rotation_box();
  if (!box || !view || !panel) return;
  PlotPane* shown = box->grid ? box->grid : this;
  pderec* p = panel->problem;
  try {
    if (plot_number == 0) {
      // A mesh debug picture still up is drawn again, else the last status display.
      if (p) doplot::redraw_mesh_pane(p);
    } else if (plot) {
      doplot::redo_plot(*plot, shown->window);
    }
  } catch (const rt_exception& e) {
    // The slider or button that asked goes on; the picture keeps what was drawn.
    std::printf("Rotate: %s\n", e.text() ? e.text() : "");
  }
}

void PlotPane::printout() {
  TRACE("plotpane::printout");
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (remembered_page_size) printer.setPageSize(*remembered_page_size);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  print_to(printer);
}

void PlotPane::print_to(QPrinter& printer) {
  TRACE("plotpane::printout");
  QPainter painter;
  if (!painter.begin(&printer)) return;
  QRect r = painter.viewport();
  int w = r.width(), h = r.height();
  if (3 * w > 4 * h) w = 4 * h / 3;
  if (3 * w < 4 * h) h = 3 * w / 4;
  painter.setViewport(r.x(), r.y(), w, h);
  painter.setWindow(0, 0, w, h);
  // The item's pen width rides in its lists' colour commands, as on the pane.
  window->replay_page(painter, w, h, 1, true);
  if (!remembered_page_size) remembered_page_size = new QPageSize(printer.pageLayout().pageSize());
  else *remembered_page_size = printer.pageLayout().pageSize();
  painter.end();
}

void PlotPane::set_exportseq(bstring& sequence, const char* base) const {
  TRACE("PlotPane::set_exportseq");
  char suffix[32] = "";
  if (mode_number > 0)
    std::snprintf(suffix, sizeof suffix, "_%02d", mode_number);
  else if (frame_number > 0)
    std::snprintf(suffix, sizeof suffix, "_%03d", frame_number);
  sequence.assign(base ? base : "");
  sequence.append(suffix);
}

QString PlotPane::proposed_name(const char* extension) const {
  QString proposed;
  if (panel && panel->page)
    proposed = QString::fromLocal8Bit(panel->page->folder.c_str()) + QString::fromLocal8Bit(panel->page->name.c_str());
  else
    proposed = "NoName";
  return proposed + QString::asprintf("_%02d", plot_number) + QString::fromLatin1(extension);
}

namespace {
// Drops the extension when its first occurrence in the file's own name (not its folders)
// ends the name.
QString without_extension(const QString& name, const QString& extension) {
  int at = name.indexOf(extension, name.lastIndexOf('/') + 1);
  return at >= 0 && at == name.size() - extension.size() ? name.left(at) : name;
}
}  // namespace

bool PlotPane::set_exportname(bstring& out, bstring& sequence, const char* extension) {
  TRACE("PlotPane::set_exportname");
  QString ext = QString::fromLatin1(extension);
  QFileDialog dialog(this, tr("Select Graphic Export File"), proposed_name(extension), "*" + ext);
  dialog.setObjectName("ExportFile");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  fit_file_columns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  QString answer = dialog.selectedFiles().first();
  if (answer.isEmpty()) return false;
  QString base = without_extension(answer, ext);
  out.assign(base.toLocal8Bit().constData());
  set_exportseq(sequence, out.c_str());
  QString full = QString::fromLocal8Bit(sequence.c_str()) + ext;
  if (std::filesystem::exists(full.toLocal8Bit().constData())) {
    auto button = QMessageBox::warning(this, tr("Warning"), tr("Selected File Exists.  Overwrite?"),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (button != QMessageBox::Ok) return false;
  }
  return true;
}

void PlotPane::gexport() {
  TRACE("plotpane::gexport");
  ExDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  bstring base, sequence;
  if (!set_exportname(base, sequence, export_ext)) return;
  PlotWindow::exportplot(window, sequence.c_str(), export_format, export_width, export_pen);
}
