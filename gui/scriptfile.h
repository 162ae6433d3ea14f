// Reading, saving and tab expansion of script files. A file that is not valid UTF-8
// is read and written as Latin-1, so that its bytes survive. A save replaces the file
// only once the whole text is written; a failed one leaves it as it was.
#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

namespace scriptfile {

// False with the system's error text when the file cannot be read.
bool read(const QString& path, QString& text, bool& latin1, QString& error);
bool write(const QString& path, const QString& text, bool latin1);
// The one place that writes the bytes of a save; false when the write fails.
using write_fn = bool (*)(QIODevice& file, const QByteArray& bytes);
extern write_fn writer;
// Rewrites the file with its tabs expanded to blanks up to the next multiple of
// the width; the file is replaced only after a complete write, else left as it is.
// False when nothing was changed.
bool expand_tabs(const QString& path, int width);
// Where expand_tabs writes first: beside the script, named after its file name.
QString expansion_path(const QString& path);

// The file a path names, for telling whether two paths name one file: its canonical
// path (through links, "." and ".."), or its absolute path where it does not exist.
QString same_file(const QString& path);

}  // namespace scriptfile
