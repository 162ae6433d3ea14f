// Small layout helpers shared by the main window, the job stack and its pages.
#pragma once

class QWidget;

// Size policy Expanding both ways with the stretch factors (0 or less: none).
void set_expanding(QWidget* widget, int horizontal, int vertical, bool height_for_width);
