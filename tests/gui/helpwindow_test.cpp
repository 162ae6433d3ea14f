// The Help menu opens the user's guide: a window whose text is the guide's index,
// whose links lead to its other pages.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>

#include "gui/helpwindow.h"
#include "tests/gui/gui_fixture.h"

namespace {

HelpWindow* open_help_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = qobject_cast<HelpWindow*>(w); h && h->isVisible()) return h;
  return nullptr;
}

}  // namespace

TEST(HelpWindow, TheHelpMenuOpensTheGuideAndItsLinks) {
  MainWindow& w = gui_window();
  ASSERT_FALSE(HelpWindow::guide_folder().isEmpty());
  // A box in the guide's place (Help once only named a folder) is answered, so that the
  // test fails on it instead of waiting.
  answer_box("OK");
  w.actions.help->trigger();
  QApplication::processEvents();
  HelpWindow* help = open_help_window();
  ASSERT_NE(help, nullptr) << "the Help action opened no guide";
  QTextBrowser* b = help->browser();
  EXPECT_TRUE(b->toPlainText().contains("Morvane 6 user's guide")) << b->toPlainText().left(200).toStdString();
  // Markdown, shown as such: the index's table of sections links to their pages.
  EXPECT_FALSE(b->toPlainText().contains("| section |"));
  b->setSource(QUrl("select.md"));
  EXPECT_TRUE(b->toPlainText().contains("SELECT sets the run's controls")) << b->source().toString().toStdString();
  EXPECT_TRUE(b->toPlainText().contains("GRIDLIMIT"));
  // The menu again brings the same window back to the contents.
  w.actions.help->trigger();
  QApplication::processEvents();
  EXPECT_EQ(open_help_window(), help);
  EXPECT_TRUE(b->toPlainText().contains("Morvane 6 user's guide"));
  help->close();
}
