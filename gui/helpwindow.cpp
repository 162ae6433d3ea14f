// The user's guide window: a text browser over the Markdown pages of docs/.
#include "gui/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "baselib/runtime/trace.h"
#include "gui/dialogs.h"

// Shows the Markdown guide in a browser with Back and Contents buttons. show_guide is the entry:
// it asks guide_folder for the pages, creates the window if there is none and returns it to the
// index. The index loaded by the constructor is the first page in the browser's history, which is
// what home goes back to.
HelpWindow::HelpWindow(const QString& folder, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle("Morvane 6 user's guide");
  browser_ = new QTextBrowser(this);
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(true);
  browser_->setSearchPaths({folder});
  auto* back = new QPushButton("Back", this);
  auto* contents = new QPushButton("Contents", this);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(contents, &QPushButton::clicked, browser_, &QTextBrowser::home);
  // Nothing to go back to yet; from here on backwardAvailable switches the button.
  back->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  browser_->setSource(QUrl::fromLocalFile(QDir(folder).filePath("index.md")), QTextDocument::MarkdownResource);
  resize(900, 700);
}

QString HelpWindow::guide_folder() {
  // Beside an installed program, then up from a build folder inside the source tree,
  // then the source tree it was built from.
  const QString app = QCoreApplication::applicationDirPath();
  QStringList places{app + "/docs", app + "/../docs", app + "/../../docs", app + "/../share/morvane6/docs"};
#ifdef MORVANE_DOCS_DIR
  places << QString::fromUtf8(MORVANE_DOCS_DIR);
#endif
  // The first folder with an index.md wins, so a docs folder lacking that file is passed over.
  // canonicalPath removes the ".." parts and resolves symbolic links.
  for (const QString& p : places)
    if (QFileInfo(p + "/index.md").isFile()) return QDir(p).canonicalPath();
  return QString();
}

bool HelpWindow::show_guide(QWidget* parent) {
  TRACE("HelpWindow::show_guide");
  // QPointer becomes null when the window is destroyed, for instance along with its parent, and
  // the next call then makes a new one. Closing the window merely hides it, so it is normally
  // reused.
  static QPointer<HelpWindow> window;
  const QString folder = guide_folder();
  if (folder.isEmpty()) {
    Dialog::warningmsg("Help", "The user's guide (docs/index.md) was not found beside the program.");
    return false;
  }
  if (!window) window = new HelpWindow(folder, parent);
  // A reused window may still be on another page; this brings it back to the index.
  window->browser()->home();
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}
