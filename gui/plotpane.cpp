// The plot pane: window placement, the pane menu, printing and export file names.
#include "gui/plotpane.h"

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "baselib/runtime/trace.h"
#include "engine/plot/plotrec.h"
#include "engine/record/pderec.h"
#include "gui/exdialog.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"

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
  if (panel->exploded >= 0)
    panel->post_implode(number);
  else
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
  if (lock) {
    taken = lock->trylock(holder_name) != 0;
    const char* holder = lock->holder();
    if (!taken && (!holder || std::string(holder) != holder_name)) return;
  }
  QAction* chosen = nullptr;
  bool enlarged = panel->exploded >= 0;
  if (panel->page->rotatable) {
    QAction** items = main->pane_items;
    items[0]->setEnabled(!enlarged);
    items[1]->setEnabled(enlarged);
    items[4]->setEnabled(false);  // rotation comes with the rotation window
    chosen = main->pane_menu->exec(event->globalPos());
    if (chosen == items[0]) panel->post_explode(number);
    if (chosen == items[1]) panel->post_implode(number);
    if (chosen == items[2]) printout();
    if (chosen == items[3]) gexport();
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
  window->replay_page(painter, w, h, plot ? plot->penwidth : 0, true);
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
// Drops the extension when its first occurrence ends the name.
QString without_extension(const QString& name, const QString& extension) {
  int at = name.indexOf(extension);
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
