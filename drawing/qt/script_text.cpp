// Decoding a script's text: UTF-8 when it is, else Latin-1.
#include "drawing/qt/script_text.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString script_text(const char* bytes, qsizetype size, bool* latin1) {
  bool plain = true;  // ASCII reads the same either way
  for (qsizetype i = 0; i < size && plain; ++i) plain = static_cast<unsigned char>(bytes[i]) < 0x80;
  if (latin1) *latin1 = false;
  if (plain) return QString::fromLatin1(bytes, size);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(QByteArrayView(bytes, size));
  if (!utf8.hasError()) return text;
  if (latin1) *latin1 = true;
  return QString::fromLatin1(bytes, size);
}
