// The job tabs: a tab bar whose tabs carry stable ids (indices move as tabs go) and
// that reports right clicks on a tab.
#pragma once
#include <QTabBar>

class PageBar : public QTabBar {
  Q_OBJECT
 public:
  explicit PageBar(QWidget* parent);

  // Adds a tab and returns its id.
  int addtab(const QString& text, const QIcon& icon);
  void removetab(int id);
  int index_of(int id) const;
  int id_at(int index) const;
  // The current tab's id, -1 when there is none.
  int current_id() const;
  void set_current(int id);
  void set_tab_text(int id, const QString& text);
  void set_tab_icon(int id, const QIcon& icon);
  // The rectangle of the tab, empty when there is none.
  QRect tab_rect(int id) const;

 signals:
  void selected(int id);
  void rightclick(int id);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int next_id_ = 1;
};
