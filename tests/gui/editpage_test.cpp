// The script editor: loading, colouring, tab expansion, saving, the HTML listing, Find, paste
// and the menu keys.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QInputDialog>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "gui/colorsyntax.h"
#include "gui/editfont.h"
#include "gui/editpage.h"
#include "gui/jobrec.h"
#include "gui/scriptfile.h"
#include "gui/textwindow.h"
#include "tests/gui/gui_fixture.h"

namespace {

class Editor : public ::testing::Test {
 protected:
  Editor() { gui_window(); }
  ~Editor() override {
    delete page;
    option_html = false;
    tab_width = 0;
  }

  EditPage* open(const std::string& name, const std::string& text) {
    std::string path = dir.write(name, text);
    page = new EditPage(page_stack(), bstring(path.c_str()), 0, page_stack()->pageframe());
    page->resize(600, 400);
    return page;
  }

  // The colour given to the character at (line, column), both counted from 0.
  QColor colour_at(int line, int column) const {
    QTextBlock b = page->text()->document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
      if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
    return QColor();
  }

  TempFolder dir;
  EditPage* page = nullptr;
};

const QColor kKeyword(205, 0, 0), kString(0, 0, 205), kComment(0, 128, 0), kText(0, 0, 0);

}  // namespace

TEST_F(Editor, ColoursKeywordsStringsAndComments) {
  open("colours.pde",
       "select selection\n"
       "END end ALIAS MODE\n"
       "TITLE 'a b' ! rest x\n"
       "x { opens\n"
       "still\n"
       "} y   \n");
  struct row {
    int line, column;
    QColor colour;
  };
  const row rows[] = {
      {0, 0, kKeyword}, {0, 7, kText},     {1, 0, kKeyword}, {1, 4, kKeyword}, {1, 8, kKeyword},
      {1, 14, kText},   {2, 0, kKeyword},  {2, 6, kString},  {2, 12, kComment}, {2, 19, kComment},
      {3, 0, kText},    {3, 2, kComment},  {4, 0, kComment}, {5, 0, kComment}, {5, 2, kText},
  };
  for (const row& r : rows)
    EXPECT_EQ(colour_at(r.line, r.column), r.colour) << "line " << r.line << " column " << r.column;
  EXPECT_TRUE(page->highlighter()->iskeyword("Boundaries"));
  EXPECT_FALSE(page->highlighter()->iskeyword("LAMBDA"));
  // The keyword colour shows on the screen over a keyword.
  QImage shot = page->text()->viewport()->grab().toImage();
  screenshot(page->text()->viewport(), "editor_colours");
  QRect word = page->text()->cursorRect(QTextCursor(page->text()->document()->findBlockByNumber(0)));
  bool red = false;
  for (int y = word.top(); y <= word.bottom(); ++y)
    for (int x = word.left(); x < word.left() + 30 && x < shot.width(); ++x) {
      QColor c = shot.pixelColor(x, y);
      red = red || (c.red() > 120 && c.green() < 90 && c.blue() < 90);
    }
  EXPECT_TRUE(red);
}

// Coordinate systems and plot qualifiers were left black: they are words of the language.
TEST_F(Editor, CoordinateSystemsAndPlotQualifiersAreKeywords) {
  open("words.pde",
       "COORDINATES cartesian3\n"
       "  CONTOUR(u) PAINTED\n"
       "  ycylinder2 painted paintedx\n");
  struct row {
    int line, column;
    QColor colour;
  };
  const row rows[] = {{0, 12, kKeyword}, {1, 13, kKeyword}, {2, 2, kKeyword}, {2, 13, kKeyword}, {2, 21, kText}};
  for (const row& r : rows)
    EXPECT_EQ(colour_at(r.line, r.column), r.colour) << "line " << r.line << " column " << r.column;
  screenshot(page->text()->viewport(), "editor_words");
}

TEST_F(Editor, TabsExpandToMultiplesOfTheWidthWithoutAnExtraLine) {
  tab_width = 4;
  open("tabs.pde", "a\tb\n\tx\nno tab");
  EXPECT_EQ(dir.read("tabs.pde"), "a   b\n    x\nno tab\n");
  EXPECT_EQ(page->text()->toPlainText(), "a   b\n    x\nno tab\n");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("tabs.xtab"))));
}

TEST_F(Editor, TabExpansionThatCannotWriteLeavesTheScriptAsItWas) {
  // A directory in the way of the temporary file.
  std::filesystem::create_directory(dir.file("tabs.xtab"));
  tab_width = 4;
  open("tabs.pde", "a\tb\n");
  EXPECT_EQ(dir.read("tabs.pde"), "a\tb\n");
  EXPECT_EQ(page->text()->toPlainText(), "a\tb\n");
  // A folder with a point in its name holds the temporary file, not the folder above.
  std::filesystem::create_directory(dir.file("v1.2"));
  EXPECT_EQ(scriptfile::expansion_path(QString::fromStdString(dir.file("v1.2/model"))).toStdString(),
            dir.file("v1.2/model.xtab"));
}

