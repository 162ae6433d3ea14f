// The script editor's text widget and its Find, Print Script and Font commands.
#include "gui/textwindow.h"

#include <cstdlib>

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>

#include "baselib/runtime/config.h"
#include "gui/dialogs.h"
#include "gui/editfont.h"
#include "gui/mainwindow.h"
#include "gui/printing.h"

QString& find_text() {
  static QString* text = new QString();  // lives for the whole process
  return *text;
}

TextWindow::TextWindow(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(edit_font());
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  setPalette(pal);
  setPlainText("(Empty)");
  measure();
  connect(this, &QPlainTextEdit::undoAvailable, this, &TextWindow::setundoable);
}

void TextWindow::measure() {
  space_width = QFontMetrics(font()).horizontalAdvance(' ');
  setTabStopDistance(4 * space_width);
}

void TextWindow::findtext() {
  QTextCursor at = textCursor();
  int line = at.blockNumber();
  QInputDialog dialog(this);
  dialog.setObjectName("find");
  const QString title = QString("Find from line %1").arg(line);
  dialog.setWindowTitle(title);
  dialog.setLabelText("Find What Text:");
  dialog.setTextValue(find_text());
  // Wide enough that the title bar shows the whole caption beside its buttons (the
  // dialog's layout sets its size from its children's).
  if (auto* label = dialog.findChild<QLabel*>())
    label->setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + 160);
  bool ok = dialog.exec() == QDialog::Accepted;
  find_text() = ok ? dialog.textValue() : QString();
  if (!ok || find_text().isEmpty()) return;
  // Forward from the cursor, letter case aside; the cursor ends after the match.
  QTextCursor found = document()->find(find_text(), at.position());
  if (found.isNull()) {
    Dialog::warningmsg("Find", "Not found");
    return;
  }
  setTextCursor(found);
  ensureCursorVisible();
}

void TextWindow::printtext() { print_document(this, *document(), edit_font(), true); }

namespace {
// The font as the machine draws it, named as the font box can list it: the family found
// for the one asked for (Helvetica may be there under another name) and that family's
// style nearest in weight with the same slant. Opened on the name asked for, the box
// lists a stand-in's styles, finds the font's own weight among none, and shows the first.
QFont font_in_use(const QFont& font) {
  const QFontInfo info(font);
  QFont shown(font);
  shown.setFamily(info.family());
  QString best;
  int best_gap = 0;
  for (const QString& style : QFontDatabase::styles(info.family())) {
    if (QFontDatabase::italic(info.family(), style) != info.italic()) continue;
    const int gap = std::abs(QFontDatabase::weight(info.family(), style) - info.weight());
    if (best.isEmpty() || gap < best_gap) {
      best = style;
      best_gap = gap;
    }
  }
  if (!best.isEmpty()) shown.setStyleName(best);
  return shown;
}
}  // namespace

void TextWindow::choosefont() {
  QFontDialog box(font_in_use(edit_font()), this);
  // What the box shows before the user touches it: OK on that keeps the font as it is.
  const QFont opened = box.currentFont();
  if (box.exec() == QDialog::Accepted && box.selectedFont() != opened) {
    edit_font() = box.selectedFont();
    setFont(edit_font());
  }
  config::write_config(program_settings);
  measure();
}

namespace {
// A key of a menu command other than the editing ones, which act on this text alike.
bool menu_key(const QKeyEvent& key) {
  MainWindow* w = main_window();
  if (!w) return false;
  const main_actions& a = w->actions;
  const QKeySequence pressed(key.keyCombination());
  for (const QAction* action : w->findChildren<QAction*>()) {
    if (action == a.undo || action == a.cut || action == a.copy || action == a.paste || action == a.del) continue;
    if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
  }
  return false;
}
}  // namespace

bool TextWindow::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && menu_key(*static_cast<QKeyEvent*>(event))) {
    event->ignore();
    return true;
  }
  return QPlainTextEdit::event(event);
}

void TextWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (MainWindow* w = main_window()) w->edit_menu->popup(event->globalPos());
}

// The toolkit's own insert reads the first format without looking whether there is one,
// so an empty clipboard (nothing copied yet, or its owner gone) would bring it down.
bool TextWindow::canInsertFromMimeData(const QMimeData* source) const {
  return source && !source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextWindow::insertFromMimeData(const QMimeData* source) {
  if (source && !source->formats().isEmpty()) QPlainTextEdit::insertFromMimeData(source);
}
