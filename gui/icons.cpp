// The program's built-in pictures, drawn once in code: each action has a normal and
// a greyed image; the tab icons reuse them (current tab the first, others the second).
#include "gui/icons.h"

#include <QPainter>
#include <QPixmap>

#include "gui/mainwindow.h"

namespace {

// Draws one small symbol of the action in the colour given.
void draw_symbol(QPainter& p, int which, const QColor& c) {
  p.setPen(QPen(c, 1.5));
  p.setBrush(Qt::NoBrush);
  switch (which) {
    case icon_new:  // a sheet with a folded corner
      p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
      p.drawLine(10, 1, 10, 4);
      p.drawLine(10, 4, 13, 4);
      break;
    case icon_open:  // an open folder
      p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(6, 4), QPoint(7, 6), QPoint(14, 6), QPoint(14, 13), QPoint(1, 13)}));
      break;
    case icon_save:  // a disk
      p.drawRect(2, 2, 11, 11);
      p.drawRect(5, 2, 5, 4);
      break;
    case icon_print:  // a printer
      p.drawRect(1, 6, 13, 6);
      p.drawRect(4, 2, 7, 4);
      p.drawRect(4, 10, 7, 4);
      break;
    case icon_run:  // a play triangle
      p.setBrush(c);
      p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
      break;
    case icon_editor:  // lines of text
      for (int y = 3; y <= 12; y += 3) p.drawLine(2, y, y % 2 ? 13 : 10, y);
      break;
    case icon_plots:  // a curve over axes
      p.drawLine(2, 13, 14, 13);
      p.drawLine(2, 2, 2, 13);
      p.drawPolyline(QPolygon({QPoint(3, 11), QPoint(6, 5), QPoint(9, 9), QPoint(13, 3)}));
      break;
    case icon_stop:  // a stop sign
      p.setBrush(c);
      p.drawPolygon(QPolygon({QPoint(7, 1), QPoint(14, 1), QPoint(19, 6), QPoint(19, 13), QPoint(14, 18),
                              QPoint(7, 18), QPoint(2, 13), QPoint(2, 6)}));
      break;
    case icon_domain:  // a region outline
      p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(4, 3), QPoint(12, 2), QPoint(14, 10), QPoint(8, 14)}));
      break;
    default:
      p.drawEllipse(3, 3, 10, 10);
      break;
  }
}

QPixmap picture(int which, bool greyed) {
  QSize size = which == icon_stop ? QSize(22, 20) : QSize(16, 16);
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  static const QColor colours[] = {QColor(40, 40, 160), QColor(170, 120, 20), QColor(30, 30, 120), QColor(60, 60, 60),
                                   QColor(0, 140, 0),   QColor(0, 0, 0),      QColor(0, 90, 180),  QColor(200, 0, 0),
                                   QColor(120, 0, 120)};
  QColor c = greyed ? QColor(150, 150, 150) : colours[which <= icon_domain ? which : 0];
  draw_symbol(p, which, c);
  return pm;
}

QIcon pair(int which) {
  QIcon icon;
  icon.addPixmap(picture(which, false), QIcon::Normal);
  icon.addPixmap(picture(which, true), QIcon::Disabled);
  return icon;
}

// A tab shows the first image when current, the second otherwise.
QIcon tab_icon(int which, bool current) {
  QIcon icon;
  QPixmap pm = picture(which, !current);
  icon.addPixmap(pm, QIcon::Normal);
  icon.addPixmap(pm, QIcon::Disabled);
  return icon;
}

QPixmap big_picture(const QColor& c, const char* text) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(c);
  p.setPen(Qt::NoPen);
  p.drawEllipse(1, 1, 30, 30);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(20);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, text);
  return pm;
}

}  // namespace

QIcon make_icon(int which) {
  switch (which) {
    case icon_tab_run:
    case icon_tab_run_other:
      return tab_icon(icon_editor, which == icon_tab_run);
    case icon_tab_running:
    case icon_tab_running_other:
      return tab_icon(icon_run, which == icon_tab_running);
    case icon_tab_view:
    case icon_tab_view_other:
      return tab_icon(icon_plots, which == icon_tab_view);
    case icon_tab_edit:
    case icon_tab_edit_other:
      return tab_icon(icon_new, which == icon_tab_edit);
    default:
      return pair(which <= icon_domain ? which : icon_spare1);
  }
}

QIcon help_icon() { return QIcon(big_picture(QColor(30, 90, 200), "?")); }
QIcon window_icon() { return QIcon(big_picture(QColor(150, 20, 20), "M")); }