TEST_F(Editor, SaveWritesTheTextAndAFailedSaveChangesNothing) {
  open("save.pde", "TITLE 'one'\n");
  page->text()->appendPlainText("END");
  ASSERT_TRUE(page->modified());
  EXPECT_TRUE(page->save());
  EXPECT_EQ(dir.read("save.pde"), "TITLE 'one'\n\nEND");
  EXPECT_FALSE(page->modified());

  // A write that fails half-way: the file keeps its bytes and the mark stays.
  page->text()->appendPlainText("more");
  auto fail = [](QIODevice& f, const QByteArray& bytes) {
    f.write(bytes.left(3));
    return false;
  };
  scriptfile::writer = fail;
  answer_box("OK");
  EXPECT_FALSE(page->save());
  scriptfile::writer = [](QIODevice& f, const QByteArray& bytes) { return f.write(bytes) == bytes.size(); };
  EXPECT_EQ(dir.read("save.pde"), "TITLE 'one'\n\nEND");
  EXPECT_TRUE(page->modified());

  // A folder that does not exist.
  QString text;
  on_dialog([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return false;
    text = box->text();
    box->accept();
    return true;
  });
  bstring missing(dir.file("nosuch/x.pde").c_str());
  EXPECT_FALSE(page->saveas(missing));
  EXPECT_EQ(text.toStdString(), "Cannot open " + dir.file("nosuch/x.pde") + " for writing!");
}

TEST_F(Editor, ScriptsThatAreNotUtf8KeepTheirBytes) {
  std::string latin = "TITLE 'caf\xe9'\n";
  open("latin.pde", latin);
  page->set_modified(true);
  EXPECT_TRUE(page->save());
  EXPECT_EQ(dir.read("latin.pde"), latin);
}

TEST_F(Editor, HtmlListingHoldsTheScriptOnce) {
  option_html = true;
  open("listed.pde", "{ two  blanks }\nTITLE 'a<b' x & y\n");
  EXPECT_FALSE(option_html);
  std::string html = dir.read("listed.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<HTML>\n  <HEAD>\n    <TITLE>listed</TITLE>\n", 0), 0u);
  EXPECT_NE(html.find("  <BODY><FONT size=\"2\" face=\"Lucida Console\">\n"
                      "<font class=\"T_comment\">{&nbsp;two&nbsp;&nbsp;blanks&nbsp;}</font><br>\n"
                      "<font class=\"T_reserved\">TITLE</font>&nbsp;<font class=\"T_string\">'a&lt;b'</font>"
                      "&nbsp;x&nbsp;&amp;&nbsp;y<br>\n<br>\n"),
            std::string::npos)
      << html;
  // Edits later add nothing to it.
  page->text()->appendPlainText("END");
  EXPECT_EQ(dir.read("listed.html"), html);
}

TEST_F(Editor, FindIgnoresCaseAndContinuesAfterTheMatch) {
  open("find.pde", "select x\nSELECT y\n");
  TextWindow* t = page->text();
  t->moveCursor(QTextCursor::Start);
  // The box is wide enough for its whole caption (the title bar cut it to "Find f...").
  int width = 0, caption = 0;
  on_dialog([&](QWidget* w) {
    auto* d = qobject_cast<QInputDialog*>(w);
    if (!d) return false;
    width = d->width();
    caption = d->fontMetrics().horizontalAdvance(d->windowTitle());
    d->setTextValue("SELECT");
    d->accept();
    return true;
  });
  t->findtext();
  EXPECT_GE(width, caption + 150);
  EXPECT_EQ(t->textCursor().selectedText(), "select");
  EXPECT_EQ(t->textCursor().position(), 6);
  answer_input("SELECT");
  t->findtext();
  EXPECT_EQ(t->textCursor().blockNumber(), 1);
  EXPECT_EQ(t->textCursor().positionInBlock(), 6);
  // Cancelled or empty: nothing moves.
  answer_input("x", false);
  t->findtext();
  EXPECT_EQ(t->textCursor().blockNumber(), 1);
  EXPECT_TRUE(find_text().isEmpty());
}

TEST_F(Editor, AFileThatCannotBeReadLeavesTheEmptyPage) {
  answer_box("OK");
  page = new EditPage(page_stack(), bstring(dir.file("nosuch.pde").c_str()), 0, page_stack()->pageframe());
  EXPECT_EQ(page->text()->toPlainText(), "(Empty)");
}

