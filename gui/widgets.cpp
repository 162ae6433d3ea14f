// Small layout helpers shared by the main window, the job stack and its pages.
#include "gui/widgets.h"

#include <QSizePolicy>
#include <QWidget>

void set_expanding(QWidget* widget, int horizontal, int vertical, bool height_for_width) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setHorizontalStretch(horizontal > 0 ? horizontal : 0);
  policy.setVerticalStretch(vertical > 0 ? vertical : 0);
  policy.setHeightForWidth(height_for_width);
  widget->setSizePolicy(policy);
}
