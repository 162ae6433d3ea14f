// Prints lines of text page by page.
#include "gui/printing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>

bool print_lines(QPrinter& printer, const QStringList& lines, const QFont& font, bool tabs) {
  QPainter p;
  if (!p.begin(&printer)) return false;
  p.setFont(font);
  QFontMetrics fm(font, &printer);
  QRect window = p.window();
  int w = window.width(), h = window.height();
  int x = w / 12, y = h / 20;
  int spacing = fm.lineSpacing();
  int tab_stops = 4 * fm.horizontalAdvance(' ');
  for (const QString& line : lines) {
    y += spacing;
    if (tabs) {
      int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
      QRect box = fm.boundingRect(x, y, w - x, spacing, flags, line, tab_stops);
      p.drawText(box, flags, line);
    } else {
      p.drawText(x, y, line);
    }
    if (y > h - h / 20) {
      printer.newPage();
      y = h / 20;
    }
  }
  p.end();
  return true;
}

void print_document(QWidget* parent, const QTextDocument& document, const QFont& font, bool tabs) {
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Portrait);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  QStringList lines;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) lines << b.text();
  print_lines(printer, lines, font, tabs);
}
