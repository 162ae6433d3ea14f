// The licence agreement dialog: shows the agreement text, prints it, and is accepted
// or declined.
#pragma once
#include <QDialog>

class QTextEdit;

class ShowEula : public QDialog {
  Q_OBJECT
 public:
  explicit ShowEula(QWidget* parent, const char* name = nullptr);
  QTextEdit* text() const { return text_; }

 public slots:
  void printout();

 private:
  QTextEdit* text_;
};

// Runs the dialog modally over the main window; 1 when accepted, else 0.
int show_eula();
// The agreement text supplied with the program.
const char* agreement_text();
