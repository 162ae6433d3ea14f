// Sizes of boxes and file dialogs: wide enough for their title and for their columns.
#include "gui/boxsize.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTreeView>

namespace {

// The title bar's window icon and its buttons beside the title text.
constexpr int kTitleBarRoom = 150;

int title_width(const QWidget& w) {
  return QFontMetrics(QApplication::font()).horizontalAdvance(w.windowTitle()) + kTitleBarRoom;
}

int screen_width() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() : 1024;
}

}  // namespace

void fit_title(QWidget& window) {
  // A box sizes itself from its layout when shown: a spacer across the layout is the width
  // it keeps at least.
  const int width = std::min(title_width(window), screen_width());
  QLayout* layout = window.layout();
  if (auto* grid = qobject_cast<QGridLayout*>(layout))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  else if (layout)
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
  else
    window.setMinimumWidth(std::max(window.minimumWidth(), width));
}

void fit_file_columns(QFileDialog& dialog) {
  auto* tree = dialog.findChild<QTreeView*>("treeView");
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!tree || !model) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [tree, &dialog] {
    QAbstractItemModel* shown = tree->model();
    if (!shown) return;
    int wanted = 0;
    for (int c = 1; c < shown->columnCount(); ++c) {
      if (tree->isColumnHidden(c)) continue;
      tree->resizeColumnToContents(c);
      wanted += tree->header()->sectionSize(c);
    }
    // The name column keeps its own width, and room for a name besides.
    const int name = std::max(tree->columnWidth(0), 200);
    const int missing = name + wanted + tree->verticalScrollBar()->sizeHint().width() - tree->viewport()->width();
    if (missing > 0) dialog.resize(std::min(dialog.width() + missing, screen_width()), dialog.height());
  });
}
