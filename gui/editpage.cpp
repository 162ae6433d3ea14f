// The script editor page: loading, saving and the close questions.
#include "gui/editpage.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/config.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/pde_tables.h"
#include "gui/colorsyntax.h"
#include "gui/dialogs.h"
#include "gui/mainwindow.h"
#include "gui/scriptfile.h"
#include "gui/textwindow.h"
#include "gui/widgets.h"

// Holds one script in a text widget with a highlighter attached, and decides what becomes of its
// changes. The constructor loads the file and remembers its encoding flag, which each later write
// reuses. Whether there is something to save rests on the document's modified flag; dropped_
// records that the flag was cleared by refusing to save, so that the refusal can be undone if the
// page stays open.
int tab_width = 0;

namespace {

ColorSet editor_colours() {
  ColorSet c{QColor(0, 0, 0), QColor(205, 0, 0), QColor(0, 0, 205), QColor(0, 128, 0)};
  if (program_settings.edit_colors_set) {
    // Same order as the rows of edit_colors: text, keyword, string, comment.
    QColor* targets[] = {&c.text, &c.keyword, &c.string, &c.comment};
    for (int i = 0; i < 4; ++i) {
      const uint8_t* rgb = program_settings.edit_colors[i];
      *targets[i] = QColor(rgb[0], rgb[1], rgb[2]);
    }
  }
  return c;
}

QString qpath(const bstring& p) { return QString::fromUtf8(p.c_str()); }

}  // namespace

EditPage::EditPage(PageStack* owner, const bstring& file, int tabid, QWidget* parent)
    : QFrame(parent), path_(file), owner_(owner), tabid_(tabid) {
  setObjectName(qpath(file));
  if (parent) setGeometry(parent->contentsRect());
  text_ = new TextWindow(this);
  set_expanding(text_, 1, 1, false);
  syntax_ = new ColorSyntax(text_->document(), editor_colours());
  // The highlighter's first pass is queued; run it now, so that the text loaded next
  // is coloured as it goes in, once.
  QCoreApplication::sendPostedEvents(syntax_, QEvent::MetaCall);
  const lrtables& grammar = pde_grammar_tables();
  // Passes the rows from 0 on; set_keywords itself skips the leading ones that don't start with a
  // letter.
  syntax_->set_keywords(grammar.symbol_names, 0, pdesym::last_terminal);

  QString name = qpath(file);
  if (tab_width > 0) scriptfile::expand_tabs(name, tab_width);
  QString content, error;
  if (scriptfile::read(name, content, latin1_, error)) {
    // The path becomes absolute only after a successful read; otherwise it stays as given and the
    // page opens empty.
    path_.assign(QFileInfo(name).absoluteFilePath().toUtf8().constData());
    text_->setPlainText(content);
    text_->document()->setModified(false);
    syntax_->tokenizer().reset();
    if (option_html) {
      // Cleared first, so only the first script loaded successfully is listed.
      option_html = false;
      syntax_->html_listing(qpath(path_));
    }
  } else {
    QByteArray e = error.toUtf8();
    std::printf("FILE.OPEN(%s) FAILED!\n%s\n", file.c_str(), e.constData());
    std::fflush(stdout);
    if (!dialog_silent)
      QMessageBox::critical(main_window(), "Open failed", QString("Could not open file for reading: %1").arg(error));
  }
  show();
}

EditPage::~EditPage() {
  // The highlighter is a child of the text's document and must go first; otherwise the document
  // would delete it and this would be a second delete.
  delete syntax_;
  delete text_;
}

void EditPage::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  text_->setGeometry(contentsRect());
}

bool EditPage::is_file(const char* file) const {
  // Through a link or another folder's name a script is still the file open here.
  return scriptfile::same_file(QString::fromUtf8(file)) == scriptfile::same_file(qpath(path_));
}

bool EditPage::modified() const { return text_->document()->isModified(); }
void EditPage::set_modified(bool m) { text_->document()->setModified(m); }

// Leaves path_ and the modified flag alone, so saveas does too; only save() marks the text as
// saved.
bool EditPage::write_to(const bstring& target) {
  if (scriptfile::write(qpath(target), text_->toPlainText(), latin1_)) return true;
  std::string text = format_text("Cannot open %s for writing!", target.c_str());
  if (dialog_silent)
    Dialog::errormsg("Error", text.c_str());
  else
    QMessageBox::critical(main_window(), "Error", QString::fromUtf8(text.c_str()));
  return false;
}

bool EditPage::save() {
  if (!write_to(path_)) return false;
  set_modified(false);
  dropped_ = false;
  return true;
}

bool EditPage::saveas(const bstring& target) { return write_to(target); }

// Gives 1 for Yes, 0 for No and -1 for cancel or a closed box. A silent run gets 0 without asking,
// the same as No.
int EditPage::ask(const char* cancel) {
  std::string text = format_text("%s has been modified.\nDo you want to save the changes?", path_.c_str());
  dialog_request* handle = nullptr;
  return Dialog::asyncmsg(&handle, product_name.c_str(), text.c_str(), "Yes", "No", cancel);
}

bool EditPage::asksave() {
  dropped_ = false;
  if (!modified()) return true;
  int answer = ask("Cancel");
  if (answer < 0) return false;
  // A failed write returns false as well, so the page stays open with its changes still marked.
  if (answer == 1) return save();
  drop_changes();
  return true;
}

void EditPage::asksave_nocancel() {
  if (!modified()) return;
  if (ask(nullptr) == 1 && save()) return;
  // Reached after No, a closed box or a failed save: this close can't be stopped, so the text is
  // marked unmodified in each case.
  drop_changes();
}

void EditPage::drop_changes() {
  set_modified(false);
  dropped_ = true;
}

// Acts only after drop_changes; a save in between clears dropped_, so saved text is not marked as
// modified again.
void EditPage::keep_dropped_changes() {
  if (dropped_) set_modified(true);
  dropped_ = false;
}
