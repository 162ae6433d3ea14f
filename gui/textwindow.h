// The script editor's text widget and its Find, Print Script and Font commands.
#pragma once
#include <QPlainTextEdit>

class TextWindow : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextWindow(QWidget* parent);

  void findtext();
  void printtext();
  void choosefont();
  // Measures a blank in the edit font; tab stops are four blanks apart.
  void measure();

  bool undoable = false;
  int space_width = 0;

 public slots:
  void setundoable(bool available) { undoable = available; }

 protected:
  // The menus' keys go to their commands, not to the text widget's own bindings (its
  // select-all would take Save As's Ctrl+A); the editing keys stay the widget's.
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Every paste and drop comes here; data of no format at all inserts nothing.
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

// The remembered search text.
QString& find_text();
