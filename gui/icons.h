// The program's built-in pictures: action and tab icons, the help and window icons.
#pragma once
#include <QIcon>

// One icon set of the main window (icon_set), with a normal and a disabled image.
QIcon make_icon(int which);
QIcon help_icon();
QIcon window_icon();
