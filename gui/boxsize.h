// Sizes of boxes and file dialogs: wide enough for their title and for their columns.
#pragma once

class QFileDialog;
class QWidget;

// A box or dialog at least as wide as its title beside the title bar's icon and buttons;
// the title is set before.
void fit_title(QWidget& window);
// A file dialog's list columns (size, type, date) as wide as what they show, the dialog
// widened to hold them, each time a folder is listed.
void fit_file_columns(QFileDialog& dialog);
