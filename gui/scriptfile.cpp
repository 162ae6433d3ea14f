// Reading, saving and tab expansion of script files.
#include "gui/scriptfile.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "drawing/qt/script_text.h"

namespace scriptfile {

namespace {
// A write that takes fewer bytes than it was given counts as failed, as does the -1 that QIODevice
// returns on an error.
bool write_all(QIODevice& file, const QByteArray& bytes) { return file.write(bytes) == bytes.size(); }
}  // namespace

// Both write() and expand_tabs() send their bytes through this pointer, so a replacement changes
// both; a false result makes either drop its temporary output and keep the script.
write_fn writer = write_all;

bool read(const QString& path, QString& text, bool& latin1, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return false;
  }
  QByteArray bytes = file.readAll();
  text = script_text(bytes.constData(), bytes.size(), &latin1);
  return true;
}

bool write(const QString& path, const QString& text, bool latin1) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
  if (!writer(file, bytes)) {
    file.cancelWriting();
    // After cancelWriting(), commit() discards the temporary file and does not touch the script.
    file.commit();
    return false;
  }
  return file.commit();
}

QString expansion_path(const QString& path) {
  QFileInfo info(path);
  QString file = info.fileName();
  int point = file.lastIndexOf('.');
  // Only the last extension goes, and a leading point stays: "run.a.txt" gives "run.a.xtab", ".rc"
  // gives ".rc.xtab".
  if (point > 0) file.truncate(point);
  return info.dir().filePath(file + ".xtab");
}

bool expand_tabs(const QString& path, int width) {
  if (width <= 0) return false;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = in.readAll();
  in.close();
  QByteArray out;
  out.reserve(bytes.size() + bytes.size() / 4);
  int column = 0;
  for (int i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\t') {
      // A tab gives at least one blank, even on a stop: with width 8, a tab at column 3 gives five
      // blanks and one at column 8 gives eight.
      do {
        out.append(' ');
        ++column;
      } while (column % width != 0);
    } else {
      out.append(c);
      if (c == '\n')
        column = 0;
      else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)  // a character, not a continuation byte
        ++column;
    }
  }
  // A last line without a newline gets one; an empty file stays empty.
  if (!out.isEmpty() && !out.endsWith('\n')) out.append('\n');
  QString temp = expansion_path(path);
  QFile tmp(temp);
  // A file already at the temporary path ends the expansion here, before the cleanup below could
  // delete it.
  if (QFileInfo(temp).exists() || !tmp.open(QIODevice::WriteOnly)) return false;
  // The flush brings out errors of buffered data while the script is still untouched; the rename
  // may follow only a complete write.
  bool written = writer(tmp, out) && tmp.flush();
  tmp.close();
  if (!written || tmp.error() != QFileDevice::NoError ||
      std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(temp);
    return false;
  }
  return true;
}

QString same_file(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace scriptfile
