// Prints lines of text page by page: the script editor's and the agreement's printout.
#pragma once
#include <QFont>
#include <QStringList>

class QPrinter;
class QTextDocument;
class QWidget;

// Margins of a twelfth of the width and a twentieth of the height; a line wider than the
// margins allow goes on in further rows. With tabs, each row is drawn in its bounding box
// with tab stops of four blanks, else at its base line.
// False when the painter cannot begin on the printer.
bool print_lines(QPrinter& printer, const QStringList& lines, const QFont& font, bool tabs);

// Asks for a printer, portrait, and prints the document's lines on it.
void print_document(QWidget* parent, const QTextDocument& document, const QFont& font, bool tabs);
