// The user's guide in a window of its own: the Markdown pages of docs/, found beside
// the program or in the source tree, with their links followed in place.
#pragma once
#include <QString>
#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);

  // The folder holding the guide's index.md; empty when none is found.
  static QString guide_folder();
  // Shows the guide's index in the one help window, made on first use; false (with a
  // message to the user) when the guide is nowhere to be found.
  static bool show_guide(QWidget* parent);

  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};
