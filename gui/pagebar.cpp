// The job tabs with stable ids and right-click reports.
#include "gui/pagebar.h"

#include <QMouseEvent>

// Gives each job tab an id from a rising counter, kept in the tab's data, so the id holds while
// indices shift. The owner works in ids: index_of searches for the index, and selected and
// rightclick report ids back. A bar that becomes empty reports index -1, which isn't passed on.
PageBar::PageBar(QWidget* parent) : QTabBar(parent) {
  setObjectName("PageBar");
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) emit selected(id_at(index));
  });
}

int PageBar::addtab(const QString& text, const QIcon& icon) {
  int id = next_id_++;
  // Adding the first tab makes it current: its id must be there before the signal.
  blockSignals(true);
  int index = addTab(icon, text);
  setTabData(index, id);
  blockSignals(false);
  return id;
}

void PageBar::removetab(int id) {
  int index = index_of(id);
  if (index >= 0) removeTab(index);
}

int PageBar::index_of(int id) const {
  for (int i = 0; i < count(); ++i)
    if (tabData(i).toInt() == id) return i;
  return -1;
}

int PageBar::id_at(int index) const { return index >= 0 && index < count() ? tabData(index).toInt() : -1; }

int PageBar::current_id() const { return id_at(currentIndex()); }

void PageBar::set_current(int id) {
  int index = index_of(id);
  if (index < 0) return;
  // setCurrentIndex is silent when the index doesn't change, so the signal is sent by hand and the
  // listener still refreshes.
  if (index == currentIndex())
    emit selected(id);
  else
    setCurrentIndex(index);
}

void PageBar::set_tab_text(int id, const QString& text) {
  int index = index_of(id);
  if (index >= 0) setTabText(index, text);
}

void PageBar::set_tab_icon(int id, const QIcon& icon) {
  int index = index_of(id);
  if (index >= 0) setTabIcon(index, icon);
}

QRect PageBar::tab_rect(int id) const {
  int index = index_of(id);
  return index >= 0 ? tabRect(index) : QRect();
}

void PageBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTabBar::mousePressEvent(event);
    return;
  }
  int index = tabAt(event->position().toPoint());
  // A right click doesn't reach the base class, so it leaves the current tab as it is.
  if (index >= 0) emit rightclick(id_at(index));
}
