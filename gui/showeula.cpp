// The licence agreement dialog and its printout.
#include "gui/showeula.h"

#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include "gui/editfont.h"
#include "gui/mainwindow.h"
#include "gui/printing.h"

namespace {

// The corners are inclusive pixel positions, hence the + 1: l 30 and r 160 give a width of 131, t
// 420 and b 450 a height of 31. The parent owns the button and deletes it.
QPushButton* button(QWidget* parent, const char* name, const char* text, int l, int t, int r, int b) {
  auto* p = new QPushButton(text, parent);
  p->setObjectName(name);
  p->setGeometry(l, t, r - l + 1, b - t + 1);
  return p;
}

}  // namespace

// Returns a string literal: the pointer stays valid for the whole run and must not be freed.
const char* agreement_text() {
  return "MORVANE END-USER LICENCE AGREEMENT\n\n"
         "By accepting this agreement you may install and use this copy of Morvane on the "
         "computers you control.\n\n"
         "The program is supplied as it is, without any warranty. Results computed with it "
         "must be checked by the user before they are relied upon; the authors are not liable "
         "for any loss that follows from its use.\n\n"
         "You may not remove this notice or the program's identification from copies you make.\n\n"
         "Press Accept to agree to these terms, or Cancel to decline; the agreement is then "
         "shown again at the next start.";
}

// The children are placed at fixed pixels to suit the size set here; no layout moves them, so a
// change of size or of one position means checking the others.
ShowEula::ShowEula(QWidget* parent, const char* name) : QDialog(parent) {
  setObjectName(name ? name : "ShowEula");
  resize(591, 461);
  setWindowTitle("License Agreement");
  text_ = new QTextEdit(this);
  text_->setObjectName("ShowEula");
  text_->setPlainText(agreement_text());
  text_->setReadOnly(true);
  text_->setGeometry(10, 10, 571, 401);
  // accept() and reject() end the exec() in show_eula() with the result it tests; printout() sets
  // no result.
  connect(button(this, "Acceptbutton", "Accept", 30, 420, 160, 450), &QPushButton::clicked, this, &QDialog::accept);
  connect(button(this, "printbutton", "Print", 250, 420, 360, 450), &QPushButton::clicked, this, &ShowEula::printout);
  connect(button(this, "cancelbutton", "Cancel", 450, 420, 560, 450), &QPushButton::clicked, this, &QDialog::reject);
}

void ShowEula::printout() { print_document(this, *text_->document(), edit_font(), false); }

int show_eula() {
  // The second argument becomes the object name; the window title is set in the constructor.
  ShowEula dialog(main_window(), "License Agreement");
  // Escape or closing the window rejects the dialog too, and so gives 0.
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}
