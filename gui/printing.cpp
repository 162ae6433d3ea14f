// Prints lines of text page by page.
#include "gui/printing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// The rows a line takes between the margins: broken at word boundaries, a word wider
// than the page anywhere. An empty line is one empty row.
QStringList rows_of(const QString& line, const QFont& font, QPaintDevice* device, int width, int tab_stops) {
  QTextLayout layout(line, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  if (tab_stops > 0) option.setTabStopDistance(tab_stops);
  layout.setTextOption(option);
  QStringList rows;
  layout.beginLayout();
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(width);
    rows << line.mid(row.textStart(), row.textLength());
  }
  layout.endLayout();
  if (rows.isEmpty()) rows << QString();
  return rows;
}

}  // namespace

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
  // A line wider than the page goes on in further rows: drawn whole it ran off the
  // right edge, and what lay past it was not printed.
  const int width = std::max(1, w - 2 * x);
  for (const QString& line : lines) {
    for (const QString& row : rows_of(line, font, &printer, width, tabs ? tab_stops : 0)) {
      y += spacing;
      if (tabs) {
        int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
        QRect box = fm.boundingRect(x, y, width, spacing, flags, row, tab_stops);
        p.drawText(box, flags, row);
      } else {
        p.drawText(x, y, row);
      }
      if (y > h - h / 20) {
        printer.newPage();
        y = h / 20;
      }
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