// Paste with nothing on the clipboard (a fresh session, or its owner gone) leaves the
// script as it is: the toolkit's paste of an empty clipboard crashed the program, from the
// Edit menu and from Ctrl+V alike.
TEST_F(Editor, PasteOfAnEmptyClipboardChangesNothing) {
  open("paste.pde", "TITLE 'p'\n");
  TextWindow* t = page->text();
  t->moveCursor(QTextCursor::End);
  QGuiApplication::clipboard()->setMimeData(new QMimeData());
  t->paste();
  page->show();
  t->setFocus();
  QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(t->toPlainText(), "TITLE 'p'\n");
  EXPECT_FALSE(page->modified());
  QGuiApplication::clipboard()->setText("END");
  t->paste();
  EXPECT_EQ(t->toPlainText(), "TITLE 'p'\nEND");
}

// The menus' keys reach their commands while the editor has the keyboard: the text widget
// claimed Ctrl+A (its own select-all) before the window saw it, so Save As did nothing and
// a letter typed next replaced the whole script. The editing keys stay the editor's.
TEST_F(Editor, TheMenuKeysReachTheirCommandsFromTheEditor) {
  open("keys.pde", "TITLE 'k'\n");
  TextWindow* t = page->text();
  const main_actions& a = gui_window().actions;
  const QAction* editing[] = {a.undo, a.cut, a.copy, a.paste, a.del};
  std::vector<std::string> claimed;
  for (QAction* action : gui_window().findChildren<QAction*>()) {
    if (action->shortcut().isEmpty() || std::find(std::begin(editing), std::end(editing), action) != std::end(editing))
      continue;
    QKeyCombination key = action->shortcut()[0];
    QKeyEvent e(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(t, &e);
    if (e.isAccepted()) claimed.push_back(action->shortcut().toString().toStdString());
  }
  EXPECT_TRUE(claimed.empty()) << claimed.front();
  QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(t, &copy);
  EXPECT_TRUE(copy.isAccepted());
}

// Mended fault: the Font box opened on the editor font's family name as asked for, which
// the machine may only have under another name; the box then showed that family's styles
// without the font's demi-bold, and OK with nothing changed turned the script to a plain
// weight. OK in the box as it opens leaves the font and the text's picture as they were.
TEST_F(Editor, TheFontBoxOpensOnTheFontInUseAndOkKeepsIt) {
  jobrec* job = page_stack()->GUIcreatejob(bstring(dir.write("font.pde", "TITLE 'Font'\nVARIABLES\n  u\nEND\n").c_str()),
                                          RUNJOB, false);
  ASSERT_NE(job, nullptr);
  page_stack()->showjobtab(job);
  page_stack()->GUIeditmode(job, MODE_EDIT | MODE_IDLE);
  TextWindow* t = job->editpage->text();
  QCoreApplication::processEvents();
  const QFont before = edit_font();
  const int shown_weight = QFontInfo(t->font()).weight();
  t->setCursorWidth(0);  // the blinking cursor is no part of the comparison
  const QImage picture = t->viewport()->grab().toImage();
  ASSERT_GT(shown_weight, QFont::Normal) << "the editor font starts demi-bold";
  int offered_weight = 0;
  on_dialog([&](QWidget* w) {
    auto* d = qobject_cast<QFontDialog*>(w);
    if (!d) return false;
    offered_weight = QFontInfo(d->currentFont()).weight();
    d->accept();
    return true;
  });
  gui_window().actions.font->trigger();
  QCoreApplication::processEvents();
  EXPECT_GT(offered_weight, QFont::Normal) << "the box showed a plain style";
  EXPECT_EQ(QFontInfo(t->font()).weight(), shown_weight);
  EXPECT_EQ(QFontInfo(edit_font()).weight(), QFontInfo(before).weight());
  EXPECT_EQ(QFontInfo(t->font()).pointSize(), QFontInfo(before).pointSize());
  EXPECT_TRUE(t->viewport()->grab().toImage() == picture) << "OK with nothing chosen changed the script's look";

  // A size chosen in the box is taken.
  on_dialog([](QWidget* w) {
    auto* d = qobject_cast<QFontDialog*>(w);
    if (!d) return false;
    QFont bigger = d->currentFont();
    bigger.setPointSize(16);
    d->setCurrentFont(bigger);
    d->accept();
    return true;
  });
  gui_window().actions.font->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(t->font().pointSize(), 16);
  EXPECT_EQ(edit_font().pointSize(), 16);
  edit_font() = before;
  page_stack()->GUIcloseall();
}
